// UninstallerRules.dll: the NSIS plugin through which the include applies
// the uninstaller's own rules at install time (uninstall/installer_*.h),
// through the real binding of the list of operations. Each function pops
// its arguments (the first on top), pushes its answer and keeps nothing
// between calls. Texts are UTF-16 on the NSIS side; a path goes to the
// rules in its exact ANSI form, which the include has checked.
//
// A verdict is pushed as a word (below it, its detail: the bytes of a path
// too long, the ANSI code page of a path without an exact form):
//   logged codepage long wildcard notfull notbelow uninstaller root
//   notwhole notaswritten notshortcut
#include "installer/plugin/nsis_stack.h"
#include "platform/win32_ops.h"
#include "uninstall/files_in_use.h"
#include "uninstall/installer_entry.h"
#include "uninstall/installer_logs.h"
#include "uninstall/installer_ours.h"
#include "uninstall/installer_paths.h"

namespace {

// Texts as NSIS gives them: the largest string size of NSIS's builds.
constexpr int kTextUnits = 8192;
constexpr int kArgumentsMax = 3 + kShortcutFoldersMax;
// Room for the lines of a log (installer_line_set.h): 16 MiB, some 60,000
// lines of 130 characters; what is not touched costs no memory.
constexpr DWORD kLineRoomUnits = 8u << 20;

WCHAR g_arguments[kArgumentsMax][kTextUnits];
WCHAR g_lineRoom[kLineRoomUnits];

// In the order of PathVerdict.
const char* const kVerdictWords[] = {
    "logged",   "codepage",    "long", "wildcard", "notfull",
    "notbelow", "uninstaller", "root", "notwhole", "notaswritten", "notshortcut",
};
static_assert(sizeof kVerdictWords / sizeof kVerdictWords[0] == kPathNotShortcut + 1,
              "a word for every verdict");

// One call of a plugin function: the operations, its stack, its arguments.
struct PluginCall {
  WindowsOps os;
  NsisStack stack;
  bool whole;  // every argument fitted
};

// The plugin's own module, which NSIS keeps loaded once asked.
HMODULE g_module;

// Binds the operations and pops count arguments into g_arguments.
void StartCall(PluginCall* call, NsisStackEntry** stackTop, int stringSize, void* extra,
               int count) {
  StayLoaded(extra, g_module);
  BindWin32Operations(&call->os);
  call->stack = OpenNsisStack(stackTop, stringSize);
  call->whole = true;
  for (int i = 0; i < count; ++i) {
    if (!PopText(&call->stack, g_arguments[i], kTextUnits)) call->whole = false;
  }
}

// The words and outcomes the plugin gives (its own constants, all shorter
// than 16 letters), in UTF-16 for NSIS.
struct AsciiWord {
  WCHAR units[16];
};

AsciiWord Word(const char* text) {
  AsciiWord word;
  int i = 0;
  for (; text[i] != '\0'; ++i) word.units[i] = static_cast<WCHAR>(text[i]);
  word.units[i] = 0;
  return word;
}

void PushAscii(NsisStack* stack, const char* text) { PushText(stack, Word(text).units); }

// The verdict's word on top, its detail below it.
void PushVerdict(PluginCall* call, PathVerdict verdict, int bytes) {
  if (verdict == kPathTooLong) {
    PushNumber(&call->stack, bytes);
  } else if (verdict == kPathNoExactForm) {
    PushNumber(&call->stack, static_cast<long>(call->os.GetACP()));
  } else {
    const WCHAR none[] = {0};
    PushText(&call->stack, none);
  }
  PushAscii(&call->stack, kVerdictWords[verdict]);
}

// A path in its exact ANSI form into ansi[MAX_PATH * 2]; empty when it has none.
bool Ansi(const PluginCall& call, const WCHAR* path, char* ansi) {
  return ExactAnsiForm(call.os, path, ansi, 2 * MAX_PATH) >= 0;
}

// ANSI text as the file functions read it, pushed on top, or listed below
// the entries before.
void PushAnsi(PluginCall* call, const char* text, bool list) {
  WCHAR wide[2 * MAX_PATH];
  if (call->os.MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 2 * MAX_PATH) <= 0) wide[0] = 0;
  if (list) {
    ListText(&call->stack, wide);
  } else {
    PushText(&call->stack, wide);
  }
}
void ListAnsi(PluginCall* call, const char* text) { PushAnsi(call, text, true); }

