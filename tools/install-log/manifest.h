// The application manifest of Uninstall.exe (RT_MANIFEST 1): the execution
// level it asks Windows for, read and set in its XML text.
#ifndef TOOLS_INSTALL_LOG_MANIFEST_H
#define TOOLS_INSTALL_LOG_MANIFEST_H

#include <optional>
#include <string>

constexpr int kManifestType = 24;  // RT_MANIFEST
constexpr int kManifestId = 1;     // CREATEPROCESS_MANIFEST_RESOURCE_ID

// The released exe's level (platform/uninstall.manifest): administrators
// are asked to elevate, a standard user runs as is. A per-user install's
// exe asks for nothing: it runs with the user's own token, so the keys it
// removes are the user's, whoever could elevate.
constexpr char kDefaultExecutionLevel[] = "highestAvailable";
constexpr char kPerUserExecutionLevel[] = "asInvoker";

// The level of the one requestedExecutionLevel element; nothing when the
// manifest holds none, more than one, or one whose level attribute is not
// the element's first.
std::optional<std::string> ExecutionLevel(const std::string& manifest);

// manifest with that element's level replaced; nothing when ExecutionLevel
// finds none.
std::optional<std::string> WithExecutionLevel(const std::string& manifest,
                                              const std::string& level);

#endif  // TOOLS_INSTALL_LOG_MANIFEST_H
