// Writing, finding and mapping compiled engine images. Reading trusts nothing in the file: the
// header must match, the body must hash to what the header says (a flipped byte anywhere is
// caught even where it would keep every offset in range), and each table checks its own
// offsets and ids before any lookup runs on it.
#include "engine_image.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/mount.h>
#else
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "background.h"
#include "data.h"
#include "file_read.h"
#include "image_io.h"
#include "image_sweep.h"

namespace engine_image {
namespace {

constexpr char kMagic[8] = {'V', 'O', 'R', 'L', 'E', 'N', 'I', 'M'};
// Far above any real dictionary's image (tens of megabytes); a larger file is not one.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 31;

struct Header {
  char magic[8];
  std::uint64_t version;
  std::uint64_t key_high;
  std::uint64_t key_low;
  std::uint64_t total_bytes;  // header and body
  std::uint64_t body_high;    // content_hash of the body
  std::uint64_t body_low;
  std::uint64_t reserved;
};
static_assert(sizeof(Header) % image_io::kAlignment == 0);

// Kinds of file in the key, so that the same bytes in another role hash apart.
enum class Role : std::uint64_t {
  index = 1,
  phrases,
  words,
  wordfreq,
  bigrams,
  wubi,
  pack_list,
  pack
};

std::string hex(const content_hash::Digest& digest) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.high),
                static_cast<unsigned long long>(digest.low));
  return text;
}

// The files a build reads, in the order of the key: index, phrases, words, wordfreq, bigrams,
// wubi86 table, then each enabled pack's file.
std::vector<std::string> files_of(const Sources& sources) {
  std::vector<std::string> files = {sources.index_path,
                                    sources.phrases_path,
                                    sources.words_path,
                                    data::sibling_path(sources.index_path, "wordfreq.json"),
                                    data::sibling_path(sources.index_path, "bigrams.json"),
                                    sources.wubi_path};
  for (const std::string& id : sources.pack_ids) {
    files.push_back(data::sibling_path(sources.index_path, "packs/" + id + ".json"));
  }
  return files;
}

void write_indexes(image_io::Writer& out, const pinyin::BuiltIndexes& indexes) {
  indexes.main.write_image(out);
  indexes.abbrev.write_image(out);
  indexes.mixed.write_image(out);
  indexes.main_keys.write_image(out);
  indexes.abbrev_keys.write_image(out);
}

std::optional<pinyin::BuiltIndexes> read_indexes(image_io::Reader& in, std::size_t word_count) {
  pinyin::BuiltIndexes indexes;
  for (pinyin::IndexName which :
       {pinyin::IndexName::main, pinyin::IndexName::abbrev, pinyin::IndexName::mixed}) {
    auto index = pinyin::FlatIndex::read_image(in, word_count);
    if (!index) return std::nullopt;
    indexes.named(which) = std::move(*index);
  }
  auto main_keys = pinyin::KeyLengthIndex::read_image(in);
  auto abbrev_keys = main_keys ? pinyin::KeyLengthIndex::read_image(in) : std::nullopt;
  if (!abbrev_keys) return std::nullopt;
  indexes.main_keys = std::move(*main_keys);
  indexes.abbrev_keys = std::move(*abbrev_keys);
  return indexes;
}

void write_body(image_io::Writer& out, const ime::Ime& session, const Report& report) {
  out.text(report.printed);
  out.text(report.notes);
  session.corrector_data->write_image(out);
  session.pinyin.tables->write_image(out);
  write_indexes(out, *session.pinyin.built_indexes);
  session.wubi.table->write_image(out);
  session.bigrams->write_image(out);
}

std::optional<Loaded> session_of(image_io::Reader& in) {
  Loaded loaded;
  loaded.report.printed = std::string(flat::text_of(in.text()));
  loaded.report.notes = std::string(flat::text_of(in.text()));
  auto record = data::CorrectorData::read_image(in);
  auto tables = record ? pinyin::PinyinTables::read_image(in) : std::nullopt;
  auto indexes = tables ? read_indexes(in, tables->words.size()) : std::nullopt;
  auto wubi = indexes ? wubi86::WubiTable::read_image(in) : std::nullopt;
  auto bigrams = wubi ? data::BigramTable::read_image(in) : std::nullopt;
  if (!bigrams || !in.at_end()) return std::nullopt;
  ime::Ime& session = loaded.session;
  session.corrector_data = std::make_shared<const data::CorrectorData>(std::move(*record));
  // Made non-const, as the engine's own copy-on-write of its shared parts expects.
  session.pinyin.built_indexes = std::make_shared<pinyin::BuiltIndexes>(std::move(*indexes));
  session.pinyin.tables = std::make_shared<pinyin::PinyinTables>(std::move(*tables));
  session.pinyin.own_tables();  // held by this engine alone: no copy, only a fresh revision
  session.wubi.table = std::make_shared<const wubi86::WubiTable>(std::move(*wubi));
  session.bigrams = std::make_shared<const data::BigramTable>(std::move(*bigrams));
  return loaded;
}

