// A path as the system reads it (platform/names.h), in the forms the check
// compares and shows, and where it lies against the install folder.
#ifndef TOOLS_INSTALL_LOG_SYSTEM_PATH_H
#define TOOLS_INSTALL_LOG_SYSTEM_PATH_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/names.h"

// Shown (as it would print) and folded (to compare), with where each name
// starts in both, after its backslash.
struct SystemPath {
  names::PathParts parts;
  std::u16string shown;
  std::u16string folded;
  std::vector<std::size_t> nameStarts;
};

void ReadSystemPath(std::u16string_view text, SystemPath* path);

// The bytes of a path of the code page as the system normalises it (root
// and names, no trailing backslash).
std::string NormalBytes(const CodePage& page, std::string_view bytes);

// Unit for unit: folded texts are compared this way.
bool SameUnits(std::u16string_view a, std::u16string_view b);

// Whether a name in the install folder is the uninstaller's or its log's,
// which the run and its removal script delete whatever the log says.
bool IsUninstallerOrLog(std::u16string_view name);

// Where path lies: nothing when it is not below folder (read with its
// trailing backslash), else the index of its first name below it.
std::optional<std::size_t> NamesBelow(const SystemPath& folder, const SystemPath& path);

// The name at index, as shown.
std::u16string_view NameAt(const SystemPath& path, std::size_t index);

// The folded form of path's names up to and including index.
std::u16string_view FoldedThrough(const SystemPath& path, std::size_t index);

// The install folder as shown, without its trailing backslash (UTF-8).
std::string ShownFolder(const SystemPath& folder);

#endif  // TOOLS_INSTALL_LOG_SYSTEM_PATH_H
