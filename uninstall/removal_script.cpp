// The removal script. The command interpreter reads a batch file afresh for
// every line it runs, and it runs this one with our rights, so the file is
// made new, with an access list that no other signed-in user appears in, and
// never under a name that another file (another run's script) already holds.
#include "uninstall/removal_script.h"

#include "uninstall/characters.h"
#include "uninstall/made_entries.h"
#include "uninstall/paths.h"
#include "uninstall/text.h"

// The script's names at the root of its drive: "X:\DelUS.bat", then
// "X:\DelUS1.bat" to "X:\DelUS99.bat". Any user may make folders of those
// names at a drive's root: when all hundred are taken, names that no one can
// hold in advance follow, "X:\DelUS-" and eight hexadecimal digits of a value
// that differs for every process and every try. The one it gets is the file,
// the script the command interpreter runs and the file its last line deletes.
static const char kScriptStem[] = "DelUS";
static const char kScriptExtension[] = ".bat";
constexpr int kScriptNameCount = 100;
constexpr int kUnforeseenNameTries = 16;
constexpr int kScriptPathSize = sizeof "X:\\DelUS-0123ABCD.bat";
constexpr int kScriptRootSize = sizeof "X:\\";

// The script, in three pieces that are formatted one after the other: with
// every "%" of a path doubled the whole text may exceed the 1024 bytes that
// wsprintfA writes at most, each piece never does. The interpreter runs with
// delayed expansion off and extensions on, and the first line turns delayed
// expansion off again, whatever starts the script, so that no setting of
// the machine's (a "!" in a path would otherwise be expanded) changes what a
// line names. The loop ends: ten quick tries
// while our process ends, then one every two seconds (ping waits, at idle
// priority, in its own process), fifteen of them; then it gives up,
// leaving the exe and its folder, and deletes itself all the same.
static const char kLinesStartAndDelete[] =
    "setlocal DisableDelayedExpansion\r\n"
    "set /a DelUS=0\r\n"
    ":Repeat\r\n"
    "del \"%s\"\r\n";
static const char kLinesLoop[] =
    "if not exist \"%s\" goto Removed\r\n"
    "set /a DelUS+=1\r\n"
    "if %%DelUS%% GEQ 25 goto End\r\n"
    "if %%DelUS%% GEQ 10 \"%s\\ping.exe\" -n 3 127.0.0.1 >nul\r\n"
    "goto Repeat\r\n"
    ":Removed\r\n";
static const char kLineRemoveFolder[] = "rmdir \"%s\"\r\n";
// For an install in a drive's root: "rmdir" of a bare "C:" would remove the
// current directory that the command interpreter keeps for drive C.
static const char kLinesDeleteScript[] = ":End\r\ndel \"%s\"\r\n";

// The system's own command interpreter, named by its full path so that no
// search can find another, without AutoRun commands (/D), with extensions on
// and delayed expansion off whatever the registry says.
static const char kInterpreter[] = "%s\\cmd.exe";
static const char kCommandLine[] = "\"%s\" /D /E:ON /V:OFF /C %s";

// A path of MAX_PATH - 1 bytes that holds nothing but "%", doubled, and its zero.
constexpr int kEscapedPathSize = 2 * (MAX_PATH - 1) + 1;
constexpr int kWsprintfLimit = 1024;

// Bytes of a template without its placeholders and zero ("%%" counts one).
constexpr int FixedLength(size_t templateSize, int placeholders, int percents = 0) {
  return static_cast<int>(templateSize) - 1 - 2 * placeholders - percents;
}
constexpr int kPathMax = kEscapedPathSize - 1;
constexpr int kSystemFolderMax = MAX_PATH - 1;
constexpr int kScriptPathLength = kScriptPathSize - 1;

