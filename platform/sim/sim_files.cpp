// Files and folder listings of the simulated machine: CreateFileA, ReadFile,
// WriteFile, DeleteFileA and the FindFirstFileA family, with the errors
// Windows gives; DOS device names open the device.
#include <cstring>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// Whether an open with this access and sharing can coexist with the opens
// that already hold the node.
bool SharingAllows(const Machine::State& state, const Node& node, DWORD access, DWORD share) {
  if (node.held && (access & (kReadWrite | DELETE)) != 0) return false;
  for (const auto& h : state.handles) {
    const HandleEntry& e = h.second;
    if (e.kind != HandleKind::File || e.node.get() != &node) continue;
    if ((access & DELETE) && !(e.share & FILE_SHARE_DELETE)) return false;
    if ((e.access & DELETE) && !(share & FILE_SHARE_DELETE)) return false;
    if ((access & GENERIC_READ) && !(e.share & FILE_SHARE_READ)) return false;
    if ((access & GENERIC_WRITE) && !(e.share & FILE_SHARE_WRITE)) return false;
    if ((e.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
    if ((e.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
  }
  return true;
}

// Whether any open of the node refuses to share deletion.
bool OpenWithoutDeleteSharing(const Machine::State& state, const Node& node) {
  if (node.held) return true;
  for (const auto& h : state.handles) {
    const HandleEntry& e = h.second;
    if (e.kind == HandleKind::File && e.node.get() == &node && !(e.share & FILE_SHARE_DELETE)) {
      return true;
    }
  }
  return false;
}

DWORD NewFileAttributes(DWORD flagsAndAttributes) {
  DWORD kept = flagsAndAttributes &
               (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return kept | FILE_ATTRIBUTE_ARCHIVE;
}

// ResolveParent for the file calls: also fails, with the error Windows
// gives, for a name the system refuses (a wildcard, a control character) and
// for a stream ("a.txt:s", which the simulation does not hold).
std::shared_ptr<Node> ResolveNamed(Machine::State& state, LPCSTR path, ResolvedPath* resolved) {
  std::shared_ptr<Node> folder = ResolveParent(state, path, resolved);
  if (resolved->folderProblem != names::NameProblem::None ||
      resolved->lastProblem == names::NameProblem::InvalidCharacter) {
    state.lastError = ERROR_INVALID_NAME;
    return nullptr;
  }
  if (!folder) return nullptr;
  if (resolved->lastProblem == names::NameProblem::Stream && !resolved->device) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  return folder;
}

// A handle on a file, folder or device node; lastError is what a
// successful open leaves (ERROR_ALREADY_EXISTS, or 0).
HANDLE NewFileHandle(Machine::State& state, std::shared_ptr<Node> node, DWORD access, DWORD share,
                     DWORD lastError) {
  HandleEntry entry;
  entry.kind = HandleKind::File;
  entry.node = std::move(node);
  entry.access = access;
  entry.share = share;
  state.lastError = lastError;
  return reinterpret_cast<HANDLE>(NewHandle(state, entry));
}

// A DOS device name opens the device, never a file of the folder: NUL takes
// writes and reads nothing; the simulated machine has no other device.
HANDLE OpenDevice(Machine::State& state, const ResolvedPath& resolved, DWORD access, DWORD share) {
  std::string name = resolved.components.empty() ? "" : resolved.components.back();
  std::u16string wide = WideName(state, name.substr(0, name.find_first_of(".:")));
  while (!wide.empty() && wide.back() == ' ') wide.pop_back();
  if (!names::SameName(wide, u"NUL")) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<Node> device = std::make_shared<Node>();
  device->name = "NUL";
  device->device = true;
  return NewFileHandle(state, device, access, share, 0);
}

// Opens the file or folder that is there: the error that refuses it, or 0
// with *successError what the open leaves (ERROR_ALREADY_EXISTS when
// CREATE_ALWAYS or OPEN_ALWAYS found it). CREATE_ALWAYS and
// TRUNCATE_EXISTING empty the file.
DWORD OpenExisting(const Machine::State& state, Node& node, DWORD access, DWORD share,
                   DWORD disposition, DWORD flagsAndAttributes, DWORD* successError) {
  if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
  if (node.denied) return ERROR_ACCESS_DENIED;
  bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (!node.folder) {
    bool writes = (access & GENERIC_WRITE) != 0 || truncates;
    if (writes && (node.attributes & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
    // CREATE_ALWAYS refuses to drop a hidden or system attribute it was not given.
    DWORD kept = node.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (disposition == CREATE_ALWAYS && (kept & ~flagsAndAttributes) != 0) return ERROR_ACCESS_DENIED;
  }
  if (!SharingAllows(state, node, access, share) ||
      (node.runningImage && ((access & GENERIC_WRITE) || truncates))) {
    return ERROR_SHARING_VIOLATION;
  }
  if (truncates) node.content.clear();
  if (disposition == CREATE_ALWAYS) node.attributes = NewFileAttributes(flagsAndAttributes);
  bool found = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  *successError = found ? ERROR_ALREADY_EXISTS : 0;
  return 0;
}

// Creates the file that the path names in folder, when the disposition
// creates one: the error that refuses it, or 0 with *node the new file.
DWORD CreateNewFile(Node& folder, const ResolvedPath& resolved, DWORD disposition,
                    DWORD flagsAndAttributes, const SECURITY_ATTRIBUTES* security,
                    std::shared_ptr<Node>* node) {
  if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return ERROR_FILE_NOT_FOUND;
  // A descriptor counts only for a file that is created.
  FileSecurity created;
  DWORD error = 0;
  if (!TakeCreationSecurity(security, &created, &error)) return error;
  *node = std::make_shared<Node>();
  (*node)->name = resolved.components.back();
  (*node)->attributes = NewFileAttributes(flagsAndAttributes);
  (*node)->createdSecurity = created;
  InsertChild(folder, *node);
  return 0;
}

// The error for a path that names a folder, or a file with a separator
// after it, before anything is opened; 0 otherwise.
DWORD FolderPathError(const Node* node, const ResolvedPath& resolved, DWORD disposition,
                      DWORD flagsAndAttributes) {
  if (node && node->folder) {
    // CREATE_NEW finds the name taken before it looks at what holds it.
    if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
    if (!(flagsAndAttributes & kFileFlagBackupSemantics)) return ERROR_ACCESS_DENIED;
  } else if (resolved.endsWithSeparator) {
    return node ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

HANDLE OpenFile(Machine::State& state, LPCSTR path, DWORD access, DWORD share, DWORD disposition,
                DWORD flagsAndAttributes, const SECURITY_ATTRIBUTES* security) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return INVALID_HANDLE_VALUE;
  }
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveNamed(state, path, &resolved);
  if (!folder) return INVALID_HANDLE_VALUE;
  if (resolved.device) return OpenDevice(state, resolved, access, share);
  std::shared_ptr<Node> node = LastNode(folder, resolved);

  DWORD successError = 0;
  DWORD error = FolderPathError(node.get(), resolved, disposition, flagsAndAttributes);
  if (error == 0) {
    error = node ? OpenExisting(state, *node, access, share, disposition, flagsAndAttributes,
                                &successError)
                 : CreateNewFile(*folder, resolved, disposition, flagsAndAttributes, security, &node);
  }
  if (error != 0) {
    state.lastError = error;
    return INVALID_HANDLE_VALUE;
  }
  return NewFileHandle(state, node, access, share, successError);
}

BOOL DeleteFile(Machine::State& state, LPCSTR path) {
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveNamed(state, path, &resolved);
  if (!folder) return FALSE;
  if (resolved.device) {
    // A device is no file to delete (Wine: ERROR_INVALID_PARAMETER for NUL).
    state.lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  std::shared_ptr<Node> node = LastNode(folder, resolved);
  if (!node) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return FALSE;
  }
  if (node->folder || node->denied) {
    state.lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  if (resolved.endsWithSeparator) {
    state.lastError = ERROR_INVALID_NAME;
    return FALSE;
  }
  if (OpenWithoutDeleteSharing(state, *node)) {
    state.lastError = ERROR_SHARING_VIOLATION;
    return FALSE;
  }
  if ((node->attributes & FILE_ATTRIBUTE_READONLY) || node->runningImage) {
    state.lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  RemoveChild(*folder, *node);
  return TRUE;
}

// DOS wildcards over the names' characters: '*' any run, '?' one
// character; "x.*" also matches "x". Letters compare folded.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    for (size_t skip = 0;; ++skip) {
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
      if (skip == name.size()) return false;
    }
  }
  if (pattern == u".*" && name.empty()) return true;
  if (name.empty()) return false;
  if (pattern[0] == '?' || names::FoldUnit(pattern[0]) == names::FoldUnit(name[0])) {
    return Matches(pattern.substr(1), name.substr(1));
  }
  return false;
}

void FillEntry(const FindEntry& from, LPWIN32_FIND_DATAA entry) {
  std::memset(entry, 0, sizeof(*entry));
  entry->dwFileAttributes = from.attributes;
  entry->nFileSizeLow = from.size;
  std::memcpy(entry->cFileName, from.name.c_str(),
              std::min(from.name.size(), sizeof(entry->cFileName) - 1));
}

HANDLE FindFirst(Machine::State& state, LPCSTR pattern, LPWIN32_FIND_DATAA entry) {
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveParent(state, pattern, &resolved);
  if (resolved.folderProblem != names::NameProblem::None) {
    state.lastError = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  if (!folder) return INVALID_HANDLE_VALUE;
  if (resolved.components.empty() || resolved.endsWithSeparator) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  if (folder->denied) {
    state.lastError = ERROR_ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
  }
  std::u16string wanted = WideName(state, resolved.components.back());
  std::vector<FindEntry> all;
  // A drive root has no "." and ".." entries.
  if (folder->parent != nullptr) {
    all.push_back({".", folder->attributes, 0});
    all.push_back({"..", folder->parent->attributes, 0});
  }
  for (const std::shared_ptr<Node>& child : folder->children) {
    all.push_back({child->name, child->attributes, static_cast<DWORD>(child->content.size())});
  }
  HandleEntry find;
  find.kind = HandleKind::Find;
  for (const FindEntry& e : all) {
    if (Matches(wanted, WideName(state, e.name))) find.entries.push_back(e);
  }
  if (find.entries.empty()) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  FillEntry(find.entries[0], entry);
  find.next = 1;
  state.lastError = 0;
  return reinterpret_cast<HANDLE>(NewHandle(state, find));
}

}  // namespace

std::shared_ptr<Node> FileToRead(Machine::State& state, LPCSTR path) {
  ResolvedPath resolved;
  std::shared_ptr<Node> folder = ResolveNamed(state, path, &resolved);
  if (!folder) return nullptr;
  std::shared_ptr<Node> node = resolved.device ? nullptr : LastNode(folder, resolved);
  if (!node || resolved.endsWithSeparator) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (node->folder || node->denied) {
    state.lastError = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  if (node->held) {
    state.lastError = ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  return node;
}

HANDLE WINAPI SimCreateFileA(LPCSTR path, DWORD access, DWORD shareMode,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flagsAndAttributes, HANDLE templateFile) {
  Machine::State& state = ActiveState();
  CallScope call(state, "CreateFileA",
                 {Text(path), Hex(access), Hex(shareMode), Pointer(security), Hex(disposition),
                  Hex(flagsAndAttributes), HexHandle(templateFile)});
  if (call.Failing()) return call.Return(INVALID_HANDLE_VALUE);
  return call.Return(
      OpenFile(state, path, access, shareMode, disposition, flagsAndAttributes, security));
}

// The open file behind a handle for a read or a write (access GENERIC_READ or
// GENERIC_WRITE), or null with the error Windows gives: a bad handle, a
// missing buffer or count, a handle opened without that access.
static HandleEntry* OpenFileFor(Machine::State& state, HANDLE file, DWORD access,
                                const void* buffer, DWORD count, const DWORD* transferred) {
  HandleEntry* entry = FindHandle(state, file, HandleKind::File);
  if (entry == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (transferred == nullptr || (buffer == nullptr && count > 0)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (!(entry->access & access) || entry->node->folder) {
    state.lastError = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return entry;
}

BOOL WINAPI SimReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                        LPOVERLAPPED overlapped) {
  Machine::State& state = ActiveState();
  CallScope call(state, "ReadFile",
                 {HexHandle(file), Pointer(buffer), Hex(toRead), Pointer(read), Pointer(overlapped)});
  if (read != nullptr) *read = 0;
  if (call.Failing()) return call.Return(FALSE);
  HandleEntry* entry = OpenFileFor(state, file, GENERIC_READ, buffer, toRead, read);
  if (entry == nullptr) return call.Return(FALSE);
  const std::string& content = entry->node->content;  // empty for the null device
  size_t available = entry->position < content.size() ? content.size() - entry->position : 0;
  size_t count = std::min<size_t>(available, toRead);
  if (count > 0) std::memcpy(buffer, content.data() + entry->position, count);
  entry->position += count;
  *read = static_cast<DWORD>(count);
  return call.Return(TRUE);
}

BOOL WINAPI SimWriteFile(HANDLE file, LPCVOID data, DWORD toWrite, LPDWORD written,
                         LPOVERLAPPED overlapped) {
  Machine::State& state = ActiveState();
  CallScope call(state, "WriteFile",
                 {HexHandle(file), Pointer(data), Hex(toWrite), Pointer(written), Pointer(overlapped)});
  if (written != nullptr) *written = 0;
  if (call.Failing()) return call.Return(FALSE);
  HandleEntry* entry = OpenFileFor(state, file, GENERIC_WRITE, data, toWrite, written);
  if (entry == nullptr) return call.Return(FALSE);
  auto shortened = state.shortWrites.find(state.callCounts["WriteFile"]);
  if (shortened != state.shortWrites.end() && shortened->second < toWrite) {
    toWrite = shortened->second;
  }
  if (entry->node->device) {
    *written = toWrite;
    return call.Return(TRUE);
  }
  std::string& content = entry->node->content;
  if (content.size() < entry->position + toWrite) content.resize(entry->position + toWrite);
  if (toWrite > 0) content.replace(entry->position, toWrite, static_cast<const char*>(data), toWrite);
  entry->position += toWrite;
  *written = toWrite;
  return call.Return(TRUE);
}

BOOL WINAPI SimSetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                          DWORD size) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetFileInformationByHandle",
                 {HexHandle(file), Hex(static_cast<uint32_t>(kind)), Pointer(info), Hex(size)});
  if (call.Failing()) return call.Return(FALSE);
  HandleEntry* entry = FindHandle(state, file, HandleKind::File);
  if (entry == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  // The one class the machine knows: the disposition.
  if (kind != FileDispositionInfo || info == nullptr || size < sizeof(FileDisposition)) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  bool wanted = static_cast<const FileDisposition*>(info)->deleteFile != 0;
  const Node& node = *entry->node;
  // A device takes no disposition (Windows: ERROR_INVALID_FUNCTION; Wine 8:
  // ERROR_INVALID_HANDLE).
  if (node.device) {
    state.lastError = kErrorInvalidFunction;
    return call.Return(FALSE);
  }
  if (!(entry->access & DELETE) ||
      (wanted && ((node.attributes & FILE_ATTRIBUTE_READONLY) || node.runningImage))) {
    state.lastError = ERROR_ACCESS_DENIED;
    return call.Return(FALSE);
  }
  if (wanted && node.folder && !node.children.empty()) {
    state.lastError = ERROR_DIR_NOT_EMPTY;
    return call.Return(FALSE);
  }
  entry->deletePending = wanted;
  state.lastError = 0;
  return call.Return(TRUE);
}

BOOL WINAPI SimDeleteFileA(LPCSTR path) {
  Machine::State& state = ActiveState();
  CallScope call(state, "DeleteFileA", {Text(path)});
  if (call.Failing()) return call.Return(FALSE);
  return call.Return(DeleteFile(state, path));
}

HANDLE WINAPI SimFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA entry) {
  Machine::State& state = ActiveState();
  CallScope call(state, "FindFirstFileA", {Text(pattern), Pointer(entry)});
  if (call.Failing()) return call.Return(INVALID_HANDLE_VALUE);
  return call.Return(FindFirst(state, pattern, entry));
}

BOOL WINAPI SimFindNextFileA(HANDLE find, LPWIN32_FIND_DATAA entry) {
  Machine::State& state = ActiveState();
  CallScope call(state, "FindNextFileA", {HexHandle(find), Pointer(entry)});
  if (call.Failing()) return call.Return(FALSE);
  HandleEntry* h = FindHandle(state, find, HandleKind::Find);
  if (h == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  if (h->next >= h->entries.size()) {
    state.lastError = ERROR_NO_MORE_FILES;
    return call.Return(FALSE);
  }
  FillEntry(h->entries[h->next++], entry);
  return call.Return(TRUE);
}

BOOL WINAPI SimFindClose(HANDLE find) {
  Machine::State& state = ActiveState();
  CallScope call(state, "FindClose", {HexHandle(find)});
  bool known = FindHandle(state, find, HandleKind::Find) != nullptr;
  // Like a failing close, a closing that is made to fail still releases the handle.
  if (known) state.handles.erase(reinterpret_cast<uintptr_t>(find));
  if (call.Failing()) return call.Return(FALSE);
  if (!known) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  return call.Return(TRUE);
}

}  // namespace sim
