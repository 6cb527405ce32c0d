// Whole-sentence planning. The lattice scores every span of 2 to 16 letters by the word it
// would be (the log of its share of the corpus, dictionary word, follower of the previous word
// in the bigram table, long span) and keeps the best path: every piece costs, so a run is cut
// finer only when the pieces' frequencies earn it. The greedy planner takes the longest known
// prefix first and backtracks within a shared budget of calls.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "ime.h"
#include "text.h"
#include "utf8.h"

namespace ime {

std::string plan_text(const std::vector<RunPiece>& plan) {
  std::string text;
  for (const RunPiece& piece : plan) text += piece.text;
  return text;
}

std::size_t word_piece_count(const std::vector<RunPiece>& plan) {
  return static_cast<std::size_t>(
      std::count_if(plan.begin(), plan.end(), [](const RunPiece& p) { return !p.syllable; }));
}

namespace {

constexpr std::size_t kMinLatticeKey = 4;
constexpr std::size_t kMinSpan = 2;
constexpr std::size_t kMaxSpan = 16;
constexpr std::size_t kWordsScored = 8;
constexpr std::size_t kBigramContext = 4;
constexpr std::size_t kPrefixWords = 8;
// A piece's share term is at most this, so that even with no frequencies at all (every share
// then 1) a piece costs and one phrase beats the characters it is made of.
constexpr double kMinPieceCost = -1.0;
constexpr double kRealWordBonus = 0.5;
constexpr double kBigramBonus = 1.5;
constexpr double kLongSpanBonus = 0.5;
constexpr std::size_t kLongSpan = 5;
constexpr double kUnreached = -std::numeric_limits<double>::infinity();

// Whether the split gives a character that can be shown: the engine marks a syllable
// without one by a NUL.
bool usable(const std::optional<pinyin::SyllableSplit>& split) {
  return split && split->length > 0 && !split->character.empty() &&
         split->character.find('\0') == std::string::npos;
}

// The follower lists of the last 1 to 4 characters of the previous word, longest first:
// after 北京 the lists of 北京 and 京.
std::vector<word_pool::WordList> follower_lists(const data::BigramTable& bigrams,
                                                std::string_view context) {
  std::vector<word_pool::WordList> lists;
  if (context.empty() || bigrams.empty()) return lists;
  std::vector<std::size_t> starts;  // start of the last 1, 2, ... characters
  for (std::size_t pos = context.size(); pos > 0 && starts.size() < kBigramContext;) {
    pos = utf8::prev_boundary(context, pos);
    starts.push_back(pos);
  }
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    if (const auto found = bigrams.followers_of(context.substr(*it))) lists.push_back(*found);
  }
  return lists;
}

bool follows(const std::vector<word_pool::WordList>& lists, std::string_view word) {
  return std::any_of(lists.begin(), lists.end(), [&](const word_pool::WordList& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
  });
}

bool is_single(std::string_view word) {
  return utf8::count(word) == 1;
}

pinyin::WordList::iterator first_scored(const pinyin::WordList& list) {
  return pinyin::WordList::iterator(&list, std::min(list.size(), kWordsScored));
}

struct Choice {
  double score = -std::numeric_limits<double>::infinity();
  bool chosen = false;
  std::string_view word;  // into the list scored
};

// The greedy planner over a text known to be ASCII. Every cut is a byte count of a syllable or
// a known key, so each rest is ASCII too and no call checks its text again: a call costs the
// same at the end of 30,000 letters as at their start.
std::optional<std::vector<RunPiece>> plan_ascii_run(const pinyin::PinyinEngine& pinyin,
                                                    std::string_view text, bool allow_short,
                                                    unsigned depth, unsigned& budget) {
  if (text.empty()) return std::vector<RunPiece>{};
  if (budget == 0 || depth >= kPlanMaxDepth) return std::nullopt;
  --budget;
  // The first way to cut the front whose rest also plans wins: a known prefix, then an
  // abbreviation prefix, then a lone syllable.
  const auto then_rest = [&](RunPiece piece,
                             std::size_t cut) -> std::optional<std::vector<RunPiece>> {
    auto rest = plan_ascii_run(pinyin, text.substr(cut), allow_short, depth + 1, budget);
    if (!rest) return std::nullopt;
    rest->insert(rest->begin(), std::move(piece));
    return rest;
  };
  const auto prefix = pinyin.prefix_search(text, kPrefixWords, true);
  if (prefix && !prefix->words.empty() && prefix->length > 0) {
    if (auto plan = then_rest(RunPiece{false, prefix->words.front()}, prefix->length)) {
      return plan;
    }
  }
  if (allow_short) {
    const auto prefix = pinyin.short_ascii_prefix(text, kPrefixWords);
    if (prefix && !prefix->words.empty() && prefix->length > 0) {
      if (auto plan = then_rest(RunPiece{false, prefix->words.front()}, prefix->length)) {
        return plan;
      }
    }
  }
  const auto split = pinyin.split_ascii_syllable(text);
  if (usable(split)) return then_rest(RunPiece{true, split->character}, split->length);
  return std::nullopt;
}

}  // namespace

