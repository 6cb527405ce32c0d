// A file's stamp: what its metadata says, taken with one stat and no read. It tells cheaply
// whether a file changed at all (the engine's dictionary files, the terminal host's user file),
// and stands in for a file that cannot be read.
#pragma once

#include <cstdint>
#include <string>

namespace file_stamp {

// What the metadata of the file at `path` says (symbolic links followed), and whether this
// process may read it: taken without opening the file, in a few microseconds. Writing the file,
// replacing it, changing its permissions or owner, or setting its times gives it another change
// time (ctime), which no caller can set back; a change within the same tick of the file
// system's clock may keep it (content_hash::settled guards against that). On a network file
// system the metadata may come from a cache for up to a minute: a change made on another machine
// shows that much later.
struct FileStamp {
  bool exists = false;    // its metadata could be read; every other field is zero when not
  bool readable = false;  // reading is allowed to this process's effective user
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;  // type and permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
  std::int64_t changed_ns = 0;   // status change time (ctime), likewise
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::string& path);

// The stamp without `readable` (false): one stat and no access check, for a caller that asks
// only whether the file changed, as the terminal host does before every key.
FileStamp metadata_of(const std::string& path);

}  // namespace file_stamp