// The folder is never longer than the path it is cut from.
constexpr int kPieceOneMax = FixedLength(sizeof kLinesStartAndDelete, 1) + kPathMax;
constexpr int kPieceTwoMax = FixedLength(sizeof kLinesLoop, 2, 4) + kPathMax + kSystemFolderMax;
constexpr int kPieceThreeMax = FixedLength(sizeof kLineRemoveFolder, 1) + kPathMax +
                               FixedLength(sizeof kLinesDeleteScript, 1) + kScriptPathLength;
static_assert(kPieceOneMax < kWsprintfLimit && kPieceTwoMax < kWsprintfLimit &&
                  kPieceThreeMax < kWsprintfLimit,
              "each piece of the script and its zero fit what wsprintfA writes");
constexpr int kScriptTextSize = kPieceOneMax + kPieceTwoMax + kPieceThreeMax + 1;

// A SID with at most two subauthorities, laid out as the system stores one.
struct FixedSid {
  BYTE revision;
  BYTE subAuthorityCount;
  BYTE authority[6];
  DWORD subAuthority[2];
};

// S-1-5-18 and S-1-5-32-544. AddAccessAllowedAce only copies them: they stay
// read-only data.
static const FixedSid kLocalSystem = {1, 1, {0, 0, 0, 0, 0, 5}, {18, 0}};
static const FixedSid kAdministrators = {1, 2, {0, 0, 0, 0, 0, 5}, {32, 544}};

// Room for three entries of the largest SID there is.
constexpr DWORD kAceSizeMax = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + SECURITY_MAX_SID_SIZE;
constexpr DWORD kAclSize = sizeof(ACL) + 3 * kAceSizeMax;
static_assert(kAclSize % sizeof(DWORD) == 0, "an access list's size is DWORD-aligned");

union ScriptAcl {
  ACL header;
  DWORD space[kAclSize / sizeof(DWORD)];
};

union TokenUserBuffer {
  TOKEN_USER user;
  BYTE space[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
};

// The user our process runs as, from its token, into *tokenUser.
static bool FetchTokenUser(const WindowsOps& os, TokenUserBuffer* tokenUser) {
  HANDLE token;
  if (!os.OpenProcessToken(CurrentProcessHandle(), TOKEN_QUERY, &token)) return false;
  DWORD needed = 0;
  BOOL known = os.GetTokenInformation(token, TokenUser, tokenUser, sizeof *tokenUser, &needed);
  os.CloseHandle(token);
  return known != FALSE;
}

bool RunsAsLocalSystem(const WindowsOps& os) {
  TokenUserBuffer tokenUser;
  if (!FetchTokenUser(os, &tokenUser)) return false;
  // S-1-5-18 as the system stores it: revision 1 and one subauthority, the
  // authority 5 (six bytes, big-endian), the subauthority 18.
  const BYTE* sid = static_cast<const BYTE*>(tokenUser.user.User.Sid);
  DWORD words[3];
  for (int i = 0; i < 3; ++i) {
    const BYTE* b = sid + 4 * i;
    words[i] = b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24;
  }
  return words[0] == 0x0101 && words[1] == 0x05000000 && words[2] == 18;
}

// A descriptor whose access list is protected from inheritance and allows all
// access to the running user, SYSTEM and Administrators, and to no one else.
// Without the protection the system would add the drive root's inheritable
// entries, which let every signed-in user change the file.
static bool BuildScriptSecurity(const WindowsOps& os, SECURITY_DESCRIPTOR* descriptor,
                                ScriptAcl* acl) {
  TokenUserBuffer tokenUser;
  if (!FetchTokenUser(os, &tokenUser)) return false;

  return os.InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         os.InitializeAcl(&acl->header, kAclSize, ACL_REVISION) &&
         os.AddAccessAllowedAce(&acl->header, ACL_REVISION, FILE_ALL_ACCESS,
                                tokenUser.user.User.Sid) &&
         os.AddAccessAllowedAce(&acl->header, ACL_REVISION, FILE_ALL_ACCESS,
                                const_cast<FixedSid*>(&kLocalSystem)) &&
         os.AddAccessAllowedAce(&acl->header, ACL_REVISION, FILE_ALL_ACCESS,
                                const_cast<FixedSid*>(&kAdministrators)) &&
         os.SetSecurityDescriptorDacl(descriptor, TRUE, &acl->header, FALSE) &&
         os.SetSecurityDescriptorControl(descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

// Writes every "%" of the string in text[size] as "%%", which a batch file
// reads as one "%" where a single one would start a variable's name. No byte
// of a double-byte character of any Windows code page is 0x25, so bytes can
// be doubled one by one. Leaves text unchanged when the result would not fit.
static void DoublePercents(char* text, int size) {
  int length = TextLength(text);
  int percents = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '%') ++percents;
  }
  if (length + percents >= size) return;
  int out = length + percents;
  text[out] = '\0';
  for (int i = length - 1; i >= 0; --i) {
    text[--out] = text[i];
    if (text[i] == '%') text[--out] = '%';
  }
}

// Whether the script can name text (in the OEM code page, in which the
// command interpreter reads it) between quotation marks: it must read back as
// exactly our executable's true path, or its folder. The OEM code page's best
// fit makes other letters of some (Œ gives O, … a dot, € a wildcard "?", a
// curly quote a plain one), which would name another program's files or end
// the quotes early. A quotation mark or a control byte, which no Windows file
// name holds, is refused all the same.
bool CanScriptName(const WindowsOps& os, const char* text, OwnPathPart part) {
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte == '"' || byte < 0x20) return false;
  }
  return NamesOwnPath(os, CP_OEMCP, text, part);
}

