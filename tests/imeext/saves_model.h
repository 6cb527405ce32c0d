// The reference model of the saves: what the user did to the user data of one folder, in order,
// through several handles, and what userdata.json must then hold. A learned word or order-list
// entry is in the file, a removed one is not, and the last setting change stands, each once the
// save of the handle that made the change has written it. Where the saves may go either way by
// their design, the model leaves the case open and asserts nothing about it:
// - a change published after a later change of another handle (publish order against the order
//   the user made them: a word removed in one handle and learned again in another before the
//   first saves);
// - a change the three-way merge cannot see: a learn that leaves the handle's record as its last
//   load or save had it (the word already first in its list, a count not above it after a clear
//   in another handle), unless the handle removed the word since then (what it learns after its
//   own removal is learned again, whatever the count); a removal of what the handle learned
//   since then;
// - a removal undone where a file of another lineage came between (a whole record written over
//   the file, an earlier version's file, an older copy of the file put back);
// - a word or setting a whole-record write dropped, while no handle holds it any more, and an
//   order-list word a list of another lineage lacks (that list stands as its writer left it).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "userdata.h"

namespace saves_model {

// A learned word ("好你"), or a word in the order list of a key ("haoni: 好你").
struct Item {
  bool order = false;
  std::string key;  // order-list key; empty for a learned word
  std::string word;

  auto operator<=>(const Item&) const = default;
  std::string name() const { return order ? key + ": " + word : word; }
};

std::set<Item> items_of(const userdata::UserData& record);

// The settings the model follows, by name; none: unset.
using Settings = std::map<std::string, std::optional<std::int64_t>>;
Settings settings_of(const userdata::Settings& settings);

enum class Change { learned, removed };

// What one handle did since its last load or successful save: the last change of each item and
// of each setting, with the moment the user made it, and every item it removed (learned again
// since or not).
struct Pending {
  std::map<Item, std::pair<Change, std::uint64_t>> items;
  std::map<std::string, std::uint64_t> settings;
  std::set<Item> removed;
};

class Expected {
 public:
  // The file the handles start from.
  explicit Expected(const userdata::UserData& file);

  // A merging save of a handle wrote its changes since `base` (its record when it last loaded
  // or saved), which turned it into `record`. `other_lineage`: the file it merged onto where
  // that was of another lineage than its base; null where of the same. `settings_record` and
  // `settings_base`: its settings now and at `base`, settings taken by an activation counting as
  // the base's.
  void merged(const Pending& pending, const userdata::UserData& base,
              const userdata::UserData& record, const userdata::UserData* other_lineage,
              const Settings& settings_record, const Settings& settings_base);
  // A whole record written over the file: by a handle, whose changes since its last save it
  // carries (`pending`), or from outside (null): as an earlier version writes, or an older copy
  // of the file put back.
  void overwritten(const userdata::UserData& written, const Pending* pending);
  // The file no longer reads: what it held is gone from it.
  void corrupted();

  // What the file holds against what it must hold; one line per difference.
  std::vector<std::string> differences(const userdata::UserData& file) const;

  // How many items and settings the file must hold, must not hold, may hold either way, and
  // lost to a whole-record write.
  std::map<std::string, std::size_t> tally() const;

  // How many times a merging save had to write an item the file left out, only because its
  // handle learned the item again after removing it itself (the counts and the order could not
  // tell): a clear in each of two handles, then a word typed again in one.
  std::size_t learned_again_over_removals() const { return learned_again_over_removals_; }

 private:
  enum class State { present, absent, open, dropped };
  struct Expect {
    State state = State::absent;
    std::uint64_t decided_at = 0;
  };
  struct SettingExpect {
    std::optional<std::int64_t> value;
    bool open = false;
    std::uint64_t decided_at = 0;
  };

  void decide(const Item& item, State state, std::uint64_t at);
  void decide_setting(const std::string& name, std::optional<std::int64_t> value, std::uint64_t at);

  std::map<Item, Expect> items_;
  std::map<std::string, SettingExpect> settings_;
  std::size_t learned_again_over_removals_ = 0;
};

}  // namespace saves_model
