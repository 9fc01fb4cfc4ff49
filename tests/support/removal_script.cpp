// Reads the removal script's expected lines and fills them in.
#include "tests/support/removal_script.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace expected {

namespace {

// The line with each {name} replaced by its value, in one pass: a value
// that holds braces is taken as it is.
std::string Filled(const std::string& line, const std::map<std::string, std::string>& values) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    size_t end = line[i] == '{' ? line.find('}', i) : std::string::npos;
    auto value = end == std::string::npos ? values.end() : values.find(line.substr(i + 1, end - i - 1));
    if (value == values.end()) {
      out += line[i++];
    } else {
      out += value->second;
      i = end + 1;
    }
  }
  return out;
}

}  // namespace

std::string RemovalScript(const std::string& ownPath, const std::string& folder,
                          const std::string& script, const std::string& system) {
  std::ifstream lines(UNINSTALLER_TEST_DATA "/removal_script.txt");
  if (!lines) throw std::runtime_error("cannot read " UNINSTALLER_TEST_DATA "/removal_script.txt");
  const std::map<std::string, std::string> values = {
      {"own", ownPath}, {"folder", folder}, {"system", system}, {"script", script}};
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    // A checkout with CR LF line ends reads the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (folder.empty() && line.find("{folder}") != std::string::npos) continue;
    text += Filled(line, values) + "\r\n";
  }
  return text;
}

}  // namespace expected
