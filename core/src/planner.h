// Whole-sentence planning: the pieces a run of typed pinyin is cut into ("woaibeijing" ->
// 我 爱 北京), found by a scored lattice over every span or by a greedy longest-prefix walk.
// The planners themselves are `Ime` members (planner.cpp) as they read the session's engine
// and bigram table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ime {

struct RunPiece {
  // True: one character chosen for one syllable, shown as it stands. False: a dictionary word,
  // which commits through the annotation pipeline.
  bool syllable = false;
  std::string text;
  bool operator==(const RunPiece&) const = default;
};

// Bounds of the greedy planner: a 64-syllable sentence of unknown words still finishes, and
// the calls over all its backtracking share one budget.
inline constexpr unsigned kPlanMaxDepth = 64;
inline constexpr unsigned kPlanBudget = 4096;

// The pieces' texts concatenated in order.
std::string plan_text(const std::vector<RunPiece>& plan);
std::size_t word_piece_count(const std::vector<RunPiece>& plan);

}  // namespace ime
