// Small font files built byte by byte for the tests of the font name reader and of the font
// version function: a table directory, a 4-byte "cmap" table and a naming table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace font_fixture {

inline std::string be16(std::uint32_t v) {
  return {char(v >> 8), char(v & 0xFF)};
}
inline std::string be32(std::uint32_t v) {
  return be16(v >> 16) + be16(v & 0xFFFF);
}

inline std::string utf16be(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) out += be16(unit);
  return out;
}

struct NameRecord {
  std::uint32_t platform;
  std::uint32_t name_id;
  std::string raw;  // the string's bytes as stored
};

inline std::string name_table(const std::vector<NameRecord>& records) {
  std::string head = be16(0) + be16(records.size()) + be16(6 + 12 * records.size());
  std::string storage;
  for (const auto& r : records) {
    // encodingID and languageID are written but never read.
    head += be16(r.platform) + be16(1) + be16(0x409) + be16(r.name_id) + be16(r.raw.size()) +
            be16(storage.size());
    storage += r.raw;
  }
  return head + storage;
}

// A font file with a 4-byte "cmap" table and then the naming table. The fixed positions below
// follow from that layout.
constexpr std::size_t kNumTables = 4;
constexpr std::size_t kNameTag = 12 + 16;
constexpr std::size_t kNameOffset = kNameTag + 8;
constexpr std::size_t kNameLength = kNameTag + 12;
constexpr std::size_t kNameStart = 12 + 2 * 16 + 4;

inline std::string font(const std::string& names) {
  std::string out = be32(0x00010000) + be16(2) + be16(32) + be16(1) + be16(0);
  out += "cmap" + be32(0) + be32(kNameStart - 4) + be32(4);
  out += "name" + be32(0) + be32(kNameStart) + be32(names.size());
  return out + "\1\2\3\4" + names;
}

}  // namespace font_fixture