// The n-th of the script's names at root[kScriptRootSize] into path[kScriptPathSize].
// Past the hundred numbered ones: the performance counter, which moves on
// between two tries, plus the try, times an odd number (so that two values
// of the sum never give one name), and our process's ID, which no other
// process running shares.
static void NameScript(const WindowsOps& os, const char* root, int n, char* path) {
  char suffix[10] = {};
  if (n < kScriptNameCount) {
    int digits = 0;
    if (n >= 10) suffix[digits++] = static_cast<char>('0' + n / 10);
    if (n > 0) suffix[digits++] = static_cast<char>('0' + n % 10);
  } else {
    LARGE_INTEGER counter = {};
    os.QueryPerformanceCounter(&counter);
    DWORD value = (static_cast<DWORD>(counter.QuadPart) + static_cast<DWORD>(n)) * 0x9E3779B1u ^
                  os.GetCurrentProcessId();
    suffix[0] = '-';
    for (int i = 8; i > 0; --i, value >>= 4) {
      DWORD digit = value & 0xF;
      suffix[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' - 10 + digit);
    }
  }
  CopyText(path, kScriptPathSize, root);
  AppendText(path, kScriptPathSize, kScriptStem);
  AppendText(path, kScriptPathSize, suffix);
  AppendText(path, kScriptPathSize, kScriptExtension);
}

// Creates the script file, new, under the first of its names that no file
// or folder holds, into scriptPath[kScriptPathSize]. INVALID_HANDLE_VALUE
// when every name tried is taken or the root refuses the file.
static HANDLE CreateScriptFile(const WindowsOps& os, SECURITY_ATTRIBUTES* security,
                               const char* root, char* scriptPath) {
  for (int n = 0; n < kScriptNameCount + kUnforeseenNameTries; ++n) {
    NameScript(os, root, n, scriptPath);
    HANDLE script = os.CreateFileA(scriptPath, GENERIC_WRITE, 0, security, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (script != INVALID_HANDLE_VALUE) return script;
    DWORD error = os.GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// The system folder into folder[MAX_PATH], when it is a full path that every
// code page spells alike and that a command line and the script can name
// between quotation marks as it is: printable ASCII, no quotation mark, no "%".
static bool FetchSystemFolder(const WindowsOps& os, char* folder) {
  UINT length = os.GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || !BeginsWithDriveRoot(folder)) return false;
  for (UINT i = 0; i < length; ++i) {
    char c = folder[i];
    if (c < 0x20 || c > 0x7E || c == '"' || c == '%') return false;
  }
  return true;
}

// The root the script goes to, "X:\\", into root[kScriptRootSize]: that of
// the current drive; when the current directory is on no drive (a network
// path, which the interpreter cannot take as its own), that of the system
// folder's drive, which every system has.
static void ChooseScriptRoot(const WindowsOps& os, const char* systemFolder, char* root) {
  char current[MAX_PATH];
  DWORD length = os.GetCurrentDirectoryA(MAX_PATH, current);
  bool onDrive = length > 0 && length < MAX_PATH && BeginsWithDriveRoot(current);
  root[0] = onDrive ? current[0] : systemFolder[0];
  root[1] = ':';
  root[2] = '\\';
  root[3] = '\0';
}

void MoveToScriptRoot(const WindowsOps& os) {
  char systemFolder[MAX_PATH];
  if (!FetchSystemFolder(os, systemFolder)) return;
  char root[kScriptRootSize];
  ChooseScriptRoot(os, systemFolder, root);
  os.SetCurrentDirectoryA(root);
}

// Writes text whole to the open file.
static bool WriteText(const WindowsOps& os, HANDLE script, const char* text) {
  DWORD length = static_cast<DWORD>(TextLength(text));
  DWORD written = 0;
  return os.WriteFile(script, text, length, &written, nullptr) && written == length;
}

// The rmdir lines of the folders around the install folder (folder, as the
// script names it) that madeAround names, deepest first, each written as it
// is formatted. Bit n stands for the folder that ends at the backslash after
// folder's n-th name.
static bool WriteAroundLines(const WindowsOps& os, HANDLE script, char* folder,
                             DWORD madeAround) {
  for (int names = kMadeAroundMax - 1; names > 0; --names) {
    if (!(madeAround & (1u << names))) continue;
    // The backslash after the names-th name; the root's comes first.
    int at = -1;
    int k = 0;
    for (; k <= names; ++k) {
      at = static_cast<int>(FindCharacter(os, folder + at + 1, '\\') - folder);
      if (folder[at] != '\\') break;
    }
    if (k <= names) continue;
    char line[kEscapedPathSize + sizeof kLineRemoveFolder];
    folder[at] = '\0';
    int formatted = os.wsprintfA(line, kLineRemoveFolder, folder);
    folder[at] = '\\';
    if (formatted <= 0 || !WriteText(os, script, line)) return false;
  }
  return true;
}

// Formats the script and writes it whole to the open file. False when our
// path fetched again is not exactly the run's, when the script cannot name
// it or the folder exactly, or when the text was not formatted or written whole.
static bool WriteScript(const WindowsOps& os, HANDLE script, const char* runOwnPath,
                        const char* installFolder, const char* systemFolder,
                        const char* scriptPath, DWORD madeAround) {
  char ownPath[kEscapedPathSize];
  if (!FetchOwnPath(os, ownPath, MAX_PATH) || !SameText(ownPath, runOwnPath)) return false;
  bool driveRoot = FindLastCharacter(os, installFolder, '\\') < 0;

  // The command interpreter reads the script in the OEM code page. Empty
  // until converted, which leaves it untouched when it fails.
  char folder[kEscapedPathSize] = {};
  os.CharToOemA(ownPath, ownPath);
  os.CharToOemA(installFolder, folder);
  if (!CanScriptName(os, ownPath, OwnExecutable) || !CanScriptName(os, folder, OwnFolder)) {
    return false;
  }

  DoublePercents(ownPath, kEscapedPathSize);
  DoublePercents(folder, kEscapedPathSize);

  char text[kScriptTextSize];
  // Each piece starts at the end of the one before.
  int end = 0;
  text[end] = '\0';
  if (os.wsprintfA(text + end, kLinesStartAndDelete, ownPath) <= 0) return false;
  end += TextLength(text + end);
  if (os.wsprintfA(text + end, kLinesLoop, ownPath, systemFolder) <= 0) return false;
  end += TextLength(text + end);
  if (!driveRoot) {
    if (os.wsprintfA(text + end, kLineRemoveFolder, folder) <= 0) return false;
    end += TextLength(text + end);
  }
  // The folders the installer made around the install folder follow it,
  // line by line; without them the script is written in one piece.
  if (!driveRoot && madeAround != 0) {
    if (!WriteText(os, script, text) || !WriteAroundLines(os, script, folder, madeAround)) {
      return false;
    }
    end = 0;
  }
  if (os.wsprintfA(text + end, kLinesDeleteScript, scriptPath) <= 0) return false;
  return WriteText(os, script, text);
}

// Windows' del leaves a read-only, hidden or system file where it is: our own
// executable loses those attributes (and only those) before the script runs.
static void MakeDeletable(const WindowsOps& os, const char* ownPath) {
  const DWORD blocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  DWORD attributes = os.GetFileAttributesA(ownPath);
  // The system takes no attribute at all as FILE_ATTRIBUTE_NORMAL, and leaves
  // those it does not set (a file's compression, say) as they are.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & blocking) != 0) {
    os.SetFileAttributesA(ownPath, attributes & ~blocking);
  }
}

bool LaunchRemovalScript(const WindowsOps& os, const char* ownPath, const char* installFolder,
                         DWORD madeAround) {
  char systemFolder[MAX_PATH];
  if (!FetchSystemFolder(os, systemFolder)) return false;
  char root[kScriptRootSize];
  ChooseScriptRoot(os, systemFolder, root);

  SECURITY_DESCRIPTOR descriptor;
  ScriptAcl acl;
  if (!BuildScriptSecurity(os, &descriptor, &acl)) return false;
  SECURITY_ATTRIBUTES security;
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = &descriptor;
  security.bInheritHandle = FALSE;

  char scriptPath[kScriptPathSize];
  HANDLE script = CreateScriptFile(os, &security, root, scriptPath);
  if (script == INVALID_HANDLE_VALUE) return false;
  // A script that is not exactly ours, whole, is never run: it goes again.
  if (!WriteScript(os, script, ownPath, installFolder, systemFolder, scriptPath, madeAround)) {
    os.CloseHandle(script);
    os.DeleteFileA(scriptPath);
    return false;
  }
  os.CloseHandle(script);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  // "C:\Windows\System32\cmd.exe" /D /E:ON /V:OFF /C X:\DelUS.bat, in a
  // writable buffer, as CreateProcessA may write to its command line.
  char interpreter[MAX_PATH + sizeof kInterpreter];
  char commandLine[sizeof interpreter + sizeof kCommandLine + kScriptPathSize];
  PROCESS_INFORMATION process;
  if (os.wsprintfA(interpreter, kInterpreter, systemFolder) <= 0 ||
      os.wsprintfA(commandLine, kCommandLine, interpreter, scriptPath) <= 0 ||
      !os.CreateProcessA(interpreter, commandLine, nullptr, nullptr, FALSE,
                         CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, nullptr, root, &startup,
                         &process)) {
    // The script would delete itself; never started, it goes now.
    os.DeleteFileA(scriptPath);
    return false;
  }

  // The script's thread runs only once our executable can be deleted and
  // both sides have their priorities: it never runs above idle, and never
  // before we have raised ours.
  MakeDeletable(os, ownPath);
  os.SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
  os.SetThreadPriority(CurrentThreadHandle(), THREAD_PRIORITY_TIME_CRITICAL);
  os.SetPriorityClass(CurrentProcessHandle(), HIGH_PRIORITY_CLASS);
  os.CloseHandle(process.hProcess);
  os.ResumeThread(process.hThread);
  os.CloseHandle(process.hThread);
  return true;
}
