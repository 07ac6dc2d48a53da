// Linux only: reading the registry file as text and checking it against the .reg line
// grammar that our layer writes, independently of the layer's own parser.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

inline std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Empty when every line is one we write; otherwise the first line that is not.
inline std::string firstMalformedLine(const std::string& text) {
  static const std::regex section(R"(\[HKEY_CURRENT_USER(\\[^\\\]]+)*\])");
  static const std::regex value(
      R"((@|"([^"\\]|\\.)*")=("([^"\\]|\\.)*"|dword:[0-9a-f]{8}|hex(\([0-9a-f]+\))?:([0-9a-f]{2}(,[0-9a-f]{2})*(,\\)?)?))");
  static const std::regex continuation(R"(  [0-9a-f]{2}(,[0-9a-f]{2})*(,\\)?)");
  if (text.empty() || text.back() != '\n') return "(no final line end)";
  std::istringstream lines(text);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (first) {
      if (line != "Windows Registry Editor Version 5.00") return line;
      first = false;
      continue;
    }
    if (line.empty() || std::regex_match(line, section) || std::regex_match(line, value) ||
        std::regex_match(line, continuation))
      continue;
    return line;
  }
  return std::string();
}
