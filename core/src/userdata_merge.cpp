// Three-way merge of user data records: the common ancestor (what this copy last loaded or
// saved), this copy now, and the file as another process left it.
#include "userdata_merge.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace userdata {
namespace {

template <class T>
T own_or_theirs(const T& base, const T& mine, const T& theirs) {
  return mine == base ? theirs : mine;
}

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

bool same_word(const LearnedWord* a, const LearnedWord* b) {
  return a == nullptr || b == nullptr ? a == b : *a == *b;
}

// The word after the merge, given that this copy changed it (mine differs from base) or learned
// it again after removing it (`learned_again`); none when it is gone.
std::optional<LearnedWord> merge_word(const LearnedWord* base, const LearnedWord* mine,
                                      const LearnedWord* theirs, bool learned_again) {
  if (mine == nullptr) return std::nullopt;  // removed here
  if (theirs == nullptr) {
    // Learned here; or cleared on both sides and typed again here, maybe fewer times than base
    // counted: mine's count is what it gained since its removal here.
    if (base == nullptr || learned_again) return *mine;
    // Removed there (a lexicon cleared in the settings window): typed again here, the word
    // comes back with the uses since; imported here, as imported.
    if (mine->count > base->count) {
      LearnedWord again = *mine;
      again.count = mine->count - base->count;
      return again;
    }
    if (mine->pinned && !base->pinned) return *mine;
    return std::nullopt;
  }
  LearnedWord merged = *theirs;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (base == nullptr) {
    // Learned on both sides since: both sets of uses count.
    merged.count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{theirs->count} + mine->count, kMax));
    merged.pinned = theirs->pinned || mine->pinned;
    return merged;
  }
  // "好你" at 5 when loaded, 7 here, 6 there: 8. A count brought down here (an import's line
  // count, a decay) never goes below what either side holds.
  const std::int64_t moved =
      std::int64_t{theirs->count} + std::int64_t{mine->count} - std::int64_t{base->count};
  const std::int64_t floor = std::min(theirs->count, mine->count);
  merged.count = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(moved, floor, static_cast<std::int64_t>(kMax)));
  if (mine->pinned != base->pinned) merged.pinned = mine->pinned;
  if (mine->readings != base->readings) merged.readings = mine->readings;
  return merged;
}

bool holds(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The key's list after the merge, given that this copy changed it (mine differs from base) or
// picked the first `picked_again` words of mine again after removing them.
std::vector<std::string> merge_list(const std::vector<std::string>& base,
                                    const std::vector<std::string>& mine,
                                    const std::vector<std::string>& theirs,
                                    std::size_t picked_again) {
  if (theirs == base) return mine;
  const std::size_t promoted = std::max(promoted_count(base, mine), picked_again);
  std::vector<std::string> merged(mine.begin(), mine.begin() + static_cast<long>(promoted));
  // A full list may have lost its last words to a promotion rather than to a removal.
  const bool may_be_cut = promoted > 0 && mine.size() == kOrderListLength;
  for (const std::string& word : theirs) {
    const bool taken_out = !may_be_cut && holds(base, word) && !holds(mine, word);
    if (!taken_out && !holds(merged, word)) merged.push_back(word);
  }
  if (promoted > 0 && merged.size() > kOrderListLength) merged.resize(kOrderListLength);
  return merged;
}

// How many words at the front of the key's list `mine` were picked since their removal here:
// those up to the last one removed, which promote put in front of the rest. Base [a b], a
// unlearned and picked again: mine [a b], 1.
std::size_t picked_again(const Removals& removed, const std::string& key,
                         const std::vector<std::string>& mine) {
  if (removed.every_list) return mine.size();
  const auto listed = removed.listed.find(key);
  if (listed == removed.listed.end()) return 0;
  for (std::size_t at = mine.size(); at > 0; --at) {
    if (listed->second.contains(mine[at - 1])) return at;
  }
  return 0;
}

const std::vector<std::string>& list_or_empty(const std::vector<std::string>* list) {
  static const std::vector<std::string> kEmpty;
  return list ? *list : kEmpty;
}

Settings merge_settings(const Settings& base, const Settings& mine, const Settings& theirs) {
  Settings out;
  out.mode = own_or_theirs(base.mode, mine.mode, theirs.mode);
  out.scheme = own_or_theirs(base.scheme, mine.scheme, theirs.scheme);
  out.full_width = own_or_theirs(base.full_width, mine.full_width, theirs.full_width);
  out.cn_punct = own_or_theirs(base.cn_punct, mine.cn_punct, theirs.cn_punct);
  out.correct = own_or_theirs(base.correct, mine.correct, theirs.correct);
  out.scheme_pinyin = own_or_theirs(base.scheme_pinyin, mine.scheme_pinyin, theirs.scheme_pinyin);
  out.scheme_wubi = own_or_theirs(base.scheme_wubi, mine.scheme_wubi, theirs.scheme_wubi);
  out.suggest = own_or_theirs(base.suggest, mine.suggest, theirs.suggest);
  out.typo = own_or_theirs(base.typo, mine.typo, theirs.typo);
  out.fuzzy = own_or_theirs(base.fuzzy, mine.fuzzy, theirs.fuzzy);
  out.auto_hide_secs =
      own_or_theirs(base.auto_hide_secs, mine.auto_hide_secs, theirs.auto_hide_secs);
  return out;
}

// Calls `visit(key, in base, in mine)` once for every key of `base` or `mine`: keys found in
// neither were not changed here, so theirs stands for them as it is.

template <class Map, class Visit>
void for_each_own_key(const Map& base, const Map& mine, Visit&& visit) {
  std::size_t in_base = 0;
  for (const auto& [key, value] : mine) {
    const auto* before = find_in(base, key);
    in_base += before != nullptr;
    visit(key, before, &value);
  }
  if (in_base == base.size()) return;  // no key of base is missing here
  for (const auto& [key, value] : base) {
    if (!mine.contains(key)) visit(key, &value, static_cast<decltype(&value)>(nullptr));
  }
}

// Puts back into `theirs`, a file of another lineage, the words and order lists of base that it
// lacks: its writer may never have had them. A list it holds stands as its writer left it.
void restore_missing(const UserData& base, UserData& theirs) {
  for (const auto& [word, learned] : base.words) theirs.words.try_emplace(word, learned);
  for (const auto& [key, list] : base.freq) theirs.freq.try_emplace(key, list);
}

}  // namespace

