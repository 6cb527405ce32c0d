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

// Learned words and order-list keys that this record's owner removed, each with when: seconds
// since 1970, 0 until a save stamps it. Another process's file may lack a word for two reasons:
// its writer removed it, or never had it (a fresh start over an unreadable file, an older build
// saving its whole record). A merge lets a word leave only where the file records its removal.
struct Removals {
  std::unordered_map<std::string, std::uint64_t> words;
  std::unordered_map<std::string, std::uint64_t> freq;

  bool empty() const { return words.empty() && freq.empty(); }
  bool operator==(const Removals&) const = default;
};

inline constexpr std::size_t kMinWordChars = 2;
inline constexpr std::size_t kOrderListLength = 16;
inline constexpr std::uint32_t kDecayFloor = 3;
inline constexpr std::uint32_t kMaxFormatVersion = 1;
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
  // Written only when it holds any; readers that do not know the key skip it.
  Removals removed;

  bool operator==(const UserData&) const = default;

  // Compact JSON, keys in their fixed order, map members sorted bytewise so that an unchanged
  // record always gives the same text (the save skips writing an identical file).
  std::string to_json() const;

  // The record, or why the text was refused ("byte 12: ..."). A format version of 2 or more
  // is refused too. Pack ids are cleaned as the pack loader cleans them.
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
  // The removals below are recorded in `removed`; decay's are not (a word of count 0 that
  // comes back from another file is dropped again at the next load).
  void clear();        // learned words and order lists
  void clear_words();  // learned words only
  // The learned words become `replacement`; the words it lacks are recorded as removed.
  void replace_words(std::unordered_map<std::string, LearnedWord> replacement);
  // Adds the built-in words that are not learned yet; gives how many were added.
  std::size_t seed_brand_words();
};

}  // namespace userdata
