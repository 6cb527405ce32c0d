// The compiled image of an engine: the tables a session builds from the dictionary files,
// written once to the user's cache folder and mapped read-only by every later creation, so that
// a new process starts in milliseconds and all processes share the image's pages. The image is
// keyed by a hash of the content of every file the build read; the JSON files stay the source
// of truth, and an image that is missing, stale or damaged in any way is simply not used.
//
// File layout: a header (magic, format version, key, total length, a hash of the body), then
// the body: the build's report on the optional files, the dictionary record, the pinyin tables, the
// built pinyin indexes, the wubi86 table and the bigram table, each as its write_image writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content_hash.h"
#include "file_stamp.h"
#include "ime.h"

namespace engine_image {

// Raised whenever the layout of the body or of any table in it changes, and whenever the build
// files or orders words otherwise from the same dictionary files: the key holds the files' content
// and not the code, so an image written by the older build would still be mapped.
// 3: initials and mixed keys only from a word's own readings; twin lists ranked by their v key.
inline constexpr std::uint64_t kFormatVersion = 3;

// The files one engine build reads.
struct Sources {
  std::string index_path;
  std::string phrases_path;
  std::string words_path;
  std::string wubi_path;
  std::vector<std::string> pack_ids;  // enabled, in order
};

// The format version, the engine version and the content of every file the build reads (index,
// phrases, words, wordfreq, bigrams, wubi86 table, each enabled pack file) with the pack list. None
// when one of them exists but cannot be read whole: the build then goes without an image.
std::optional<content_hash::Digest> key_of(const Sources& sources);

// What the files hash to as far as they can be read, in one reading of each.
struct Keys {
  // key_of's: none when a file exists that cannot be read whole.
  std::optional<content_hash::Digest> content;
  // The same hash with each file that cannot be read whole entering by its stamp (its path's
  // metadata: size, times, inode, owner, mode) in place of its bytes: always made, and equal to
  // `content` when that is made. A failed build is kept under it.
  content_hash::Digest readable;
};
Keys keys_of(const Sources& sources);

// The stamps of the files key_of reads (file_stamp::stamp_of), in its order, and whether all
// of them are settled (content_hash::settled): then, as long as stamps taken later are the
// same, no file has changed since, and what the files hashed to after these were taken still
// stands without reading them again.
struct Stamps {
  std::vector<file_stamp::FileStamp> files;
  bool settled = false;
};
Stamps stamps_of(const Sources& sources);

// "$XDG_CACHE_HOME/vorlen", else "$HOME/.cache/vorlen" (an XDG_CACHE_HOME that is not an
// absolute path is ignored, as the XDG rules say); none when neither names a folder. On macOS
// the platform's cache folder, ~/Library/Caches/<bundle identifier>, takes this place.
std::optional<std::string> cache_folder();

// The image file of these sources in `folder`. Named by the paths and packs, not the content,
// so that an edited dictionary replaces its old image instead of adding another.
std::string image_path(const std::string& folder, const Sources& sources);

// What a build found wrong with the optional files, kept in the image to be told again at every
// creation from it: the standard-error lines the dictionary files' rules require, and the notes
// (`vorlen_ime_create_notes`) naming each file with its reason.
struct Report {
  std::string printed;
  std::string notes;
};

// A session read from an image, with the report of the build that wrote it.
struct Loaded {
  ime::Ime session;
  Report report;
};

// How an image is read. A mapped image shares its pages with every process that maps it, but a
// file changed in place under its mappers (truncated by a cleaner, another image copied over it)
// crashes each of them at its next lookup: the engine itself only ever replaces the file
// through a rename, and on a local disk nothing else should write there. On a network file
// system another machine may, so an image there is copied into the process's memory instead
// (the whole image, tens of megabytes, in each process).
enum class Storage { mapped, copied };

// Whether a Linux statfs f_type names a network file system (NFS, SMB, CIFS, AFS, Ceph, 9P,
// ...). On macOS a file system not marked local is one.
bool is_network_file_system_type(std::uint64_t type);

// The session in the image at `path` when the file carries `key` and every length, offset and
// id in it checks out; none otherwise (no file, another key, a cut or damaged file). The file
// is read as `storage` says, or as its file system calls for when none is given; the tables stay
// views into the mapping or the copy, which lives as long as any of them. An image read is
// marked as used (its modification time), for the sweep of the folder.
std::optional<Loaded> read(const std::string& path, const content_hash::Digest& key,
                           std::optional<Storage> storage = std::nullopt);

// Writes the image of `session`, freshly built from `sources` and not yet used, to `path` through
// a temporary file of its own in the same folder (created when missing) renamed into place, so
// that a reader never sees half an image and two writers at once leave one whole. The folder is
// swept first (image_sweep.h): abandoned temporary files and images long unused go. `key` is what
// the files hashed to before the build; they are hashed again while the image is written, and a
// file that changed meanwhile leaves no image, since the image would name the old content. False
// when no image was left, or when closing the file reported an error (the image then left is
// read only if it checks out).
//
// The temporary file stays locked (image_sweep::create_temporary) until it has been renamed:
// `watch`, for tests, is called right before the rename with the temporary file's path and
// false, and right after it with the image's path and true, both while the lock is held.
using RenameWatch = std::function<void(const std::string& file, bool renamed)>;
bool write(const std::string& path, const Sources& sources, const content_hash::Digest& key,
           const ime::Ime& session, const Report& report, const RenameWatch& watch = nullptr);

}  // namespace engine_image