bool Removals::empty() const {
  return !every_word && !every_list && words.empty() && listed.empty();
}

bool Removals::removed_word(const std::string& word) const {
  return every_word || words.contains(word);
}

void Removals::add(const Removals& later) {
  every_word = every_word || later.every_word;
  every_list = every_list || later.every_list;
  if (every_word) {
    words.clear();
  } else {
    words.insert(later.words.begin(), later.words.end());
  }
  if (every_list) {
    listed.clear();
  } else {
    for (const auto& [key, taken_out] : later.listed) {
      listed[key].insert(taken_out.begin(), taken_out.end());
    }
  }
}

// The longest rest of mine in base's order is found from the back, each word matched as late in
// base as it can be.
std::size_t promoted_count(const std::vector<std::string>& base,
                           const std::vector<std::string>& mine) {
  std::size_t in_base = base.size();
  std::size_t rest = mine.size();
  while (rest > 0) {
    std::size_t at = in_base;
    while (at > 0 && base[at - 1] != mine[rest - 1]) --at;
    if (at == 0) break;
    in_base = at - 1;
    --rest;
  }
  return rest;
}

Lineage lineage_between(const std::vector<std::uint64_t>& base,
                        const std::vector<std::uint64_t>& file) {
  const bool descends =
      !base.empty() && std::find(file.begin(), file.end(), base.front()) != file.end();
  return descends ? Lineage::same : Lineage::other;
}

std::vector<std::uint64_t> continued_lineage(std::uint64_t id,
                                             const std::vector<std::uint64_t>& parent) {
  std::vector<std::uint64_t> lineage{id};
  lineage.insert(lineage.end(), parent.begin(),
                 parent.begin() + static_cast<long>(std::min(parent.size(), kLineageLength - 1)));
  return lineage;
}

UserData merge_own_changes(const UserData& base, const UserData& mine, UserData theirs,
                           Lineage lineage, const Removals& removed) {
  if (lineage == Lineage::other) restore_missing(base, theirs);
  UserData out = std::move(theirs);
  out.version = own_or_theirs(base.version, mine.version, out.version);
  out.settings = merge_settings(base.settings, mine.settings, out.settings);
  out.packs = own_or_theirs(base.packs, mine.packs, out.packs);
  out.version_checked_on =
      own_or_theirs(base.version_checked_on, mine.version_checked_on, out.version_checked_on);
  out.update_available =
      own_or_theirs(base.update_available, mine.update_available, out.update_available);

  // Most saves follow no removal: the lookups are skipped then.
  const bool any_removed = !removed.empty();
  for_each_own_key(base.words, mine.words,
                   [&](const std::string& word, const LearnedWord* before, const LearnedWord* own) {
                     const bool again = any_removed && own != nullptr && removed.removed_word(word);
                     if (!again && same_word(before, own)) return;
                     auto merged = merge_word(before, own, find_in(out.words, word), again);
                     if (merged) {
                       out.words.insert_or_assign(word, std::move(*merged));
                     } else {
                       out.words.erase(word);
                     }
                   });
  for_each_own_key(base.freq, mine.freq,
                   [&](const std::string& key, const auto* base_list, const auto* own_list) {
                     const auto& own = list_or_empty(own_list);
                     const auto& before = list_or_empty(base_list);
                     const std::size_t again = any_removed ? picked_again(removed, key, own) : 0;
                     if (again == 0 && own == before) return;
                     auto merged =
                         merge_list(before, own, list_or_empty(find_in(out.freq, key)), again);
                     if (merged.empty()) {
                       out.freq.erase(key);
                     } else {
                       out.freq.insert_or_assign(key, std::move(merged));
                     }
                   });
  return out;
}

}  // namespace userdata
