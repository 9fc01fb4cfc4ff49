/* The Wine tests' helper inside the prefix.
 *
 *   launcher run CMDFILE [APPFILE]
 *     Starts a program with CreateProcessA, its command line being the exact
 *     bytes of CMDFILE (and its application name those of APPFILE, if given),
 *     in the launcher's own current directory; waits for it and returns its
 *     exit code. 255 and a line on stderr when it cannot be started.
 *     When LAUNCHER_CHILD_WINEDEBUG is set, the program gets it as WINEDEBUG,
 *     so that a trace covers the program and not the launcher.
 *     When LAUNCHER_CHILD_DIRECTORY is set, it is the program's current
 *     directory instead (any drive). When LAUNCHER_CHILD_ENVIRONMENT names a
 *     file, each of its lines NAME=VALUE is set in the environment that the
 *     program inherits; a name may begin with "=", as the per-drive current
 *     directories do ("=C:=C:\Some\Folder"). When LAUNCHER_EXIT_FILE is set,
 *     the program's whole exit code is written there in decimal, since only
 *     its last 8 bits reach Linux as the launcher's.
 *
 *   launcher runw CMDFILE [APPFILE]
 *     The same with CreateProcessW, the files holding UTF-8: for a program
 *     whose path the ANSI code page cannot name. A CMDFILE that begins with
 *     the byte-order mark FF FE holds UTF-16LE instead, taken as it is: for
 *     a command line that only UTF-16 can hold (a surrogate without its pair).
 *
 *   launcher box TITLEFILE OUTFILE
 *     Finds the message box whose title is the exact bytes of TITLEFILE and
 *     writes what it shows to OUTFILE, one line per window, texts in hex:
 *       box OWNER STYLE TITLEHEX
 *       child ID CLASS STYLE ICON TEXTHEX
 *     (ICON: the icon a static control shows, 0 for none.)
 *     Returns 0, or 1 when there is no such box.
 *
 *   launcher boxw TITLEFILE OUTFILE
 *     The same for a box shown with MessageBoxW: TITLEFILE holds the title
 *     in UTF-8, and the texts are written as UTF-8 (in hex), as the system
 *     holds them, whatever the ANSI code page.
 *
 *   launcher hold PATH RELEASEFILE [read]
 *     Opens PATH for reading with share mode 0 (with "read", FILE_SHARE_READ
 *     alone: the file can still be read and run, never deleted), as another
 *     program holding it would, prints "held", and keeps it open until
 *     RELEASEFILE exists (two minutes at most).
 *
 *   launcher codepages
 *     Prints the ANSI and OEM code pages of the process.
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static char *ReadWhole(const char *path, DWORD *length) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return NULL;
  DWORD size = GetFileSize(file, NULL);
  char *data = (char *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + 1);
  DWORD done = 0;
  if (data != NULL && !ReadFile(file, data, size, &done, NULL)) done = 0;
  CloseHandle(file);
  if (data != NULL) data[done] = '\0';
  if (length != NULL) *length = done;
  return data;
}

static void SetEnvironmentFromFile(char *text) {
  char *line = text;
  while (*line != '\0') {
    char *end = line + strcspn(line, "\r\n");
    char *next = *end != '\0' ? end + 1 : end;
    *end = '\0';
    char *equals = line[0] != '\0' ? strchr(line + 1, '=') : NULL;
    if (equals != NULL) {
      *equals = '\0';
      SetEnvironmentVariableA(line, equals + 1);
    }
    line = next;
  }
}

static WCHAR *Widen(UINT codePage, const char *text) {
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, NULL, 0);
  if (length <= 0) return NULL;
  WCHAR *wide = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, length * sizeof(WCHAR));
  if (wide != NULL) MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, wide, length);
  return wide;
}

/* text[length] after a UTF-16LE byte-order mark, as it is; NULL without one. */
static WCHAR *Utf16AfterMark(const char *text, DWORD length) {
  if (length < 2 || (unsigned char)text[0] != 0xFF || (unsigned char)text[1] != 0xFE) return NULL;
  DWORD units = (length - 2) / 2;
  WCHAR *wide = (WCHAR *)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (units + 1) * sizeof(WCHAR));
  if (wide != NULL) memcpy(wide, text + 2, units * sizeof(WCHAR));
  return wide;
}

