// A set of log lines for the NSIS include's plugin: which lines of one log
// another log holds, compared as Windows compares the paths they name (in
// UTF-16, case ignored), in a fixed room the caller gives. The include
// carries an earlier log's lines that the new log lacks, and a stopped
// install keeps the files that the earlier log names.
#ifndef UNINSTALL_INSTALLER_LINE_SET_H
#define UNINSTALL_INSTALLER_LINE_SET_H

#include "platform/windows_ops.h"

struct LineSet {
  WCHAR* room;  // the entries, one after another
  DWORD size;   // units in room
  DWORD used;   // units the entries take
};

// An empty set in room[size].
void StartLineSet(LineSet* set, WCHAR* room, DWORD size);

// Adds line (ANSI, at most kLogLineMax bytes). False when the room is full
// (the set is then as it was).
bool AddToLineSet(const WindowsOps& os, LineSet* set, const char* line);

// Whether the set holds line, or one that differs from it in case only.
bool LineSetHolds(const WindowsOps& os, const LineSet& set, const char* line);

// Adds every whole line of the open log (ReadLogLine: a line cut to fit is
// no path the uninstaller reads), to its end. False when the room is full.
bool AddLogToLineSet(const WindowsOps& os, HANDLE log, LineSet* set);

#endif  // UNINSTALL_INSTALLER_LINE_SET_H
