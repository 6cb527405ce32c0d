// UTF-16 conversion and the "%@"-aware formatter of the stand-in Foundation.
#include "foundation.h"

#include <cstdio>

#include "utf8.h"

namespace plat {

// Decodes one code point at a time with utf8::decode, which moves `pos` past what it read. Code
// points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, so the high unit
// is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = utf8::decode(text, pos);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A high surrogate followed by a low one is joined into one code point: D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = U+1F600. The `++i` then skips the low unit. Any surrogate left unpaired
// is written as the replacement character.
std::string to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = utf8::kReplacement;
    }
    utf8::append(out, cp);
  }
  return out;
}

namespace {

// Runs snprintf for one conversion ("%-8.3lld") with one argument.
template <class T>
void append_printf(std::string& out, const std::string& conversion, T value) {
  // Formats into a 128-byte stack buffer first. snprintf returns the length the full output needs,
  // so when that length is 128 or more the conversion is run again into a buffer of n + 1 bytes,
  // which leaves room for the terminator. A negative n is an encoding error and appends nothing.
  char small[128];
  int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), conversion.c_str(), value);
  out.append(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

// Ordinary characters are copied as they are. Each '%' is read as flags, width and precision, then
// length modifiers, then one conversion character. "%%" takes no argument. Every other conversion
// takes the next argument, even when its kind does not match or the conversion is unknown, so the
// arguments after it stay in step. For example, "%5.1f" with 3.14159 becomes "%5.1f" passed to
// snprintf and prints "  3.1".
std::string format_args(std::string_view fmt, const FormatArg* args, std::size_t count) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i++];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // Flags, width and precision; '*' is not used by any of our texts and ends the conversion.
    std::size_t start = i - 1;
    while (i < fmt.size() &&
           std::string_view("-+ #0123456789.'").find(fmt[i]) != std::string_view::npos)
      ++i;
    std::string flags(fmt.substr(start, i - start));
    // Length modifiers are dropped: the argument's own type decides the C type passed.
    while (i < fmt.size() && std::string_view("hlqLjzt").find(fmt[i]) != std::string_view::npos)
      ++i;
    // A '%' whose conversion runs off the end of the format is dropped, and formatting stops
    // there.
    if (i >= fmt.size()) break;
    char conv = fmt[i++];
    if (conv == '%') {
      out.push_back('%');
      continue;
    }
    // Once the arguments are used up, each later conversion prints nothing.
    if (next >= count) continue;
    const auto& v = args[next++].value;
    switch (conv) {
      case '@':
      case 's':
        // Both "%s" and "%@" print a string argument. A null argument prints "(null)" and any
        // other kind prints nothing.
        if (auto* s = std::get_if<std::string>(&v))
          append_printf(out, flags + "s", s->c_str());
        else if (std::holds_alternative<std::nullptr_t>(v))
          append_printf(out, flags + "s", "(null)");
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'c': {
        // Both integer kinds pass through `long long`. Unsigned conversions cast back to `unsigned
        // long long`, so a large uint64 keeps its bits; for example, flags "%08" with 'x' become
        // "%08llx".
        long long n = 0;
        if (auto* a = std::get_if<std::int64_t>(&v))
          n = *a;
        else if (auto* b = std::get_if<std::uint64_t>(&v))
          n = static_cast<long long>(*b);
        else
          break;
        if (conv == 'c')
          append_printf(out, flags + "c", static_cast<int>(n));
        else if (conv == 'd' || conv == 'i')
          append_printf(out, flags + "lld", n);
        else
          append_printf(out, flags + "ll" + conv, static_cast<unsigned long long>(n));
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        double d = 0;
        // Integer arguments are accepted here and converted to double, so "%.1f" with the integer
        // 3 prints "3.0".
        if (auto* a = std::get_if<double>(&v))
          d = *a;
        else if (auto* b = std::get_if<std::int64_t>(&v))
          d = static_cast<double>(*b);
        else if (auto* u = std::get_if<std::uint64_t>(&v))
          d = static_cast<double>(*u);
        else
          break;
        append_printf(out, flags + conv, d);
        break;
      }
      case 'p':
        if (auto* p = std::get_if<const void*>(&v))
          append_printf(out, flags + "p", *p);
        else if (std::holds_alternative<std::nullptr_t>(v))
          out += "0x0";
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace plat
