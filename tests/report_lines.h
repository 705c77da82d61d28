// Reading expected reports line by line, for the tests that check the
// values behind the programs' recorded output.
//
// API:
//   lines_of(text)       the lines of a text, without their line ends
//   lines_of_file(path)  the lines of a file (none when it cannot be read)
#pragma once

#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace kelo::testing {

inline std::vector<std::string> lines_of(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  return lines_of(in);
}

inline std::vector<std::string> lines_of_file(const std::string& path) {
  std::ifstream in(path);
  return lines_of(in);
}

}  // namespace kelo::testing
