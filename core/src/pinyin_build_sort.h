// The two sorts the index build spends its time in, made cheap: texts into byte order, most of
// them told apart by their first eight bytes read as one number, and packed pairs of numbers by
// a radix sort, which orders a million of them in a few passes instead of twenty compares each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pinyin {

// Sorts `ids` so that their texts run in byte order (unsigned, a prefix before its extensions);
// the order among equal texts is unspecified.
void sort_by_bytes(std::span<std::uint32_t> ids, std::span<const std::string_view> texts);

// Sorts the numbers ascending.
void radix_sort(std::span<std::uint64_t> values);

}  // namespace pinyin
