// The removal script. The command interpreter reads a batch file afresh for
// every line it runs, and it runs this one with our rights, so the file is
// made new, with an access list that no other signed-in user appears in, and
// never under a name that another file (another run's script) already holds.
#include "uninstall/removal_script.h"

#include "uninstall/paths.h"
#include "uninstall/text.h"

// The script's names, relative to the root of the current drive: "\DelUS.bat",
// then "\DelUS1.bat" to "\DelUS99.bat". The one it gets is the file, the
// script's command line and the file its last line deletes.
static const char kScriptStem[] = "\\DelUS";
static const char kScriptExtension[] = ".bat";
constexpr int kScriptNameCount = 100;
constexpr int kScriptPathSize = sizeof "\\DelUS99.bat";
static const char kScriptDirectory[] = "\\";

// The script, in three pieces that are formatted one after the other: with
// every "%" of a path doubled the whole text may exceed the 1024 bytes that
// wsprintfA writes at most, each piece never does.
static const char kLinesRepeatAndDelete[] = ":Repeat\r\ndel \"%s\"\r\n";
static const char kLineLoop[] = "if exist \"%s\" goto Repeat\r\n";
static const char kLinesRemoveFolderAndScript[] = "rmdir \"%s\"\r\ndel \"%s\"\r\n";
// For an install in a drive's root: "rmdir" of a bare "C:" would remove the
// current directory that the command interpreter keeps for drive C.
static const char kLineDeleteScript[] = "del \"%s\"\r\n";

// A path of MAX_PATH - 1 bytes that holds nothing but "%", doubled, and its zero.
constexpr int kEscapedPathSize = 2 * (MAX_PATH - 1) + 1;
constexpr int kWsprintfLimit = 1024;

// Bytes of a template without its placeholders and zero.
constexpr int FixedLength(size_t templateSize, int placeholders) {
  return static_cast<int>(templateSize) - 1 - 2 * placeholders;
}
constexpr int kPathMax = kEscapedPathSize - 1;
constexpr int kScriptPathLength = kScriptPathSize - 1;

// The folder is never longer than the path it is cut from.
constexpr int kPieceOneMax = FixedLength(sizeof kLinesRepeatAndDelete, 1) + kPathMax;
constexpr int kPieceTwoMax = FixedLength(sizeof kLineLoop, 1) + kPathMax;
constexpr int kPieceThreeMax =
    FixedLength(sizeof kLinesRemoveFolderAndScript, 2) + kPathMax + kScriptPathLength;
static_assert(kPieceOneMax < kWsprintfLimit && kPieceTwoMax < kWsprintfLimit &&
                  kPieceThreeMax < kWsprintfLimit,
              "each piece of the script and its zero fit what wsprintfA writes");
constexpr int kScriptTextSize = kPieceOneMax + kPieceTwoMax + kPieceThreeMax + 1;
static_assert(FixedLength(sizeof kLinesRepeatAndDelete, 1) + FixedLength(sizeof kLineLoop, 1) +
                      FixedLength(sizeof kLinesRemoveFolderAndScript, 2) ==
                  60,
              "the script's fixed text");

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

// A descriptor whose access list is protected from inheritance and allows all
// access to the running user, SYSTEM and Administrators, and to no one else.
// Without the protection the system would add the drive root's inheritable
// entries, which let every signed-in user change the file.
static bool BuildScriptSecurity(const WindowsOps& os, SECURITY_DESCRIPTOR* descriptor,
                                ScriptAcl* acl) {
  HANDLE token;
  if (!os.OpenProcessToken(os.GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TokenUserBuffer tokenUser;
  DWORD needed = 0;
  BOOL known = os.GetTokenInformation(token, TokenUser, &tokenUser, sizeof tokenUser, &needed);
  os.CloseHandle(token);
  if (!known) return false;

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
static bool CanScriptName(const WindowsOps& os, const char* text, OwnPathPart part) {
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte == '"' || byte < 0x20) return false;
  }
  return NamesOwnPath(os, CP_OEMCP, text, part);
}

// The n-th of the script's names into path[kScriptPathSize].
static void NameScript(int n, char* path) {
  char number[3] = {};
  int digits = 0;
  if (n >= 10) number[digits++] = static_cast<char>('0' + n / 10);
  if (n > 0) number[digits++] = static_cast<char>('0' + n % 10);
  CopyText(path, kScriptPathSize, kScriptStem);
  AppendText(path, kScriptPathSize, number);
  AppendText(path, kScriptPathSize, kScriptExtension);
}

// Creates the script file, new, under the first of its names that no file
// holds, into scriptPath[kScriptPathSize]. INVALID_HANDLE_VALUE when every
// name is taken or the root refuses the file.
static HANDLE CreateScriptFile(const WindowsOps& os, SECURITY_ATTRIBUTES* security,
                               char* scriptPath) {
  for (int n = 0; n < kScriptNameCount; ++n) {
    NameScript(n, scriptPath);
    HANDLE script = os.CreateFileA(scriptPath, GENERIC_WRITE, 0, security, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (script != INVALID_HANDLE_VALUE) return script;
    DWORD error = os.GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Formats the script and writes it whole to the open file. False when our
// path fetched again is not exactly the run's, when the script cannot name
// it or the folder exactly, or when the text was not formatted or written whole.
static bool WriteScript(const WindowsOps& os, HANDLE script, const char* runOwnPath,
                        const char* installFolder, const char* scriptPath) {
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
  if (os.wsprintfA(text + end, kLinesRepeatAndDelete, ownPath) <= 0) return false;
  end += TextLength(text + end);
  if (os.wsprintfA(text + end, kLineLoop, ownPath) <= 0) return false;
  end += TextLength(text + end);
  int last = driveRoot ? os.wsprintfA(text + end, kLineDeleteScript, scriptPath)
                       : os.wsprintfA(text + end, kLinesRemoveFolderAndScript, folder, scriptPath);
  if (last <= 0) return false;

  DWORD length = static_cast<DWORD>(os.lstrlenA(text));
  DWORD written = 0;
  return os.WriteFile(script, text, length, &written, nullptr) && written == length;
}

void LaunchRemovalScript(const WindowsOps& os, const char* ownPath, const char* installFolder) {
  SECURITY_DESCRIPTOR descriptor;
  ScriptAcl acl;
  if (!BuildScriptSecurity(os, &descriptor, &acl)) return;
  SECURITY_ATTRIBUTES security;
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = &descriptor;
  security.bInheritHandle = FALSE;

  char scriptPath[kScriptPathSize];
  HANDLE script = CreateScriptFile(os, &security, scriptPath);
  if (script == INVALID_HANDLE_VALUE) return;
  // A script that is not exactly ours, whole, is never run: it goes again.
  if (!WriteScript(os, script, ownPath, installFolder, scriptPath)) {
    os.CloseHandle(script);
    os.DeleteFileA(scriptPath);
    return;
  }
  os.CloseHandle(script);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  // CreateProcessA may write to its command line.
  char commandLine[kScriptPathSize];
  CopyText(commandLine, sizeof commandLine, scriptPath);
  PROCESS_INFORMATION process;
  if (!os.CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE,
                         CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, nullptr, kScriptDirectory,
                         &startup, &process)) {
    return;
  }

  // The script's thread runs only once both sides have their priorities: it
  // never runs above idle, and never before we have raised ours.
  os.SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
  os.SetThreadPriority(os.GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  os.SetPriorityClass(os.GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  os.CloseHandle(process.hProcess);
  os.ResumeThread(process.hThread);
  os.CloseHandle(process.hThread);
}
