/* A Wine tests' helper: registry symbolic links, as another vendor's setup
 * or a hostile one may leave them where our keys would be.
 *
 *   reg_link make HKLM|HKCU PATH TARGET
 *     Creates PATH (in the 32-bit view, this being a 32-bit program) as a
 *     symbolic link to the key TARGET of the same root (HKLM: in the 32-bit
 *     view too), with its REG_LINK value SymbolicLinkValue holding the
 *     target's NT path. Returns 0, or 2 when it could not.
 *
 *   reg_link show HKLM|HKCU PATH
 *     Opens PATH as the link itself (REG_OPTION_OPEN_LINK) and prints
 *       link NTPATH     when it is a link (NTPATH in UTF-8)
 *       key             when it is a key and no link
 *     Returns 0, or 1 when there is no key there.
 *
 * Processes that already have the registry open may not see a new link:
 * restart the prefix's wineserver after making one.
 */
#include <windows.h>
#include <sddl.h>
#include <stdio.h>
#include <string.h>

static HKEY Root(const char *name) {
  return strcmp(name, "HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

/* The NT path of a key of this root, for this program's view. */
static BOOL NtPath(const char *root, const char *path, WCHAR *out, int size) {
  WCHAR wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH)) return FALSE;
  if (strcmp(root, "HKCU") == 0) {
    HANDLE token;
    BYTE buffer[256];
    DWORD needed;
    WCHAR *sid = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return FALSE;
    BOOL known = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &needed);
    CloseHandle(token);
    if (!known || !ConvertSidToStringSidW(((TOKEN_USER *)buffer)->User.Sid, &sid)) return FALSE;
    _snwprintf(out, size, L"\\Registry\\User\\%s\\%s", sid, wide);
    LocalFree(sid);
  } else {
    /* A 32-bit program's HKLM\Software is Software\Wow6432Node. */
    const WCHAR *rest = wide;
    if (_wcsnicmp(wide, L"Software\\", 9) == 0) rest = wide + 9;
    _snwprintf(out, size, L"\\Registry\\Machine\\Software\\WOW6432Node\\%s", rest);
  }
  out[size - 1] = 0;
  return TRUE;
}

static int Make(const char *root, const char *path, const char *target) {
  WCHAR targetPath[2 * MAX_PATH];
  WCHAR widePath[MAX_PATH];
  if (!NtPath(root, target, targetPath, 2 * MAX_PATH) ||
      !MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, widePath, MAX_PATH)) {
    fprintf(stderr, "reg_link: cannot name %s\n", target);
    return 2;
  }
  HKEY key;
  DWORD disposition;
  LONG result = RegCreateKeyExW(Root(root), widePath, 0, NULL,
                                REG_OPTION_CREATE_LINK,
                                KEY_ALL_ACCESS | KEY_CREATE_LINK, NULL, &key, &disposition);
  if (result != ERROR_SUCCESS) {
    fprintf(stderr, "reg_link: RegCreateKeyExW failed (%ld)\n", result);
    return 2;
  }
  result = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, (const BYTE *)targetPath,
                          (DWORD)(wcslen(targetPath) * sizeof(WCHAR)));
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    fprintf(stderr, "reg_link: RegSetValueExW failed (%ld)\n", result);
    return 2;
  }
  return 0;
}

static int Show(const char *root, const char *path) {
  HKEY key;
  if (RegOpenKeyExA(Root(root), path, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return 1;
  }
  WCHAR target[2 * MAX_PATH + 1];
  DWORD type = 0, size = sizeof(target) - sizeof(WCHAR);
  LONG result = RegQueryValueExW(key, L"SymbolicLinkValue", NULL, &type, (BYTE *)target, &size);
  RegCloseKey(key);
  if (result == ERROR_SUCCESS && type == REG_LINK) {
    char text[4 * MAX_PATH];
    target[size / sizeof(WCHAR)] = 0;
    WideCharToMultiByte(CP_UTF8, 0, target, -1, text, sizeof(text), NULL, NULL);
    printf("link %s\n", text);
  } else {
    printf("key\n");
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "make") == 0) return Make(argv[2], argv[3], argv[4]);
  if (argc == 4 && strcmp(argv[1], "show") == 0) return Show(argv[2], argv[3]);
  fprintf(stderr, "usage: reg_link make HKLM|HKCU PATH TARGET | show HKLM|HKCU PATH\n");
  return 2;
}
