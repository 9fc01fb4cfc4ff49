// The include's logs read as the uninstaller reads them: every line through
// ReadLogLine, every path by the uninstaller's own rules.
#include "uninstall/installer_logs.h"

#include "uninstall/emptied_folders.h"
#include "uninstall/made_entries.h"
#include "uninstall/text.h"

namespace {

// Whether a byte beside a line ends a line of text: CR, LF, NUL (which
// ends a string) or either end of the file. Any other control byte (a TAB,
// say) splits a text line that holds more than one path.
bool EndsTextLine(unsigned char byte) { return byte == 0 || byte == '\r' || byte == '\n'; }

// Whether the line's bytes are the exact ANSI form of the text they read as:
// no byte the code page lacks, none that reads as a stand-in.
bool ReadsAsWritten(const WindowsOps& os, const char* line) {
  WCHAR wide[MAX_PATH];
  char back[2 * MAX_PATH];
  return os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, line, -1, wide, MAX_PATH) > 0 &&
         ExactAnsiForm(os, wide, back, sizeof back) >= 0 && SameText(back, line);
}

bool WriteBytes(const WindowsOps& os, HANDLE file, const char* bytes, int count) {
  DWORD written = 0;
  return os.WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) &&
         written == static_cast<DWORD>(count);
}

// A file's size in KiB, rounded up; 0 for none. FindFirstFileA gives it
// without opening the file; the logged paths hold no wildcard.
DWORD SizeKiB(const WindowsOps& os, const char* path) {
  WIN32_FIND_DATAA entry;
  HANDLE find = os.FindFirstFileA(path, &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  os.FindClose(find);
  return (entry.nFileSizeHigh << 22) + (entry.nFileSizeLow >> 10) +
         ((entry.nFileSizeLow & 1023) != 0 ? 1 : 0);
}

// Whether the line ends in ".lnk" or ".url" (ASCII case ignored): what the
// include puts directly in a shortcut folder. No byte of ".lnk" or ".url"
// can be the second byte of a double-byte character (those start at 0x40
// and the dot is 0x2E), so the four bytes are these characters.
bool NamesShortcut(const char* line) {
  int length = TextLength(line);
  if (length < 4 || line[length - 4] != '.') return false;
  char extension[4];
  for (int i = 0; i < 3; ++i) {
    char c = line[length - 3 + i];
    extension[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  extension[3] = '\0';
  return SameText(extension, "lnk") || SameText(extension, "url");
}

}  // namespace

bool LogProgramName(const WindowsOps& os, const char* logPath, WCHAR* name, int size) {
  char ansi[MAX_PATH];
  if (size <= 0) return false;
  name[0] = 0;
  return ReadProgramName(os, logPath, ansi, sizeof ansi) &&
         os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, -1, name, size) > 0;
}

PathVerdict JudgeEarlierLine(const WindowsOps& os, const EarlierPlaces& places, const char* line,
                             LogLineResult result, const LogLineBounds& bounds) {
  if (result == LogLineTruncated) return kPathTooLong;
  if (!EndsTextLine(bounds.before) || !EndsTextLine(bounds.after)) return kPathNotWhole;
  if (!ReadsAsWritten(os, line)) return kPathNotAsWritten;
  // What the earlier install made outside the install folder is found there
  // by this one, which does not log it again: its line goes on.
  if (NamesMadeEntry(os, line)) return kPathLogged;
  PathVerdict verdict = JudgeLoggedPath(os, places.installFolder, line, kAnywhere);
  if (verdict == kPathNotFull) return kPathNotBelow;
  if (verdict != kPathLogged) return verdict;
  int ends[kFoldersMax];
  if (FoldersBelow(os, line, places.installFolder, ends) >= 0) return kPathLogged;
  for (int i = 0; i < places.shortcutFolderCount; ++i) {
    if (FoldersBelow(os, line, places.shortcutFolders[i], ends) == 0) {
      return NamesShortcut(line) ? kPathLogged : kPathNotShortcut;
    }
  }
  return kPathNotBelow;
}

CarryOutcome CarryEarlierLines(const WindowsOps& os, HANDLE earlier, HANDLE newLog,
                               const EarlierPlaces& places, LineSet* set, LeftOutLine report,
                               void* context) {
  // Reading the new log to its end leaves its file pointer there: what is
  // written then follows its last line.
  if (!AddLogToLineSet(os, newLog, set)) return kCarryRoomFull;
  char line[MAX_PATH];
  LogLineBounds bounds = {0, 0};
  LogLineResult result;
  while ((result = ReadBoundedLogLine(os, earlier, line, sizeof line, &bounds)) != LogLineEnd) {
    if (result != LogLineTruncated && LineSetHolds(os, *set, line)) continue;
    PathVerdict why = JudgeEarlierLine(os, places, line, result, bounds);
    if (why != kPathLogged) {
      report(context, why, line);
      continue;
    }
    if (!AddToLineSet(os, set, line)) return kCarryRoomFull;
    if (!WriteBytes(os, newLog, line, TextLength(line)) || !WriteBytes(os, newLog, "\r\n", 2)) {
      return kCarryWriteFailed;
    }
  }
  return kCarryDone;
}

bool RollBackLoggedFiles(const WindowsOps& os, HANDLE newLog, HANDLE earlier,
                         const char* installFolder, LineSet* set) {
  if (earlier != INVALID_HANDLE_VALUE && !AddLogToLineSet(os, earlier, set)) return false;
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, newLog, line, sizeof line)) != LogLineEnd) {
    if (!IsLineToDelete(os, result, line) || LineSetHolds(os, *set, line)) continue;
    // A folder this install made for a file it never wrote goes too: the
    // file is gone either way.
    DWORD kept = DeleteWritable(os, line);
    if (kept == 0 || kept == INVALID_FILE_ATTRIBUTES) RemoveEmptiedFolders(os, line, installFolder);
  }
  return true;
}

