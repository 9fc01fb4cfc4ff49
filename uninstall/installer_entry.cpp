#include "uninstall/installer_entry.h"

#include "uninstall/installer_paths.h"
#include "uninstall/registry_keys.h"
#include "uninstall/text.h"
#include "uninstall/uninstall_entry.h"

namespace {

// Opens root's entry keyName to read its values: ERROR_SUCCESS, or the
// registry's error (ERROR_FILE_NOT_FOUND for none); a name that makes no
// key path gives ERROR_INVALID_NAME.
LONG OpenEntry(const WindowsOps& os, HKEY root, const WCHAR* keyName, HKEY* key) {
  char name[2 * MAX_PATH];
  char path[sizeof kUninstallParent + 2 * MAX_PATH];
  if (keyName[0] == 0 || ExactAnsiForm(os, keyName, name, sizeof name) < 0 ||
      !CopyText(path, sizeof path, kUninstallParent) || !AppendText(path, sizeof path, "\\") ||
      !AppendText(path, sizeof path, name)) {
    return ERROR_INVALID_NAME;
  }
  return os.RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, key);
}

int WideLength(const WCHAR* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Whether the entry gives an InstallLocation that is not empty, of any type.
bool HasInstallLocation(const WindowsOps& os, HKEY key) {
  WCHAR name[sizeof kInstallLocationValue];
  WidenAscii(name, kInstallLocationValue);
  DWORD size = 0;
  return os.RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
         size > sizeof(WCHAR);
}

}  // namespace

EntryFinding JudgeEntry(const WindowsOps& os, HKEY root, const WCHAR* keyName, const WCHAR* exe) {
  HKEY key;
  LONG opened = OpenEntry(os, root, keyName, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return kEntryMissing;
  if (opened != ERROR_SUCCESS) return kEntryNamesOther;
  bool ours = EntryNamesUninstaller(os, key, exe, WideLength(exe));
  os.RegCloseKey(key);
  return ours ? kEntryNamesThis : kEntryNamesOther;
}

NamedUninstaller FindEntryUninstaller(const WindowsOps& os, HKEY root, const WCHAR* keyName,
                                      WCHAR* exe, int size) {
  exe[0] = 0;
  HKEY key;
  LONG opened = OpenEntry(os, root, keyName, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return kUninstallerNone;
  if (opened != ERROR_SUCCESS) return kUninstallerUnreadable;
  WCHAR text[kEntryValueUnits];
  const WCHAR* path = nullptr;
  int count = 0;
  NamedUninstaller found = kUninstallerUnreadable;
  if (EntryValuePath(os, key, kUninstallStringValue, text, &path, &count) && count > 0 &&
      count < size) {
    for (int i = 0; i < count; ++i) exe[i] = path[i];
    exe[count] = 0;
    found = !HasInstallLocation(os, key) || EntryNamesFolderOf(os, key, exe, count)
                ? kUninstallerNamed
                : kUninstallerElsewhere;
  }
  os.RegCloseKey(key);
  return found;
}
