// What the loaders of the files the engine can do without give: the value and, when the file
// exists but cannot be used, why, with the JSON reader's byte position. The caller decides what
// to tell; the loaders print nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace json {

// Why a JSON text or file was not read: where the reader stopped and why, or, with no byte, why
// the file could not be opened (the system's error text, or file_read::kNotRegular).
struct ReadError {
  std::optional<std::uint64_t> byte;
  std::string reason;

  // "byte 7: expected a non-negative integer", or the reason alone for a file that did not open.
  std::string text() const;
};

// What the loader of a file that the engine can do without gives: the value, empty when the
// file exists but cannot be used, and then why.
template <class T>
struct Loaded {
  T value{};
  std::optional<ReadError> error;
};

}  // namespace json
