// The shared files' counts. The value's name is the path as logged: the
// registry compares value names without case, as Windows compares paths.
#include "uninstall/shared_files.h"

bool KeepSharedFile(const WindowsOps& os, const char* path) {
  HKEY key;
  if (os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedFilesKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                       &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD count = 0;
  DWORD size = sizeof count;
  LONG found = os.RegQueryValueExA(key, path, nullptr, &type, reinterpret_cast<LPBYTE>(&count),
                                   &size);
  bool keep = found != ERROR_FILE_NOT_FOUND;
  if (found == ERROR_SUCCESS && type == REG_DWORD && size == sizeof count) {
    keep = count > 1;
    if (keep) {
      --count;
      os.RegSetValueExA(key, path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                        sizeof count);
    } else {
      os.RegDeleteValueA(key, path);
    }
  }
  os.RegCloseKey(key);
  return keep;
}
