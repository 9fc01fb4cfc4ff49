// The removal script. The command interpreter reads a batch file afresh for
// every line it runs, and it runs this one with our rights, so the file is
// made new, with an access list that no other signed-in user appears in.
#include "uninstall/removal_script.h"

#include "uninstall/text.h"

// Relative to the root of the current drive: the file, the script's command
// line and the file its last line deletes.
static const char kScriptPath[] = "\\DelUS.bat";
static const char kScriptDirectory[] = "\\";

// The script, in three pieces that are formatted one after the other: with
// every "%" of a path doubled the whole text may exceed the 1024 bytes that
// wsprintfA writes at most, each piece never does.
static const char kLinesRepeatAndDelete[] = ":Repeat\r\ndel \"%s\"\r\n";
static const char kLineLoop[] = "if exist \"%s\" goto Repeat\r\n";
static const char kLinesRemoveFolderAndScript[] = "rmdir \"%s\"\r\ndel \"%s\"\r\n";

// A path of MAX_PATH - 1 bytes that holds nothing but "%", doubled, and its zero.
constexpr int kEscapedPathSize = 2 * (MAX_PATH - 1) + 1;
constexpr int kWsprintfLimit = 1024;

// Bytes of a template without its placeholders and zero.
constexpr int FixedLength(size_t templateSize, int placeholders) {
  return static_cast<int>(templateSize) - 1 - 2 * placeholders;
}
constexpr int kPathMax = kEscapedPathSize - 1;
constexpr int kScriptPathLength = static_cast<int>(sizeof kScriptPath) - 1;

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

// Index of the last backslash in text, where the second byte of a double-byte
// character of the ANSI code page never counts as one; the index of the
// terminating zero when there is none. A lead byte right before the zero ends
// the walk.
static int FindLastBackslash(const WindowsOps& os, const char* text) {
  int found = -1;
  int i = 0;
  while (text[i] != '\0') {
    if (os.IsDBCSLeadByte(static_cast<BYTE>(text[i]))) {
      if (text[i + 1] == '\0') {
        ++i;
        break;
      }
      i += 2;
      continue;
    }
    if (text[i] == '\\') found = i;
    ++i;
  }
  return found >= 0 ? found : i;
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

// Whether the path can stand between quotation marks in a batch file line:
// no quotation mark ends the quotes early and no control byte ends the line.
// A trail byte of a double-byte character is never either, so bytes are
// tested one by one.
static bool CanBeQuoted(const char* path) {
  for (const char* p = path; *p != '\0'; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte == '"' || byte < 0x20) return false;
  }
  return true;
}

void LaunchRemovalScript(const WindowsOps& os) {
  SECURITY_DESCRIPTOR descriptor;
  ScriptAcl acl;
  if (!BuildScriptSecurity(os, &descriptor, &acl)) return;
  SECURITY_ATTRIBUTES security;
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = &descriptor;
  security.bInheritHandle = FALSE;

  // A file of that name may have been put there by anyone: it goes, and the
  // script is made new, so that one planted again in between is never used.
  os.DeleteFileA(kScriptPath);
  HANDLE script =
      os.CreateFileA(kScriptPath, GENERIC_WRITE, 0, &security, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (script == INVALID_HANDLE_VALUE) return;

  // The run has fetched the same path before and found it whole; the zero is
  // set here all the same, so nothing below reads past the buffer.
  char ownPath[kEscapedPathSize];
  DWORD length = os.GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
  ownPath[length < MAX_PATH ? length : MAX_PATH - 1] = '\0';
  // The command interpreter reads the script in the OEM code page.
  os.CharToOemA(ownPath, ownPath);
  // No file name holds a quotation mark or a control byte, but the OEM code
  // page's best fit makes some of each from other letters (a curly quote
  // becomes a plain one). Such a path would end its quotes early and the rest
  // of the name would be read as commands: write no script at all.
  if (!CanBeQuoted(ownPath)) {
    os.CloseHandle(script);
    os.DeleteFileA(kScriptPath);
    return;
  }

  // Empty until the copy, which leaves it untouched when it fails.
  char folder[kEscapedPathSize] = {};
  os.lstrcpyA(folder, ownPath);
  folder[FindLastBackslash(os, folder)] = '\0';

  DoublePercents(ownPath, kEscapedPathSize);
  DoublePercents(folder, kEscapedPathSize);

  char text[kScriptTextSize];
  // Each piece starts at the end of the one before; a piece that could not be
  // formatted leaves the zero there.
  int end = 0;
  text[end] = '\0';
  os.wsprintfA(text + end, kLinesRepeatAndDelete, ownPath);
  end += TextLength(text + end);
  os.wsprintfA(text + end, kLineLoop, ownPath);
  end += TextLength(text + end);
  os.wsprintfA(text + end, kLinesRemoveFolderAndScript, folder, kScriptPath);

  DWORD count;
  os.WriteFile(script, text, static_cast<DWORD>(os.lstrlenA(text)), &count, nullptr);
  os.CloseHandle(script);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  // CreateProcessA may write to its command line.
  char commandLine[sizeof kScriptPath];
  CopyText(commandLine, sizeof commandLine, kScriptPath);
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