// A log to read (and with write, to append to), shared with nobody while it
// is open, as the uninstaller opens its log. Its path may be one the ANSI
// code page cannot write: the copy of an earlier log in $PLUGINSDIR.
HANDLE OpenLog(const WCHAR* path, bool write) {
  if (path[0] == 0) return INVALID_HANDLE_VALUE;
  return CreateFileW(path, GENERIC_READ | (write ? GENERIC_WRITE : 0), 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

void CloseLog(HANDLE log) {
  if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
}

struct Reports {
  PluginCall* call;
  long count;
};

void ReportLeftOut(void* context, PathVerdict why, const char* line) {
  auto* reports = static_cast<Reports*>(context);
  ListText(&reports->call->stack, Word(kVerdictWords[why]).units);
  ListAnsi(reports->call, line);
  ++reports->count;
}

// The registry root that the include names: HKCU, else HKLM.
HKEY Root(const WCHAR* name) {
  return name[0] == 'H' && name[1] == 'K' && name[2] == 'C' && name[3] == 'U' && name[4] == 0
             ? HKEY_CURRENT_USER
             : HKEY_LOCAL_MACHINE;
}

bool ListWrittenPath(void* context, const char* path) {
  auto* reports = static_cast<Reports*>(context);
  ListAnsi(reports->call, path);
  ++reports->count;
  return true;
}

}  // namespace

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE module, DWORD, LPVOID) {
  g_module = module;
  return TRUE;
}

// JudgeInstallFolder FOLDER: the verdict on $INSTDIR (JudgeInstallFolder).
NSIS_PLUGIN_FUNCTION(JudgeInstallFolder) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  int bytes = kTextUnits;
  PathVerdict verdict = call.whole ? JudgeInstallFolder(call.os, g_arguments[0], &bytes)
                                   : kPathTooLong;
  PushVerdict(&call, verdict, bytes);
}

// JudgePath FOLDER PATH below|anywhere: the verdict on a path to log.
NSIS_PLUGIN_FUNCTION(JudgePath) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 3);
  PathPlace place = g_arguments[2][0] == 'b' ? kBelowInstallFolder : kAnywhere;
  int bytes = kTextUnits;
  PathVerdict verdict = call.whole
                            ? JudgeWidePath(call.os, g_arguments[0], g_arguments[1], place, &bytes)
                            : kPathTooLong;
  PushVerdict(&call, verdict, bytes);
}

// JudgeName NAME: logged, or codepage for a registry name without an
// exact ANSI form, which the uninstaller would refuse.
NSIS_PLUGIN_FUNCTION(JudgeName) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  bool exact = call.whole && ExactAnsiLength(call.os, g_arguments[0]) >= 0;
  PushVerdict(&call, exact ? kPathLogged : kPathNoExactForm, 0);
}

// ProgramName PATH: the program name the main file gives, "" for none.
NSIS_PLUGIN_FUNCTION(ProgramName) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  WCHAR name[MAX_PATH];
  if (!call.whole || !ProgramNameOf(call.os, g_arguments[0], name, MAX_PATH)) name[0] = 0;
  PushText(&call.stack, name);
}

// LogProgramName LOG: the program name of an existing log's first line, "" for none.
NSIS_PLUGIN_FUNCTION(LogProgramName) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  char log[2 * MAX_PATH];
  WCHAR name[MAX_PATH];
  if (!call.whole || !Ansi(call, g_arguments[0], log) ||
      !LogProgramName(call.os, log, name, MAX_PATH)) {
    name[0] = 0;
  }
  PushText(&call.stack, name);
}

// SameName A B: 1 when Windows takes them for one name (case ignored), else 0.
NSIS_PLUGIN_FUNCTION(SameName) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 2);
  bool same = call.whole && call.os.CompareStringOrdinal(g_arguments[0], -1, g_arguments[1], -1,
                                                         TRUE) == CSTR_EQUAL;
  PushNumber(&call.stack, same ? 1 : 0);
}

// OurUninstaller EXE: its configuration's flags, -1 ours unconfigured, -2 not ours.
NSIS_PLUGIN_FUNCTION(OurUninstaller) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  char exe[2 * MAX_PATH];
  bool readable = call.whole && Ansi(call, g_arguments[0], exe);
  PushNumber(&call.stack, readable ? OurUninstallerFlags(call.os, exe) : kNotOurs);
}

