// The input session: one `Ime` per engine handle holds the composition, its candidates, both
// conversion engines, the dictionary record, the user's data, the bigram table and the
// session's switches, and moves keystroke by keystroke. Also the process-wide after-digits
// flag that commits set and the punctuation converter reads: after committing "3" the user
// expects "3.5", not "3。5".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bigram_table.h"
#include "candidate.h"
#include "composer.h"
#include "data.h"
#include "pinyin.h"
#include "planner.h"
#include "userdata.h"
#include "wubi86.h"

namespace ime {

// True when the last committed text ended with an ASCII digit 0-9. Shared by every session and
// by the punctuation functions; all of them run on the thread that drives the sessions, so the
// atomic only keeps a stray caller on another thread well defined.
extern std::atomic<bool> AFTER_DIGITS;

// Feature bits of Ime::features.
inline constexpr std::uint32_t kAbbrev = 0x01;
inline constexpr std::uint32_t kFreqOrder = 0x02;
inline constexpr std::uint32_t kSuggest = 0x04;
inline constexpr std::uint32_t kSentence = 0x08;
inline constexpr std::uint32_t kUserWords = 0x10;
inline constexpr std::uint32_t kTypo = 0x20;
inline constexpr std::uint32_t kFuzzy = 0x40;
// Everything but association and fuzzy sounds: 59.
inline constexpr std::uint32_t kDefaultFeatures =
    kAbbrev | kFreqOrder | kSentence | kUserWords | kTypo;

inline constexpr std::uint8_t kSchemePinyin = 0;
inline constexpr std::uint8_t kSchemeWubi = 1;
// Any scheme of 2 or more mixes pinyin and wubi86 candidates in one list.
inline constexpr std::uint8_t kSchemeMixed = 2;

// A word in the order list of a key, as the list holds it.
struct OrderEntry {
  std::string key;
  std::string word;

  bool operator==(const OrderEntry&) const = default;
};

struct Candidate {
  std::string text;    // what committing it produces, before annotation
  std::string source;  // "py", "ab", "wb", "pre" or "raw"
  std::string note;    // the matched code of a wubi86 wildcard hit, else empty
  // Typed bytes it stands for, from the start of the text; 0 = the whole text.
  std::size_t consumed = 0;
  bool learnable = false;  // feeds learning and takes part in the user's order
  bool operator==(const Candidate&) const = default;
};

struct Ime {
  ::composer::Composer composer;
  std::vector<Candidate> candidates;  // display order; replaced whole by every rebuild
  // Never changed after the build, so every copy of a session reads the same record.
  std::shared_ptr<const data::CorrectorData> corrector_data =
      std::make_shared<const data::CorrectorData>();
  // Written `::pinyin::` where the namespace is meant, as the member hides it in reading.
  ::pinyin::PinyinEngine pinyin;
  wubi86::WubiEngine wubi;
  userdata::UserData user_data;
  // The learned words put into the engines' lists since the build or since the lists were last
  // emptied of them.
  std::unordered_set<std::string> indexed_words;
  // Word -> following words in file order; replaced whole by set_bigrams, so shared likewise.
  std::shared_ptr<const data::BigramTable> bigrams = std::make_shared<const data::BigramTable>();
  std::uint32_t features = kDefaultFeatures;
  bool correct = true;  // pronunciation annotation on
  std::uint8_t scheme = kSchemePinyin;
  // The sentence lattice's state for the last key planned; only plan_lattice reads or writes
  // it, so it changes nothing that the session shows.
  mutable LatticeCache lattice_cache;
  // Only the candidate rebuild reads or writes it, and it keeps only what the engine gives.
  StartedChars started_chars;

  // Builds the pinyin engine from the record, then takes both over. Builds no candidates.
  static Ime new_with_wubi(data::CorrectorData record, wubi86::WubiEngine wubi);
  // The same session with the bigram table installed, as set_bigrams would install it; a null
  // table leaves the session without one.
  static Ime new_with_wubi(data::CorrectorData record, wubi86::WubiEngine wubi,
                           std::shared_ptr<const data::BigramTable> bigrams);
  // An independent session: what one changes never shows in the other.
  Ime clone() const { return *this; }

  // Every operation below rebuilds the candidates unless it says otherwise.
  void on_char(char32_t c);
  // At the start of a non-empty text it discards the whole composition; removing the last
  // character empties the candidates without a rebuild.
  void backspace();
  void caret_home();
  void caret_end();
  // Rebuild only when the caret moved; the result says whether it did.
  bool caret_left();
  bool caret_right();
  // Empty text and candidates; no rebuild.
  void reset();
  // Refused, changing nothing, when the user switched that scheme off (scheme_pinyin or
  // scheme_wubi stored as false); otherwise stored in the settings too.
  void set_scheme(std::uint8_t s);
  void refresh() { update_candidates(); }
  // Replaces the candidate list from the composition (candidate.cpp).
  void update_candidates();
  // Lifts the words of `order`, the user's order list for the typed key, to the front of the
  // leading learnable run.
  void apply_freq_order(const std::vector<std::string>& order);

