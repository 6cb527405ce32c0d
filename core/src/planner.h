// Whole-sentence planning: the pieces a run of typed pinyin is cut into ("woaibeijing" ->
// 我 爱 北京), found by a scored lattice over every span or by a greedy longest-prefix walk.
// The planners themselves are `Ime` members (planner.cpp) as they read the session's engine
// and bigram table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ime {

struct RunPiece {
  // True: one character chosen for one syllable, shown as it stands. False: a dictionary word,
  // which commits through the annotation pipeline.
  bool syllable = false;
  std::string text;
  bool operator==(const RunPiece&) const = default;
};

// A lattice position's back link: where the best path to it came from and the piece ending
// there.
struct BackLink {
  std::size_t from = 0;
  RunPiece piece;
};

// The lattice's working state for the last key it planned, kept by the session: a keystroke
// changes the end of the composition, and the scores of the positions well before it stand.
struct LatticeCache {
  std::string key;
  std::vector<double> best;    // by position 0..key size; minus infinity where unreached
  std::vector<BackLink> back;  // meaningful where `best` is reached
  // What else the scores were computed from: the engine's revision and the bigram table.
  std::uint64_t engine_revision = 0;
  std::weak_ptr<const void> bigrams;

  // Readies the state for `new_key`. An edge into position j is decided by the bytes before j
  // and by at most `lookahead` bytes from the position it leaves (as far as a syllable split
  // looks); no edge is longer than `longest_edge`. Keeps the positions whose edges are all
  // decided within the common prefix of the two keys (none when the engine or the table
  // differ), resets the rest, and returns the first position whose edges must be scored again.
  std::size_t prepare(std::string_view new_key, std::uint64_t revision,
                      const std::shared_ptr<const void>& bigram_table, std::size_t lookahead,
                      std::size_t longest_edge);
};

// Bounds of the greedy planner: a 64-syllable sentence of unknown words still finishes, and
// the calls over all its backtracking share one budget.
inline constexpr unsigned kPlanMaxDepth = 64;
inline constexpr unsigned kPlanBudget = 4096;

// The pieces' texts concatenated in order.
std::string plan_text(const std::vector<RunPiece>& plan);
std::size_t word_piece_count(const std::vector<RunPiece>& plan);

}  // namespace ime
