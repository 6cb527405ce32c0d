// Reading the trace log back in front-end tests: its lines under a test's Library folder,
// without the Unix-seconds stamp that begins each line.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> trace_lines(const std::filesystem::path& library) {
  std::ifstream in(library / "Logs" / "Quorvantel" / "ime_trace.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(11));
  return lines;
}
