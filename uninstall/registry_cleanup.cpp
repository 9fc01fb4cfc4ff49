// The registry stages: every key is opened with RegCreateKeyExA and full
// access, so a key that is missing is created, and closed within the stage.
// The registry follows symbolic links on every call but RegOpenKeyExA with
// REG_OPTION_OPEN_LINK, which opens the last key of its path itself: each key
// of a path is looked at that way first, so that no link sends a stage into
// another program's keys.
#include "uninstall/registry_cleanup.h"

#include "uninstall/characters.h"
#include "uninstall/registry_keys.h"
#include "uninstall/removal_script.h"
#include "uninstall/text.h"
#include "uninstall/uninstall_entry.h"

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

// Whether the open uninstall entry is this program's: it names our
// executable by our true path (GetModuleFileNameW), which is what the ANSI
// one was checked against in stage 2.
bool IsOurEntry(const WindowsOps& os, HKEY key) {
  WCHAR own[MAX_PATH];
  int length = static_cast<int>(os.GetModuleFileNameW(nullptr, own, MAX_PATH));
  return length > 0 && length < MAX_PATH && EntryNamesUninstaller(os, key, own, length);
}

// Deletes every subkey of root\path[kKeyPathSize] (no link, nor below one),
// deepest first, with their values. A subkey that is a link stays, and so do
// the keys above it; what it points to is never looked at. path is extended
// in place with each subkey's name and given back as it was. False when a
// subkey stays.
bool DeleteSubkeys(const WindowsOps& os, HKEY root, char* path) {
  HKEY key;
  if (os.RegOpenKeyExA(root, path, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) return false;
  int end = TextLength(path);
  bool gone = true;
  // A deleted subkey moves the next one to its index; one that stays is passed.
  // A path with no room for another name reads none: every subkey stays.
  char none[1] = {};
  bool room = end + 2 < kKeyPathSize;
  for (DWORD index = 0;;) {
    path[end] = '\\';
    char* name = room ? path + end + 1 : none;
    DWORD size = room ? static_cast<DWORD>(kKeyPathSize - end - 1) : 1;
    LONG found = os.RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (found == ERROR_NO_MORE_ITEMS) break;
    bool deleted = found == ERROR_SUCCESS && !IsLink(os, root, path) &&
                   DeleteSubkeys(os, root, path) && os.RegDeleteKeyA(root, path) == ERROR_SUCCESS;
    if (!deleted) {
      gone = false;
      // A name that could not be read at all is read no further.
      if (found != ERROR_SUCCESS && found != ERROR_MORE_DATA) break;
      ++index;
    }
  }
  path[end] = '\0';
  os.RegCloseKey(key);
  return gone;
}

// Deletes the named values one by one, with tree every subkey, then the key
// by its full path while it is still open, then closes it. Values not named
// go with the key, or stay when the system will not delete it (a key with
// subkeys). With onlyOurs, a key that IsOurEntry does not take for ours
// stays exactly as it is. False when the key stays because the system
// refused to open or delete it; a link, or another program's entry, left on
// purpose, is no key of ours that stays.
bool RemoveKey(const WindowsOps& os, HKEY root, char* path, const char* const* values,
               int valueCount, bool onlyOurs, bool tree) {
  if (path[0] == '\0' || PassesThroughLink(os, root, path)) return true;
  HKEY key;
  DWORD disposition;  // created or opened: both do
  if (OpenKey(os, root, path, &key, &disposition) != ERROR_SUCCESS) return false;
  LONG deleted = ERROR_SUCCESS;
  if (!onlyOurs || IsOurEntry(os, key)) {
    for (int i = 0; i < valueCount; ++i) os.RegDeleteValueA(key, values[i]);
    if (tree) DeleteSubkeys(os, root, path);
    deleted = os.RegDeleteKeyA(root, path);
  }
  os.RegCloseKey(key);
  return deleted == ERROR_SUCCESS;
}

}  // namespace

HKEY UninstallEntryRoot(const Configuration& config) {
  return HasConfigFlag(config, kConfigPerUser) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool ProbeMachineRights(const WindowsOps& os, const char* keyName, const Dialogue& dialogue,
                        bool* created) {
  *created = false;
  HKEY root = UninstallEntryRoot(*dialogue.config);
  char path[kKeyPathSize];
  // A name that makes no key path of its own, or a path through a link, is
  // not opened: the registry would refuse the one, the other is no key of ours.
  if (!BuildKeyPath(path, kUninstallParent, keyName) || PassesThroughLink(os, root, path)) {
    return true;
  }
  HKEY key;
  DWORD disposition = 0;
  LONG result = OpenKey(os, root, path, &key, &disposition);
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

bool RemoveUninstallEntry(const WindowsOps& os, const char* keyName, bool createdByProbe,
                          const Configuration& config) {
  char path[kKeyPathSize];
  BuildKeyPath(path, kUninstallParent, keyName);
  return RemoveKey(os, UninstallEntryRoot(config), path, kUninstallValues, kUninstallValueCount,
                   !createdByProbe, false);
}

bool RemoveSettingsKey(const WindowsOps& os, const char* keyName, const Configuration& config) {
  // Run as LocalSystem (a deployment tool), HKEY_CURRENT_USER is SYSTEM's
  // own: the users' settings are in their profiles, out of reach.
  if (HasConfigFlag(config, kConfigNoSettingsKey) ||
      (IsConfigured(config) && RunsAsLocalSystem(os))) {
    return true;
  }
  char path[kKeyPathSize];
  if (config.settingsPath != nullptr) {
    CopyText(path, sizeof path, config.settingsPath);
  } else {
    BuildKeyPath(path, config.settingsParent, keyName);
  }
  return RemoveKey(os, HKEY_CURRENT_USER, path, config.settingsValues, config.settingsValueCount,
                   false, HasConfigFlag(config, kConfigSettingsTree));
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