// How the file open at `fd` is to be read: copied where it lies on a network file system.
Storage storage_of(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return Storage::mapped;
#if defined(__APPLE__)
  return (info.f_flags & MNT_LOCAL) != 0 ? Storage::mapped : Storage::copied;
#else
  return is_network_file_system_type(static_cast<std::uint64_t>(info.f_type)) ? Storage::copied
                                                                              : Storage::mapped;
#endif
}

// The bytes of the regular file open at `fd` (`size` of them) in memory of their own, aligned
// for any plain value; nullptr when they cannot all be read.
std::shared_ptr<const char> copy_file(int fd, std::size_t size) {
  std::shared_ptr<std::uint64_t[]> words(new std::uint64_t[size / sizeof(std::uint64_t) + 1]);
  char* bytes = reinterpret_cast<char*>(words.get());
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = ::pread(fd, bytes + at, size - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    at += static_cast<std::size_t>(n);
  }
  return std::shared_ptr<const char>(words, bytes);
}

// An image file's bytes, mapped or copied.
struct ImageBytes {
  std::shared_ptr<const char> data;  // nullptr when the file could not be had
  std::size_t size = 0;
  Storage storage = Storage::mapped;
};

// The file read-only, mapped or copied as `storage` says (chosen by its file system when none);
// no data when it cannot be opened or read, or is no size an image can have.
ImageBytes open_image(const std::string& path, std::optional<Storage> storage) {
  ImageBytes image;
  auto opened = file_read::open_regular(path);
  if (!opened) return image;
  const int fd = *opened;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(Header)) &&
      static_cast<std::uint64_t>(info.st_size) <= kMaxImageBytes) {
    const auto size = static_cast<std::size_t>(info.st_size);
    image.size = size;
    image.storage = storage.value_or(storage_of(fd));
    if (image.storage == Storage::copied) {
      image.data = copy_file(fd, size);
    } else if (void* start = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
               start != MAP_FAILED) {
      image.data = std::shared_ptr<const char>(
          static_cast<const char*>(start),
          [size](const char* at) { ::munmap(const_cast<char*>(at), size); });
    }
  }
  ::close(fd);  // a mapping stays valid without the descriptor
  return image;
}

// Makes `folder` and any missing parent, private to the user as the XDG rules ask.
bool make_folders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool write_at(int fd, const char* bytes, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

// Bytes gathered into blocks written whole at offsets that are multiples of the block. The page
// cache keeps a file in pieces no larger than the writes that made them, and a process maps each
// piece on its own: the next creation, which maps the image and reads all of it, takes twice as
// long over small pieces as over 2 MB ones.
class BlockFile {
 public:
  static constexpr std::size_t kBlock = std::size_t{2} << 20;

  explicit BlockFile(int fd) : _fd(fd), _block(kBlock) {}

  bool add(const char* bytes, std::size_t size) {
    while (size > 0) {
      const std::size_t taken = std::min(size, kBlock - _filled);
      std::memcpy(_block.data() + _filled, bytes, taken);
      _filled += taken;
      bytes += taken;
      size -= taken;
      if (_filled == kBlock && !flush()) return false;
    }
    return true;
  }
  bool flush() {
    const bool written = write_at(_fd, _block.data(), _filled, _at);
    _at += static_cast<off_t>(_filled);
    _filled = 0;
    return written;
  }

 private:
  int _fd;
  std::vector<char> _block;
  std::size_t _filled = 0;
  off_t _at = 0;
};

// Streams the image into `fd`: room for the header, the body hashed as it goes, then the
// header, which needs the body's length and hash.
bool write_image(int fd, const content_hash::Digest& key, const ime::Ime& session,
                 const Report& report) {
  BlockFile file(fd);
  Header header{};
  content_hash::Hasher body_hash;
  image_io::Writer out([&](const char* bytes, std::size_t size) {
    body_hash.add(bytes, size);
    return file.add(bytes, size);
  });
  file.add(reinterpret_cast<const char*>(&header), sizeof header);
  write_body(out, session, report);
  if (!out.flush() || !file.flush()) return false;
  const content_hash::Digest body = body_hash.digest();
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kFormatVersion;
  header.key_high = key.high;
  header.key_low = key.low;
  header.total_bytes = sizeof header + out.size();
  header.body_high = body.high;
  header.body_low = body.low;
  return write_at(fd, reinterpret_cast<const char*>(&header), sizeof header, 0);
}

}  // namespace

