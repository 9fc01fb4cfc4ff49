/* Reads an exe's version resource and application manifest the way the
 * system does (version.dll, activation contexts) and writes what it found,
 * one "name=value" line each, into a file:
 *
 *   resource_info EXE OUTFILE
 *
 *   file_version=1.0.0.0        from VS_FIXEDFILEINFO
 *   product_version=1.0.0.0
 *   translation=040c 1252       every pair of \VarFileInfo\Translation
 *   FileDescription=...         ANSI bytes, for each string of the first translation
 *   run_level=2 ui_access=0     from the manifest's requestedExecutionLevel
 *   supported_os={guid}         each supportedOS, in order
 *   dpiAware=true/pm            application settings, as the system reports them
 *   dpiAwareness=PerMonitorV2, PerMonitor
 *
 * A line "error=..." names what could not be read. Exit code 0 once the file
 * is written. */
#include <stdio.h>
#include <windows.h>

typedef DWORD(WINAPI* SizeFunction)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI* InfoFunction)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI* QueryFunction)(LPCVOID, LPCSTR, LPVOID*, PUINT);
typedef BOOL(WINAPI* SettingsFunction)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);

static FILE* out;
static unsigned char versionData[65536];

static void WriteVersion(const char* exe) {
  HMODULE version = LoadLibraryA("version.dll");
  SizeFunction getSize = (SizeFunction)(void*)GetProcAddress(version, "GetFileVersionInfoSizeA");
  InfoFunction getInfo = (InfoFunction)(void*)GetProcAddress(version, "GetFileVersionInfoA");
  QueryFunction query = (QueryFunction)(void*)GetProcAddress(version, "VerQueryValueA");
  if (!getSize || !getInfo || !query) {
    fprintf(out, "error=version.dll\n");
    return;
  }
  DWORD handle = 0;
  DWORD size = getSize(exe, &handle);
  if (size == 0 || size > sizeof versionData || !getInfo(exe, 0, size, versionData)) {
    fprintf(out, "error=no version resource (%lu)\n", GetLastError());
    return;
  }
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  if (query(versionData, "\\", (LPVOID*)&fixed, &length) && fixed &&
      fixed->dwSignature == 0xFEEF04BD) {
    fprintf(out, "file_version=%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
            fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
            fixed->dwFileVersionLS & 0xFFFF);
    fprintf(out, "product_version=%lu.%lu.%lu.%lu\n", fixed->dwProductVersionMS >> 16,
            fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
            fixed->dwProductVersionLS & 0xFFFF);
  } else {
    fprintf(out, "error=no fixed file info\n");
  }
  WORD* pairs = NULL;
  if (!query(versionData, "\\VarFileInfo\\Translation", (LPVOID*)&pairs, &length) ||
      length < 4) {
    fprintf(out, "error=no translation\n");
    return;
  }
  for (UINT i = 0; i + 1 < length / 2; i += 2) {
    fprintf(out, "translation=%04x %u\n", pairs[i], pairs[i + 1]);
  }
  static const char* const names[] = {"FileDescription", "FileVersion",    "ProductName",
                                      "ProductVersion",  "InternalName",   "OriginalFilename",
                                      "CompanyName"};
  for (size_t n = 0; n < sizeof names / sizeof names[0]; ++n) {
    char path[128];
    snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", pairs[0], pairs[1], names[n]);
    char* text = NULL;
    if (query(versionData, path, (LPVOID*)&text, &length) && text) {
      fprintf(out, "%s=%s\n", names[n], text);
    }
  }
}

static void WriteManifest(const char* exe) {
  ACTCTXA context;
  ZeroMemory(&context, sizeof context);
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = exe;
  context.lpResourceName = MAKEINTRESOURCEA(1);
  HANDLE handle = CreateActCtxA(&context);
  if (handle == INVALID_HANDLE_VALUE) {
    fprintf(out, "error=no manifest (%lu)\n", GetLastError());
    return;
  }

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
  SIZE_T written = 0;
  if (QueryActCtxW(0, handle, NULL, RunlevelInformationInActivationContext, &level,
                   sizeof level, &written)) {
    fprintf(out, "run_level=%d ui_access=%lu\n", (int)level.RunLevel, level.UiAccess);
  } else {
    fprintf(out, "error=run level (%lu)\n", GetLastError());
  }

  // Two layouts exist: the first one (GUID and type, 20 bytes an element,
  // after a 4-byte count), and the current one of Windows 10 and Wine, whose
  // elements end in a 64-bit MaxVersionTested (32 bytes each, after 8).
  static DWORD compatibility[256];
  if (QueryActCtxW(0, handle, NULL, CompatibilityInformationInActivationContext, compatibility,
                   sizeof compatibility, &written)) {
    const unsigned char* bytes = (const unsigned char*)compatibility;
    DWORD count = compatibility[0];
    size_t first = 8, step = 32;
    if (written == 4 + 20 * (SIZE_T)count) {
      first = 4;
      step = 20;
    } else if (written != 8 + 32 * (SIZE_T)count) {
      fprintf(out, "error=compatibility layout (%lu bytes, %lu elements)\n",
              (unsigned long)written, count);
      count = 0;
    }
    for (DWORD i = 0; i < count; ++i) {
      GUID guid;
      DWORD type;
      CopyMemory(&guid, bytes + first + i * step, sizeof guid);
      CopyMemory(&type, bytes + first + i * step + sizeof guid, sizeof type);
      const GUID* id = &guid;
      if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
      fprintf(out,
              "supported_os={%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}\n",
              id->Data1, id->Data2, id->Data3, id->Data4[0], id->Data4[1], id->Data4[2],
              id->Data4[3], id->Data4[4], id->Data4[5], id->Data4[6], id->Data4[7]);
    }
  } else {
    fprintf(out, "error=compatibility (%lu)\n", GetLastError());
  }

  SettingsFunction settings = (SettingsFunction)(void*)GetProcAddress(
      GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW");
  static const struct {
    const WCHAR* space;
    const WCHAR* name;
  } wanted[] = {
      {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"},
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"},
  };
  for (size_t n = 0; settings && n < sizeof wanted / sizeof wanted[0]; ++n) {
    WCHAR value[256];
    char text[256];
    if (settings(0, handle, wanted[n].space, wanted[n].name, value, 256, &written)) {
      WideCharToMultiByte(CP_ACP, 0, value, -1, text, sizeof text, NULL, NULL);
      fprintf(out, "%ls=%s\n", wanted[n].name, text);
    } else {
      fprintf(out, "error=%ls (%lu)\n", wanted[n].name, GetLastError());
    }
  }
  ReleaseActCtx(handle);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: resource_info EXE OUTFILE\n");
    return 2;
  }
  out = fopen(argv[2], "wb");
  if (!out) return 1;
  WriteVersion(argv[1]);
  WriteManifest(argv[1]);
  fclose(out);
  return 0;
}
