// The inner state of the simulated machine, shared by the units that model
// one service each (paths and files, registry, code pages and text,
// processes) and by the journal that records every call.
#ifndef PLATFORM_SIM_SIM_STATE_H
#define PLATFORM_SIM_SIM_STATE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/names.h"
#include "platform/sim/sim_windows.h"


namespace sim {

// Values of the Windows SDK that only the simulation needs.
constexpr DWORD kFileFlagBackupSemantics = 0x02000000u;
constexpr DWORD kErrorInvalidFunction = 1;
constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorDirectory = 267;

// --- Files and folders.
struct Node {
  std::string name;  // as created, in the ANSI code page; compared by EqualNames
  bool folder = false;
  DWORD attributes = 0;
  std::string content;
  bool device = false;        // the null device a DOS device name opens: holds nothing
  bool held = false;          // another process holds it open, sharing nothing
  bool denied = false;        // its security refuses us
  bool runningImage = false;  // mapped as an image: an executable that runs, a loaded DLL
  bool junction = false;      // a folder link (FILE_ATTRIBUTE_REPARSE_POINT)
  FileSecurity createdSecurity;
  Node* parent = nullptr;
  // Kept in the order an NTFS listing gives: by name, letters folded to upper case.
  std::vector<std::shared_ptr<Node>> children;
};

// A path split into its parts by characters of the ANSI code page, as Win32
// normalises it (platform/names.h).
struct ResolvedPath {
  char drive = 0;                       // upper-case letter
  std::vector<std::string> components;  // below the drive root
  bool endsWithSeparator = false;       // the path ended with a backslash
  bool device = false;                  // its last piece names a DOS device (NUL.txt, con...)
  // What the system refuses in the names above the last one, and in the last.
  names::NameProblem folderProblem = names::NameProblem::None;
  names::NameProblem lastProblem = names::NameProblem::None;
};

struct Drive {
  char letter;
  std::shared_ptr<Node> root;
};

// --- Registry.
struct RegValue {
  std::string name;
  DWORD type;
  std::string data;
  // The data of a string value is UTF-16 (little-endian), as SetWideValue
  // gave it, rather than bytes of the ANSI code page.
  bool wide = false;
};

struct Key {
  std::string name;
  bool denied = false;
  bool deleted = false;
  // A symbolic link: the key it stands for (linkRoot\linkTarget).
  bool link = false;
  HKEY linkRoot = nullptr;
  std::string linkTarget;
  Key* parent = nullptr;
  std::vector<std::shared_ptr<Key>> subkeys;  // in creation order
  std::vector<RegValue> values;               // in creation order
};

// --- Handles.
enum class HandleKind { File, Find, Process, Thread, Key, Token };

struct FindEntry {
  std::string name;
  DWORD attributes;
  DWORD size;
};

struct HandleEntry {
  HandleKind kind;
  // File
  std::shared_ptr<Node> node;
  DWORD access = 0;
  DWORD share = 0;
  size_t position = 0;
  bool deletePending = false;  // SetFileInformationByHandle asked for its deletion
  // Find
  std::vector<FindEntry> entries;
  size_t next = 0;
  // Process and Thread: index into State::processes
  size_t process = 0;
  // Key
  std::shared_ptr<Key> key;
};

struct FaultRule {
  std::string name;
  int nth;  // 0: every call
  uint32_t error;
};

struct Hook {
  std::string name;
  int nth;  // 0: every call
  void (*fn)(Machine&, void*);
  void* ctx;
};

struct Machine::State {
  Machine* owner = nullptr;

  std::vector<Drive> drives;
  char currentDrive = 'C';
  std::vector<std::string> currentDirectory;  // components below the root
  std::string ownPath;
  std::u16string trueOwnPath;  // empty: ownPath read in the ANSI code page
  std::string networkCurrentDirectory;  // not empty: the current directory is this
  std::string systemDirectory = "C:\\Windows\\System32";
  WORD uiLanguage = 0x040C;
  struct Resource {
    WORD type;
    WORD id;
    WORD language;
    std::string data;
  };
  std::vector<Resource> resources;
  // Our executable's image as GetModuleHandleA gives it, aligned as the
  // loader maps images; imageSize of its bytes are the image.
  std::vector<uint64_t> image;
  size_t imageSize = 0;
  // Files mapped by LoadLibraryExA as resource images, by their base.
  std::map<uintptr_t, std::vector<uint64_t>> resourceImages;

