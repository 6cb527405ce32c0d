// The rules by which the reference model follows each save: a change counts from the save that
// wrote it, and a later change in the user's order decides over an earlier one.
#include "imeext/saves_model.h"

#include <algorithm>

#include "userdata_merge.h"

namespace saves_model {
namespace {

enum class Seen { learned, removed, unseen };

const std::vector<std::string>* list_of(const userdata::UserData& record, const std::string& key) {
  const auto it = record.freq.find(key);
  return it == record.freq.end() ? nullptr : &it->second;
}

bool lists(const std::vector<std::string>* list, const std::string& word) {
  return list != nullptr && std::find(list->begin(), list->end(), word) != list->end();
}

// How a merge sees what a handle did to the item between `base` and `record`, having removed the
// items `removed` on the way: a word comes back over another's removal only when learned here
// again after its removal here, with more uses or pinned here; an order-list word only when
// promoted here as the merge counts it, a word picked again after its removal here and all in
// front of it counting as promoted (userdata_merge.h).
Seen seen_by_merge(const Item& item, const userdata::UserData& base,
                   const userdata::UserData& record, const std::set<Item>& removed) {
  if (!item.order) {
    const auto before = base.words.find(item.word);
    const auto now = record.words.find(item.word);
    const bool was = before != base.words.end();
    if (now == record.words.end()) return was ? Seen::removed : Seen::unseen;
    if (!was || removed.contains(item) || now->second.count > before->second.count ||
        (now->second.pinned && !before->second.pinned)) {
      return Seen::learned;
    }
    return Seen::unseen;
  }
  const auto* before = list_of(base, item.key);
  const auto* now = list_of(record, item.key);
  if (!lists(now, item.word)) return lists(before, item.word) ? Seen::removed : Seen::unseen;
  static const std::vector<std::string> kNone;
  const auto& base_list = before ? *before : kNone;
  std::size_t promoted = userdata::promoted_count(base_list, *now);
  for (std::size_t at = now->size(); at > promoted; --at) {
    if (removed.contains(Item{true, item.key, (*now)[at - 1]})) promoted = at;
  }
  const auto at = std::find(now->begin(), now->end(), item.word) - now->begin();
  return static_cast<std::size_t>(at) < promoted ? Seen::learned : Seen::unseen;
}

}  // namespace

std::set<Item> items_of(const userdata::UserData& record) {
  std::set<Item> items;
  for (const auto& [word, learned] : record.words) items.insert(Item{false, "", word});
  for (const auto& [key, list] : record.freq) {
    for (const std::string& word : list) items.insert(Item{true, key, word});
  }
  return items;
}

Settings settings_of(const userdata::Settings& settings) {
  const auto number = [](const auto& value) -> std::optional<std::int64_t> {
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
  };
  return {{"mode", number(settings.mode)},
          {"full_width", number(settings.full_width)},
          {"cn_punct", number(settings.cn_punct)},
          {"auto_hide_secs", number(settings.auto_hide_secs)}};
}

Expected::Expected(const userdata::UserData& file) {
  for (const Item& item : items_of(file)) items_[item] = {State::present, 0};
  for (const auto& [name, value] : settings_of(file.settings)) settings_[name] = {value, false, 0};
}

void Expected::decide(const Item& item, State state, std::uint64_t at) {
  Expect& expect = items_[item];
  if (at > expect.decided_at) {
    expect = {state, at};
  } else if (state == State::present && expect.state == State::dropped) {
    expect.state = State::present;  // written again, and the change that decided was a learn too
  } else if (state != expect.state) {
    expect.state = State::open;  // published after a later change of another handle
  }
}

void Expected::decide_setting(const std::string& name, std::optional<std::int64_t> value,
                              std::uint64_t at) {
  SettingExpect& expect = settings_[name];
  if (at > expect.decided_at) {
    expect = {value, false, at};
  } else if (value != expect.value) {
    expect.open = true;
  }
}

void Expected::merged(const Pending& pending, const userdata::UserData& base,
                      const userdata::UserData& record, const userdata::UserData* other_lineage,
                      const Settings& settings_record, const Settings& settings_base) {
  for (const auto& [item, change] : pending.items) {
    const auto& [what, at] = change;
    const Seen seen = seen_by_merge(item, base, record, pending.removed);
    Expect& expect = items_[item];
    if (what == Change::learned && seen == Seen::learned) {
      // Counted where the file left the item out as removed, and only the handle's own removal
      // of it tells the merge that it was learned again: a file of another lineage gets back what
      // base held, bar the lists it holds itself.
      const bool taken_as_removed =
          other_lineage == nullptr || (item.order && other_lineage->freq.contains(item.key));
      if (taken_as_removed && expect.state == State::absent && expect.decided_at < at &&
          seen_by_merge(item, base, record, {}) != Seen::learned) {
        ++learned_again_over_removals_;
      }
      decide(item, State::present, at);
    } else if (what == Change::removed && seen == Seen::removed) {
      decide(item, State::absent, at);
    } else if (expect.decided_at < at) {
      // A change the merge cannot see: the file keeps what it holds.
      const bool against =
          what == Change::learned ? expect.state == State::absent : expect.state != State::absent;
      if (against) expect.state = State::open;
    }
  }
  if (other_lineage != nullptr) {
    // What base holds and the file lacks stands as in base: dropped words come back, and so do
    // removals made before the file of another lineage was written. A list the file holds stands
    // as its writer left it.
    for (const Item& item : items_of(base)) {
      if (seen_by_merge(item, base, record, pending.removed) == Seen::removed) continue;
      if (item.order && other_lineage->freq.contains(item.key)) continue;
      Expect& expect = items_[item];
      if (expect.state == State::dropped) expect.state = State::present;
      if (expect.state == State::absent) expect.state = State::open;
    }
  }
  for (const auto& [name, at] : pending.settings) {
    const auto now = settings_record.at(name);
    if (now != settings_base.at(name)) {
      decide_setting(name, now, at);
    } else if (settings_[name].decided_at < at && settings_[name].value != now) {
      settings_[name].open = true;  // set back to the value of the base: no change to merge
    }
  }
}

void Expected::overwritten(const userdata::UserData& written, const Pending* pending) {
  const std::set<Item> in_file = items_of(written);
  std::set<Item> all = in_file;
  for (const auto& [item, expect] : items_) all.insert(item);
  for (const Item& item : all) {
    std::optional<std::pair<Change, std::uint64_t>> change;
    if (pending != nullptr) {
      if (const auto it = pending->items.find(item); it != pending->items.end()) {
        change = it->second;
      }
    }
    Expect& expect = items_[item];
    const bool present = in_file.contains(item);
    if (change && change->first == (present ? Change::learned : Change::removed) &&
        change->second > expect.decided_at) {
      expect = {present ? State::present : State::absent, change->second};
    } else if (present) {
      // Last save wins: a removed word written back stays open; a dropped one is back.
      if (expect.state == State::absent) expect.state = State::open;
      if (expect.state == State::dropped) expect.state = State::present;
    } else if (expect.state == State::present) {
      expect.state = State::dropped;
    }
  }
  const Settings values = settings_of(written.settings);
  for (const auto& [name, value] : values) {
    const std::uint64_t* at = nullptr;
    if (pending != nullptr) {
      if (const auto it = pending->settings.find(name); it != pending->settings.end()) {
        at = &it->second;
      }
    }
    if (at != nullptr && *at > settings_[name].decided_at) {
      decide_setting(name, value, *at);
    } else if (value != settings_[name].value) {
      settings_[name].open = true;
    }
  }
}

void Expected::corrupted() {
  for (auto& [item, expect] : items_) {
    if (expect.state == State::present) expect.state = State::dropped;
  }
  for (auto& [name, expect] : settings_) expect.open = true;
}

std::vector<std::string> Expected::differences(const userdata::UserData& file) const {
  std::vector<std::string> out;
  const std::set<Item> in_file = items_of(file);
  for (const auto& [item, expect] : items_) {
    const bool present = in_file.contains(item);
    if (expect.state == State::present && !present) out.push_back(item.name() + " is missing");
    if (expect.state == State::absent && present) out.push_back(item.name() + " is back");
  }
  const Settings values = settings_of(file.settings);
  for (const auto& [name, expect] : settings_) {
    if (!expect.open && values.at(name) != expect.value) {
      out.push_back(name + " is " + (values.at(name) ? std::to_string(*values.at(name)) : "unset") +
                    ", the last change set " +
                    (expect.value ? std::to_string(*expect.value) : "unset"));
    }
  }
  return out;
}

std::map<std::string, std::size_t> Expected::tally() const {
  std::map<std::string, std::size_t> out;
  for (const auto& [item, expect] : items_) {
    const char* state = expect.state == State::present  ? " held"
                        : expect.state == State::absent ? " left out"
                        : expect.state == State::open   ? " left open"
                                                        : " dropped by a whole record";
    ++out[std::string(item.order ? "order entries" : "words") + state];
  }
  for (const auto& [name, expect] : settings_) {
    ++out[expect.open ? "settings left open" : "settings held"];
  }
  return out;
}

}  // namespace saves_model
