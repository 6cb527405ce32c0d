// Reads the family, version and PostScript names out of a font's naming table. All offsets and
// lengths come from the file, so every end is computed in 64 bits (a u32 offset plus a u32
// length can wrap in 32) and checked against the bytes given before anything is read.
#include "fontinfo.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "utf8.h"

namespace fontinfo {
namespace {

constexpr std::uint64_t kDirectoryStart = 12;
constexpr std::uint64_t kTableRecordSize = 16;
constexpr std::uint64_t kMaxTables = 4096;
constexpr std::uint64_t kNameHeaderSize = 6;
constexpr std::uint64_t kNameRecordSize = 12;

// Big-endian reads; callers have checked that [at, at + width) lies inside `bytes`.
std::uint32_t be16(std::string_view bytes, std::uint64_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 8) |
         static_cast<unsigned char>(bytes[at + 1]);
}

std::uint32_t be32(std::string_view bytes, std::uint64_t at) {
  return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}

// UTF-16BE to UTF-8; nothing for an odd length or an unpaired surrogate. One leading U+FEFF
// is a byte-order mark, not part of the name.
std::optional<std::string> decode_utf16be(std::string_view s) {
  if (s.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    char32_t unit = be16(s, i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 4 > s.size()) return std::nullopt;
      const char32_t low = be16(s, i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (unit == 0xFEFF && i == 0) continue;
    utf8::append(out, unit);
  }
  return out;
}

// Macintosh names are read as Latin-1: the byte 0xE9 is "é".
std::string decode_mac(std::string_view s) {
  std::string out;
  for (char c : s) utf8::append(out, static_cast<unsigned char>(c));
  return out;
}

std::optional<std::string> decode_name(std::uint32_t platform, std::string_view s) {
  if (platform == 0 || platform == 3) return decode_utf16be(s);
  if (platform == 1) return decode_mac(s);
  return std::nullopt;
}

// The naming table's [offset, offset + length) inside the file, or nothing.
std::optional<std::string_view> find_name_table(std::string_view bytes) {
  if (bytes.size() < kDirectoryStart) return std::nullopt;
  const std::uint64_t num_tables = be16(bytes, 4);
  if (num_tables == 0 || num_tables > kMaxTables) return std::nullopt;
  // A directory that claims more records than the file holds is searched as far as it goes.
  const std::uint64_t fitting = (bytes.size() - kDirectoryStart) / kTableRecordSize;
  const std::uint64_t records = std::min(num_tables, fitting);
  for (std::uint64_t i = 0; i < records; ++i) {
    const std::uint64_t at = kDirectoryStart + i * kTableRecordSize;
    if (bytes.substr(at, 4) != "name") continue;
    const std::uint64_t offset = be32(bytes, at + 8);
    const std::uint64_t length = be32(bytes, at + 12);
    if (offset + length > bytes.size() || length < kNameHeaderSize) return std::nullopt;
    return bytes.substr(offset, length);
  }
  return std::nullopt;
}

}  // namespace

std::optional<FontInfo> read_font_info(std::string_view bytes) {
  const std::optional<std::string_view> table = find_name_table(bytes);
  if (!table) return std::nullopt;
  const std::uint64_t count = be16(*table, 2);
  const std::uint64_t storage = be16(*table, 4);
  const std::uint64_t fitting = (table->size() - kNameHeaderSize) / kNameRecordSize;
  const std::uint64_t records = std::min(count, fitting);

  // Indexed 0, 1, 2 for name IDs 1, 5 and 6.
  std::array<std::optional<std::string>, 3> names;
  for (std::uint64_t i = 0; i < records; ++i) {
    const std::uint64_t at = kNameHeaderSize + i * kNameRecordSize;
    const std::uint32_t name_id = be16(*table, at + 6);
    const int slot = name_id == 1 ? 0 : name_id == 5 ? 1 : name_id == 6 ? 2 : -1;
    if (slot < 0 || names[slot]) continue;
    const std::uint64_t start = storage + be16(*table, at + 10);
    const std::uint64_t length = be16(*table, at + 8);
    if (start + length > table->size()) continue;
    names[slot] = decode_name(be16(*table, at), table->substr(start, length));
  }
  if (!names[0] || !names[1] || !names[2]) return std::nullopt;
  return FontInfo{std::string(utf8::trim(*names[0])), std::string(utf8::trim(*names[1])),
                  std::string(utf8::trim(*names[2]))};
}

}  // namespace fontinfo
