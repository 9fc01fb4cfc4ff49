// Reading the install log, deriving the program name, deleting the logged files.
#include "uninstall/install_log.h"

#include "uninstall/emptied_folders.h"
#include "uninstall/paths.h"
#include "uninstall/shared_files.h"

static bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

HANDLE OpenInstallLog(const WindowsOps& os, const char* logPath) {
  return os.CreateFileA(logPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// One byte from the log; false at the end of the file or on a failed read.
static bool ReadLogByte(const WindowsOps& os, HANDLE log, unsigned char* byte) {
  DWORD read = 0;
  return os.ReadFile(log, byte, 1, &read, nullptr) && read == 1;
}

LogLineResult ReadBoundedLogLine(const WindowsOps& os, HANDLE log, char* buffer, int size,
                                 LogLineBounds* bounds) {
  if (size <= 0) return LogLineEnd;
  for (int i = 0; i < size; ++i) buffer[i] = '\0';

  // What ended the line before (0 at the start) is a control byte too.
  unsigned char current = bounds->after;
  while (IsControlByte(current)) {
    bounds->before = current;
    if (!ReadLogByte(os, log, &current)) return LogLineEnd;
  }

  // The whole line is read even when it does not fit; what does not fit is dropped.
  int stored = 0;
  while (!IsControlByte(current)) {
    if (stored < size) buffer[stored++] = static_cast<char>(current);
    if (!ReadLogByte(os, log, &current)) current = 0;
  }
  bounds->after = current;

  if (stored == size) {
    buffer[size - 1] = '\0';
    return LogLineTruncated;
  }
  return stored;
}

bool ReadProgramName(const WindowsOps& os, const char* logPath, char* nameBuffer, int nameSize) {
  HANDLE log = OpenInstallLog(os, logPath);
  if (log == INVALID_HANDLE_VALUE) return false;
  LogLineResult first = ReadLogLine(os, log, nameBuffer, nameSize);
  os.CloseHandle(log);

  // A cut first line is not the program's path, so its name is not the program's.
  if (first == LogLineEnd || first == LogLineTruncated) return false;
  return DeriveProgramName(os, nameBuffer);
}

bool DeriveProgramName(const WindowsOps& os, char* nameBuffer) {
  int dot = FindLastCharacter(os, nameBuffer, '.');
  if (dot < 0) return false;
  nameBuffer[dot] = '\0';

  int backslash = FindLastCharacter(os, nameBuffer, '\\');
  if (backslash < 0) return false;

  // An empty name would turn the registry paths into their shared parent keys.
  if (nameBuffer[backslash + 1] == '\0') return false;

  int out = 0;
  for (int in = backslash + 1; nameBuffer[in] != '\0'; ++in) nameBuffer[out++] = nameBuffer[in];
  nameBuffer[out] = '\0';
  return true;
}

bool IsLineToDelete(const WindowsOps& os, LogLineResult result, const char* line) {
  return result != LogLineEnd && result != LogLineTruncated && IsFullPath(os, line);
}

// Whether an error says that nothing is there: no such file or folder, or a
// name no file can have.
static bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

DWORD DeleteWritable(const WindowsOps& os, const char* path) {
  DWORD attributes = os.GetFileAttributesA(path);
  // Attributes unknown for another reason than a missing file (a folder
  // that may not be listed, a drive not ready): a file may be there.
  bool unknown = attributes == INVALID_FILE_ATTRIBUTES && !IsMissing(os.GetLastError());
  // INVALID_FILE_ATTRIBUTES has every bit: it never reads as a read-only file.
  bool readOnly = (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY |
                                 FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_READONLY;
  if (readOnly) os.SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  if (os.DeleteFileA(path)) return 0;
  // The deletion may tell what the attributes did not.
  if (unknown && IsMissing(os.GetLastError())) unknown = false;
  if (readOnly) os.SetFileAttributesA(path, attributes);
  return unknown ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool DeleteLoggedFiles(const WindowsOps& os, const char* logPath, const char* installFolder,
                       const char* ownPath, const Configuration& config) {
  HANDLE log = OpenInstallLog(os, logPath);
  if (log == INVALID_HANDLE_VALUE) return false;

  bool stays = false;
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    if (!IsLineToDelete(os, result, line)) continue;
    if (!IsConfigured(config)) {
      os.DeleteFileA(line);
      continue;
    }
    // A file that other programs still use stays for them.
    if (!HasConfigFlag(config, kConfigPerUser) && KeepSharedFile(os, line)) continue;
    DWORD kept = DeleteWritable(os, line);
    // Nothing was there (INVALID_FILE_ATTRIBUTES has every bit), or a folder.
    if (kept & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (kept != 0) {
      // The log goes after the lines, our executable with the script: neither stays.
      if (!SamePathIgnoringCase(os, line, logPath) && !SamePathIgnoringCase(os, line, ownPath)) {
        stays = true;
      }
    } else if (HasConfigFlag(config, kConfigRemoveEmptyFolders)) {
      // Only the folders this run emptied: a folder that was empty already stays.
      RemoveEmptiedFolders(os, line, installFolder);
    }
  }
  os.CloseHandle(log);
  // A configured exe reads the log once more for what the installer made.
  if (!IsConfigured(config)) os.DeleteFileA(logPath);
  return stays;
}