  // Whole-sentence planning (planner.cpp). The best-scoring cut of an ASCII key of 4 bytes or
  // more into words and syllables; nothing when its tail cannot be cut.
  std::optional<std::vector<RunPiece>> plan_lattice(std::string_view key) const;
  // The greedy cut, longest known prefix first; `budget` counts the calls left across the
  // whole recursion and is spent by this call.
  std::optional<std::vector<RunPiece>> plan_run(std::string_view text, bool allow_short,
                                                unsigned depth, unsigned& budget) const;

  // Installs the bigram table, then rebuilds.
  void set_bigrams(data::Bigrams table);
  // Words that follow the end of `previous`, longest matching context (4 characters down to
  // 1) first, at most `limit`; empty with the suggest feature off.
  std::vector<std::string> suggest(std::string_view previous, std::size_t limit) const;

  // Learning (ime_learn.cpp). Words arrive as committed, glyph tags and all, and are learned as
  // the characters they draw.
  // The text with every usable glyph tag replaced by its base character.
  std::string plain_text(std::string_view text) const;
  // Promotes `word` under the typed key and counts one use of it as a user word.
  bool learn(std::string_view typed, std::string_view word);
  // Counts one use of a 2-8 character word the dictionary lacks; it joins the pinyin lists at
  // its third use, or at once when `immediate`. True when the word was new.
  bool learn_phrase_inner(std::string_view word, bool immediate);
  // Learns the last four pieces joined as one word at once.
  bool learn_sequence_immediate(const std::vector<std::string>& pieces);
  // Takes `word` out of the typed key's order list: the entry it stood as, none when it was not
  // listed there.
  std::optional<OrderEntry> unlearn(std::string_view typed, std::string_view word);
  // Decays the learned words and loads the 2000 strongest into both engines, in place of the
  // words they held before: the engines' lists then hold no other learned word.
  void reindex_user_words();
  // Takes over loaded user data: scheme, annotation and feature switches, the words.
  void apply_user_data(userdata::UserData data);

  // Reading menus (menu.cpp).
  // The text re-annotated with `reading` for occurrence `nth` of the character `code_point`,
  // every other character with its automatic reading. Works with annotation off as well.
  // Always present: a menu action always has a text to show.
  std::optional<std::string> menu_fix(std::string_view text, std::uint32_t code_point,
                                      std::size_t nth, std::string_view reading) const;
  // The text re-annotated with automatic readings only; also with annotation off.
  std::optional<std::string> menu_auto_correct(std::string_view text) const;

  // Commit and annotation previews (ime_commit.cpp). Every text below runs the corrector's
  // parse, resolve, sandhi and emit; with annotation off it comes out as it went in.
  // Commits candidate i (the first when i is past the end; the typed text when i is negative or
  // there are none) and learns a learnable pick. A candidate standing for the front of the text
  // leaves the rest as the composition: "xi" stays after 行 is picked from "hang|xi".
  std::string commit_picked(std::int32_t i);
  // What commit_picked(i) would write; changes nothing.
  std::string commit_preview(std::int32_t i) const;
  // The display text of candidate i (i < candidates.size()): the text its commit writes.
  std::string row_preview(std::size_t i) const;
  // Any text as annotation would commit it, a lone character read as the composition spells it.
  std::string annotate_preview(std::string_view text) const;
  // Commits a text as it stands (no typed reading) and clears the composition; no learning.
  std::string commit_text(std::string_view text);
  // The reading of `ch` whose toneless form is the typed text: its first `consumed` bytes, or
  // the whole text for 0. None for an empty composition or a character the dictionary lacks.
  std::optional<std::string> match_typed_reading(char32_t ch, std::size_t consumed = 0) const;
  // The typed ASCII text planned into words and syllables and rendered for commit (words
  // annotated, syllables as they stand); none with the sentence feature off or no plan. Clears
  // the composition when the plan holds a word.
  std::optional<std::string> whole_sentence(std::string typed);

 private:
  // The order-list key of a typed text: the wubi86 code as typed, else the canonical pinyin.
  std::string order_key(std::string_view typed) const;
  // The user's order list for the typed text; none with the feature off or an empty list.
  const std::vector<std::string>* user_order() const;
};

}  // namespace ime
