// Folders and attributes of the simulated machine: RemoveDirectoryA,
// GetFileAttributesA, SetFileAttributesA, and the current and system folders
// as GetCurrentDirectoryA, SetCurrentDirectoryA and GetSystemDirectoryA
// report and set them.
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

// The attributes SetFileAttributesA may set; the others stay as they are.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The node a path names, or null with the error Windows gives.
std::shared_ptr<Node> NodeOf(Machine::State& state, LPCSTR path) {
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveParent(state, path, &resolved);
  if (!folder) return nullptr;
  std::shared_ptr<Node> node = LastNode(folder, resolved);
  if (!node) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (resolved.endsWithSeparator && !node->folder) {
    state.lastError = ERROR_INVALID_NAME;
    return nullptr;
  }
  return node;
}

std::string CurrentDirectoryText(const Machine::State& state) {
  if (!state.networkCurrentDirectory.empty()) return state.networkCurrentDirectory;
  ResolvedPath current;
  current.drive = state.currentDrive;
  current.components = state.currentDirectory;
  return FormatPath(current);
}

// A folder's path into buffer[size] as GetCurrentDirectoryA and
// GetSystemDirectoryA give it: the length, or the size needed (with the
// zero) when it does not fit.
DWORD CopyFolder(const std::string& text, LPSTR buffer, DWORD size) {
  if (text.size() >= size) return static_cast<DWORD>(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

BOOL RemoveFolder(Machine::State& state, LPCSTR path) {
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveParent(state, path, &resolved);
  if (!folder) return FALSE;
  if (resolved.components.empty()) {
    state.lastError = ERROR_ACCESS_DENIED;  // a drive's root
    return FALSE;
  }
  std::shared_ptr<Node> node = LastNode(folder, resolved);
  if (!node) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
  }
  if (!node->folder) {
    state.lastError = kErrorDirectory;
    return FALSE;
  }
  if (node->denied || (node->attributes & FILE_ATTRIBUTE_READONLY)) {
    state.lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  // A junction goes as a link, whatever its target holds.
  if (!node->junction && !node->children.empty()) {
    state.lastError = ERROR_DIR_NOT_EMPTY;
    return FALSE;
  }
  // Our own current directory, or a folder another process holds, stays.
  bool current = state.networkCurrentDirectory.empty() && resolved.drive == state.currentDrive &&
                 state.currentDirectory.size() >= resolved.components.size();
  for (size_t i = 0; current && i < resolved.components.size(); ++i) {
    current = EqualNames(state.currentDirectory[i], resolved.components[i]);
  }
  if (current || node->held) {
    state.lastError = ERROR_SHARING_VIOLATION;
    return FALSE;
  }
  RemoveChild(*folder, *node);
  return TRUE;
}

}  // namespace

BOOL WINAPI SimRemoveDirectoryA(LPCSTR path) {
  Machine::State& state = ActiveState();
  CallScope call(state, "RemoveDirectoryA", {Text(path)});
  if (call.Failing()) return call.Return(FALSE);
  return call.Return(RemoveFolder(state, path));
}

DWORD WINAPI SimGetFileAttributesA(LPCSTR path) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetFileAttributesA", {Text(path)});
  if (call.Failing()) return call.Return(INVALID_FILE_ATTRIBUTES);
  // A DOS device name in an existing folder answers for the device, as a
  // file with the archive attribute, whatever the folder holds.
  ResolvedPath resolved;
  if (ResolveParent(state, path, &resolved) && resolved.device) {
    return call.Return(FILE_ATTRIBUTE_ARCHIVE);
  }
  std::shared_ptr<Node> node = NodeOf(state, path);
  if (!node) return call.Return(INVALID_FILE_ATTRIBUTES);
  return call.Return(node->attributes);
}

BOOL WINAPI SimSetFileAttributesA(LPCSTR path, DWORD attributes) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetFileAttributesA", {Text(path), Hex(attributes)});
  if (call.Failing()) return call.Return(FALSE);
  std::shared_ptr<Node> node = NodeOf(state, path);
  if (!node) return call.Return(FALSE);
  if (node->denied) {
    state.lastError = ERROR_ACCESS_DENIED;
    return call.Return(FALSE);
  }
  DWORD kept = node->attributes & ~kSettable & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  DWORD set = attributes & kSettable;
  DWORD result = kept | set;
  // A file with no attribute at all reports FILE_ATTRIBUTE_NORMAL.
  node->attributes = result == 0 ? static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL) : result;
  return call.Return(TRUE);
}

DWORD WINAPI SimGetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetCurrentDirectoryA", {Hex(size), Pointer(buffer)});
  if (call.Failing()) return call.Return(static_cast<DWORD>(0));
  return call.Return(CopyFolder(CurrentDirectoryText(state), buffer, size));
}

BOOL WINAPI SimSetCurrentDirectoryA(LPCSTR path) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetCurrentDirectoryA", {Text(path)});
  if (call.Failing()) return call.Return(FALSE);
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveParent(state, path, &resolved);
  if (!folder) return call.Return(FALSE);
  std::shared_ptr<Node> node = LastNode(folder, resolved);
  if (!node) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return call.Return(FALSE);
  }
  if (!node->folder) {
    state.lastError = kErrorDirectory;
    return call.Return(FALSE);
  }
  state.networkCurrentDirectory.clear();
  state.currentDrive = resolved.drive;
  state.currentDirectory = resolved.components;
  return call.Return(TRUE);
}

UINT WINAPI SimGetSystemDirectoryA(LPSTR buffer, UINT size) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetSystemDirectoryA", {Pointer(buffer), Hex(size)});
  if (call.Failing()) return static_cast<UINT>(call.Return(static_cast<DWORD>(0)));
  return static_cast<UINT>(call.Return(CopyFolder(state.systemDirectory, buffer, size)));
}

void Machine::AddJunction(const std::string& path) {
  AddFolder(path);
  std::shared_ptr<Node> node = FindNode(*state_, path);
  node->junction = true;
  node->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
}

void Machine::SetNetworkCurrentDirectory(const std::string& path) {
  state_->networkCurrentDirectory = path;
}

void Machine::SetSystemDirectory(const std::string& path) { state_->systemDirectory = path; }

void Machine::SetUiLanguage(WORD language) { state_->uiLanguage = language; }

}  // namespace sim
