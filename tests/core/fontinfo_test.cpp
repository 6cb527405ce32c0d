// Font names read from small font files built byte by byte (core/font_fixture.h): which records
// are used, how each platform's strings are decoded, and that truncated or lying tables give
// nothing.
#include "fontinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/font_fixture.h"

namespace {

using namespace font_fixture;

// Overwrites the two bytes at `at` with v in big-endian order, so every field after them stays at
// its offset as long as two bytes exist there.
void put16(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 2, be16(v));
}
void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 4, be32(v));
}

// Windows-platform records for name IDs 1, 5 and 6 (family, version, PostScript), the three names
// the reader must find, in the order `read` joins them.
const std::vector<NameRecord> kWindowsNames = {
    {3, 1, utf16be(u"Selmaru Kai")},
    {3, 5, utf16be(u"Version 1.002")},
    {3, 6, utf16be(u"Selmaru-Kai")},
};
// The naming table is appended last by `font`, so it runs from kNameStart to the end of these
// bytes.
const std::string kGood = font(name_table(kWindowsNames));

// "family|version|postscript", or "none".
std::string read(const std::string& bytes) {
  // Joining the names with "|" lets each case compare one string, and "none" marks that the reader
  // gave no result.
  auto info = fontinfo::read_font_info(bytes);
  if (!info) return "none";
  return info->family_name + "|" + info->version_string + "|" + info->postscript_name;
}

// Takes the bytes by value, so each case patches its own copy and kGood stays intact for the rest.
std::string with16(std::string bytes, std::size_t at, std::uint32_t v) {
  put16(bytes, at, v);
  return bytes;
}
std::string with32(std::string bytes, std::size_t at, std::uint32_t v) {
  put32(bytes, at, v);
  return bytes;
}

