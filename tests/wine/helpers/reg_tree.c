/* A Wine tests' helper: writes a registry tree, every key and value, to a
 * file, so that a test can compare the registry before and after a run
 * (reg export takes seconds for HKLM\Software; this takes a fraction).
 *
 *   reg_tree HKLM|HKCU PATH 32|64 OUTFILE
 *     One line per key, "key PATH", then one per value,
 *     "value NAME TYPE DATA", names as UTF-8 hex, DATA as hex of its bytes;
 *     keys in the order the registry lists them. Returns 0, or 2 when the
 *     tree cannot be opened or the file written.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE *out;

static void hex_utf8(const WCHAR *text, DWORD length) {
  char utf8[4 * 16384];
  int size = WideCharToMultiByte(CP_UTF8, 0, text, (int)length, utf8, sizeof utf8, NULL, NULL);
  if (size == 0) fputc('-', out);
  for (int i = 0; i < size; ++i) fprintf(out, "%02x", (unsigned char)utf8[i]);
}

static void dump(HKEY key, WCHAR *path, size_t length) {
  fputs("key ", out);
  hex_utf8(path, (DWORD)length);
  fputc('\n', out);

  static BYTE data[1 << 20];
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD nameSize = 16384, type = 0, dataSize = sizeof data;
    LONG result = RegEnumValueW(key, i, name, &nameSize, NULL, &type, data, &dataSize);
    if (result != ERROR_SUCCESS) break;
    fputs("value ", out);
    hex_utf8(name, nameSize);
    fprintf(out, " %lu ", (unsigned long)type);
    if (dataSize == 0) fputc('-', out);
    for (DWORD k = 0; k < dataSize; ++k) fprintf(out, "%02x", data[k]);
    fputc('\n', out);
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameSize = 256;
    if (RegEnumKeyExW(key, i, name, &nameSize, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    HKEY child;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    size_t childLength = length + 1 + nameSize;
    WCHAR *childPath = (WCHAR *)malloc((childLength + 1) * sizeof(WCHAR));
    memcpy(childPath, path, length * sizeof(WCHAR));
    childPath[length] = L'\\';
    memcpy(childPath + length + 1, name, nameSize * sizeof(WCHAR));
    childPath[childLength] = 0;
    dump(child, childPath, childLength);
    free(childPath);
    RegCloseKey(child);
  }
}

/* The arguments are ASCII: a key path such as Software, a path in C:\tools. */
int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: reg_tree HKLM|HKCU PATH 32|64 OUTFILE\n");
    return 2;
  }
  HKEY root = strcmp(argv[1], "HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  REGSAM view = strcmp(argv[3], "64") == 0 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  HKEY key;
  if (RegOpenKeyExA(root, argv[2], 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
    fprintf(stderr, "reg_tree: cannot open the tree\n");
    return 2;
  }
  out = fopen(argv[4], "wb");
  if (!out) return 2;
  static char buffer[1 << 16];
  setvbuf(out, buffer, _IOFBF, sizeof buffer);
  WCHAR path[1024];
  int length = MultiByteToWideChar(CP_ACP, 0, argv[2], -1, path, 1024);
  dump(key, path, length > 0 ? (size_t)(length - 1) : 0);
  RegCloseKey(key);
  return fclose(out) == 0 ? 0 : 2;
}
