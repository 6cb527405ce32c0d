// Word packs: optional word lists (law, medicine, place names...) that the user enables.
// A pack file is read into a PackFile; apply_packs merges the loaded packs into the dictionary
// record so that the pinyin engine indexes their words like dictionary words, each word
// remembering the pack it came from for its candidate badge.
#include <algorithm>
#include <cstdint>

#include "data.h"
#include "json.h"
#include "utf8.h"

namespace data {
namespace {

// One pack word: "r" and "f" are required, "d" defaults to 0.
bool read_pack_word(json::Reader& r, PackWord& out) {
  std::uint32_t seen = 0;
  if (!r.read_record({"r", "f", "d"}, 2, seen, [&](std::size_t i) {
        if (i == 0) return r.read_strings(out.r);
        if (i == 1) {
          out.f.clear();
          return r.read_array([&](std::size_t) { return r.read_strings(out.f.emplace_back()); });
        }
        return r.read_uint(out.d);
      })) {
    return false;
  }
  return (seen & 0b011) == 0b011 || r.fail("pack word without \"r\" or \"f\"");
}

bool read_pack_file(json::Reader& r, PackFile& out) {
  std::uint32_t seen = 0;
  if (!r.read_record({"id", "title", "source", "words"}, 4, seen, [&](std::size_t i) {
        switch (i) {
          case 0:
            return r.read_string(out.id);
          case 1:
            return r.read_string(out.title);
          case 2:
            return r.read_string(out.source);
          default:
            out.words.clear();
            return r.read_object([&](std::string_view word) {
              PackWord value;
              if (!read_pack_word(r, value)) return false;
              out.words.insert_or_assign(std::string(word), std::move(value));
              return true;
            });
        }
      })) {
    return false;
  }
  return (seen & 0b1001) == 0b1001 || r.fail("pack without \"id\" or \"words\"");
}

// The id ends up in candidate lines ("py@" + badge, fields split at TAB, lines at LF), so an
// id such as "law\tx" or "" would break those lines; such a pack is refused like a broken one.
bool usable_pack_id(std::string_view id) {
  if (id.empty()) return false;
  for (std::size_t pos = 0; pos < id.size();) {
    const char32_t c = utf8::decode(id, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

}  // namespace

std::optional<PackFile> load_pack(const std::string& path) {
  auto opened = json::Reader::open(path);
  if (!opened) return std::nullopt;
  json::Reader& r = **opened;
  PackFile pack;
  if (!read_pack_file(r, pack) || !r.finish() || !usable_pack_id(pack.id)) return std::nullopt;
  return pack;
}

void apply_packs(CorrectorData& record, const std::vector<PackFile>& packs) {
  for (const PackFile& pack : packs) {
    for (const auto& [word, entry] : pack.words) {
      // The dictionary files and earlier packs win, frequency included.
      if (record.phrase_readings.count(word) || record.word_alternatives.count(word)) continue;
      // An empty word ("" with empty "r" and "f") would match in count but is no word at all.
      const std::size_t chars = utf8::count(word);
      if (chars == 0 || chars != entry.r.size() || chars != entry.f.size()) continue;
      record.phrase_readings[word] = entry.r;
      record.word_alternatives[word] = entry.f;
      record.word_pack[word] = pack.id;
      if (entry.d != 0) {
        // A weight of 2^32 written by a pack tool must not wrap to 0 (or any other low value).
        const auto freq = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.d, UINT32_MAX));
        record.corpus_freq.try_emplace(word, freq);
      }
    }
  }
}

std::string pack_badge_label(std::string_view id) {
  struct Badge {
    std::string_view id;
    std::string_view label;
  };
  static constexpr Badge kBadges[] = {
      {"it", "科技"},      {"law", "法律"},          {"car", "汽车"},     {"food", "饮食"},
      {"animal", "动物"},  {"diming", "地名"},       {"caijing", "财经"}, {"medical", "医学"},
      {"chengyu", "成语"}, {"lishimingren", "名人"},
  };
  for (const Badge& b : kBadges) {
    if (b.id == id) return std::string(b.label);
  }
  return std::string(id);
}

}  // namespace data
