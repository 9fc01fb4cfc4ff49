// Paths as the system reads them, for the check.
#include "tools/install-log/system_path.h"

#include <cstring>

#include "tools/install-log/uninstaller_model.h"
#include "uninstall/install_log.h"

void ReadSystemPath(std::u16string_view text, SystemPath* path) {
  names::ReadPath(text, &path->parts);
  const names::PathParts& parts = path->parts;
  path->shown.assign(text.substr(parts.root.start, parts.root.length));
  path->nameStarts.clear();
  for (const names::Span& name : parts.names) {
    path->shown += u'\\';
    path->nameStarts.push_back(path->shown.size());
    path->shown += text.substr(name.start, name.length);
  }
  path->folded.assign(path->shown);
  names::Fold(&path->folded);
  if (parts.names.empty() || parts.endsWithSeparator) path->shown += u'\\';
}

std::string NormalBytes(const CodePage& page, std::string_view bytes) {
  names::PathParts parts;
  names::ReadPath(page, bytes, &parts);
  std::string normal(bytes.substr(parts.root.start, parts.root.length));
  for (const names::Span& name : parts.names) {
    normal += '\\';
    normal += bytes.substr(name.start, name.length);
  }
  return normal;
}

bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

bool IsUninstallerOrLog(std::u16string_view name) {
  static const std::u16string uninstaller(kUninstallerName,
                                          kUninstallerName + sizeof kUninstallerName - 1);
  static const std::u16string log(kInstallLogName, kInstallLogName + sizeof kInstallLogName - 1);
  return names::SameName(name, uninstaller) || names::SameName(name, log);
}

std::optional<std::size_t> NamesBelow(const SystemPath& folder, const SystemPath& path) {
  std::size_t depth = folder.nameStarts.size();
  const std::u16string& prefix = folder.folded;
  if (path.nameStarts.size() <= depth || path.folded.size() <= prefix.size() ||
      path.folded[prefix.size()] != u'\\' ||
      !SameUnits(std::u16string_view(path.folded).substr(0, prefix.size()), prefix)) {
    return std::nullopt;
  }
  return depth;
}

std::u16string_view NameAt(const SystemPath& path, std::size_t index) {
  std::size_t start = path.nameStarts[index];
  std::size_t end = index + 1 < path.nameStarts.size() ? path.nameStarts[index + 1] - 1
                                                       : path.folded.size();
  return std::u16string_view(path.shown).substr(start, end - start);
}

std::u16string_view FoldedThrough(const SystemPath& path, std::size_t index) {
  std::size_t end = index + 1 < path.nameStarts.size() ? path.nameStarts[index + 1] - 1
                                                       : path.folded.size();
  return std::u16string_view(path.folded).substr(0, end);
}

std::string ShownFolder(const SystemPath& folder) {
  return Utf8(std::u16string_view(folder.shown).substr(0, folder.shown.size() - 1));
}
