// The user's own data: settings, learned words, per-key candidate order, enabled packs and the
// version-check state, with its file form userdata.json (compact JSON, fixed key order) and the
// rules that change the learned words and the order lists. Pure operations: no file, no clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "result.h"
#include "user_file.h"

namespace userdata {

// Unset means that whoever reads the setting applies its own default.
struct Settings {
  std::optional<std::uint8_t> mode;
  std::optional<std::uint8_t> scheme;
  std::optional<bool> full_width;
  std::optional<bool> cn_punct;
  std::optional<bool> correct;
  std::optional<bool> scheme_pinyin;
  std::optional<bool> scheme_wubi;
  std::optional<bool> suggest;
  std::optional<bool> typo;
  std::optional<bool> fuzzy;
  std::optional<std::uint32_t> auto_hide_secs;

  bool operator==(const Settings&) const = default;
};

struct LearnedWord {
  std::vector<std::string> readings;  // one per character; not checked when read from a file
  std::uint32_t count = 0;
  bool pinned = false;  // came from an imported lexicon text

  bool operator==(const LearnedWord&) const = default;
};

inline constexpr std::size_t kMinWordChars = 2;
inline constexpr std::size_t kOrderListLength = 16;
inline constexpr std::uint32_t kDecayFloor = 3;
inline constexpr std::uint32_t kMaxFormatVersion = 1;
// How many ids a file's lineage keeps: 256 ids are about 5 KB of the file. A host that saves
// nothing while others save that many times finds the file of another lineage at its next save,
// so that what they removed comes back: with 32, a terminal left idle while 31 words were
// committed in another brought back a lexicon cleared since.
inline constexpr std::size_t kLineageLength = 256;
// A default-constructed record is the fresh one: version 1, everything else empty or unset.
struct UserData {
  std::uint32_t version = 1;
  // Typed key (toneless pinyin or wubi code) -> preferred words, most recent first.
  std::unordered_map<std::string, std::vector<std::string>> freq;
  std::unordered_map<std::string, LearnedWord> words;
  Settings settings;
  std::vector<std::string> packs;
  std::optional<std::string> version_checked_on;  // yyyy-MM-dd
  std::optional<std::string> update_available;
  // The file's lineage: the random id that the save which wrote the file drew, then the ids of
  // the files it descends from through merging saves, newest first, at most kLineageLength. A
  // merging save (writing a handle's record over the file as that handle left it is one) writes
  // a new id before the ids of the file it goes onto; a writer who did not merge (a fresh start
  // over an unreadable file, a whole record written over another's data) starts with its id
  // alone. A file whose ids hold the newest id of another descends from it through merging
  // saves alone, so a word it lacks was removed by a merging writer, not lost to a writer who
  // never had it (userdata_merge.h); an older copy of the file put back holds none of the ids
  // written after it. Empty: a file of an earlier version, or a record that is not a file's (a
  // session's own holds none). Written as "lineage", an array of ids of 16 lower-case hex
  // digits each, after the other keys and only when not empty; readers that do not know the
  // key skip it.
  std::vector<std::uint64_t> lineage;

  bool operator==(const UserData&) const = default;

  // Compact JSON, keys in their fixed order, map members sorted bytewise so that an unchanged
  // record always gives the same text (the save skips writing an identical file).
  std::string to_json() const;
  // The text to_json gave for a record without a lineage, with `lineage` as its lineage: what
  // to_json gives with the lineage set, without writing the record again.
  static std::string with_lineage(std::string unmarked_json,
                                  const std::vector<std::uint64_t>& lineage);

  // The record, or why the text was refused ("byte 12: ..."). A format version of 2 or more
  // is refused too. Pack ids are cleaned as the pack loader cleans them. A "lineage" in any
  // other form than its own (an id that does not read, an empty array), or given twice, counts
  // as none and costs nothing else; of a longer one the first kLineageLength ids are kept. Keys
  // the record does not know (the "removed" an earlier version wrote) are skipped in any form.
  static Result<UserData> parse(std::string_view text);
  // parse() without the reason.
  static std::optional<UserData> from_json(std::string_view text);

  // The order list stored under exactly this key; nullptr when there is none. Valid until
  // the record changes.
  const std::vector<std::string>* order_for(std::string_view key) const;

  // Learns one use of `word`; true only when it is new. Refused (false, nothing changes) when
  // the word has fewer than 2 characters or not one reading per character. A known word keeps
  // its readings and pinned flag; its count saturates at UINT32_MAX.
  bool learn_word(const std::string& word, std::vector<std::string> readings);
  // Moves `word` to the front of the key's list, keeping at most 16 words.
  void promote(const std::string& key, const std::string& word);
  // Takes every copy of `word` out of the key's list; an emptied list loses its key.
  void demote(std::string_view key, std::string_view word);
  // Brings counts above 3 halfway down to 3 and drops unpinned words of count 0; true when
  // any word was dropped.
  bool decay();
  void clear();        // learned words and order lists
  void clear_words();  // learned words only
  // The learned words become `replacement`.
  void replace_words(std::unordered_map<std::string, LearnedWord> replacement);
  // Adds the built-in words that are not learned yet; gives how many were added.
  std::size_t seed_brand_words();
};

}  // namespace userdata