  // The Restart Manager: whether the system folder holds rstrtmgr.dll, how
  // often it is loaded now, the programs it names for each file (by the
  // file's path, folded), and the files registered in its one session.
  bool restartManager = true;
  int restartManagerLoads = 0;
  std::map<std::u16string, std::vector<std::u16string>> fileHolders;
  bool rmSessionOpen = false;
  std::vector<std::u16string> rmRegistered;

  std::map<uintptr_t, std::shared_ptr<Key>> roots;  // by predefined key value

  std::map<uintptr_t, HandleEntry> handles;
  uintptr_t nextHandle = 0x100;

  std::vector<int> scriptedAnswers;
  std::vector<MessageBox> boxes;

  UINT ansiCodePage = 1252;
  UINT oemCodePage = 850;

  std::vector<Process> processes;
  DWORD nextProcessId = 0x1000;
  DWORD ownProcessId = 0x0F3C;
  // The performance counter: where it stands, and how far each reading moves it.
  int64_t performanceCounter = 0x2A5F3C1D7;
  int64_t performanceStep = 331;
  DWORD ownPriorityClass = 0x20;
  int ownThreadPriority = 0;
  std::string userSid = "S-1-5-21-1004336348-1177238915-682003330-1001";

  std::vector<FaultRule> faults;
  std::map<int, DWORD> shortWrites;  // WriteFile call number -> bytes it writes
  std::vector<Hook> hooks;
  std::map<std::string, int> callCounts;
  std::vector<Call> journal;
  bool recordCallers = false;

  uint32_t lastError = 0;
};

// The state of the machine that was last activated (aborts when there is none).
Machine::State& ActiveState();
// The same, or null when no machine is active.
const Machine::State* ActiveStateIfAny();

// --- Journal formatting.
std::string Hex(uint32_t value);
std::string HexHandle(const void* handle);  // the 32-bit value of a handle or key
std::string Text(const char* text);         // bytes, or "(null)"
std::string Pointer(const void* pointer);   // "ptr" or "(null)"

// One call through the list of operations: counts it, runs the hooks set for
// it, tells whether an injected fault applies, and records it in the journal.
class CallScope {
 public:
  CallScope(Machine::State& state, const char* name, std::vector<std::string> args);
  // Whether this call is to fail by injection; the error is then set.
  bool Failing();
  // Records the result and returns it.
  template <typename T>
  T Return(T value) {
    Finish(FormatResult(value));
    return value;
  }
  // Where the call stands in the journal.
  size_t Index() const { return index_; }
  // The injected error (registry calls return it).
  uint32_t Error() const { return error_; }
  // For arguments known only while the call runs (wsprintfA's list).
  void AddArgument(std::string arg);

 private:
  static std::string FormatResult(int value) { return Hex(static_cast<uint32_t>(value)); }
  static std::string FormatResult(DWORD value) { return Hex(value); }
  static std::string FormatResult(char* value) { return Pointer(value); }
  static std::string FormatResult(const void* value) { return HexHandle(value); }
  void Finish(const std::string& result);

