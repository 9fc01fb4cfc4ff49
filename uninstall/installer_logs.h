// The logs of an install by the NSIS include, read as the uninstaller reads
// them (ReadLogLine), for the include's plugin: the earlier install's lines
// carried into the new log, the files of a stopped install deleted again,
// the size of what was installed, and the paths the install wrote in the
// install folder. Paths are ANSI; the logs are handles the caller opened.
#ifndef UNINSTALL_INSTALLER_LOGS_H
#define UNINSTALL_INSTALLER_LOGS_H

#include "platform/windows_ops.h"
#include "uninstall/install_log.h"
#include "uninstall/installer_line_set.h"
#include "uninstall/installer_paths.h"

// The program name that the log's first line gives the uninstaller
// (ReadProgramName), in UTF-16, into name[size]. False when it gives none,
// or none that UTF-16 reads (a byte the code page does not define).
bool LogProgramName(const WindowsOps& os, const char* logPath, WCHAR* name, int size);

// Where an earlier install put what its log may name: the install folder,
// and the folders that hold its shortcuts ($SMPROGRAMS and $DESKTOP, all
// users' and the current user's).
constexpr int kShortcutFoldersMax = 4;
struct EarlierPlaces {
  const char* installFolder;
  const char* shortcutFolders[kShortcutFoldersMax];
  int shortcutFolderCount;
};

// Why a line of the earlier log is not carried (kPathLogged: it is), with
// the line as read (cut to kLogLineMax bytes when longer).
typedef void (*LeftOutLine)(void* context, PathVerdict why, const char* line);

// The verdict on one line of the earlier log: one that names what that
// install put in place, as the uninstaller will read it: a whole line of
// its text (only CR, LF or NUL, or either end of the file, beside it), its
// bytes the exact ANSI form of the text they read as, no more than
// kLogLineMax bytes, a path JudgeLoggedPath allows that lies below the
// install folder, a shortcut (.lnk or .url) directly in a shortcut folder,
// or a folder or key that install made (NamesMadeEntry), which this one
// finds and does not log.
PathVerdict JudgeEarlierLine(const WindowsOps& os, const EarlierPlaces& places, const char* line,
                             LogLineResult result, const LogLineBounds& bounds);

enum CarryOutcome {
  kCarryDone,
  kCarryRoomFull,    // the set's room could not hold the lines: nothing carried
  kCarryWriteFailed  // a line could not be written: the log ends with what was
};

// Appends to the new log the earlier log's lines that JudgeEarlierLine
// carries and that the new log does not hold yet (in any case), each as
// its bytes and CR LF, in their order, each once. newLog is open for
// reading and writing at its start; it is read to its end first. Each line
// left out is told to report, but for those the new log holds.
CarryOutcome CarryEarlierLines(const WindowsOps& os, HANDLE earlier, HANDLE newLog,
                               const EarlierPlaces& places, LineSet* set, LeftOutLine report,
                               void* context);

// For a stopped install: deletes each file the new log names (as a
// configured exe does, DeleteWritable), but those the earlier log (or
// INVALID_HANDLE_VALUE: none) names too, which the install overwrote, and
// after each the folders below installFolder that this left empty. False,
// deleting nothing, when the earlier log's lines do not fit the set's room.
bool RollBackLoggedFiles(const WindowsOps& os, HANDLE newLog, HANDLE earlier,
                         const char* installFolder, LineSet* set);

// For an upgrade: writes to out the lines of the earlier log that the
// uninstaller uses (IsLineToDelete) and that the new log does not name (in
// any case), each as its bytes and CR LF, in their order: what of the
// earlier version the new one does not install again. Returns how many;
// -1 when the new log's lines do not fit the set's room or a write failed.
int WriteEarlierOnlyLines(const WindowsOps& os, HANDLE earlier, HANDLE newLog, HANDLE out,
                          LineSet* set);

// The first file the log names (IsLineToDelete) that is still there (its
// attributes can be read), into path[size]; false when none is.
bool FindLoggedFileLeft(const WindowsOps& os, HANDLE log, char* path, int size);

// The size in KiB of the files the log names, of the uninstaller and of the
// log file itself (each rounded up to a whole KiB; one not there counts
// nothing), for the uninstall entry's EstimatedSize.
DWORD EstimatedSizeKiB(const WindowsOps& os, HANDLE log, const char* logPath,
                       const char* uninstallerPath);

// Each path the install wrote below installFolder, as the log names them,
// in the order that reaches none through a link: for every plain path below
// the folder (FoldersBelow), the folders on its way, outermost first, when
// its folder is not the line before's, then the path. visit returns false
// to stop.
typedef bool (*WrittenPath)(void* context, const char* path);
void ForEachWrittenPath(const WindowsOps& os, HANDLE log, const char* installFolder,
                        WrittenPath visit, void* context);

#endif  // UNINSTALL_INSTALLER_LOGS_H
