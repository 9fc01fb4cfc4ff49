// Removing the folders and keys the installer made, deepest first.
#include "uninstall/made_entries.h"

#include "uninstall/characters.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/registry_cleanup.h"
#include "uninstall/text.h"

namespace {

constexpr char kUserRootName[] = "HKEY_CURRENT_USER\\";
constexpr char kMachineRootName[] = "HKEY_LOCAL_MACHINE\\";

// The number of names in text, each ended by one backslash (found by
// characters) and the last right before the zero; 0 when text is not so,
// a name is empty, or (asFolder) a name ends in a dot or a space or holds a
// "/" or a ":".
int CountNames(const WindowsOps& os, const char* text, bool asFolder) {
  int count = 0;
  int length = 0;    // bytes of the name so far
  char last = '\0';  // its last character when that is a single byte
  for (const char* c = text;;) {
    int step = CharacterSize(os, c);
    if (step == 0) return *c == '\0' && length == 0 ? count : 0;
    if (step == 1 && *c == '\\') {
      if (length == 0 || (asFolder && (last == '.' || last == ' '))) return 0;
      ++count;
      length = 0;
    } else {
      if (asFolder && step == 1 && (*c == '/' || *c == ':')) return 0;
      length += step;
      last = step == 1 ? *c : '\0';
    }
    c += step;
  }
}

// The key path after a root's name, if line begins with it.
const char* AfterRoot(const char* line, const char* rootName) {
  int i = 0;
  for (; rootName[i] != '\0'; ++i) {
    if (line[i] != rootName[i]) return nullptr;
  }
  return line + i;
}

// Whether path (names ended by backslashes) is a vendor's own key path.
bool IsVendorKey(const WindowsOps& os, const char* path) {
  WCHAR wide[MAX_PATH];
  int units = os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH);
  if (units < 2) return false;
  wide[units - 2] = 0;  // the last backslash, one unit like every backslash
  return IsVendorKeyPath(os, wide);
}

// The path of a made line without its last backslash, into path[MAX_PATH].
void WithoutLastBackslash(char* path, const char* line) {
  CopyText(path, MAX_PATH, line);
  path[TextLength(path) - 1] = '\0';
}

// Whether path and every folder on its way, from the first below the
// drive's root, are there and plain folders (no junction or link).
bool PlainFolders(const WindowsOps& os, char* path) {
  for (int at = 3;; ++at) {
    at = static_cast<int>(FindCharacter(os, path + at, '\\') - path);
    char end = path[at];
    path[at] = '\0';
    DWORD attributes = os.GetFileAttributesA(path);
    path[at] = end;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return false;
    }
    if (end == '\0') return true;
  }
}

// Removes the made folder line names. False only when the system refused
// to remove it while empty; one that something keeps (a file, a link on its
// path) is left on purpose, as one that is gone is no folder of ours that stays.
bool RemoveMadeFolder(const WindowsOps& os, const char* line) {
  char path[MAX_PATH];
  WithoutLastBackslash(path, line);
  if (!PlainFolders(os, path)) return true;
  return os.RemoveDirectoryA(path) || os.GetLastError() == ERROR_DIR_NOT_EMPTY;
}

// Removes the made key line names; false only when the system refused it
// (RemoveEmptyKey).
bool RemoveMadeKey(const WindowsOps& os, const char* line) {
  const char* path = AfterRoot(line, kUserRootName);
  HKEY root = HKEY_CURRENT_USER;
  if (path == nullptr) {
    path = AfterRoot(line, kMachineRootName);
    root = HKEY_LOCAL_MACHINE;
  }
  char keyPath[MAX_PATH];
  WithoutLastBackslash(keyPath, path);
  return RemoveEmptyKey(os, root, keyPath);
}

// One pass over the log for the entries of kind. With depth 0 it only
// widens *deepest and *shallowest to the depths it finds; else it removes
// those at depth and returns whether the system refused one.
bool Pass(const WindowsOps& os, const char* logPath, MadeKind kind, bool perUser, int depth,
          int* deepest, int* shallowest) {
  HANDLE log = OpenInstallLog(os, logPath);
  if (log == INVALID_HANDLE_VALUE) return false;
  bool refused = false;
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    int found = result == LogLineTruncated ? 0 : MadeDepth(os, line, kind, perUser);
    if (found == 0) continue;
    if (depth == 0) {
      if (found > *deepest) *deepest = found;
      if (found < *shallowest) *shallowest = found;
    } else if (found == depth &&
               !(kind == kMadeFolder ? RemoveMadeFolder(os, line) : RemoveMadeKey(os, line))) {
      refused = true;
    }
  }
  os.CloseHandle(log);
  return refused;
}

}  // namespace

int MadeDepth(const WindowsOps& os, const char* line, MadeKind kind, bool perUser) {
  if (kind == kMadeFolder) return BeginsWithDriveRoot(line) ? CountNames(os, line + 3, true) : 0;
  const char* path = AfterRoot(line, kUserRootName);
  if (path == nullptr && !perUser) {
    path = AfterRoot(line, kMachineRootName);
  }
  if (path == nullptr) return 0;
  int names = CountNames(os, path, false);
  return names >= 2 && IsVendorKey(os, path) ? names : 0;
}

bool RemoveMadeEntries(const WindowsOps& os, const char* logPath, MadeKind kind,
                       const Configuration& config) {
  bool perUser = HasConfigFlag(config, kConfigPerUser);
  int deepest = 0;
  int shallowest = MAX_PATH;
  Pass(os, logPath, kind, perUser, 0, &deepest, &shallowest);
  bool refused = false;
  for (int depth = deepest; depth >= shallowest; --depth) {
    if (Pass(os, logPath, kind, perUser, depth, &deepest, &shallowest)) refused = true;
  }
  return refused;
}

DWORD MadeFoldersAround(const WindowsOps& os, const char* logPath, const char* installFolder) {
  HANDLE log = OpenInstallLog(os, logPath);
  if (log == INVALID_HANDLE_VALUE) return 0;
  DWORD around = 0;
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    int names = result == LogLineTruncated ? 0 : MadeDepth(os, line, kMadeFolder, false);
    if (names == 0 || names >= kMadeAroundMax) continue;
    // The line, backslash included, begins installFolder (which has no
    // trailing backslash): a folder strictly around it.
    int i = 0;
    while (line[i] != '\0' && line[i] == installFolder[i]) ++i;
    char path[MAX_PATH];
    WithoutLastBackslash(path, line);
    if (line[i] == '\0' && PlainFolders(os, path)) around |= 1u << names;
  }
  os.CloseHandle(log);
  return around;
}
