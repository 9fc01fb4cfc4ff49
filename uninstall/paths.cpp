// The path rules shared by every stage that cuts, checks or hands on a path.
#include "uninstall/paths.h"

#include "uninstall/characters.h"
#include "uninstall/install_log.h"
#include "uninstall/text.h"

int FindLastCharacter(const WindowsOps& os, const char* text, char value) {
  int found = -1;
  for (const char* p = text; *(p = FindCharacter(os, p, value)) == value; ++p) {
    found = static_cast<int>(p - text);
  }
  return found;
}

static bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool BeginsWithDriveRoot(const char* text) {
  return IsAsciiLetter(text[0]) && text[1] == ':' && text[2] == '\\';
}

bool IsFullPath(const WindowsOps& os, const char* path) {
  if (!IsWholeText(os, path)) return false;
  if (BeginsWithDriveRoot(path)) return true;
  if (path[0] != '\\' || path[1] != '\\') return false;

  // \\server\share: a server name, a backslash, then the share's first character.
  const char* server = path + 2;
  if (server[0] == '\0' || server[0] == '\\') return false;
  if ((server[0] == '.' || server[0] == '?') && server[1] == '\\') return false;
  const char* separator = FindCharacter(os, server, '\\');
  return separator[0] == '\\' && separator[1] != '\0' && separator[1] != '\\';
}

bool IsRootFolder(const WindowsOps& os, const char* folder) {
  // "C:" holds no backslash; "\\server\share" none after the share's name.
  const char* last = folder;
  if (folder[0] == '\\' && folder[1] == '\\') {
    const char* separator = FindCharacter(os, folder + 2, '\\');
    if (separator == folder + 2 || *separator == '\0' || separator[1] == '\0') return false;
    last = separator + 1;
  }
  return *FindCharacter(os, last, '\\') == '\0';
}

bool NamesOwnPath(const WindowsOps& os, UINT codePage, const char* text, OwnPathPart part) {
  WCHAR truePath[MAX_PATH];
  DWORD length = os.GetModuleFileNameW(nullptr, truePath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  if (part == OwnFolder) {
    // A backslash is one UTF-16 unit, never part of another character.
    while (length > 0 && truePath[length - 1] != '\\') --length;
    if (length == 0) return false;
    --length;
  }

  WCHAR converted[MAX_PATH];
  int count = os.MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, converted, MAX_PATH);
  // The count includes the terminating zero.
  if (count != static_cast<int>(length) + 1) return false;
  for (DWORD i = 0; i < length; ++i) {
    if (converted[i] != truePath[i]) return false;
  }
  return true;
}

bool SamePathIgnoringCase(const WindowsOps& os, const char* a, const char* b) {
  WCHAR wideA[MAX_PATH];
  WCHAR wideB[MAX_PATH];
  return os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, a, -1, wideA, MAX_PATH) > 0 &&
         os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, b, -1, wideB, MAX_PATH) > 0 &&
         os.CompareStringOrdinal(wideA, -1, wideB, -1, TRUE) == CSTR_EQUAL;
}

bool FetchOwnPath(const WindowsOps& os, char* buffer, int size) {
  if (size <= 0) return false;
  DWORD length = os.GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
  // A length of size means the path was cut to fit: it names another file.
  if (length == 0 || length >= static_cast<DWORD>(size)) {
    buffer[0] = '\0';
    return false;
  }
  buffer[length] = '\0';
  if (NamesOwnPath(os, CP_ACP, buffer, OwnExecutable)) return true;
  buffer[0] = '\0';
  return false;
}

bool LocateInstallLog(const WindowsOps& os, InstallPaths* paths) {
  paths->installFolder[0] = '\0';
  paths->logPath[0] = '\0';
  if (!FetchOwnPath(os, paths->ownPath, sizeof paths->ownPath)) return false;

  int backslash = FindLastCharacter(os, paths->ownPath, '\\');
  if (backslash < 0) return false;
  if (!CopyText(paths->installFolder, sizeof paths->installFolder, paths->ownPath)) return false;
  paths->installFolder[backslash] = '\0';
  return CopyText(paths->logPath, sizeof paths->logPath, paths->installFolder) &&
         AppendText(paths->logPath, sizeof paths->logPath, "\\") &&
         AppendText(paths->logPath, sizeof paths->logPath, kInstallLogName);
}
