// The execution level is read and set at the one place the manifest gives
// it, as the released manifest writes it: <requestedExecutionLevel level="...".
#include "tools/install-log/manifest.h"

namespace {

constexpr char kLevelStart[] = "<requestedExecutionLevel level=\"";

// Where the one level's text begins, and its length.
bool FindLevel(const std::string& manifest, std::size_t* start, std::size_t* length) {
  std::size_t element = manifest.find(kLevelStart);
  if (element == std::string::npos ||
      manifest.find("<requestedExecutionLevel", element + 1) != std::string::npos) {
    return false;
  }
  *start = element + sizeof kLevelStart - 1;
  std::size_t end = manifest.find('"', *start);
  if (end == std::string::npos) return false;
  *length = end - *start;
  return true;
}

}  // namespace

std::optional<std::string> ExecutionLevel(const std::string& manifest) {
  std::size_t start = 0;
  std::size_t length = 0;
  if (!FindLevel(manifest, &start, &length)) return std::nullopt;
  return manifest.substr(start, length);
}

std::optional<std::string> WithExecutionLevel(const std::string& manifest,
                                              const std::string& level) {
  std::size_t start = 0;
  std::size_t length = 0;
  if (!FindLevel(manifest, &start, &length)) return std::nullopt;
  return std::string(manifest).replace(start, length, level);
}