TEST(FontInfo, FileAndTableBoundsAreChecked) {
  const std::string good = "Selmaru Kai|Version 1.002|Selmaru-Kai";
  // The table's true length; the "ends at the file end" case writes it as is, and adding 1 makes
  // the table claim one byte the file does not have.
  const std::uint32_t name_size = static_cast<std::uint32_t>(kGood.size() - kNameStart);
  // A directory whose second record is cut off after its tag: it does not fit, so not searched.
  const std::string cut = kGood.substr(0, kNameTag + 8);
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  };
  // The header fields sit at kNameStart (format), +2 (record count) and +4 (storage offset). As
  // the cases show, a record count past the table is tolerated while a storage offset past it is
  // not, and a directory count up to 4096 is accepted if the records actually present still fit.
  const Case cases[] = {
      {"well formed", kGood, good},
      {"11 bytes", kGood.substr(0, 11), "none"},
      {"12 bytes", kGood.substr(0, 12), "none"},
      {"numTables 0", with16(kGood, kNumTables, 0), "none"},
      {"numTables 4097", with16(kGood, kNumTables, 4097), "none"},
      {"numTables 4096, two records fit", with16(kGood, kNumTables, 4096), good},
      {"numTables 1 hides the name table", with16(kGood, kNumTables, 1), "none"},
      {"name record cut off", cut, "none"},
      {"no name tag", with32(kGood, kNameTag, 0x6e616d46 /* "namF" */), "none"},
      {"table one byte past the end", with32(kGood, kNameLength, name_size + 1), "none"},
      {"table ends at the file end", with32(kGood, kNameLength, name_size), good},
      // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would pass a 32-bit check.
      {"offset + length wraps", with32(with32(kGood, kNameOffset, 0xFFFFFFF0u), kNameLength, 0x20),
       "none"},
      {"table of 5 bytes", with32(kGood, kNameLength, 5), "none"},
      {"table of 6 bytes, count 1", with32(kGood, kNameLength, 6), "none"},
      {"count 0", with16(kGood, kNameStart + 2, 0), "none"},
      {"count 2 leaves out the PostScript name", with16(kGood, kNameStart + 2, 2), "none"},
      {"count beyond the table", with16(kGood, kNameStart + 2, 0xFFFF), good},
      {"storage beyond the table", with16(kGood, kNameStart + 4, 0xFFFF), "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.bytes), c.want) << c.name;
}

// Each case changes only the name records, built through name_table and font, so the file layout
// around them is the same every time.
TEST(FontInfo, RecordsAreChosenAndDecodedByPlatform) {
  // The UTF-8 form the reader is expected to give for the Latin-1 byte 0xE9 in "Caf\xE9".
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    const char* name;
    std::vector<NameRecord> records;
    std::string want;
  };
  // Per name ID, the first record that decodes is kept, and a record with bad UTF-16 (odd length,
  // unpaired surrogate) is skipped for a later one. Only the first byte-order mark is dropped, and
  // a missing family or PostScript name leaves no result.
  const Case cases[] = {
      {"Unicode, Macintosh and Windows platforms",
       {{0, 1, utf16be(u"Fam")}, {1, 5, "Version 2.0"}, {3, 6, utf16be(u"PS")}},
       "Fam|Version 2.0|PS"},
      {"odd Windows length passed over, later Macintosh used",
       {{3, 1, utf16be(u"F")},
        {3, 5, utf16be(u"Bad") + "x"},
        {1, 5, "Good"},
        {3, 6, utf16be(u"P")}},
       "F|Good|P"},
      {"first of two languages wins",
       {{3, 1, utf16be(u"楷体")},
        {3, 1, utf16be(u"Kai")},
        {3, 5, utf16be(u"V")},
        {3, 6, utf16be(u"P")}},
       "楷体|V|P"},
      {"unpaired high surrogate passed over",
       {{3, 1, utf16be(u"A") + be16(0xD800)}, {3, 1, utf16be(u"B")}, {1, 5, "V"}, {1, 6, "P"}},
       "B|V|P"},
      {"high surrogate before a non-surrogate passed over",
       {{3, 1, be16(0xD83D) + utf16be(u"A")}, {3, 1, utf16be(u"B")}, {1, 5, "V"}, {1, 6, "P"}},
       "B|V|P"},
      {"unpaired low surrogate passed over",
       {{0, 1, be16(0xDE00)}, {0, 1, utf16be(u"C")}, {1, 5, "V"}, {1, 6, "P"}},
       "C|V|P"},
      {"surrogate pair and one leading byte-order mark",
       {{3, 1, be16(0xFEFF) + be16(0xD83D) + be16(0xDE00)},
        {3, 5, be16(0xFEFF) + be16(0xFEFF) + utf16be(u"1")},
        {1, 6, "P"}},
       "\xF0\x9F\x98\x80|\xEF\xBB\xBF"
       "1|P"},
      {"Macintosh bytes are Latin-1",
       {{1, 1, "Caf\xE9"}, {1, 5, "V"}, {1, 6, "P"}},
       "Caf" + e_acute + "|V|P"},
      {"other platforms passed over",
       {{2, 1, "ISO"}, {4, 1, "X"}, {1, 1, "Mac"}, {1, 5, "V"}, {1, 6, "P"}},
       "Mac|V|P"},
      {"white space trimmed at both ends",
       {{1, 1, " F "}, {3, 5, utf16be(u"\u3000 Version 1.0 \t")}, {1, 6, "\nP\r\n"}},
       "F|Version 1.0|P"},
      {"other name IDs ignored",
       {{1, 2, "Regular"}, {1, 4, "Full"}, {1, 1, "F"}, {1, 5, "V"}, {1, 6, "P"}},
       "F|V|P"},
      {"empty names count", {{1, 1, ""}, {1, 5, ""}, {3, 6, ""}}, "||"},
      {"no PostScript name", {{1, 1, "F"}, {1, 5, "V"}}, "none"},
      {"no family name", {{1, 5, "V"}, {1, 6, "P"}}, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(font(name_table(c.records))), c.want) << c.name;
}

TEST(FontInfo, StringsOutsideTheTableArePassedOver) {
  // The family record points one byte past the table; the second family record is used.
  std::string names = name_table({{1, 1, "AB"}, {1, 1, "C"}, {1, 5, "V"}, {1, 6, "P"}});
  // Records begin after the table's 6-byte header; a record's six 2-byte fields put its string
  // offset 10 bytes in.
  const std::size_t first_record = 6;
  // Starts at the table's last byte, so its two bytes end one byte past the table.
  put16(names, first_record + 10, names.size() - (6 + 12 * 4) - 1);
  // Storage is "ABCVP", 5 bytes, so the patched offset is 4; with length 2 the string would need
  // byte 5, one past the table, and the "C" record is used instead.
  EXPECT_EQ(read(font(names)), "C|V|P");
  // An offset far past the table is passed over the same way.
  put16(names, first_record + 10, 0xFFFF);
  EXPECT_EQ(read(font(names)), "C|V|P");
  // Macintosh names keep a NUL byte: the caller decides what to do with it.
  EXPECT_EQ(read(font(name_table({{1, 1, std::string("A\0B", 3)}, {1, 5, "V"}, {1, 6, "P"}}))),
            std::string("A\0B|V|P", 7));
}

}  // namespace