Keys keys_of(const Sources& sources) {
  content_hash::Hasher hasher;
  hasher.add_number(kFormatVersion);
  // Another engine may build other tables from the same files.
  const std::string_view engine = VORLEN_VERSION;
  hasher.add_number(engine.size());
  hasher.add(engine);
  const std::vector<std::string> files = files_of(sources);
  bool readable = true;
  const auto add = [&](Role role, const std::string& path) {
    hasher.add_number(static_cast<std::uint64_t>(role));
    readable = content_hash::add_file_or_stamp(hasher, path) && readable;
  };
  const Role roles[] = {Role::index,    Role::phrases, Role::words,
                        Role::wordfreq, Role::bigrams, Role::wubi};
  for (std::size_t i = 0; i < std::size(roles); ++i) add(roles[i], files[i]);
  hasher.add_number(static_cast<std::uint64_t>(Role::pack_list));
  hasher.add_number(sources.pack_ids.size());
  for (std::size_t i = 0; i < sources.pack_ids.size(); ++i) {
    const std::string& id = sources.pack_ids[i];
    hasher.add_number(id.size());
    hasher.add(id);
    add(Role::pack, files[std::size(roles) + i]);
  }
  const content_hash::Digest digest = hasher.digest();
  return {readable ? std::optional(digest) : std::nullopt, digest};
}

std::optional<content_hash::Digest> key_of(const Sources& sources) {
  return keys_of(sources).content;
}

Stamps stamps_of(const Sources& sources) {
  // The clock is read before any file's metadata: a change made after a file's stamp lies after
  // `taken` too.
  const std::int64_t taken = content_hash::wall_clock_ns();
  Stamps stamps;
  stamps.settled = true;
  for (const std::string& path : files_of(sources)) {
    stamps.files.push_back(file_stamp::stamp_of(path));
    stamps.settled = stamps.settled && content_hash::settled(stamps.files.back(), taken);
  }
  return stamps;
}

std::optional<std::string> cache_folder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/vorlen";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/vorlen";
  return std::nullopt;
}

std::string image_path(const std::string& folder, const Sources& sources) {
  content_hash::Hasher hasher;
  for (const std::string* path :
       {&sources.index_path, &sources.phrases_path, &sources.words_path, &sources.wubi_path}) {
    hasher.add_number(path->size());
    hasher.add(*path);
  }
  for (const std::string& id : sources.pack_ids) {
    hasher.add_number(id.size());
    hasher.add(id);
  }
  return folder + "/" + std::string(image_sweep::kImagePrefix) + hex(hasher.digest()) +
         std::string(image_sweep::kImageSuffix);
}

bool is_network_file_system_type(std::uint64_t type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x0BD00BD0:  // Lustre
      return true;
    default:
      return false;
  }
}

std::optional<Loaded> read(const std::string& path, const content_hash::Digest& key,
                           std::optional<Storage> storage) {
  const ImageBytes image = open_image(path, storage);
  if (image.data == nullptr) return std::nullopt;
  Header header{};
  std::memcpy(&header, image.data.get(), sizeof header);
  const char* body = image.data.get() + sizeof header;
  const std::size_t body_size = image.size - sizeof header;
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kFormatVersion ||
      content_hash::Digest{header.key_high, header.key_low} != key ||
      header.total_bytes != image.size ||
      content_hash::of_bytes(body, body_size) !=
          content_hash::Digest{header.body_high, header.body_low}) {
    return std::nullopt;
  }
  image_io::Reader in(body, body_size, image.data);
  auto loaded = session_of(in);
  if (!loaded) return std::nullopt;
  // Checking read every page of the image; from here on only the pages that lookups touch need
  // to stay mapped into this process. The others stay in the page cache, shared, and come back
  // without a read from disk if a lookup reaches them.
  if (image.storage == Storage::mapped) {
    ::madvise(const_cast<char*>(image.data.get()), image.size, MADV_DONTNEED);
  }
  // Marked as used, so that the sweep of the folder keeps it.
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  return loaded;
}

bool write(const std::string& path, const Sources& sources, const content_hash::Digest& key,
           const ime::Ime& session, const Report& report, const RenameWatch& watch) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || !make_folders(path.substr(0, slash))) return false;
  image_sweep::sweep(path.substr(0, slash), path.substr(slash + 1), std::time(nullptr));
  std::string temporary;
  const int fd = image_sweep::create_temporary(path, temporary);
  if (fd < 0) return false;
  // Hashing the files again takes a thread of its own, beside the writing; where no thread can
  // be had it runs at get().
  auto unchanged = background::start([&] { return key_of(sources) == key; });
  const bool written = write_image(fd, key, session, report);
  bool placed = false;
  if (unchanged.get() && written) {
    if (watch) watch(temporary, false);
    placed = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (placed && watch) watch(path, true);
  }
  if (!placed) ::unlink(temporary.c_str());
  // Closed only now: the descriptor holds the lock that keeps a sweep from removing the
  // temporary file, and must hold it until the file has its name. An error that only the close
  // reports (a network file system writing back late) may leave a damaged image in place, which
  // every read refuses, as it does any damaged image.
  const bool closed = ::close(fd) == 0;
  return placed && closed;
}

}  // namespace engine_image
