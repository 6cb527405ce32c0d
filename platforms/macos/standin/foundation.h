// Foundation-like basics the front end builds on: ranges in UTF-16 units with "not found",
// points and rectangles in screen coordinates (origin at the bottom left), UTF-8 <-> UTF-16
// conversion that never throws, and a printf-style formatter that understands "%@".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace plat {

// The platform's "not found" location: the largest signed 64-bit value.
inline constexpr std::uint64_t kNotFound = 0x7fffffffffffffffULL;

// A span of UTF-16 units in a client's document.
struct Range {
  std::uint64_t location = kNotFound;
  std::uint64_t length = 0;
  bool found() const { return location != kNotFound; }
  std::uint64_t end() const { return location + length; }
  bool operator==(const Range&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// Screen rectangle: `origin` is the bottom-left corner, y grows upwards.
struct Rect {
  Point origin;
  Size size;
  double min_x() const { return origin.x; }
  double min_y() const { return origin.y; }
  double max_x() const { return origin.x + size.width; }
  double max_y() const { return origin.y + size.height; }
  bool operator==(const Rect&) const = default;
};

// A callback that holds `owner` weakly: it calls `fn(owner, args...)` while the owner lives
// and does nothing once it is gone (a timer or panel callback outliving its controller).
template <class T, class F>
auto weakly(const std::shared_ptr<T>& owner, F fn) {
  return [weak = std::weak_ptr<T>(owner), fn = std::move(fn)](auto&&... args) {
    if (auto self = weak.lock()) fn(*self, std::forward<decltype(args)>(args)...);
  };
}

// Invalid UTF-8 becomes U+FFFD; an unpaired surrogate becomes U+FFFD.
std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

// One argument of `format`. "%@" takes a text (a null text prints "(null)"), integer
// conversions take the integers, floating conversions the double, "%p" the pointer.
struct FormatArg {
  std::variant<std::nullptr_t, std::int64_t, std::uint64_t, double, std::string, const void*> value;

  FormatArg(std::nullptr_t) : value(nullptr) {}
  FormatArg(const char* s) {
    if (s) value = std::string(s);
  }
  FormatArg(std::string s) : value(std::move(s)) {}
  FormatArg(std::string_view s) : value(std::string(s)) {}
  FormatArg(const std::u16string& s) : value(to_utf8(s)) {}
  FormatArg(const void* p) : value(p) {}
  FormatArg(double d) : value(d) {}
  FormatArg(float d) : value(static_cast<double>(d)) {}
  FormatArg(bool b) : value(std::int64_t{b}) {}
  template <class I>
  requires(std::is_integral_v<I>&& std::is_signed_v<I>) FormatArg(I i)
      : value(static_cast<std::int64_t>(i)) {}
  template <class I>
  requires(std::is_integral_v<I>&& std::is_unsigned_v<I> && !std::is_same_v<I, bool>) FormatArg(I i)
      : value(static_cast<std::uint64_t>(i)) {}
};

// Formats like the platform's string formatting: printf conversions with their flags, width,
// precision and length modifiers, plus "%@" for a text. A conversion without an argument, or
// with an argument of the wrong kind, prints nothing rather than reading past the list.
std::string format_args(std::string_view fmt, const FormatArg* args, std::size_t count);

template <class... A>
std::string format(std::string_view fmt, A&&... a) {
  const FormatArg args[] = {FormatArg(std::forward<A>(a))..., FormatArg(nullptr)};
  return format_args(fmt, args, sizeof...(A));
}

}  // namespace plat