static int Run(const char *commandFile, const char *applicationFile, BOOL wide) {
  DWORD commandLength = 0;
  char *commandLine = ReadWhole(commandFile, &commandLength);
  if (commandLine == NULL) {
    fprintf(stderr, "launcher: cannot read %s (error %lu)\n", commandFile, GetLastError());
    return 255;
  }
  char *application = NULL;
  if (applicationFile != NULL) {
    application = ReadWhole(applicationFile, NULL);
    if (application == NULL) {
      fprintf(stderr, "launcher: cannot read %s (error %lu)\n", applicationFile,
              GetLastError());
      return 255;
    }
  }

  char childDebug[512];
  DWORD childDebugLength =
      GetEnvironmentVariableA("LAUNCHER_CHILD_WINEDEBUG", childDebug, sizeof(childDebug));
  if (childDebugLength > 0 && childDebugLength < sizeof(childDebug)) {
    SetEnvironmentVariableA("WINEDEBUG", childDebug);
  }
  char directory[MAX_PATH];
  DWORD directoryLength =
      GetEnvironmentVariableA("LAUNCHER_CHILD_DIRECTORY", directory, sizeof(directory));
  BOOL hasDirectory = directoryLength > 0 && directoryLength < sizeof(directory);
  char environmentFile[MAX_PATH];
  DWORD environmentFileLength = GetEnvironmentVariableA(
      "LAUNCHER_CHILD_ENVIRONMENT", environmentFile, sizeof(environmentFile));
  if (environmentFileLength > 0 && environmentFileLength < sizeof(environmentFile)) {
    char *settings = ReadWhole(environmentFile, NULL);
    if (settings == NULL) {
      fprintf(stderr, "launcher: cannot read %s (error %lu)\n", environmentFile,
              GetLastError());
      return 255;
    }
    SetEnvironmentFromFile(settings);
  }

  PROCESS_INFORMATION process;
  memset(&process, 0, sizeof(process));
  BOOL started;
  if (wide) {
    WCHAR *wideCommandLine = Utf16AfterMark(commandLine, commandLength);
    if (wideCommandLine == NULL) wideCommandLine = Widen(CP_UTF8, commandLine);
    WCHAR *wideApplication = application != NULL ? Widen(CP_UTF8, application) : NULL;
    WCHAR *wideDirectory = hasDirectory ? Widen(CP_ACP, directory) : NULL;
    if (wideCommandLine == NULL || (application != NULL && wideApplication == NULL) ||
        (hasDirectory && wideDirectory == NULL)) {
      fprintf(stderr, "launcher: not UTF-8: %s\n", commandFile);
      return 255;
    }
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    started = CreateProcessW(wideApplication, wideCommandLine, NULL, NULL, FALSE, 0, NULL,
                             wideDirectory, &startup, &process);
  } else {
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    started = CreateProcessA(application, commandLine, NULL, NULL, FALSE, 0, NULL,
                             hasDirectory ? directory : NULL, &startup, &process);
  }
  if (!started) {
    fprintf(stderr, "launcher: CreateProcess failed (error %lu)\n", GetLastError());
    return 255;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 255;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  /* A process's exit code has 32 bits; Linux keeps 8 of the launcher's. */
  char exitFile[MAX_PATH];
  DWORD exitFileLength = GetEnvironmentVariableA("LAUNCHER_EXIT_FILE", exitFile, sizeof(exitFile));
  if (exitFileLength > 0 && exitFileLength < sizeof(exitFile)) {
    FILE *out = fopen(exitFile, "wb");
    if (out != NULL) {
      fprintf(out, "%lu\n", (unsigned long)exitCode);
      fclose(out);
    }
  }
  return (int)exitCode;
}

static void WriteHex(FILE *out, const char *text) {
  if (*text == '\0') fputc('-', out);
  for (; *text != '\0'; ++text) fprintf(out, "%02x", (unsigned char)*text);
}

/* A window's text, as ANSI bytes or, for a UTF-16 box, as UTF-8. */
static void WindowText(HWND window, BOOL wide, char *text, int size) {
  text[0] = '\0';
  if (!wide) {
    GetWindowTextA(window, text, size);
    return;
  }
  WCHAR units[4096];
  units[0] = 0;
  GetWindowTextW(window, units, sizeof(units) / sizeof(units[0]));
  if (!WideCharToMultiByte(CP_UTF8, 0, units, -1, text, size, NULL, NULL)) text[0] = '\0';
}

struct DescribeContext {
  FILE *out;
  BOOL wide;
};

static BOOL CALLBACK DescribeChild(HWND child, LPARAM context) {
  struct DescribeContext *describe = (struct DescribeContext *)context;
  FILE *out = describe->out;
  char className[256];
  char text[4 * 4096];
  className[0] = '\0';
  GetClassNameA(child, className, sizeof(className));
  WindowText(child, describe->wide, text, sizeof(text));
  LRESULT icon = 0;
  if (lstrcmpiA(className, "Static") == 0) icon = SendMessageA(child, STM_GETICON, 0, 0);
  fprintf(out, "child %ld %s %08lx %08lx ", (long)GetDlgCtrlID(child), className,
          (unsigned long)GetWindowLongA(child, GWL_STYLE), (unsigned long)icon);
  WriteHex(out, text);
  fputc('\n', out);
  return TRUE;
}

static int Box(const char *titleFile, const char *outputFile, BOOL wide) {
  char *title = ReadWhole(titleFile, NULL);
  if (title == NULL) {
    fprintf(stderr, "launcher: cannot read %s\n", titleFile);
    return 2;
  }
  /* Message boxes are dialogs: class #32770. */
  HWND box;
  if (wide) {
    WCHAR *wideTitle = Widen(CP_UTF8, title);
    box = wideTitle != NULL ? FindWindowW(L"#32770", wideTitle) : NULL;
  } else {
    box = FindWindowA("#32770", title);
  }
  if (box == NULL) return 1;
  FILE *out = fopen(outputFile, "wb");
  if (out == NULL) {
    fprintf(stderr, "launcher: cannot write %s\n", outputFile);
    return 2;
  }
  char shown[4 * 1024];
  WindowText(box, wide, shown, sizeof(shown));
  fprintf(out, "box %08lx %08lx ", (unsigned long)(ULONG_PTR)GetWindow(box, GW_OWNER),
          (unsigned long)GetWindowLongA(box, GWL_STYLE));
  WriteHex(out, shown);
  fputc('\n', out);
  struct DescribeContext context = {out, wide};
  EnumChildWindows(box, DescribeChild, (LPARAM)&context);
  fclose(out);
  return 0;
}

static int Hold(const char *path, const char *releaseFile, DWORD share) {
  HANDLE file = CreateFileA(path, GENERIC_READ, share, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "launcher: cannot open %s (error %lu)\n", path, GetLastError());
    return 2;
  }
  printf("held\n");
  fflush(stdout);
  for (int waited = 0; waited < 120000; waited += 50) {
    if (GetFileAttributesA(releaseFile) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(50);
  }
  CloseHandle(file);
  return 0;
}

int main(int argc, char **argv) {
  if (argc >= 3 && strcmp(argv[1], "run") == 0)
    return Run(argv[2], argc >= 4 ? argv[3] : NULL, FALSE);
  if (argc >= 3 && strcmp(argv[1], "runw") == 0)
    return Run(argv[2], argc >= 4 ? argv[3] : NULL, TRUE);
  if (argc == 4 && strcmp(argv[1], "box") == 0) return Box(argv[2], argv[3], FALSE);
  if (argc == 4 && strcmp(argv[1], "boxw") == 0) return Box(argv[2], argv[3], TRUE);
  if (argc == 4 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3], 0);
  if (argc == 5 && strcmp(argv[1], "hold") == 0 && strcmp(argv[4], "read") == 0)
    return Hold(argv[2], argv[3], FILE_SHARE_READ);
  if (argc == 2 && strcmp(argv[1], "codepages") == 0) {
    printf("%u %u\n", GetACP(), GetOEMCP());
    return 0;
  }
  fprintf(stderr, "usage: launcher run|runw CMDFILE [APPFILE] | box|boxw TITLEFILE OUTFILE |"
                  " hold PATH RELEASEFILE [read] | codepages\n");
  return 2;
}
