// vorlen_term: type Chinese into the engine from a terminal, through its exported C functions.
//   vorlen_term [--data DIR]                 interactive, on a terminal
//   vorlen_term [--data DIR] --keys TEXT     types the keys of TEXT and prints plain lines
// DIR holds the dictionary files (default: the source tree's coredata/).
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term_keys.h"
#include "term_screen.h"
#include "term_session.h"
#include "term_tty.h"
#include "term_userdata.h"

namespace {

void print_usage(std::FILE* to) {
  std::fprintf(to,
               "usage: vorlen_term [--data DIR] [--keys TEXT]\n"
               "  --data DIR   the dictionary folder (default %s)\n"
               "  --keys TEXT  types TEXT and prints what happens instead of opening the "
               "terminal;\n"
               "               characters stand for themselves, other keys are <space> <ret> "
               "<esc> <bs>\n"
               "               <left> <right> <up> <down> <home> <end> <ctrl-p> (scheme) "
               "<ctrl-t>\n"
               "               (annotation) and <lt> for \"<\"; e.g. --keys 'nihao<space>'\n",
               VORLEN_COREDATA_DIR);
}

int run_batch(term::TermSession& session, const std::vector<term::Key>& keys) {
  for (const term::Key& key : keys) {
    term::apply_key(session, key);
    std::fputs(term::batch_lines(session, key).c_str(), stdout);
    session.commits.clear();
  }
  std::printf("text: %s\n", term::committed_text(session).c_str());
  return 0;
}

// How long the interactive host waits for a key before it asks whether another process saved
// the user file: a typist who just committed words in another terminal and switches here finds
// them taken in, and the first key pays only the stat that every key pays, not the load (a tenth
// of a second for 20,000 learned words). Idle, the host wakes four times a second for one stat.
constexpr int kUserFileCheckMs = 250;

int run_interactive(term::TermSession& session) {
  if (!term::enter_raw_mode()) {
    std::fprintf(stderr, "vorlen_term: cannot put the terminal into raw mode\n");
    return 1;
  }
  for (bool draw = true;;) {
    if (draw) {
      const std::string screen = term::draw_screen(session);
      std::fwrite(screen.data(), 1, screen.size(), stdout);
      std::fflush(stdout);
    }
    const term::KeyWait wait = term::read_key(kUserFileCheckMs);
    if (wait.ended) break;
    if (wait.key) {
      if (!term::apply_key(session, *wait.key)) break;
      draw = true;
    } else {
      draw = term::take_user_file_again(session);
    }
  }
  term::leave_raw_mode();
  // The text stays on the normal screen once the alternate one is gone, ready to copy.
  std::printf("%s\n", term::committed_text(session).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir = VORLEN_COREDATA_DIR;
  std::optional<std::vector<term::Key>> keys;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (arg == "--keys" && i + 1 < argc) {
      auto parsed = term::parse_key_notation(argv[++i]);
      if (!parsed) {
        std::fprintf(stderr, "vorlen_term: --keys: %s\n", term::visible(parsed.error()).c_str());
        return 2;
      }
      keys = std::move(*parsed);
    } else {
      const bool help = arg == "--help" || arg == "-h";
      print_usage(help ? stdout : stderr);
      return help ? 0 : 2;
    }
  }
  if (!keys) {
    if (!term::on_terminal()) {
      std::fprintf(stderr,
                   "vorlen_term: standard input and output are not a terminal; to type without "
                   "one, use --keys TEXT (e.g. --keys 'nihao<space>')\n");
      return 2;
    }
    std::fprintf(stderr, "Loading the dictionary from %s ...\n", term::visible(data_dir).c_str());
  }
  std::string notice;
  auto session = term::open_session(data_dir, term::user_data_folder(), notice);
  if (!session) {
    std::fprintf(stderr, "vorlen_term: %s\n", term::visible(session.error()).c_str());
    return 1;
  }
  if (!notice.empty()) std::fprintf(stderr, "vorlen_term: %s\n", term::visible(notice).c_str());
  session->message = notice;
  const int status = keys ? run_batch(*session, *keys) : run_interactive(*session);
  const std::string unsaved = term::save_before_quitting(*session);
  if (!unsaved.empty()) std::fprintf(stderr, "vorlen_term: %s\n", term::visible(unsaved).c_str());
  if (const int signal_number = term::quit_signal()) {
    // Once the words are saved, the host ends as the signal would have ended it: the shell that
    // ran it tells a kill from an exit.
    std::fflush(nullptr);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return status;
}