// CarryEarlierLog EARLIER LOG FOLDER SHORTCUT_FOLDER x4: the earlier log's
// lines appended to the new log. Lists, for each line left out, its
// verdict's word and the line; then pushes their number, and on top done,
// full, failed (a write) or unreadable (a log that would not open).
NSIS_PLUGIN_FUNCTION(CarryEarlierLog) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 3 + kShortcutFoldersMax);
  char folders[1 + kShortcutFoldersMax][2 * MAX_PATH];
  EarlierPlaces places = {folders[0], {}, 0};
  bool placed = call.whole && Ansi(call, g_arguments[2], folders[0]);
  for (int i = 0; i < kShortcutFoldersMax; ++i) {
    char* folder = folders[1 + places.shortcutFolderCount];
    if (g_arguments[3 + i][0] != 0 && Ansi(call, g_arguments[3 + i], folder)) {
      places.shortcutFolders[places.shortcutFolderCount++] = folder;
    }
  }
  HANDLE earlier = placed ? OpenLog(g_arguments[0], false) : INVALID_HANDLE_VALUE;
  HANDLE log = placed ? OpenLog(g_arguments[1], true) : INVALID_HANDLE_VALUE;
  Reports reports = {&call, 0};
  const char* outcome = "unreadable";
  if (earlier != INVALID_HANDLE_VALUE && log != INVALID_HANDLE_VALUE) {
    LineSet set;
    StartLineSet(&set, g_lineRoom, kLineRoomUnits);
    CarryOutcome carried =
        CarryEarlierLines(call.os, earlier, log, places, &set, ReportLeftOut, &reports);
    outcome = carried == kCarryDone ? "done" : carried == kCarryRoomFull ? "full" : "failed";
  }
  CloseLog(earlier);
  CloseLog(log);
  PushNumber(&call.stack, reports.count);
  PushAscii(&call.stack, outcome);
}

// RollBack LOG EARLIER FOLDER: a stopped install's files deleted again,
// those the earlier log ("" for none) names kept. done, full or unreadable.
NSIS_PLUGIN_FUNCTION(RollBack) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 3);
  char folder[2 * MAX_PATH];
  bool placed = call.whole && Ansi(call, g_arguments[2], folder);
  HANDLE log = placed ? OpenLog(g_arguments[0], false) : INVALID_HANDLE_VALUE;
  HANDLE earlier = placed ? OpenLog(g_arguments[1], false) : INVALID_HANDLE_VALUE;
  const char* outcome = "unreadable";
  if (log != INVALID_HANDLE_VALUE && (g_arguments[1][0] == 0 || earlier != INVALID_HANDLE_VALUE)) {
    LineSet set;
    StartLineSet(&set, g_lineRoom, kLineRoomUnits);
    outcome = RollBackLoggedFiles(call.os, log, earlier, folder, &set) ? "done" : "full";
  }
  CloseLog(earlier);
  CloseLog(log);
  PushAscii(&call.stack, outcome);
}

// EarlierOnly EARLIER LOG OUT: writes OUT anew with the earlier log's lines
// that the new log does not name; pushes their number, and on top done,
// failed (the set's room, a write) or unreadable (a log that would not open).
NSIS_PLUGIN_FUNCTION(EarlierOnly) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 3);
  HANDLE earlier = call.whole ? OpenLog(g_arguments[0], false) : INVALID_HANDLE_VALUE;
  HANDLE log = call.whole ? OpenLog(g_arguments[1], false) : INVALID_HANDLE_VALUE;
  HANDLE out = call.whole ? CreateFileW(g_arguments[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)
                          : INVALID_HANDLE_VALUE;
  const char* outcome = "unreadable";
  int count = 0;
  if (earlier != INVALID_HANDLE_VALUE && log != INVALID_HANDLE_VALUE &&
      out != INVALID_HANDLE_VALUE) {
    LineSet set;
    StartLineSet(&set, g_lineRoom, kLineRoomUnits);
    count = WriteEarlierOnlyLines(call.os, earlier, log, out, &set);
    outcome = count >= 0 ? "done" : "failed";
  }
  CloseLog(earlier);
  CloseLog(log);
  CloseLog(out);
  PushNumber(&call.stack, count);
  PushAscii(&call.stack, outcome);
}

// LoggedFileLeft LOG: the first file the log names that is still there, ""
// for none (or a log that would not open).
NSIS_PLUGIN_FUNCTION(LoggedFileLeft) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  char path[MAX_PATH] = "";
  HANDLE log = call.whole ? OpenLog(g_arguments[0], false) : INVALID_HANDLE_VALUE;
  if (log == INVALID_HANDLE_VALUE || !FindLoggedFileLeft(call.os, log, path, sizeof path)) {
    path[0] = '\0';
  }
  CloseLog(log);
  PushAnsi(&call, path, false);
}

