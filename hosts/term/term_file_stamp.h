// What the terminal host remembers of userdata.json to tell, before every key, whether another
// process saved it since: every save writes a new file and renames it over the old one, so each
// save gives the path another inode and change time, and one stat tells it without a read.
#pragma once

#include <cstdint>
#include <string>

namespace term {

struct FileStamp {
  bool present = false;  // false: nothing at the path, or the path cannot be asked
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file `path` names, through symbolic links: where userdata.json is the user's
// link to a file of theirs, the saves replace that file and leave the link as it is.
FileStamp stamp_of(const std::string& path);

}  // namespace term
