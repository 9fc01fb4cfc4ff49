// Win32 path handling of the simulated machine: how a path names a drive,
// a folder and a last component, and the tree walk that finds it.
#include <algorithm>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// NTFS lists a folder by name with letters folded to upper case; Wine sorts
// the same way ('_' after the letters).
bool ListsBefore(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Upper(a[i]));
    unsigned char y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

bool EqualNames(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Win32 normalisation, as RtlGetFullPathName does it: '/' is '\', empty
// components vanish, "." and ".." are resolved, a folder component loses one
// trailing dot, and the last component loses all its trailing dots and spaces.
bool ResolvePath(const Machine::State& state, const char* path, ResolvedPath* out, DWORD* error) {
  *out = ResolvedPath();
  if (path == nullptr || path[0] == 0) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    *error = ERROR_BAD_PATHNAME;  // network paths do not exist here
    return false;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    out->drive = Upper(text[0]);
    start = 2;
    if (text.size() == 2 || text[2] != '\\') {
      // "D:name" is relative to the current folder of that drive; only the
      // current drive has one here, the others stand at their root.
      if (out->drive == state.currentDrive) parts = state.currentDirectory;
    }
  } else if (text[0] == '\\') {
    out->drive = state.currentDrive;
  } else {
    out->drive = state.currentDrive;
    parts = state.currentDirectory;
  }

  std::vector<std::string> raw;
  std::string piece;
  for (size_t i = start; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\') {
      if (!piece.empty()) raw.push_back(piece);
      piece.clear();
    } else {
      piece += text[i];
    }
  }
  out->endsWithSeparator = text.size() > start && text.back() == '\\';

  for (size_t i = 0; i < raw.size(); ++i) {
    std::string name = raw[i];
    bool last = i + 1 == raw.size();
    if (name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (last && !out->endsWithSeparator) {
      while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    } else if (name.back() == '.') {
      name.pop_back();
    }
    if (!name.empty()) parts.push_back(name);
  }
  out->components = parts;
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

void InsertChild(Node& folder, const std::shared_ptr<Node>& child) {
  child->parent = &folder;
  auto at = std::find_if(folder.children.begin(), folder.children.end(),
                         [&](const std::shared_ptr<Node>& n) { return ListsBefore(child->name, n->name); });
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