// EstimatedSize LOG EXE: KiB of the logged files, the exe and the log.
NSIS_PLUGIN_FUNCTION(EstimatedSize) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 2);
  char log[2 * MAX_PATH];
  char exe[2 * MAX_PATH];
  DWORD size = 0;
  if (call.whole && Ansi(call, g_arguments[0], log) && Ansi(call, g_arguments[1], exe)) {
    HANDLE file = OpenLog(g_arguments[0], false);
    if (file != INVALID_HANDLE_VALUE) {
      size = EstimatedSizeKiB(call.os, file, log, exe);
      CloseLog(file);
    }
  }
  PushNumber(&call.stack, static_cast<long>(size));
}

// WrittenPaths LOG FOLDER: lists the paths the install wrote below FOLDER,
// in the order to protect them (ForEachWrittenPath), then pushes their number.
NSIS_PLUGIN_FUNCTION(WrittenPaths) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 2);
  char folder[2 * MAX_PATH];
  Reports reports = {&call, 0};
  if (call.whole && Ansi(call, g_arguments[1], folder)) {
    HANDLE log = OpenLog(g_arguments[0], false);
    if (log != INVALID_HANDLE_VALUE) {
      ForEachWrittenPath(call.os, log, folder, ListWrittenPath, &reports);
      CloseLog(log);
    }
  }
  PushNumber(&call.stack, reports.count);
}

// EntryOwner ROOT KEYNAME EXE: none, this (the entry names EXE or its
// folder) or other (JudgeEntry), ROOT HKLM or HKCU.
NSIS_PLUGIN_FUNCTION(EntryOwner) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 3);
  EntryFinding finding = call.whole ? JudgeEntry(call.os, Root(g_arguments[0]), g_arguments[1],
                                                 g_arguments[2])
                                    : kEntryNamesOther;
  PushAscii(&call.stack, finding == kEntryMissing     ? "none"
                         : finding == kEntryNamesThis ? "this"
                                                      : "other");
}

// EntryUninstaller ROOT KEYNAME: the uninstaller the entry names (""
// for none), and on top none, named, unreadable or elsewhere
// (FindEntryUninstaller).
NSIS_PLUGIN_FUNCTION(EntryUninstaller) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 2);
  WCHAR exe[MAX_PATH];
  NamedUninstaller found =
      call.whole ? FindEntryUninstaller(call.os, Root(g_arguments[0]), g_arguments[1], exe,
                                        MAX_PATH)
                 : kUninstallerUnreadable;
  if (!call.whole) exe[0] = 0;
  PushText(&call.stack, exe);
  PushAscii(&call.stack, found == kUninstallerNone        ? "none"
                         : found == kUninstallerNamed     ? "named"
                         : found == kUninstallerElsewhere ? "elsewhere"
                                                          : "unreadable");
}

// ReparseFolder FOLDER: the outermost of FOLDER and its existing folders
// below the root that is a reparse point, "" for none (FindReparseFolder).
NSIS_PLUGIN_FUNCTION(ReparseFolder) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  // A path that did not fit is refused whole.
  if (!call.whole) {
    PushText(&call.stack, g_arguments[0]);
    return;
  }
  WCHAR found[2 * MAX_PATH];
  FindReparseFolder(call.os, g_arguments[0], found, 2 * MAX_PATH);
  PushText(&call.stack, found);
}

// FileInUse PATH: the programs that hold it ("" when the system cannot
// tell), and on top inuse, or free for a file that can be replaced now (or
// none there, or a path without an exact ANSI form, which JudgePath refuses).
NSIS_PLUGIN_FUNCTION(FileInUse) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  char path[2 * MAX_PATH];
  WCHAR holders[kHoldersSize];
  holders[0] = 0;
  bool inUse = call.whole && Ansi(call, g_arguments[0], path) &&
               FindFileInUse(call.os, path, holders);
  PushText(&call.stack, holders);
  PushAscii(&call.stack, inUse ? "inuse" : "free");
}

// FilesInUse LOG: of the files a log names (read as the uninstaller reads
// it), the first in use ("" for none), below it the programs that hold
// them ("" when the system cannot tell); on top how many are in use.
NSIS_PLUGIN_FUNCTION(FilesInUse) {
  PluginCall call;
  StartCall(&call, stackTop, stringSize, extra, 1);
  char first[MAX_PATH] = "";
  WCHAR holders[kHoldersSize];
  holders[0] = 0;
  int count = 0;
  // Open to everyone, as the uninstaller looks: a line naming the log
  // itself must not find it held, by us.
  HANDLE log = call.whole ? CreateFileW(g_arguments[0], GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                          : INVALID_HANDLE_VALUE;
  if (log != INVALID_HANDLE_VALUE) {
    count = FindLoggedFilesInUse(call.os, log, "", holders, first);
    CloseHandle(log);
  }
  PushText(&call.stack, holders);
  PushAnsi(&call, first, false);
  PushNumber(&call.stack, count);
}