int WriteEarlierOnlyLines(const WindowsOps& os, HANDLE earlier, HANDLE newLog, HANDLE out,
                          LineSet* set) {
  if (!AddLogToLineSet(os, newLog, set)) return -1;
  char line[MAX_PATH];
  LogLineResult result;
  int written = 0;
  while ((result = ReadLogLine(os, earlier, line, sizeof line)) != LogLineEnd) {
    if (!IsLineToDelete(os, result, line) || LineSetHolds(os, *set, line)) continue;
    if (!WriteBytes(os, out, line, TextLength(line)) || !WriteBytes(os, out, "\r\n", 2)) return -1;
    ++written;
  }
  return written;
}

bool FindLoggedFileLeft(const WindowsOps& os, HANDLE log, char* path, int size) {
  LogLineResult result;
  while ((result = ReadLogLine(os, log, path, size)) != LogLineEnd) {
    if (IsLineToDelete(os, result, path) &&
        os.GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
      return true;
    }
  }
  return false;
}

DWORD EstimatedSizeKiB(const WindowsOps& os, HANDLE log, const char* logPath,
                       const char* uninstallerPath) {
  DWORD total = SizeKiB(os, uninstallerPath);
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    if (IsLineToDelete(os, result, line)) total += SizeKiB(os, line);
  }
  return total + SizeKiB(os, logPath);
}

void ForEachWrittenPath(const WindowsOps& os, HANDLE log, const char* installFolder,
                        WrittenPath visit, void* context) {
  char line[MAX_PATH];
  char path[MAX_PATH];
  char lastFolder[MAX_PATH] = "";
  int ends[kFoldersMax];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    int count = result == LogLineTruncated ? -1 : FoldersBelow(os, line, installFolder, ends);
    if (count < 0) continue;
    CopyText(path, sizeof path, line);
    path[count > 0 ? ends[count - 1] : TextLength(installFolder)] = '\0';
    if (!SameText(path, lastFolder)) {
      CopyText(lastFolder, sizeof lastFolder, path);
      for (int k = 0; k < count; ++k) {
        CopyText(path, sizeof path, line);
        path[ends[k]] = '\0';
        if (!visit(context, path)) return;
      }
    }
    if (!visit(context, line)) return;
  }
}
