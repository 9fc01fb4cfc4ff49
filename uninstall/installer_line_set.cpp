// The set's entries: the hash in two units (low half first), the count of
// the line's UTF-16 units, then the units. The hash folds ASCII letters and takes
// every other unit above 0x7F as one and the same, so that two lines the
// system takes for one name always hash alike; CompareStringOrdinal, as the
// system compares names, then decides. A look-up walks the entries: a set
// holds the lines of one install, thousands at most.
#include "uninstall/installer_line_set.h"

#include "uninstall/install_log.h"

namespace {

constexpr DWORD kHeaderUnits = 3;
// A line of kLogLineMax bytes is at most as many UTF-16 units, and its zero.
constexpr int kUnitsMax = MAX_PATH;

DWORD HashUnits(const WCHAR* units, int count) {
  DWORD hash = 2166136261u;  // FNV-1a
  for (int i = 0; i < count; ++i) {
    WCHAR unit = units[i];
    if (unit >= 'a' && unit <= 'z') unit = static_cast<WCHAR>(unit - 'a' + 'A');
    if (unit > 0x7F) unit = 0x80;
    hash = (hash ^ unit) * 16777619u;
  }
  return hash;
}

// The line in UTF-16 as the file functions read it (CP_ACP, no flags: a
// byte the code page lacks becomes the same default character there):
// its units, without the zero; -1 when it does not convert.
int Widen(const WindowsOps& os, const char* line, WCHAR* units) {
  return os.MultiByteToWideChar(CP_ACP, 0, line, -1, units, kUnitsMax) - 1;
}

}  // namespace

void StartLineSet(LineSet* set, WCHAR* room, DWORD size) {
  set->room = room;
  set->size = size;
  set->used = 0;
}

bool AddToLineSet(const WindowsOps& os, LineSet* set, const char* line) {
  WCHAR units[kUnitsMax];
  int count = Widen(os, line, units);
  if (count < 0) return true;  // no name the system reads: nothing to find
  DWORD needed = kHeaderUnits + static_cast<DWORD>(count);
  if (set->size - set->used < needed) return false;
  WCHAR* entry = set->room + set->used;
  DWORD hash = HashUnits(units, count);
  entry[0] = static_cast<WCHAR>(hash & 0xFFFF);
  entry[1] = static_cast<WCHAR>(hash >> 16);
  entry[2] = static_cast<WCHAR>(count);
  for (int i = 0; i < count; ++i) entry[kHeaderUnits + i] = units[i];
  set->used += needed;
  return true;
}

bool LineSetHolds(const WindowsOps& os, const LineSet& set, const char* line) {
  WCHAR units[kUnitsMax];
  int count = Widen(os, line, units);
  if (count < 0) return false;
  DWORD hash = HashUnits(units, count);
  for (DWORD at = 0; at < set.used; at += kHeaderUnits + set.room[at + 2]) {
    const WCHAR* entry = set.room + at;
    if ((entry[0] | static_cast<DWORD>(entry[1]) << 16) == hash &&
        os.CompareStringOrdinal(entry + kHeaderUnits, entry[2], units, count, TRUE) ==
            CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

bool AddLogToLineSet(const WindowsOps& os, HANDLE log, LineSet* set) {
  char line[MAX_PATH];
  LogLineResult result;
  while ((result = ReadLogLine(os, log, line, sizeof line)) != LogLineEnd) {
    if (result != LogLineTruncated && !AddToLineSet(os, set, line)) return false;
  }
  return true;
}
