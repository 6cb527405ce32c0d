// Tables written into image bytes and read back from an aligned buffer, for the image tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_io.h"

// The bytes in an aligned buffer that the views keep alive, as a mapping would be.
inline image_io::Reader reader_of(const std::string& bytes) {
  auto buffer = std::make_shared<std::vector<std::uint64_t>>(bytes.size() / 8 + 1);
  std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return image_io::Reader(reinterpret_cast<const char*>(buffer->data()), bytes.size(), buffer);
}

template <class Table>
std::string image_of(const Table& table) {
  image_io::Writer out;
  table.write_image(out);
  return out.bytes();
}