  Machine::State& state_;
  size_t index_;
  bool failing_ = false;
  uint32_t error_ = 0;
};

// --- Paths (sim_paths.cpp).
// Whether two names (files, keys, values) are one for the system: read in
// the ANSI code page of the machine in use (the active one; 1252 while none
// is), folded as Windows folds them.
bool EqualNames(const std::string& a, const std::string& b);
// A name as EqualNames and the listing order read it.
std::u16string NameInUse(const std::string& name);
// Splits and normalises a Win32 path against the current drive and folder.
// False (with the error set in *error) for a path that cannot name anything.
bool ResolvePath(const Machine::State& state, const char* path, ResolvedPath* out, DWORD* error);
std::shared_ptr<Node> DriveRoot(const Machine::State& state, char drive);
// The folder that holds the last component; null with *error set when a
// folder on the way is missing (or is a file, or the drive does not exist).
std::shared_ptr<Node> ParentFolder(const Machine::State& state, const ResolvedPath& path,
                                   DWORD* error);
std::shared_ptr<Node> ChildNamed(const Node& folder, const std::string& name);
// ResolvePath and ParentFolder in one: the folder that holds the path's last
// component, or null with the error left in state.lastError.
std::shared_ptr<Node> ResolveParent(Machine::State& state, const char* path, ResolvedPath* out);
// The node the resolved path names inside its parent folder (the folder
// itself for a drive root), or null.
std::shared_ptr<Node> LastNode(const std::shared_ptr<Node>& folder, const ResolvedPath& path);
// The node a path names, or null.
std::shared_ptr<Node> FindNode(const Machine::State& state, const std::string& path);
// Adds a child at its place in the listing order.
void InsertChild(Node& folder, const std::shared_ptr<Node>& child);
void RemoveChild(Node& folder, const Node& child);
std::string FormatPath(const ResolvedPath& path);

// The file a path names, for a call that reads it whole (LoadLibraryExA),
// or null with the error Windows gives: a missing file or folder, a folder,
// a file held without sharing or refused to us.
std::shared_ptr<Node> FileToRead(Machine::State& state, LPCSTR path);

// --- Code pages (sim_text.cpp).
// The code pages the machine has: 1252, 850, 437, 932, 936.
bool KnownCodePage(UINT codePage);
// The host's converter for one of them, opened once.
const CodePage& Converter(UINT codePage);
// CP_ACP and CP_OEMCP as the machine's code pages; any other as it is.
UINT ActualCodePage(const Machine::State& state, UINT codePage);
// The converter for the machine's ANSI code page, and a name in it as the
// system holds it (UTF-16; bytes it does not define as U+FFFD).
const CodePage& AnsiPage(const Machine::State& state);
std::u16string WideName(const Machine::State& state, const std::string& name);
bool IsLeadByte(UINT codePage, BYTE value);
// text (count bytes) read in codePage, or false at a byte sequence it does
// not define; with replace, such a sequence gives U+FFFD instead.
bool DecodeText(UINT codePage, const char* text, size_t count, bool replace, std::u16string* out);
// A message box of either form: answers from the script, or the default button.
int ShowBox(Machine::State& state, HWND owner, const std::string& text, const std::string& title,
            UINT type, bool unicode);

// --- Handles (sim_machine.cpp).
uintptr_t NewHandle(Machine::State& state, HandleEntry entry);
HandleEntry* FindHandle(Machine::State& state, const void* handle, HandleKind kind);

// --- Our executable's image (sim_resources.cpp): a PE32 image whose one
// section holds the resources.
std::string BuildImage(const std::vector<Machine::State::Resource>& resources);
HMODULE WINAPI SimLoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags);
BOOL WINAPI SimFreeLibrary(HMODULE module);

// --- The Restart Manager (sim_restart_manager.cpp), the one library the
// machine loads to run: its module for a full path that names it in the
// system folder, else null with ERROR_MOD_NOT_FOUND.
HMODULE LoadSystemLibrary(Machine::State& state, LPCSTR path);
// Whether module is that library's; FreeLibrary of it.
bool IsRestartManager(HMODULE module);
BOOL FreeRestartManager(Machine::State& state);
FARPROC WINAPI SimGetProcAddress(HMODULE module, LPCSTR name);
// A path as the Restart Manager keeps it: UTF-16, folded.
std::u16string HolderKey(const std::u16string& path);

// --- Registry (sim_registry.cpp).
void InitRegistry(Machine::State& state);
std::shared_ptr<Key> FindKeyPath(const Machine::State& state, HKEY root, const std::string& path);
std::shared_ptr<Key> MakeKeyPath(Machine::State& state, HKEY root, const std::string& path);

// --- The operations, one unit per service.
DWORD WINAPI SimGetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD WINAPI SimGetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
int WINAPI SimMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int size,
                                  LPWSTR wide, int wideSize);
DWORD WINAPI SimGetLastError(void);
int WINAPI SimWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int size, LPSTR bytes,
                                  int bytesSize, LPCSTR defaultChar, LPBOOL usedDefault);
