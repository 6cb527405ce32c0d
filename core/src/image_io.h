// Writing tables into a compiled image and reading them back in place. A table writes its
// arrays one after another; reading takes them back in the same order as views into the mapped
// image, each length checked against what is left, so a cut or damaged image is refused and
// never read past its end. What the arrays hold (offsets in range, ids below a pool's size) is
// the reading table's to check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "flat_array.h"

namespace image_io {

// Every array starts on this boundary, so a mapped view of it is aligned for any plain value.
inline constexpr std::size_t kAlignment = 8;

class Writer {
 public:
  // Takes the written bytes a piece at a time, in order; false when they could not be kept,
  // after which it is not called again.
  using Sink = std::function<bool(const char* bytes, std::size_t size)>;

  // Keeps every byte in memory, for bytes().
  Writer() = default;
  // Hands the bytes to `sink` as they come: small values gathered into pieces of a buffer's
  // size, a large array straight from its own memory, so that no copy of the whole image is
  // ever made. flush() hands over the last piece.
  explicit Writer(Sink sink) : _sink(std::move(sink)) {}

  // Writes the count of values, then the values, padded to the next boundary.
  template <class T>
  void array(const T* values, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "an image holds plain values only");
    number(count);
    put(reinterpret_cast<const char*>(values), count * sizeof(T));
    pad();
  }
  template <class T>
  void array(const flat::Array<T>& values) {
    array(values.data(), values.size());
  }
  template <class T>
  void array(const std::vector<T>& values) {
    array(values.data(), values.size());
  }
  void text(std::string_view text) { array(text.data(), text.size()); }
  void number(std::uint64_t value) { put(reinterpret_cast<const char*>(&value), sizeof value); }

  // Hands what is gathered to the sink; false when the sink refused any piece so far.
  bool flush() {
    if (!_sink) return true;
    if (_kept && !_bytes.empty()) _kept = _sink(_bytes.data(), _bytes.size());
    _bytes.clear();
    return _kept;
  }
  // Every byte written so far, handed over or not.
  std::uint64_t size() const { return _size; }
  // The bytes of a writer without a sink.
  const std::string& bytes() const { return _bytes; }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 18;

  void put(const char* bytes, std::size_t size) {
    _size += size;
    if (_sink && size >= kPiece) {
      if (flush()) _kept = _sink(bytes, size);
      return;
    }
    _bytes.append(bytes, size);
    if (_sink && _bytes.size() >= kPiece) flush();
  }
  void pad() {
    static constexpr char kZeros[kAlignment] = {};
    put(kZeros, (kAlignment - _size % kAlignment) % kAlignment);
  }

  Sink _sink;
  std::string _bytes;
  std::uint64_t _size = 0;
  bool _kept = true;
};

class Reader {
 public:
  // Reads the bytes written by a Writer, starting at `data` (aligned to kAlignment); the views
  // handed out keep `keep` alive.
  Reader(const char* data, std::size_t size, std::shared_ptr<const void> keep)
      : _data(data), _size(size), _keep(std::move(keep)) {}

  // False once any read ran past the end or was refused by the caller; every later read then
  // gives empty values.
  bool ok() const { return _ok; }
  // Marks the image as refused (a table found its values inconsistent).
  void refuse() { _ok = false; }
  // Whether every byte was read: an image with bytes left over is not the one expected.
  bool at_end() const { return _ok && _at == _size; }

  std::uint64_t number() {
    std::uint64_t value = 0;
    if (!take(sizeof value)) return 0;
    std::memcpy(&value, _data + _at - sizeof value, sizeof value);
    return value;
  }
  template <class T>
  flat::Array<T> array() {
    const std::uint64_t count = number();
    if (!_ok || count > (_size - _at) / sizeof(T)) {
      _ok = false;
      return {};
    }
    const char* start = _data + _at;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
    const std::size_t padded = bytes + (kAlignment - bytes % kAlignment) % kAlignment;
    if (!take(padded)) return {};
    return flat::Array<T>::view(reinterpret_cast<const T*>(start), static_cast<std::size_t>(count),
                                _keep);
  }
  flat::Text text() { return array<char>(); }

 private:
  bool take(std::size_t bytes) {
    if (!_ok || bytes > _size - _at) {
      _ok = false;
      return false;
    }
    _at += bytes;
    return true;
  }
  const char* _data;
  std::size_t _size;
  std::size_t _at = 0;
  bool _ok = true;
  std::shared_ptr<const void> _keep;
};

}  // namespace image_io
