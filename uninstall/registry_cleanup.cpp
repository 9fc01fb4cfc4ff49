// The registry stages: every key is opened with RegCreateKeyExA and full
// access, so a key that is missing is created, and closed within the stage.
#include "uninstall/registry_cleanup.h"

#include "uninstall/messages.h"
#include "uninstall/registry_keys.h"
#include "uninstall/text.h"

// Writes parent, separator and the program name into textBuffer[textSize].
// Fails, with the buffer empty, when the path would not fit.
static bool BuildKeyPath(char* textBuffer, int textSize, const char* parent,
                         const char* separator, const char* programName) {
  if (CopyText(textBuffer, textSize, parent) && AppendText(textBuffer, textSize, separator) &&
      AppendText(textBuffer, textSize, programName)) {
    return true;
  }
  if (textSize > 0) textBuffer[0] = '\0';
  return false;
}

static bool BuildUninstallPath(char* textBuffer, int textSize, const char* programName) {
  return BuildKeyPath(textBuffer, textSize, kUninstallParent, "\\", programName);
}

static bool BuildSettingsPath(char* textBuffer, int textSize, const char* programName) {
  return BuildKeyPath(textBuffer, textSize, kSettingsParent, "", programName);
}

// Opens root\path, creating it and any missing parents, with full access.
static LONG OpenKey(const WindowsOps& os, HKEY root, const char* path, HKEY* key) {
  // RegCreateKeyExA takes the class as a writable string; the key gets none.
  char keyClass[1] = {'\0'};
  DWORD disposition;  // created or opened: both do
  return os.RegCreateKeyExA(root, path, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, key, &disposition);
}

// Deletes the named values one by one, then the key by its full path while it
// is still open, then closes it. Values not named go with the key, or stay
// when the system will not delete it (a key with subkeys).
static void RemoveKey(const WindowsOps& os, HKEY root, const char* path,
                      const char* const* values, int valueCount) {
  HKEY key;
  if (OpenKey(os, root, path, &key) != ERROR_SUCCESS) return;
  for (int i = 0; i < valueCount; ++i) os.RegDeleteValueA(key, values[i]);
  os.RegDeleteKeyA(root, path);
  os.RegCloseKey(key);
}

bool ProbeMachineRights(const WindowsOps& os, const char* programName, char* textBuffer,
                        int textSize) {
  // A name too long for any key path: the registry would refuse it as well.
  if (!BuildUninstallPath(textBuffer, textSize, programName)) return true;

  HKEY key;
  LONG result = OpenKey(os, HKEY_LOCAL_MACHINE, textBuffer, &key);
  if (result == ERROR_ACCESS_DENIED) {
    os.MessageBoxA(nullptr, kRightsText, kRightsTitle, MB_OK);
    return false;
  }
  if (result == ERROR_SUCCESS) os.RegCloseKey(key);
  return true;
}

void RemoveUninstallEntry(const WindowsOps& os, const char* programName, char* textBuffer,
                          int textSize) {
  // An empty name would make the path that of the list of all programs.
  if (programName[0] == '\0') return;
  if (!BuildUninstallPath(textBuffer, textSize, programName)) return;
  RemoveKey(os, HKEY_LOCAL_MACHINE, textBuffer, kUninstallValues, kUninstallValueCount);
}

void RemoveSettingsKey(const WindowsOps& os, const char* programName, char* textBuffer,
                       int textSize) {
  // An empty name would make the path that of the shared parent key.
  if (programName[0] == '\0') return;
  if (!BuildSettingsPath(textBuffer, textSize, programName)) return;
  RemoveKey(os, HKEY_CURRENT_USER, textBuffer, kSettingsValues, kSettingsValueCount);
}
