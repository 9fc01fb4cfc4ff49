// Finding the logged files in use, and the programs that hold them. Nothing
// here changes a file: a deletion asked for is withdrawn on the same handle
// before it is closed.
#include "uninstall/files_in_use.h"

#include "platform/restart_manager.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/text.h"

namespace {

// The programs one RmGetList lists: a frame well below a page, as the exe
// has no stack probes. When more hold the files, the box names the program.
constexpr int kHolderProcessesMax = 4;
// What ends the names when one more did not fit.
constexpr WCHAR kMoreHolders[] = {',', ' ', '.', '.', '.', 0};
constexpr int kMoreHoldersLength = 5;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The Restart Manager session of one search, while its library is loaded.
struct HolderSearch {
  HMODULE library;
  RmRegisterResourcesFunction registerResources;
  RmGetListFunction getList;
  RmEndSessionFunction endSession;
  DWORD session;
};

template <typename Function>
Function Export(const WindowsOps& os, HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(os.GetProcAddress(library, name)));
}

// Loads rstrtmgr.dll by its full path in the system folder (never a copy
// found elsewhere) and starts a session. False when there is none.
bool StartHolderSearch(const WindowsOps& os, HolderSearch* search) {
  char path[MAX_PATH];
  UINT length = os.GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || !AppendText(path, MAX_PATH, kRestartManagerLibrary)) {
    return false;
  }
  search->library = os.LoadLibraryExA(path, nullptr, 0);
  if (search->library == nullptr) return false;
  RmStartSessionFunction start = Export<RmStartSessionFunction>(os, search->library, "RmStartSession");
  search->registerResources =
      Export<RmRegisterResourcesFunction>(os, search->library, "RmRegisterResources");
  search->getList = Export<RmGetListFunction>(os, search->library, "RmGetList");
  search->endSession = Export<RmEndSessionFunction>(os, search->library, "RmEndSession");
  WCHAR key[kRmSessionKeySize];
  if (start != nullptr && search->registerResources != nullptr && search->getList != nullptr &&
      search->endSession != nullptr && start(&search->session, 0, key) == ERROR_SUCCESS) {
    return true;
  }
  os.FreeLibrary(search->library);
  return false;
}

// Registers one file in use, in UTF-16 (a path the code page does not read
// is left out: it could name another file).
void RegisterHeldFile(const WindowsOps& os, const HolderSearch& search, const char* path) {
  WCHAR wide[MAX_PATH];
  if (os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH) <= 0) return;
  LPCWSTR files[1] = {wide};
  search.registerResources(search.session, 1, files, 0, nullptr, 0, nullptr);
}

int WideLength(const WCHAR* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool SameWide(const WCHAR* a, const WCHAR* b) {
  int i = 0;
  while (a[i] != 0 && a[i] == b[i]) ++i;
  return a[i] == b[i];
}

// Appends the programs' names to holders, each once, while they fit with
// room left for kMoreHolders.
void JoinHolders(RmProcessInfo* list, UINT count, WCHAR* holders) {
  int length = 0;
  for (UINT i = 0; i < count; ++i) {
    WCHAR* name = list[i].appName;
    name[kRmAppNameSize - 1] = 0;
    bool seen = name[0] == 0;
    for (UINT j = 0; j < i && !seen; ++j) seen = SameWide(name, list[j].appName);
    if (seen) continue;
    int separator = length > 0 ? 2 : 0;
    int nameLength = WideLength(name);
    if (length + separator + nameLength + kMoreHoldersLength >= kHoldersSize) {
      if (length > 0) {
        for (int k = 0; k <= kMoreHoldersLength; ++k) holders[length + k] = kMoreHolders[k];
      }
      return;
    }
    if (separator) {
      holders[length++] = ',';
      holders[length++] = ' ';
    }
    for (int k = 0; k <= nameLength; ++k) holders[length + k] = name[k];
    length += nameLength;
  }
}

// The names of the programs that hold the registered files, then the end of
// the session and of the library.
void EndHolderSearch(const WindowsOps& os, const HolderSearch& search, WCHAR* holders) {
  RmProcessInfo list[kHolderProcessesMax];
  UINT needed = 0;
  UINT count = kHolderProcessesMax;
  DWORD reasons = 0;
  if (search.getList(search.session, &needed, &count, list, &reasons) == ERROR_SUCCESS &&
      count <= kHolderProcessesMax) {
    JoinHolders(list, count, holders);
  }
  search.endSession(search.session);
  os.FreeLibrary(search.library);
}

}  // namespace

bool IsFileInUse(const WindowsOps& os, const char* path) {
  DWORD attributes = os.GetFileAttributesA(path);
  // Nothing there, or a folder, which DeleteFileA leaves alone.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  // A link is opened itself, as DeleteFileA deletes the link.
  HANDLE file = os.CreateFileA(path, DELETE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os.GetLastError() == ERROR_SHARING_VIOLATION;
  bool refused = false;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) {
    FileDisposition disposition = {TRUE};
    if (os.SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
      disposition.deleteFile = FALSE;
      os.SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    } else {
      // A device (NUL.txt opens one) fails with another error: no file of ours.
      refused = os.GetLastError() == ERROR_ACCESS_DENIED;
    }
  }
  os.CloseHandle(file);
  return refused;
}

int FindLoggedFilesInUse(const WindowsOps& os, HANDLE log, const char* ownPath, WCHAR* holders,
                         char* firstInUse) {
  // cppcheck takes the caller's array of kHoldersSize units for one of none.
  // cppcheck-suppress ctuArrayIndex
  holders[0] = 0;
  if (firstInUse != nullptr) firstInUse[0] = '\0';
  HolderSearch search;
  bool searching = false;
  int inUse = 0;
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    // Our own executable runs, and the removal script deletes it once we end.
    if (!IsLineToDelete(os, result, line) || !IsFileInUse(os, line) ||
        SamePathIgnoringCase(os, line, ownPath)) {
      continue;
    }
    if (inUse++ == 0) {
      if (firstInUse != nullptr) CopyText(firstInUse, MAX_PATH, line);
      searching = StartHolderSearch(os, &search);
    }
    if (searching) RegisterHeldFile(os, search, line);
  }
  if (searching) EndHolderSearch(os, search, holders);
  return inUse;
}

int FindFilesInUse(const WindowsOps& os, const char* logPath, const char* ownPath,
                   WCHAR* holders) {
  // cppcheck-suppress ctuArrayIndex
  holders[0] = 0;
  // Read as the deletion reads it, but open to everyone: a line that names
  // the log itself must not find it held, by us.
  HANDLE log = os.CreateFileA(logPath, GENERIC_READ, kShareAll,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 0;
  int inUse = FindLoggedFilesInUse(os, log, ownPath, holders, nullptr);
  os.CloseHandle(log);
  return inUse;
}

bool FindFileInUse(const WindowsOps& os, const char* path, WCHAR* holders) {
  // cppcheck-suppress ctuArrayIndex
  holders[0] = 0;
  if (!IsFileInUse(os, path)) return false;
  HolderSearch search;
  if (StartHolderSearch(os, &search)) {
    RegisterHeldFile(os, search, path);
    EndHolderSearch(os, search, holders);
  }
  return true;
}
