// A run of plain values that the engine either owns (built from the dictionary files) or reads
// in place from a mapped compiled image, whose pages every process using the image shares.
// Tables hold their arrays as this type, so the same lookups serve both. A copy always owns
// its values: a copy is taken only to change them (learning's own copy of a shared table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace flat {

template <class T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>, "an image holds plain values only");

 public:
  using value_type = T;

  Array() = default;
  Array(std::vector<T> values) : _owned(std::move(values)) {}
  Array(std::initializer_list<T> values) : _owned(values) {}
  Array(const Array& other) : _owned(other.begin(), other.end()) {}
  Array& operator=(const Array& other) {
    if (this != &other) *this = Array(other);
    return *this;
  }
  Array(Array&&) noexcept = default;
  Array& operator=(Array&&) noexcept = default;

  // `size` values at `data`, read in place; valid while `keep` (the mapping) lives, so `keep`
  // must not be empty.
  static Array view(const T* data, std::size_t size, std::shared_ptr<const void> keep) {
    Array out;
    out._view = data;
    out._view_size = size;
    out._keep = std::move(keep);
    return out;
  }

  bool is_view() const { return _keep != nullptr; }
  const T* data() const { return is_view() ? _view : _owned.data(); }
  std::size_t size() const { return is_view() ? _view_size : _owned.size(); }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T& back() const { return data()[size() - 1]; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }

  // Gives back the room owned values grew into while they were appended to (up to half of
  // them, resident for as long as the table lives); a view has none.
  void shrink_to_fit() {
    if (!is_view()) _owned.shrink_to_fit();
  }

  // The values for changing, first copied out of a mapped image. Pointers taken before stay
  // valid only while nothing is added.
  std::vector<T>& edit() {
    if (is_view()) {
      std::vector<T> copy(begin(), end());
      *this = Array(std::move(copy));
    }
    return _owned;
  }

 private:
  std::vector<T> _owned;
  const T* _view = nullptr;
  std::size_t _view_size = 0;
  std::shared_ptr<const void> _keep;
};

// Bytes (keys, words back to back) read as text.
using Text = Array<char>;
inline std::string_view text_of(const Text& text) {
  return std::string_view(text.data(), text.size());
}

}  // namespace flat
