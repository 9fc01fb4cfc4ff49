// The registry stages: every key is opened with RegCreateKeyExA and full
// access, so a key that is missing is created, and closed within the stage.
// The registry follows symbolic links on every call but RegOpenKeyExA with
// REG_OPTION_OPEN_LINK, which opens the last key of its path itself: each key
// of a path is looked at that way first, so that no link sends a stage into
// another program's keys.
#include "uninstall/registry_cleanup.h"

#include "uninstall/characters.h"
#include "uninstall/registry_keys.h"
#include "uninstall/text.h"

namespace {

// A parent's path, a backslash and a name, and the zero, fit this: the
// longest parent is a configured one of kConfigNameMax units, two bytes each.
constexpr int kKeyPathSize = 2 * kConfigNameMax + MAX_PATH + 2;
static_assert(sizeof kUninstallParent < 2 * kConfigNameMax, "the uninstall entry's path fits");

// Writes parent, a backslash and the name into path[kKeyPathSize]. Fails,
// with the path empty, when it does not fit or the name is empty (the path
// would be the parent's, which other programs share).
bool BuildKeyPath(char* path, const char* parent, const char* name) {
  if (name[0] != '\0' && CopyText(path, kKeyPathSize, parent) &&
      AppendText(path, kKeyPathSize, "\\") && AppendText(path, kKeyPathSize, name)) {
    return true;
  }
  path[0] = '\0';
  return false;
}

// Whether root\path names a key that is a symbolic link.
bool IsLink(const WindowsOps& os, HKEY root, const char* path) {
  HKEY key;
  if (os.RegOpenKeyExA(root, path, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  LONG result = os.RegQueryValueExA(key, kSymbolicLinkValue, nullptr, &type, nullptr, nullptr);
  os.RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_LINK;
}

// Whether a key on root\path, from its first name to its last, is a link.
// The names are cut at backslashes by characters: in a double-byte code page
// the second byte of a character may be 0x5C, which the registry, reading
// the path as UTF-16, never takes for a separator. A path that is not whole
// names no key of ours, as a path through a link does not.
bool PassesThroughLink(const WindowsOps& os, HKEY root, const char* path) {
  char prefix[kKeyPathSize];
  CopyText(prefix, sizeof prefix, path);
  for (int end = 0;; ++end) {
    end = static_cast<int>(FindCharacter(os, prefix + end, '\\') - prefix);
    char c = prefix[end];
    prefix[end] = '\0';
    if (IsLink(os, root, prefix)) return true;
    if (c != '\\') return c != '\0';
    prefix[end] = c;
  }
}

// Opens root\path, creating it and any missing parents, with full access;
// *disposition tells whether the key itself was created.
LONG OpenKey(const WindowsOps& os, HKEY root, const char* path, HKEY* key, DWORD* disposition) {
  // RegCreateKeyExA takes the class as a writable string; the key gets none.
  char keyClass[1] = {'\0'};
  return os.RegCreateKeyExA(root, path, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, key, disposition);
}

// A value that names a path: room for a quoted path of MAX_PATH units and
// what may follow it, and a zero added after the data.
constexpr DWORD kValueUnits = 2 * MAX_PATH;

// Whether the REG_SZ value name of key names own[length]: the whole value,
// or the text between its first pair of quotation marks when it begins with
// one, or the value less one trailing backslash (asFolder), compared as the
// system compares names. An unexpanded REG_EXPAND_SZ names nothing here.
bool ValueNames(const WindowsOps& os, HKEY key, const char* name, const WCHAR* own, int length,
                bool asFolder) {
  WCHAR wideName[sizeof kUninstallStringValue];  // the longer name
  WidenAscii(wideName, name);
  WCHAR text[kValueUnits + 1];
  DWORD type = 0;
  DWORD size = kValueUnits * sizeof(WCHAR);
  if (os.RegQueryValueExW(key, wideName, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  text[size / sizeof(WCHAR)] = 0;
  // A path holds no quotation mark: it ends at the one that closes it, or
  // at the end of an unquoted value.
  bool quoted = text[0] == '"';
  const WCHAR* path = text + quoted;
  int count = 0;
  while (path[count] != 0 && path[count] != '"') ++count;
  if (path[count] != (quoted ? '"' : 0)) return false;
  if (asFolder && count > 0 && path[count - 1] == '\\') --count;
  return os.CompareStringOrdinal(path, count, own, length, TRUE) == CSTR_EQUAL;
}

// Whether the open uninstall entry is this program's: its UninstallString
// names our executable, or its InstallLocation our install folder, by our
// true path (GetModuleFileNameW), which is what the ANSI one was checked
// against in stage 2.
bool IsOurEntry(const WindowsOps& os, HKEY key) {
  WCHAR own[MAX_PATH];
  int length = static_cast<int>(os.GetModuleFileNameW(nullptr, own, MAX_PATH));
  if (length <= 0 || length >= MAX_PATH) return false;
  if (ValueNames(os, key, kUninstallStringValue, own, length, false)) return true;
  // A backslash is one UTF-16 unit, never part of another character.
  int folder = length;
  while (folder > 0 && own[folder - 1] != '\\') --folder;
  return folder > 0 && ValueNames(os, key, kInstallLocationValue, own, folder - 1, true);
}

// Deletes the named values one by one, then the key by its full path while it
// is still open, then closes it. Values not named go with the key, or stay
// when the system will not delete it (a key with subkeys). With onlyOurs, a
// key that IsOurEntry does not take for ours stays exactly as it is. False
// when the key stays because the system refused to open or delete it; a link,
// or another program's entry, left on purpose, is no key of ours that stays.
bool RemoveKey(const WindowsOps& os, HKEY root, const char* parent, const char* name,
               const char* const* values, int valueCount, bool onlyOurs) {
  char path[kKeyPathSize];
  if (!BuildKeyPath(path, parent, name) || PassesThroughLink(os, root, path)) return true;
  HKEY key;
  DWORD disposition;  // created or opened: both do
  if (OpenKey(os, root, path, &key, &disposition) != ERROR_SUCCESS) return false;
  LONG deleted = ERROR_SUCCESS;
  if (!onlyOurs || IsOurEntry(os, key)) {
    for (int i = 0; i < valueCount; ++i) os.RegDeleteValueA(key, values[i]);
    deleted = os.RegDeleteKeyA(root, path);
  }
  os.RegCloseKey(key);
  return deleted == ERROR_SUCCESS;
}

}  // namespace

bool ProbeMachineRights(const WindowsOps& os, const char* keyName, const Dialogue& dialogue,
                        bool* created) {
  *created = false;
  char path[kKeyPathSize];
  // A name that makes no key path of its own, or a path through a link, is
  // not opened: the registry would refuse the one, the other is no key of ours.
  if (!BuildKeyPath(path, kUninstallParent, keyName) ||
      PassesThroughLink(os, HKEY_LOCAL_MACHINE, path)) {
    return true;
  }
  HKEY key;
  DWORD disposition = 0;
  LONG result = OpenKey(os, HKEY_LOCAL_MACHINE, path, &key, &disposition);
  if (result == ERROR_ACCESS_DENIED) {
    ShowBox(os, dialogue, RightsBox, nullptr);
    return false;
  }
  if (result == ERROR_SUCCESS) {
    os.RegCloseKey(key);
    *created = disposition == REG_CREATED_NEW_KEY;
  }
  return true;
}

bool RemoveUninstallEntry(const WindowsOps& os, const char* keyName, bool createdByProbe) {
  return RemoveKey(os, HKEY_LOCAL_MACHINE, kUninstallParent, keyName, kUninstallValues,
                   kUninstallValueCount, !createdByProbe);
}

bool RemoveSettingsKey(const WindowsOps& os, const char* keyName, const Configuration& config) {
  if (HasConfigFlag(config, kConfigNoSettingsKey)) return true;
  return RemoveKey(os, HKEY_CURRENT_USER, config.settingsParent, keyName, config.settingsValues,
                   config.settingsValueCount, false);
}

bool RemoveEmptyKey(const WindowsOps& os, HKEY root, const char* path) {
  if (PassesThroughLink(os, root, path)) return true;
  HKEY key;
  LONG opened = os.RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  DWORD subkeys = 1;
  DWORD values = 1;
  LONG asked = os.RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr);
  os.RegCloseKey(key);
  if (asked != ERROR_SUCCESS) return false;
  return subkeys != 0 || values != 0 || os.RegDeleteKeyA(root, path) == ERROR_SUCCESS;
}
