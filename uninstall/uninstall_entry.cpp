// The uninstall entry's values as the installed-programs list reads them:
// UninstallString is a command line whose program comes first, in
// quotation marks when it holds a space; InstallLocation is a folder.
#include "uninstall/uninstall_entry.h"

#include "uninstall/registry_keys.h"
#include "uninstall/text.h"

namespace {

// Whether the value name of key names target[length], less one trailing
// backslash when asFolder.
bool ValueNames(const WindowsOps& os, HKEY key, const char* name, const WCHAR* target,
                int length, bool asFolder) {
  WCHAR text[kEntryValueUnits];
  const WCHAR* path = nullptr;
  int count = 0;
  if (!EntryValuePath(os, key, name, text, &path, &count)) return false;
  if (asFolder && count > 0 && path[count - 1] == '\\') --count;
  return os.CompareStringOrdinal(path, count, target, length, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool EntryValuePath(const WindowsOps& os, HKEY key, const char* name, WCHAR* text,
                    const WCHAR** path, int* count) {
  WCHAR wideName[sizeof kUninstallStringValue];  // the longer name
  WidenAscii(wideName, name);
  DWORD type = 0;
  DWORD size = (kEntryValueUnits - 1) * sizeof(WCHAR);
  if (os.RegQueryValueExW(key, wideName, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  text[size / sizeof(WCHAR)] = 0;
  // A path holds no quotation mark: it ends at the one that closes it, or
  // at the end of an unquoted value.
  bool quoted = text[0] == '"';
  *path = text + quoted;
  int units = 0;
  while ((*path)[units] != 0 && (*path)[units] != '"') ++units;
  *count = units;
  return (*path)[units] == (quoted ? '"' : 0);
}

bool EntryNamesFolderOf(const WindowsOps& os, HKEY key, const WCHAR* exe, int length) {
  // A backslash is one UTF-16 unit, never part of another character.
  int folder = length;
  while (folder > 0 && exe[folder - 1] != '\\') --folder;
  return folder > 0 && ValueNames(os, key, kInstallLocationValue, exe, folder - 1, true);
}

bool EntryNamesUninstaller(const WindowsOps& os, HKEY key, const WCHAR* exe, int length) {
  return ValueNames(os, key, kUninstallStringValue, exe, length, false) ||
         EntryNamesFolderOf(os, key, exe, length);
}
