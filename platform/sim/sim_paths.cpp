// Win32 path handling of the simulated machine: how a path names a drive,
// a folder and a last component (by the rules of platform/names.h), and the
// tree walk that finds it.
#include <algorithm>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Joined(char drive, const std::vector<std::string>& names) {
  std::string text{drive, ':', '\\'};
  for (const std::string& name : names) text += name + "\\";
  return text;
}

names::NameProblem Worse(names::NameProblem a, names::NameProblem b) {
  return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

// The full form of a path that is not a network or device path, made
// against the current drive and folder as RtlGetFullPathName_U makes it,
// and the drive it is on.
std::string FullPath(const Machine::State& state, const std::string& text, names::PathForm form,
                     char* drive) {
  std::string full;
  switch (form) {
    case names::PathForm::DriveAbsolute:
      *drive = Upper(text[0]);
      full = text;
      break;
    case names::PathForm::DriveRelative:
      // "D:name" is relative to the current folder of that drive; only the
      // current drive has one here, the others stand at their root.
      *drive = Upper(text[0]);
      full = Joined(*drive, *drive == state.currentDrive ? state.currentDirectory
                                                         : std::vector<std::string>()) +
             text.substr(2);
      break;
    case names::PathForm::Rooted:
      *drive = state.currentDrive;
      full = std::string{*drive, ':'} + text;
      break;
    default:
      *drive = state.currentDrive;
      full = Joined(*drive, state.currentDirectory) + text;
      break;
  }
  // "C:" alone is the current folder itself, with no separator after it.
  if (full.size() > 3 && full.back() == '\\' && text.size() == 2) full.pop_back();
  return full;
}

}  // namespace

std::u16string NameInUse(const std::string& name) {
  const Machine::State* state = ActiveStateIfAny();
  return names::Widen(state ? AnsiPage(*state) : Converter(1252), name);
}

bool EqualNames(const std::string& a, const std::string& b) {
  return names::SameName(NameInUse(a), NameInUse(b));
}

// Win32 normalisation (platform/names.h), by characters of the ANSI code
// page: a path that is not full is first made full against the current
// drive and folder, as RtlGetFullPathName_U does, then read again.
bool ResolvePath(const Machine::State& state, const char* path, ResolvedPath* out, DWORD* error) {
  *out = ResolvedPath();
  if (path == nullptr || path[0] == 0) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  const CodePage& page = AnsiPage(state);
  std::string text(path);
  names::PathParts parts;
  names::ReadPath(page, text, &parts);
  if (parts.onlySpaces) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (parts.form == names::PathForm::Unc || parts.form == names::PathForm::Device) {
    *error = ERROR_BAD_PATHNAME;  // network paths and devices do not exist here
    return false;
  }
  std::string lastPiece = text.substr(parts.lastPiece.start, parts.lastPiece.length);
  out->device = names::NamesDevice(parts.form, names::Widen(page, lastPiece));

  std::string full = FullPath(state, text, parts.form, &out->drive);
  if (!IsLetter(out->drive)) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  names::ReadPath(page, full, &parts);
  for (const names::Span& name : parts.names) {
    out->components.push_back(full.substr(name.start, name.length));
  }
  out->endsWithSeparator = parts.endsWithSeparator;
  for (size_t i = 0; i < out->components.size(); ++i) {
    names::NameProblem problem = names::CheckName(WideName(state, out->components[i]));
    if (i + 1 < out->components.size()) out->folderProblem = Worse(out->folderProblem, problem);
    else out->lastProblem = problem;
  }
  return true;
}

std::shared_ptr<Node> DriveRoot(const Machine::State& state, char drive) {
  for (const Drive& d : state.drives) {
    if (d.letter == Upper(drive)) return d.root;
  }
  return nullptr;
}

std::shared_ptr<Node> ChildNamed(const Node& folder, const std::string& name) {
  for (const std::shared_ptr<Node>& child : folder.children) {
    if (EqualNames(child->name, name)) return child;
  }
  return nullptr;
}

std::shared_ptr<Node> ParentFolder(const Machine::State& state, const ResolvedPath& path,
                                   DWORD* error) {
  std::shared_ptr<Node> folder = DriveRoot(state, path.drive);
  if (!folder) {
    *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  for (size_t i = 0; i + 1 < path.components.size(); ++i) {
    folder = ChildNamed(*folder, path.components[i]);
    if (!folder || !folder->folder) {
      *error = ERROR_PATH_NOT_FOUND;
      return nullptr;
    }
  }
  return folder;
}

std::shared_ptr<Node> ResolveParent(Machine::State& state, const char* path, ResolvedPath* out) {
  DWORD error = 0;
  std::shared_ptr<Node> folder;
  if (ResolvePath(state, path, out, &error)) folder = ParentFolder(state, *out, &error);
  if (!folder) state.lastError = error;
  return folder;
}

std::shared_ptr<Node> LastNode(const std::shared_ptr<Node>& folder, const ResolvedPath& path) {
  return path.components.empty() ? folder : ChildNamed(*folder, path.components.back());
}

std::shared_ptr<Node> FindNode(const Machine::State& state, const std::string& path) {
  ResolvedPath resolved;
  DWORD error = 0;
  if (!ResolvePath(state, path.c_str(), &resolved, &error)) return nullptr;
  std::shared_ptr<Node> folder = ParentFolder(state, resolved, &error);
  if (!folder) return nullptr;
  return LastNode(folder, resolved);
}

// NTFS lists a folder by name with letters folded to upper case; Wine sorts
// the same way ('_' after the letters).
void InsertChild(Node& folder, const std::shared_ptr<Node>& child) {
  child->parent = &folder;
  std::u16string name = NameInUse(child->name);
  auto at = std::find_if(folder.children.begin(), folder.children.end(),
                         [&](const std::shared_ptr<Node>& n) {
                           return names::ListsBefore(name, NameInUse(n->name));
                         });
  folder.children.insert(at, child);
}

void RemoveChild(Node& folder, const Node& child) {
  auto at = std::find_if(folder.children.begin(), folder.children.end(),
                         [&](const std::shared_ptr<Node>& n) { return n.get() == &child; });
  if (at != folder.children.end()) {
    (*at)->parent = nullptr;
    folder.children.erase(at);
  }
}

std::string FormatPath(const ResolvedPath& path) {
  std::string text(1, path.drive);
  text += ":";
  for (const std::string& c : path.components) text += "\\" + c;
  if (path.components.empty()) text += "\\";
  return text;
}

}  // namespace sim