std::size_t LatticeCache::prepare(std::string_view new_key, std::uint64_t revision,
                                  const std::shared_ptr<const void>& bigram_table,
                                  std::size_t lookahead, std::size_t longest_edge) {
  std::size_t common = 0;
  if (revision == engine_revision && bigrams.lock() == bigram_table) {
    common = static_cast<std::size_t>(
        std::mismatch(key.begin(), key.end(), new_key.begin(), new_key.end()).first - key.begin());
  }
  // The edges into a position up to `settled` are decided by bytes of the common prefix: the
  // position keeps them all, and with them its score and link.
  const std::size_t settled = common + 1 > lookahead ? common + 1 - lookahead : 0;
  key.assign(new_key);
  engine_revision = revision;
  bigrams = bigram_table;
  best.resize(key.size() + 1);
  back.resize(key.size() + 1);
  std::fill(best.begin() + static_cast<std::ptrdiff_t>(settled) + 1, best.end(), kUnreached);
  best[0] = 0.0;
  // The edges into later positions leave positions from `settled + 1 - longest_edge` on. Scoring
  // them again changes no settled position, as a link moves only for a strictly greater score.
  return settled + 1 > longest_edge ? settled + 1 - longest_edge : 0;
}

std::optional<std::vector<RunPiece>> Ime::plan_lattice(std::string_view key) const {
  const std::size_t n = key.size();
  if (n < kMinLatticeKey || !text::is_ascii(key)) return std::nullopt;
  const double total = std::max(pinyin.tables->corpus_total, 1.0);
  // The best of the first words of a list (of its single characters when `single`): its share
  // of the corpus, + dictionary word, + bigram follower. Strictly greater: of two words scoring
  // alike, the one listed first stays.
  const auto choose = [&](const pinyin::WordList& list, bool single,
                          const std::vector<pinyin::WordList>& followers) {
    Choice best;
    std::size_t scored = 0;
    for (auto it = list.begin(); it != list.end() && scored < kWordsScored; ++it) {
      const std::string_view word = *it;
      if (single && !is_single(word)) continue;
      ++scored;
      const double freq = static_cast<double>(pinyin.corpus_freq_of(word));
      double s = std::min(std::log((freq + 1.0) / total), kMinPieceCost);
      if (pinyin.is_real_word(word)) s += kRealWordBonus;
      if (follows(followers, word)) s += kBigramBonus;
      if (s > best.score) best = Choice{s, true, word};
    }
    return best;
  };
  // The lattice kept from the last key stands where this key cannot change it. A span edge
  // reads its own letters; a syllable edge reads as far as the longest syllable, and at least
  // the two letters that pick the syllables to try.
  const std::size_t syllable_reach = std::max<std::size_t>(2, pinyin.longest_syllable());
  const std::size_t start = lattice_cache.prepare(key, pinyin.revision, bigrams, syllable_reach,
                                                  std::max(kMaxSpan, syllable_reach));
  std::vector<double>& best = lattice_cache.best;
  std::vector<BackLink>& back = lattice_cache.back;
  const auto reach = [&](std::size_t i, std::size_t j, bool syllable, const Choice& choice) {
    if (choice.chosen && best[i] + choice.score > best[j]) {
      best[j] = best[i] + choice.score;
      back[j] = BackLink{i, RunPiece{syllable, std::string(choice.word)}};
    }
  };
  for (std::size_t i = start; i < n; ++i) {
    if (best[i] == kUnreached) continue;
    // A path that reached i through a lone syllable gives no context.
    const bool has_context = i > 0 && !back[i].piece.syllable;
    const auto followers = has_context ? follower_lists(*bigrams, back[i].piece.text)
                                       : std::vector<word_pool::WordList>{};
    for (std::size_t j = i + kMinSpan; j <= std::min(n, i + kMaxSpan); ++j) {
      const std::string_view span = key.substr(i, j - i);
      const auto listed = pinyin.list_of(pinyin::IndexName::main, span);
      // No key begins with "qx": no longer span from i can be listed either.
      if (!listed && !pinyin.has_key_starting(pinyin::IndexName::main, span)) break;
      if (!listed || listed->empty()) continue;
      // A span that is no phrase key ("shi" listing single characters) is a lone character:
      // scored by its own share, with no bonus for its length.
      const bool phrase = pinyin.is_phrase_key(std::string(span));
      Choice choice = choose(*listed, false, followers);
      if (phrase && span.size() >= kLongSpan) choice.score += kLongSpanBonus;
      reach(i, j, false, choice);
    }
    const auto split = pinyin.split_ascii_syllable(key.substr(i));
    if (usable(split) && i + split->length <= n) {
      // The syllable's characters compete as a span's words do (its key lists the split's
      // character, so there is one to choose).
      const std::size_t j = i + split->length;
      const auto listed = pinyin.list_of(pinyin::IndexName::main, key.substr(i, split->length));
      // A span of the same letters whose first words are all characters has scored the same
      // choice already, and a tie keeps the span.
      const bool scored_as_span = listed && split->length >= kMinSpan &&
                                  std::all_of(listed->begin(), first_scored(*listed), is_single);
      if (listed && !scored_as_span) reach(i, j, true, choose(*listed, true, followers));
    }
  }
  if (best[n] == kUnreached) return std::nullopt;
  std::vector<RunPiece> plan;
  for (std::size_t pos = n; pos > 0; pos = back[pos].from) plan.push_back(back[pos].piece);
  std::reverse(plan.begin(), plan.end());
  return plan;
}

std::optional<std::vector<RunPiece>> Ime::plan_run(std::string_view text, bool allow_short,
                                                   unsigned depth, unsigned& budget) const {
  if (text::is_ascii(text)) return plan_ascii_run(pinyin, text, allow_short, depth, budget);
  // No step cuts a text that is not ASCII; the call still spends its share of the budget.
  if (budget == 0 || depth >= kPlanMaxDepth) return std::nullopt;
  --budget;
  return std::nullopt;
}

}  // namespace ime