UINT WINAPI SimGetSystemDirectoryA(LPSTR buffer, UINT size);
DWORD WINAPI SimGetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL WINAPI SimSetCurrentDirectoryA(LPCSTR path);
BOOL WINAPI SimRemoveDirectoryA(LPCSTR path);
DWORD WINAPI SimGetFileAttributesA(LPCSTR path);
BOOL WINAPI SimSetFileAttributesA(LPCSTR path, DWORD attributes);
LONG WINAPI SimRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key);
LONG WINAPI SimRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size);
int WINAPI SimMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR title, UINT type);
LANGID WINAPI SimGetUserDefaultUILanguage(void);
HMODULE WINAPI SimGetModuleHandleA(LPCSTR name);
int WINAPI SimCompareStringOrdinal(LPCWSTR a, int aCount, LPCWSTR b, int bCount, BOOL ignoreCase);
LONG WINAPI SimRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size);
HANDLE WINAPI SimCreateFileA(LPCSTR path, DWORD access, DWORD shareMode,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI SimReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                        LPOVERLAPPED overlapped);
BOOL WINAPI SimWriteFile(HANDLE file, LPCVOID data, DWORD toWrite, LPDWORD written,
                         LPOVERLAPPED overlapped);
BOOL WINAPI SimCloseHandle(HANDLE handle);
BOOL WINAPI SimSetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                          DWORD size);
BOOL WINAPI SimDeleteFileA(LPCSTR path);
HANDLE WINAPI SimFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
BOOL WINAPI SimFindNextFileA(HANDLE find, LPWIN32_FIND_DATAA entry);
BOOL WINAPI SimFindClose(HANDLE find);
LONG WINAPI SimRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY key, LPDWORD disposition);
LONG WINAPI SimRegDeleteValueA(HKEY key, LPCSTR name);
LONG WINAPI SimRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size);
LONG WINAPI SimRegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                                LPDWORD subkeys, LPDWORD maxSubkeyLength, LPDWORD maxClassLength,
                                LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);
LONG WINAPI SimRegDeleteKeyA(HKEY root, LPCSTR path);
LONG WINAPI SimRegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPSTR keyClass, LPDWORD classSize, PFILETIME lastWrite);
LONG WINAPI SimRegCloseKey(HKEY key);
int WINAPI SimMessageBoxA(HWND owner, LPCSTR text, LPCSTR title, UINT type);
BOOL WINAPI SimCharToOemA(LPCSTR source, LPSTR target);
int WINAPIV SimwsprintfA(LPSTR buffer, LPCSTR format, ...);
int WINAPIV SimwsprintfW(LPWSTR buffer, LPCWSTR format, ...);
BOOL WINAPI SimCreateProcessA(LPCSTR application, LPSTR commandLine,
                              LPSECURITY_ATTRIBUTES processSecurity,
                              LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles,
                              DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                              LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process);
BOOL WINAPI SimSetThreadPriority(HANDLE thread, int priority);
BOOL WINAPI SimSetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD WINAPI SimResumeThread(HANDLE thread);
BOOL WINAPI SimIsDBCSLeadByte(BYTE value);
UINT WINAPI SimGetACP(void);
DWORD WINAPI SimGetCurrentProcessId(void);
BOOL WINAPI SimQueryPerformanceCounter(LARGE_INTEGER* count);

// --- Security (sim_security.cpp).
// Reads the descriptor of CreateFileA's security attributes; false, with
// *error set, for one that Windows would refuse.
bool TakeCreationSecurity(const SECURITY_ATTRIBUTES* security, FileSecurity* out, DWORD* error);
BOOL WINAPI SimOpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL WINAPI SimGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer,
                                   DWORD size, PDWORD needed);
BOOL WINAPI SimInitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL WINAPI SimInitializeAcl(PACL acl, DWORD size, DWORD revision);
BOOL WINAPI SimAddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL WINAPI SimSetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL acl,
                                         BOOL defaulted);
BOOL WINAPI SimSetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                            SECURITY_DESCRIPTOR_CONTROL ofInterest,
                                            SECURITY_DESCRIPTOR_CONTROL toSet);

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_STATE_H
