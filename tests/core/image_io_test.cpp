// Arrays written into an image come back in place, and a cut or inflated image is refused
// without a read past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_io.h"

namespace {

void write_values(image_io::Writer& out) {
  out.number(7);
  out.text("zhongguo");
  out.array(std::vector<std::uint32_t>{3, 1, 4, 1, 5});
  out.array(std::vector<std::uint8_t>{});
}

std::string written() {
  image_io::Writer out;
  write_values(out);
  return out.bytes();
}

// The bytes copied to an aligned buffer that the views keep alive, as a mapping would be.
image_io::Reader reader_of(const std::string& bytes) {
  auto buffer = std::make_shared<std::vector<std::uint64_t>>(bytes.size() / 8 + 1);
  std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return image_io::Reader(reinterpret_cast<const char*>(buffer->data()), bytes.size(), buffer);
}

TEST(ImageIo, ArraysComeBackInPlaceAndOutliveTheReader) {
  flat::Text text;
  flat::Array<std::uint32_t> numbers;
  {
    image_io::Reader in = reader_of(written());
    EXPECT_EQ(in.number(), 7u);
    text = in.text();
    numbers = in.array<std::uint32_t>();
    EXPECT_TRUE(in.array<std::uint8_t>().empty());
    EXPECT_TRUE(in.at_end());
  }
  EXPECT_TRUE(text.is_view());
  EXPECT_EQ(flat::text_of(text), "zhongguo");
  EXPECT_EQ(std::vector<std::uint32_t>(numbers.begin(), numbers.end()),
            (std::vector<std::uint32_t>{3, 1, 4, 1, 5}));
  // Changing a mapped array works on a copy of its own.
  numbers.edit().push_back(9);
  EXPECT_FALSE(numbers.is_view());
  EXPECT_EQ(numbers.size(), 6u);
}

TEST(ImageIo, ACutOrInflatedImageIsRefused) {
  const std::string whole = written();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    image_io::Reader in = reader_of(whole.substr(0, cut));
    in.number();
    in.text();
    in.array<std::uint32_t>();
    in.array<std::uint8_t>();
    EXPECT_FALSE(in.ok()) << "cut at " << cut;
  }
  // A count far beyond the bytes left reads nothing.
  std::string inflated = whole;
  inflated[8] = '\xff';
  inflated[15] = '\x7f';
  image_io::Reader in = reader_of(inflated);
  in.number();
  EXPECT_TRUE(in.text().empty());
  EXPECT_FALSE(in.ok());
}

// Small values and arrays far larger than a piece, written around each other, so that the
// streamed bytes cross piece boundaries both gathered and straight from an array.
void write_mixed(image_io::Writer& out) {
  std::vector<std::uint32_t> large(1 << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint32_t>(i * 7);
  for (int round = 0; round < 3; ++round) {
    write_values(out);
    out.text(std::string(5 + round, 'x'));
    out.array(large);
    for (std::uint32_t n = 0; n < 40000; ++n) out.number(n);
  }
}

TEST(ImageIo, AStreamedImageIsTheBytesKeptInMemory) {
  image_io::Writer kept;
  write_mixed(kept);
  std::string streamed;
  std::size_t pieces = 0;
  image_io::Writer out([&](const char* bytes, std::size_t size) {
    streamed.append(bytes, size);
    ++pieces;
    return true;
  });
  write_mixed(out);
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(out.size(), kept.bytes().size());
  EXPECT_TRUE(streamed == kept.bytes()) << streamed.size() << " bytes streamed";
  EXPECT_GT(pieces, 3u);
}

TEST(ImageIo, ASinkThatFailsIsNotCalledAgain) {
  std::size_t calls = 0;
  image_io::Writer out([&](const char*, std::size_t) {
    ++calls;
    return false;
  });
  write_mixed(out);
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(calls, 1u);
}

}  // namespace
