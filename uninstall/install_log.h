// The install log: one path per line, the first naming the main program file.
#ifndef UNINSTALL_INSTALL_LOG_H
#define UNINSTALL_INSTALL_LOG_H

#include "platform/windows_ops.h"
#include "uninstall/configuration.h"
#include "uninstall/version_strings.h"

// The log's name, in the install folder beside the uninstaller.
constexpr char kInstallLogName[] = "INSTALL.LOG";
// The uninstaller's name there, as installers put it in place: the name it
// is released under (its version resource's OriginalFilename).
constexpr char kUninstallerFileName[] = UNINSTALL_ORIGINAL_FILENAME;
// The longest line the uninstaller uses: a MAX_PATH buffer holds it and its
// zero. A longer line is cut and never used.
constexpr int kLogLineMax = MAX_PATH - 1;

// What ReadLogLine found: LogLineEnd (0), a whole line (its length, 1 to
// size - 1) or LogLineTruncated (-1, the line did not fit and was cut).
typedef int LogLineResult;
enum : LogLineResult { LogLineEnd = 0, LogLineTruncated = -1 };

// Opens the log for reading, shared with nobody. INVALID_HANDLE_VALUE on failure.
HANDLE OpenInstallLog(const WindowsOps& os, const char* logPath);

// The control bytes on either side of a line: the last one before it and
// the one that ended it, 0 at either end of the file (a NUL byte reads the
// same).
struct LogLineBounds {
  unsigned char before;
  unsigned char after;
};

// Reads the next line into buffer[size] (size > 0), one ReadFile per byte.
// Control bytes (0x00-0x1F, 0x7F) separate lines; runs of them count once.
// bounds holds the previous line's, as the call before left them (zeroed
// before the first line: a line may follow right after the byte that ended
// the one before), and gets this line's.
LogLineResult ReadBoundedLogLine(const WindowsOps& os, HANDLE log, char* buffer, int size,
                                 LogLineBounds* bounds);

// The same, for a reader that needs no bounds.
inline LogLineResult ReadLogLine(const WindowsOps& os, HANDLE log, char* buffer, int size) {
  LogLineBounds bounds = {0, 0};
  return ReadBoundedLogLine(os, log, buffer, size, &bounds);
}

// Reads the log's first line into nameBuffer[nameSize] (nameSize > 0) and
// turns it into the program name. The log is open only inside this call.
bool ReadProgramName(const WindowsOps& os, const char* logPath, char* nameBuffer, int nameSize);

// Turns the first line, in place, into the program name: the last path
// component without its last extension, dot and backslash found by
// characters of the ANSI code page. Fails when the line has no dot, no
// backslash before its last dot, or the name would be empty.
bool DeriveProgramName(const WindowsOps& os, char* nameBuffer);

// Whether a line that ReadLogLine gave is handed to DeleteFileA: a whole
// line (not cut) that is a full path. Any other would name another file
// than the one logged.
bool IsLineToDelete(const WindowsOps& os, LogLineResult result, const char* line);

// Deletes a logged file as a configured exe does. A read-only file (no
// folder, and no link, whose attributes Windows would set on what it points
// to) loses that one attribute first, as installers' own uninstallers do,
// and gets it back when the deletion fails all the same. Returns 0 when the
// file is gone, else its attributes (INVALID_FILE_ATTRIBUTES: nothing was
// there; FILE_ATTRIBUTE_NORMAL when neither reading them nor the deletion
// said that nothing is there, so that a file may be): a deletion that
// failed changed nothing.
DWORD DeleteWritable(const WindowsOps& os, const char* path);

// Deletes every file the log names in full, then the log itself. An exe
// that nobody configured hands each line to DeleteFileA alone. A configured
// one leaves the log for the run to delete once it has read what the
// installer made (made_entries.h); it keeps a file that other programs
// share (shared_files.h; not in a per-user install, which changes nothing
// under HKEY_LOCAL_MACHINE), clears a file's read-only attribute first, and with
// kConfigRemoveEmptyFolders, after each file it deleted, removes the folders
// on its path below installFolder that this leaves empty (emptied_folders.h).
// Returns whether a file it failed to delete is still there (a configured
// exe only; a line that names nothing, or a folder, does not count, nor the
// log, deleted later, nor ownPath, our executable, which the removal script
// deletes).
bool DeleteLoggedFiles(const WindowsOps& os, const char* logPath, const char* installFolder,
                       const char* ownPath, const Configuration& config);

#endif  // UNINSTALL_INSTALL_LOG_H
