// Version texts are compared as numbers so that 0.10.0 is newer than 0.9.78.
#include "version.h"

#include <cstdint>
#include <vector>

#include "utf8.h"

#ifndef VORLEN_VERSION
#error "VORLEN_VERSION must be defined by the build"
#endif

namespace version {
namespace {

// One dot-separated piece: trimmed, an optional '+', then decimal digits that fit 32 bits;
// anything else counts as 0 (so "2b" and "x" are 0).
std::uint32_t piece_value(std::string_view piece) {
  piece = utf8::trim(piece);
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> pieces(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (;;) {
    const std::size_t dot = text.find('.');
    out.push_back(piece_value(text.substr(0, dot)));
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string_view ime_version() {
  return VORLEN_VERSION;
}

std::optional<std::string> published_version(std::string_view body) {
  constexpr std::string_view kMarker = "\"version\":\"";
  const std::size_t at = body.rfind(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + kMarker.size();
  const std::size_t end = body.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(body.substr(start, end - start));
}

bool is_newer(std::string_view a, std::string_view b) {
  const auto pa = pieces(a), pb = pieces(b);
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const std::uint32_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace version
