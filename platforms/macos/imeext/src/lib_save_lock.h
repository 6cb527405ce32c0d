// Where a save of userdata.json writes and the locks it holds meanwhile: the file's own folder
// made private, the lock only the folder's owner can take, and a symbolic link followed only to a
// file of the saving user that can be replaced, so that every path to one file takes its lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lib {

// When a save call gives up: every wait of the call (the process's own save lock, each file
// lock) counts against it.
using SaveDeadline = std::chrono::steady_clock::time_point;

// Creates `folder` mode 0700, as it holds the user's words, and its missing parents as any folder
// is made (0777 less the umask): a first run under sudo that makes ~/.local root's must leave it
// readable to the user. False when the folder is not there afterwards.
bool make_private_folder(const std::filesystem::path& folder);

// The locks a save of `file` (a folder's userdata.json) holds from reading the file it replaces
// to renaming the new text over it, in every process, and that file itself.
//
// A file's lock is "{file}.lock" beside it opened to write: only its owner can open that. Where
// the lock file cannot be opened to write, is not a regular file or is not the folder owner's
// (one left by root), the folder's own lock serves, and the lock file's too where it can be
// opened to read, as earlier versions take that one alone. The file's lock is always taken
// first. Where `file` is a symbolic link of the saving user to a regular file of the same user
// (or to a name not taken yet) in a folder the user may write, every further link and folder on
// the way to it is the saving user's or root's, and the lock file beside that file is the saving
// user's under that one name (or made now), that file is replaced under its lock as well;
// otherwise the link itself is replaced, under its own folder's lock. A process that follows the
// link and one that replaces it thus both hold the link's lock, and processes reaching one file
// from several folders all hold the file's.
class SaveLocks {
 public:
  SaveLocks(const std::filesystem::path& file, SaveDeadline deadline);
  ~SaveLocks();
  SaveLocks(const SaveLocks&) = delete;
  SaveLocks& operator=(const SaveLocks&) = delete;

  // False when the save must not go on: another save held a lock past the deadline, or no lock
  // at all could be had for `file`.
  bool held() const { return _held; }
  // The file to replace: `file`, or the file its link names.
  const std::string& target() const { return _target; }
  // Where `file` is a link replaced itself although it and the file it names are the saving
  // user's (that file's folder not writable, its lock file another user's): that file, whose text
  // may serve as what a merge goes onto. Empty for any other link: a file of another user is
  // never read through a link that is not followed.
  const std::string& linked_own_file() const { return _linked_own_file; }

 private:
  std::vector<int> _descriptors;  // every descriptor whose lock is held, closed at the end
  std::string _target;
  std::string _linked_own_file;
  bool _held = false;
};

}  // namespace lib
