/*
 * Checks json::Reader and json::Writer by running texts through the reader and comparing the
 * compact text it writes back, or the values it fills in, with what each case expects. The
 * roundtrip helper is the common path: a text counts as accepted only when one whole value reads
 * and nothing but whitespace follows. Tables of cases cover accepted and refused syntax, string
 * escapes and surrogates, the nesting limit, unsigned integers and records in object or array
 * form. The last test feeds the writer's output back through the reader, so writer and reader must
 * agree on the same compact form.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads one value as compact JSON text, or gives "ERR" when the text is refused.
std::string roundtrip(std::string_view text) {
  json::Reader r(text);
  std::string out;
  // Requiring finish() after the value is what makes trailing text such as "{} x" or a second
  // value as in "{}{}" fail.
  if (!r.read_compact(out) || !r.finish()) return "ERR";
  return out;
}

TEST(JsonReader, AcceptsAndRefusesTexts) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Accepted texts come back without whitespace, with numbers kept as written ("-2.5e3" is not
  // normalised) and "\/" turned into a plain slash; a lone surrogate becomes the replacement
  // character, and in the third surrogate case the stray high surrogate is replaced while the pair
  // after it still decodes to one four-byte character.
  const Case cases[] = {
      {" {\"a\" : [1, -2.5e3, true, false, null]}\n", "{\"a\":[1,-2.5e3,true,false,null]}"},
      {"\"\\u4f60\\ud83d\\ude00\\/\"", "\"你😀/\""},
      {"\"\\ud800x\"", "\"\xEF\xBF\xBDx\""},  // lone high surrogate
      {"\"\\udc00\"", "\"\xEF\xBF\xBD\""},    // lone low surrogate
      {"\"\\ud800\\ud800\\udc00\"", "\"\xEF\xBF\xBD\xF0\x90\x80\x80\""},
      {"\"\\ud800\\n\"", "\"\xEF\xBF\xBD\\n\""},
      {"{} x", "ERR"},
      {"{}{}", "ERR"},
      {"", "ERR"},
      {"[1,]", "ERR"},
      {"{\"a\":1,}", "ERR"},
      {"01", "ERR"},
      {"1.", "ERR"},
      {"-", "ERR"},
      {"tru", "ERR"},
      {"\"a\tb\"", "ERR"},  // raw control character
      {"\"\xFF\"", "ERR"},  // invalid UTF-8
      {"\"\\x\"", "ERR"},
      {"{\"a\" 1}", "ERR"},
      {"[1 2]", "ERR"},
  };
  for (const auto& c : cases) EXPECT_EQ(roundtrip(c.in), c.want) << c.in;
}

TEST(JsonReader, NestingIsLimitedTo127Levels) {
  // Exactly 127 nested arrays read and come back unchanged; one more level is refused.
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(roundtrip(ok), ok);
  EXPECT_EQ(roundtrip(deep), "ERR");
  // A hostile file far deeper than the limit fails without exhausting the stack.
  EXPECT_EQ(roundtrip(std::string(1000000, '[')), "ERR");
}

TEST(JsonReader, IntegersAreToldByHowTheyAreWritten) {
  struct Case {
    const char* in;
    bool ok;
    std::uint32_t want;
  };
  // Only a plain non-negative integer written without fraction or exponent, and at most 4294967295
  // (the largest 32-bit value), is read; "1.0", "1e2" and the quoted "1" are refused even though
  // their values are whole.
  const Case cases[] = {
      {"0", true, 0},           {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"-1", false, 0},
      {"1.0", false, 0},        {"1e2", false, 0},
      {"\"1\"", false, 0},      {"99999999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    json::Reader r(c.in);
    std::uint32_t v = 0;
    EXPECT_EQ(r.read_u32(v) && r.finish(), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v, c.want) << c.in;
    }
  }
}

TEST(JsonReader, RecordsTakeObjectOrArrayFormAndRefuseRepeatedKeys) {
  auto read = [](std::string_view text, std::string& a, std::uint32_t& b) {
    json::Reader r(text);
    std::uint32_t seen = 0;
    // The callback gets the index of the field name in the list ("a" is 0, "b" is 1) and reads
    // that field's value.
    return r.read_record({"a", "b"}, 1, seen, [&](std::size_t i) {
      return i == 0 ? r.read_string(a) : r.read_u32(b);
    }) && r.finish();
  };
  std::string a;
  std::uint32_t b = 0;
  // An unknown key is skipped along with its nested value, and keys may come in any order.
  EXPECT_TRUE(read(R"({"z":[{"deep":1}],"b":7,"a":"x"})", a, b));
  EXPECT_EQ(a, "x");
  EXPECT_EQ(b, 7u);
  // In array form the values are taken by position in the order of the field names.
  EXPECT_TRUE(read(R"(["y",9])", a, b));
  EXPECT_EQ(a, "y");
  EXPECT_EQ(b, 9u);
  EXPECT_FALSE(read(R"({"a":"x","a":"y"})", a, b));
  // An array with more values than names, or with none, is refused; so is an object whose "a"
  // holds a number where a string is read.
  EXPECT_FALSE(read(R"(["y",9,1])", a, b));
  EXPECT_FALSE(read(R"([])", a, b));
  EXPECT_FALSE(read(R"({"a":1})", a, b));
}

TEST(JsonReader, ErrorsNameTheirPosition) {
  json::Reader r("[1, x]");
  std::string out;
  EXPECT_FALSE(r.read_compact(out));
  // Offsets count from 0: in "[1, x]" the x sits at byte 4.
  EXPECT_EQ(r.error(), "byte 4: unexpected character");
}

TEST(JsonWriter, WritesCompactTextWithTheFileEscapes) {
  json::Writer w;
  w.begin_object().key("s").string("q\"b\\/\b\t\n\f\r\x01\x1f 你\xF0\x9F\x98\x80");
  // An invalid UTF-8 byte is written as the replacement character.
  w.key("bad").string("a\xFF");
  w.key("n").number(4294967295u).key("t").boolean(true).key("z").null();
  w.key("l").begin_array().number(1).begin_object().end_object().end_array();
  // An empty optional is written as null.
  w.key("o").optional(std::optional<bool>()).end_object();
  EXPECT_EQ(w.text(),
            "{\"s\":\"q\\\"b\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f 你😀\",\"bad\":\"a\xEF\xBF\xBD\","
            "\"n\":4294967295,\"t\":true,\"z\":null,\"l\":[1,{}],\"o\":null}");
  // The writer's output reads back unchanged, so both sides use the same compact form.
  EXPECT_EQ(roundtrip(w.text()), w.text());
}

}  // namespace
