// Merging one copy's changes into user data that another process saved meanwhile: two hosts on
// one user folder each learn words, and the second save must not drop what the first wrote.
// Pure operations on records: no file, no clock, and no record of removed words: the lineages
// of the files tell a removal from a word the writer never had.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "userdata.h"

namespace userdata {

// What a copy removed since its base (the record it last loaded or saved), whether or not it
// learned or picked it again since. Kept in memory by the copy that removed, never in the file:
// a word or order-list entry that mine holds and this copy removed since base was learned or
// picked again here after the removal, so another copy's removal of it does not take it away.
// Base "好你" at 2, cleared here and typed once: mine holds it at 1, which the counts alone read
// as a count brought down here (a decay), not as a word learned again.
struct Removals {
  bool every_word = false;  // the lexicon cleared or replaced
  bool every_list = false;  // every order list cleared
  // Taken out one by one: words (the lexicon editor), and order-list words by key (an unlearn).
  std::unordered_set<std::string> words;
  std::unordered_map<std::string, std::unordered_set<std::string>> listed;

  bool empty() const;
  bool removed_word(const std::string& word) const;
  // Adds what was removed after these.
  void add(const Removals& later);
};

// Whether the file a merge goes onto descends from the copy's base through merging saves alone
// (UserData::lineage), or may have been written since by a writer who never had what the base
// holds: an earlier version saving its whole record, a fresh start over an unreadable file, a
// plain save of another copy's whole record, an older copy of the file put back (a restored
// backup, a file-sync tool that let another machine's copy win).
enum class Lineage { same, other };

// Same where the file of lineage `file` holds the newest id of the lineage `base` (of the file
// the copy's base was loaded from or written as); other where it does not, or `base` is empty.
// A copy whose base is kLineageLength saves or more behind the file finds other: a removal
// made in those saves may come back, no word is lost.
Lineage lineage_between(const std::vector<std::uint64_t>& base,
                        const std::vector<std::uint64_t>& file);

// The lineage of a file that a save writes with the new id `id` going on from the lineage
// `parent`: `id`, then the newest ids of `parent`, at most kLineageLength in all.
std::vector<std::uint64_t> continued_lineage(std::uint64_t id,
                                             const std::vector<std::uint64_t>& parent);

// `theirs` with this copy's own changes applied: the changes that turned `base` (the record as
// this copy last loaded or saved it) into `mine`. What this copy did not change since `base`
// comes from `theirs`. Per field:
// - a setting, the pack list, the version-check values and the format version: mine where it
//   differs from base, else theirs;
// - a learned word: taken out when this copy removed it; else its count moves by what this copy
//   added or took away (two copies that learned the same new word add their counts), never below
//   the smaller of the two counts; pinned and readings are mine where they differ from base. A
//   word that theirs removed comes back only when this copy learned it again since (with that
//   many uses) or pinned it;
// - an order list: mine where theirs did not change it, theirs where this copy did not; else the
//   words this copy moved to the front, then theirs without the words this copy took out, at
//   most 16 when this copy promoted any.
// "Removed here" is what base held and mine lacks: a word learned here since base and removed
// here again is no change, and theirs keeps what another copy wrote of it. A word or list entry
// of mine that `removed` names was learned or picked again here after its removal: it stands
// with mine's count (all it gained since the removal) where theirs lacks it, whatever base's
// count, and a list entry of it counts as promoted here.
// Of the same lineage, a word, order list or listed word of base that theirs lacks was removed
// by a merging writer, and stays out. Of another lineage, a word or order list of base that
// theirs lacks may never have reached its writer, so it stands as in base: no learned word is
// lost, and a removal made before that writer wrote comes back. A list theirs holds stands as
// its writer ordered it, without the words of base it lacks. The result keeps theirs' lineage.
UserData merge_own_changes(const UserData& base, const UserData& mine, UserData theirs,
                           Lineage lineage, const Removals& removed = {});

// How many words at the front of the order list `mine` this copy promoted since `base`, as the
// merge counts them: the rest of mine is in base's order. Base [a b c] and mine [c a b]: 1 (c).
std::size_t promoted_count(const std::vector<std::string>& base,
                           const std::vector<std::string>& mine);

}  // namespace userdata
