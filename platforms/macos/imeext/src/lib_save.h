// The atomic save of the user data file userdata.json: a learned word must never be lost, so the
// file on disk is always either the old complete text or the new complete text. Several
// processes may share the folder (two terminal hosts, a host beside the front end): every save
// holds the lock of the file it replaces (lib_save_lock.h), and a merging save applies only its
// handle's own changes onto what another process wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "userdata.h"
#include "userdata_merge.h"

namespace lib {

inline constexpr std::int32_t kSaveFailed = -1;
inline constexpr std::int32_t kSaveNothingToDo = 0;
inline constexpr std::int32_t kSaveWritten = 1;

// How long one save call waits in all for other saves (of this process and of others) to finish:
// every wait of the call counts against it. A holder that is stopped or hung must not freeze the
// settings window, which saves on its UI thread: past this the save fails, writes nothing, and
// the next save carries its changes.
inline constexpr std::chrono::milliseconds kFolderLockWait{2000};

// The bound in force: kFolderLockWait unless a test shortened it. Tests that make many saves
// fail on a held lock set a few milliseconds; hosts never call the setter.
std::chrono::milliseconds folder_lock_wait();
void set_folder_lock_wait_for_testing(std::chrono::milliseconds wait);

// What one handle's saves know of userdata.json, shared by the handle (which loads and takes
// snapshots on its own thread) and its snapshots (saved on any thread, maybe after the handle
// is gone). Every field is guarded by `mutex`.
struct SaveChain {
  std::mutex mutex;
  // The handle's user data when it last loaded or saved: what its own changes since are
  // measured from. As JSON text, a fifth of the record's memory (0.6 MB for 20,000 order lists);
  // after a merged save as the record that save took, which the next merge needs unparsed. Both
  // null: the fresh record, nothing loaded or saved yet.
  std::shared_ptr<const std::string> base;
  std::shared_ptr<const userdata::UserData> base_record;
  // The lineage of the file the base was loaded from or written as (UserData::lineage); empty
  // for a file of an earlier version, an unreadable one, or none at all.
  std::vector<std::uint64_t> base_lineage;
  // The text userdata.json holds as long as no other process wrote it since, when that text
  // holds nothing but the handle's own data; the save then writes its snapshot without merging.
  // Null when unknown, or once a save merged another process's data in.
  std::shared_ptr<const std::string> own_file;
  // What the handle's last merged save wrote, as text and as record: while the file still holds
  // it, the next save applies the handle's changes onto the record without reading it again.
  std::shared_ptr<const std::string> merged_file;
  std::shared_ptr<userdata::UserData> merged_record;
  // Settings taken from the file since (vorlen_ime_apply_toggles), each with the number of
  // snapshots taken before: they count as the base's, not as changes of the handle's own.
  std::vector<std::pair<std::uint64_t, userdata::Settings>> toggles;
  // What the handle removed since its base (note_removed), each with the number of snapshots
  // taken before. A snapshot's merge takes those made before the snapshot: a word the snapshot
  // holds that one of them names was learned again after its removal (userdata::Removals).
  std::vector<std::pair<std::uint64_t, userdata::Removals>> removals;
  // The base's settings with the toggles applied in order: the handle's settings differ from
  // these only where it changed them since its last load or successful save.
  userdata::Settings settings;
  std::uint64_t taken = 0;    // snapshots taken so far
  std::uint64_t settled = 0;  // snapshots numbered up to this are older than the file
  std::uint64_t loads = 0;    // user data loads so far: a save across a load leaves no trace
};

// The handle's user data at one moment, numbered in the order the handle took them. A copy of
// the record rather than its JSON text: the copy takes half the time on the handle's thread
// (the text is made on the saving thread), and a merging save needs the record.
struct UserSnapshot {
  std::shared_ptr<const userdata::UserData> record;
  std::uint64_t number = 0;
  std::shared_ptr<SaveChain> chain;
};

// On the handle's thread: the handle installed user data read from `loaded` (none: no text),
// which it now holds as `record` (its JSON) with these settings, and `loaded` carried the
// lineage `lineage`. Snapshots taken before are settled: saving them writes nothing.
void note_loaded(SaveChain& chain, std::optional<std::string> loaded, std::string record,
                 const userdata::Settings& settings, std::vector<std::uint64_t> lineage);

// On the handle's thread: the handle took the settings of `taken` that it could use
// (take_toggles) from the file.
void note_toggles_taken(SaveChain& chain, const userdata::Settings& taken);

// On the handle's thread: the handle removed `removed` from its user data (a clear, a replace or
// an edit of the lexicon, an unlearn). Forgotten at the next load, and by a save of a snapshot
// taken after it.
void note_removed(SaveChain& chain, const userdata::Removals& removed);

// On the handle's thread: the settings its own are measured against (SaveChain::settings).
userdata::Settings saved_settings(SaveChain& chain);

// On the handle's thread: the next snapshot of the handle's user data.
UserSnapshot take_snapshot(const std::shared_ptr<SaveChain>& chain,
                           const userdata::UserData& record);

// Writes `text` (valid UTF-8) as userdata.json in `folder` (created mode 0700, with its missing
// parents, make_private_folder). Nothing to do for an empty text or folder, or when the file
// already holds exactly this text. Failure, locks that cannot be had within the bound
// (folder_lock_wait) included, leaves the file as it was. An existing file that cannot be read as
// user data is kept beside it under a new name first (userdata.json.unreadable, .unreadable.1,
// ...). Where userdata.json is a symbolic link of the saving user to a file of the same user that
// can be replaced, that file is replaced and the link stays; otherwise the link is replaced by a
// new file of mode 0600. Saves from every thread of the process run one at a time.
std::int32_t save_user_text(std::string_view text, std::string_view folder);

// Saves a snapshot as its JSON text in the same way, on any thread. `merge`: when userdata.json
// holds user data that is not the snapshot handle's own (another process or handle saved
// since), the handle's own changes since its last load or save are applied onto that data,
// which is then written going on from the file's lineage. Without `merge` the snapshot is
// written as it is. A snapshot written over the file as the handle last loaded or wrote it goes
// on from that file's lineage; written over anything else (another process's data, an
// unreadable file, none), it starts a lineage, so that no merge takes the words it lacks as
// removed. A save that writes draws a new id for the file's lineage (userdata::UserData::
// lineage); one that finds the file already holding what it would write, as of the file's
// lineage, writes nothing. Either way the chain learns what the file now holds. A snapshot
// already settled writes nothing. `snapshot_text`, when given, receives the snapshot's JSON
// text, without the lineage.
std::int32_t save_snapshot(const UserSnapshot& snapshot, std::string_view folder, bool merge,
                           std::string* snapshot_text = nullptr);

}  // namespace lib
