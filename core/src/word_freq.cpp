// The frequency table's insertions; a repeated word found while indexing a loaded file sends
// the words through insert_or_assign, which settles each repeat as it comes.
#include "word_freq.h"

namespace data {

void WordFreq::insert_or_assign(std::string_view word, std::uint32_t freq) {
  const std::uint32_t id = words.add(word);
  if (id == freqs.size()) {
    freqs.push_back(freq);
  } else {
    freqs[id] = freq;
  }
}

bool WordFreq::try_emplace(std::string_view word, std::uint32_t freq) {
  if (words.add(word) != freqs.size()) return false;
  freqs.push_back(freq);
  return true;
}

void WordFreq::index_appended() {
  if (words.index_appended()) return;
  WordFreq settled;
  settled.reserve(size());
  for (const auto& [word, freq] : *this) settled.insert_or_assign(word, freq);
  *this = std::move(settled);
}

}  // namespace data
