// A path's verdict for the include's log: the rules of the uninstaller's
// reading (the line limit, full paths, the plain-path rule of its folders,
// the program name) applied to the exact ANSI form of what NSIS holds.
#include "uninstall/installer_paths.h"

#include "uninstall/characters.h"
#include "uninstall/emptied_folders.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/text.h"

namespace {

// Room for an ANSI path of MAX_PATH characters, each of two bytes at most.
constexpr int kAnsiPathSize = 2 * MAX_PATH;

// The characters no file's name holds, which NSIS's Delete and the file
// functions' wildcards would take for a pattern.
constexpr char kNotInNames[] = "*?<>|\"";

bool HoldsWildcardOrControl(const WindowsOps& os, const char* path) {
  // A control byte is never the second byte of a double-byte character.
  for (int i = 0; path[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == 0x7F) return true;
  }
  for (int i = 0; kNotInNames[i] != '\0'; ++i) {
    if (*FindCharacter(os, path, kNotInNames[i]) == kNotInNames[i]) return true;
  }
  return false;
}

// Whether path names the uninstaller or the log in installFolder.
bool IsUninstallerOrLog(const WindowsOps& os, const char* installFolder, const char* path) {
  const char* names[] = {kUninstallerFileName, kInstallLogName};
  for (const char* name : names) {
    char own[kAnsiPathSize];
    if (CopyText(own, sizeof own, installFolder) && AppendText(own, sizeof own, "\\") &&
        AppendText(own, sizeof own, name) && SameAnsiName(os, own, path)) {
      return true;
    }
  }
  return false;
}

}  // namespace

int ExactAnsiLength(const WindowsOps& os, const WCHAR* text) {
  return ExactAnsi(os, text, nullptr, 0) - 1;
}

int ExactAnsiForm(const WindowsOps& os, const WCHAR* text, char* ansi, int size) {
  int written = ExactAnsi(os, text, ansi, size);
  if (written <= 0) {
    if (size > 0) ansi[0] = '\0';
    return -1;
  }
  return written - 1;
}

bool SameAnsiName(const WindowsOps& os, const char* a, const char* b) {
  WCHAR wideA[kAnsiPathSize];
  WCHAR wideB[kAnsiPathSize];
  return os.MultiByteToWideChar(CP_ACP, 0, a, -1, wideA, kAnsiPathSize) > 0 &&
         os.MultiByteToWideChar(CP_ACP, 0, b, -1, wideB, kAnsiPathSize) > 0 &&
         os.CompareStringOrdinal(wideA, -1, wideB, -1, TRUE) == CSTR_EQUAL;
}

PathVerdict JudgeLoggedPath(const WindowsOps& os, const char* installFolder, const char* path,
                            PathPlace place) {
  int ends[kFoldersMax];
  if (TextLength(path) > kLogLineMax) return kPathTooLong;
  if (HoldsWildcardOrControl(os, path)) return kPathHoldsWildcard;
  if (!IsFullPath(os, path)) return kPathNotFull;
  if (place == kBelowInstallFolder && FoldersBelow(os, path, installFolder, ends) < 0) {
    return kPathNotBelow;
  }
  if (IsUninstallerOrLog(os, installFolder, path)) return kPathIsUninstaller;
  return kPathLogged;
}

PathVerdict JudgeWidePath(const WindowsOps& os, const WCHAR* installFolder, const WCHAR* path,
                          PathPlace place, int* bytes) {
  char folder[kAnsiPathSize];
  char ansi[kAnsiPathSize];
  int length = ExactAnsiLength(os, path);
  *bytes = length < 0 ? 0 : length;
  if (length < 0 || ExactAnsiForm(os, installFolder, folder, sizeof folder) < 0) {
    return kPathNoExactForm;
  }
  if (length > kLogLineMax) return kPathTooLong;
  ExactAnsiForm(os, path, ansi, sizeof ansi);
  return JudgeLoggedPath(os, folder, ansi, place);
}

PathVerdict JudgeInstallFolder(const WindowsOps& os, const WCHAR* folder, int* bytes) {
  char ansi[kAnsiPathSize];
  *bytes = 0;
  int length = ExactAnsiLength(os, folder);
  if (length < 0) return kPathNoExactForm;
  // The uninstaller's path: the folder, a backslash and its name.
  *bytes = length + 1 + TextLength(kUninstallerFileName);
  if (*bytes > kLogLineMax + 1) return kPathTooLong;
  ExactAnsiForm(os, folder, ansi, sizeof ansi);
  // NSIS gives a drive's root as "C:" or "C:\", a share's with or without
  // its backslash.
  if (length > 0 && ansi[length - 1] == '\\') ansi[--length] = '\0';
  if (IsRootFolder(os, ansi)) return kPathInRoot;
  AppendText(ansi, sizeof ansi, "\\");
  AppendText(ansi, sizeof ansi, kUninstallerFileName);
  *bytes = TextLength(ansi);
  if (*bytes > kLogLineMax) return kPathTooLong;
  return IsFullPath(os, ansi) ? kPathLogged : kPathNotFull;
}

bool FindReparseFolder(const WindowsOps& os, const WCHAR* folder, WCHAR* found, int size) {
  char ansi[kAnsiPathSize];
  found[0] = 0;
  if (ExactAnsiForm(os, folder, ansi, sizeof ansi) < 0) {
    int i = 0;
    for (; i < size - 1 && folder[i] != 0; ++i) found[i] = folder[i];
    found[i] = 0;
    return true;
  }
  // The root's backslashes: one in C:\, four in \\server\share\.
  int rootSeparators = ansi[0] == '\\' && ansi[1] == '\\' ? 4 : 1;
  int separators = 0;
  for (int end = 0, start = 0;; start = ++end) {
    // By characters: in a double-byte code page a second byte may be 0x5C.
    end = static_cast<int>(FindCharacter(os, ansi + end, '\\') - ansi);
    char kept = ansi[end];
    // Each folder below the root ends at a backslash or at the path's end.
    if (++separators > rootSeparators && end > start) {
      ansi[end] = '\0';
      DWORD attributes = os.GetFileAttributesA(ansi);
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        os.MultiByteToWideChar(CP_ACP, 0, ansi, -1, found, size);
        return true;
      }
      ansi[end] = kept;
    }
    if (kept == '\0') return false;
  }
}

bool ProgramNameOf(const WindowsOps& os, const WCHAR* path, WCHAR* name, int size) {
  char ansi[kAnsiPathSize];
  if (size <= 0) return false;
  name[0] = 0;
  if (ExactAnsiForm(os, path, ansi, sizeof ansi) < 0 || !DeriveProgramName(os, ansi)) {
    return false;
  }
  return os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, -1, name, size) > 0;
}
