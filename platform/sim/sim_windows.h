// A simulated Windows machine for host tests: files and folders on drives,
// registry keys and values, message boxes answered from a script, code pages,
// process starts, fault injection and a journal of every call.
// It answers as Windows does, errors included; the conformance tests check
// that claim against the real system under Wine.
//
// Where Wine 8 is known to differ from Windows, the machine follows Windows
// (and the conformance suite leaves the case out): a read-only file opened
// to write (Wine run as root opens it), CREATE_ALWAYS over a hidden or
// system file without those attributes (ERROR_ACCESS_DENIED), a drive that
// does not exist (ERROR_PATH_NOT_FOUND, Wine: ERROR_FILE_NOT_FOUND), a new
// subkey below a refused key and the deletion of a refused key
// (ERROR_ACCESS_DENIED, Wine allows both), CreateProcessA naming a missing
// file (ERROR_FILE_NOT_FOUND, Wine sets no error), and a cut module path
// (ends with a zero, as since Vista; Wine fills the buffer with path bytes).
// A file deleted while others hold it open with FILE_SHARE_DELETE goes at
// once (Windows keeps the name until the last close). A colon in a file's
// last name names a stream, which the machine holds none of
// (ERROR_FILE_NOT_FOUND; Wine takes the colon for part of a name), and a key
// name of 256 characters is refused (Wine takes 256, Windows 255).
//
// Names follow Windows' rules (platform/names.h): paths are read by
// characters of the ANSI code page, normalised as Win32 does, compared and
// listed folded in UTF-16; DOS device names (NUL.txt, con) open the null
// device or fail, never a file.
//
// Only one machine is active at a time: the operations in Ops() reach the
// machine that was last Activate()d (the constructor activates it).
#ifndef PLATFORM_SIM_SIM_WINDOWS_H
#define PLATFORM_SIM_SIM_WINDOWS_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows_ops.h"

namespace sim {

// One call as the journal records it. Arguments are text:
//   strings: their bytes as passed ("(null)" for a null pointer);
//   integers, flags, handles and keys: "0x" and lowercase hex of the 32-bit value
//     (so THREAD_PRIORITY_IDLE is "0xfffffff1", HKEY_LOCAL_MACHINE "0x80000002");
//   other pointers (buffers, structures, out-parameters): "ptr" or "(null)".
// result uses the same rules; lastError is what the call left for GetLastError.
struct Call {
  std::string name;
  std::vector<std::string> args;
  std::string result;
  uint32_t lastError = 0;
  // Return addresses of the calling code, innermost first, when the machine
  // records them (RecordCallers): they tell which function made the call.
  std::vector<const void*> callers;
};

struct MessageBox {
  HWND owner;
  std::string text;   // exact bytes of MessageBoxA; UTF-8 for MessageBoxW
  std::string title;  // the same
  UINT type;
  int answer;
  bool unicode = false;  // shown with MessageBoxW
};

struct Process {
  std::string application;  // "(null)" when none was given
  std::string commandLine;
  std::string currentDirectory;  // as passed, "(null)" when none
  DWORD creationFlags;
  BOOL inheritHandles;
  bool hadEnvironment;
  STARTUPINFOA startup;  // copied at the call; pointers inside are not kept
  int threadPriority;    // set through SetThreadPriority on its thread handle
  bool suspended;        // true until ResumeThread
  // Index into Journal() of the ResumeThread call that let it run, or -1.
  int resumedAtCall;
};

// One entry of an access list, as a file was created with it.
struct AccessEntry {
  BYTE type;        // ACCESS_ALLOWED_ACE_TYPE, ...
  BYTE flags;       // inheritance flags
  DWORD mask;
  std::string sid;  // textual form, "S-1-5-18"
};

// The security descriptor that CreateFileA was given for a file it created.
struct FileSecurity {
  bool given = false;          // false: none, the file took the folder's
  bool daclPresent = false;
  bool daclProtected = false;  // SE_DACL_PROTECTED: nothing inherited from the folder
  std::vector<AccessEntry> dacl;
};

class Machine {
 public:
  // A machine with drive C: (its root folder exists), current directory C:\,
  // code pages 1252/850, own path C:\Program Files\Demo\Uninstall.exe (not
  // created as a file: tests add it with AddRunningImage when they need it).
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void Activate();
  // The list of operations bound to the active machine.
  static const WindowsOps& Ops();

  // --- Files and folders. Paths are full Windows paths in the ANSI code
  // page (set the code pages first); names compare as Windows folds them.
  // Parents are created as needed. A file may have a name that only a Linux
  // folder holds (NUL.txt), as under Wine.
  void AddDrive(char letter);
  void SetCurrentDirectory(const std::string& path);  // must be an existing folder
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, const std::string& content = "",
               DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
  // The executable of the running process: listed like a file, but DeleteFileA
  // fails with ERROR_ACCESS_DENIED, as for any image that is running.
  void AddRunningImage(const std::string& path);
  // A junction (a folder link) at path: a folder with FILE_ATTRIBUTE_REPARSE_POINT
  // whose entries stand for those of its target. RemoveDirectoryA removes the
  // link itself, whatever the target holds.
  void AddJunction(const std::string& path);
  // A current directory that is no drive's (\\server\share\folder): reported by
  // GetCurrentDirectoryA; a path relative to it names nothing here.
  void SetNetworkCurrentDirectory(const std::string& path);
  // The system folder, as GetSystemDirectoryA reports it (C:\Windows\System32,
  // with cmd.exe and ping.exe in it, at start).
  void SetSystemDirectory(const std::string& path);
  void SetAttributes(const std::string& path, DWORD attributes);
  // Another process holds the file open without sharing: opens fail with
  // ERROR_SHARING_VIOLATION (with DELETE access too), and so does DeleteFileA.
  void HoldOpen(const std::string& path, bool held = true);
  // Another process runs the existing file as its executable or has loaded
  // it as a DLL: it opens for reading and with DELETE access, but
  // DeleteFileA and a deletion asked through SetFileInformationByHandle
  // fail with ERROR_ACCESS_DENIED.
  void MapImage(const std::string& path, bool mapped = true);
  // --- The Restart Manager (rstrtmgr.dll in the system folder, there at
  // start). Without it, LoadLibraryExA of it fails with ERROR_MOD_NOT_FOUND.
  void SetRestartManager(bool present);
  // The Restart Manager names program (its name up to a "#": "Atelier#2" is
  // a second process named Atelier) among those holding the file.
  void AddFileHolder(const std::string& path, const std::u16string& program);
  // An existing file or folder that may not be read, listed or deleted.
  void DenyFileAccess(const std::string& path, bool denied = true);
  bool Exists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  std::string Content(const std::string& path) const;  // file must exist
  DWORD Attributes(const std::string& path) const;      // must exist
  // Names in a folder, in the order a listing gives them (without "." and ".."):
  // the order of NTFS (and of Wine), by name with letters folded to upper case.
  std::vector<std::string> List(const std::string& folder) const;

  // --- The own executable's path, as GetModuleFileNameA reports it. Unless
  // SetTrueOwnPath says otherwise, GetModuleFileNameW reports the same path
  // read in the ANSI code page.
  void SetOwnPath(const std::string& path);
  // The true path, as GetModuleFileNameW reports it, where the ANSI code page
  // lacks a letter of it: SetOwnPath then gives the best-fit form that
  // Windows reports in ANSI (a fullwidth letter becomes the plain one).
  void SetTrueOwnPath(const std::u16string& path);

  // --- Registry. root is HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, ...; paths
  // have no leading backslash. Missing parents are created.
  void AddKey(HKEY root, const std::string& path);
  void SetValue(HKEY root, const std::string& path, const std::string& name,
                const std::string& data, DWORD type = REG_SZ);
  // A string value (REG_SZ, REG_EXPAND_SZ) in UTF-16, as the registry holds
  // it: RegQueryValueExW gives these units, RegQueryValueExA each character
  // in the ANSI code page exactly, or '?'. A value SetValue gave is read the
  // other way round: its bytes in the ANSI code page, in UTF-16 for W.
  void SetWideValue(HKEY root, const std::string& path, const std::string& name,
                    const std::u16string& data, DWORD type = REG_SZ);
  // Opens of this key (not of its subkeys) fail with ERROR_ACCESS_DENIED.
  void DenyKeyAccess(HKEY root, const std::string& path, bool denied = true);
  // A registry symbolic link at root\path (made with missing parents), to the
  // key targetRoot\targetPath, with its REG_LINK value SymbolicLinkValue. The
  // registry calls follow it, as Windows does, unless RegOpenKeyExA is given
  // REG_OPTION_OPEN_LINK for it as the last name of its path. The inspection
  // methods here never follow links.
  void AddKeyLink(HKEY root, const std::string& path, HKEY targetRoot,
                  const std::string& targetPath);
  bool KeyExists(HKEY root, const std::string& path) const;
  bool ValueExists(HKEY root, const std::string& path, const std::string& name) const;
  std::string ValueData(HKEY root, const std::string& path, const std::string& name) const;
  DWORD ValueType(HKEY root, const std::string& path, const std::string& name) const;
  std::vector<std::string> ValueNames(HKEY root, const std::string& path) const;
  std::vector<std::string> SubkeyNames(HKEY root, const std::string& path) const;

  // --- Message boxes: answers are taken in order; when the script is empty a
  // box answers with its default button: IDOK (MB_OK) or IDYES (MB_YESNO).
  void ScriptAnswer(int answer);
  const std::vector<MessageBox>& Boxes() const;

  // --- Code pages: 1252 with OEM 850 or 437, 932 with 932, 936 with 936.
  // MultiByteToWideChar converts with the system's tables (iconv's).
  void SetCodePages(UINT ansi, UINT oem);

  // The user's interface language, as GetUserDefaultUILanguage reports it
  // (0x040C, French (France), at start).
  void SetUiLanguage(WORD language);

  // --- Our own executable's image, as GetModuleHandleA(null) gives it: a
  // PE32 image whose section .rsrc holds the resources set here (none at
  // start). SetResource adds (or replaces) the data of resource id of the
  // given type (RT_RCDATA: 10) and language; SetImage puts any bytes in the
  // image's place (the loader's mapping, SizeOfImage bytes), Image gives them.
  void SetResource(WORD type, WORD id, const std::string& data, WORD language = 0);
  void SetImage(const std::string& image);
  std::string Image() const;
  // Another exe's file, as LoadLibraryExA maps it (LOAD_LIBRARY_AS_IMAGE_RESOURCE:
  // the headers, each section at its virtual address): the bytes of a PE32
  // file whose one section, .rsrc, holds these resources (type, ID,
  // language, data), laid out as for our own image. Give it to AddFile.
  struct ImageResource {
    WORD type;
    WORD id;
    WORD language;
    std::string data;
  };
  static std::string ImageFile(const std::vector<ImageResource>& resources);

  // --- Processes started with CreateProcessA.
  const std::vector<Process>& Processes() const;
  DWORD OwnPriorityClass() const;  // NORMAL_PRIORITY_CLASS (0x20) at start
  int OwnThreadPriority() const;   // 0 at start
  // Our process's ID, as GetCurrentProcessId reports it (0xF3C at start).
  void SetOwnProcessId(DWORD id);
  // The performance counter's value at the next reading, and how far each
  // reading moves it on (a fixed start and step at start: runs repeat exactly).
  void SetPerformanceCounter(int64_t start, int64_t step);

  // --- Security. The user of our process token ("S-1-5-21-...-1001" at start).
  void SetUserSid(const std::string& sid);
  // The descriptor a file was created with (given == false for files that
  // the test added, or that CreateFileA created without one).
  FileSecurity CreatedSecurity(const std::string& path) const;

  // --- Fault injection: the nth call (1-based) of the named operation fails,
  // or every call when nth is 0, with the given error code. A failing call
  // changes nothing, except that a failing CloseHandle, FindClose or
  // RegCloseKey still releases the handle. Failure values: INVALID_HANDLE_VALUE, FALSE, 0, the
  // error code itself for Reg* calls, (DWORD)-1 for ResumeThread.
  void FailCall(const std::string& name, int nth, uint32_t error);
  // The nth WriteFile (1-based) writes only its first count bytes, reports
  // that count and succeeds, as a write to a pipe or a network share may.
  void ShortenWrite(int nth, DWORD count);
  // Runs fn right before the nth call (1-based; 0: every call) of the named
  // operation (for instance to delete or lock a file between two stages).
  void BeforeCall(const std::string& name, int nth, void (*fn)(Machine&, void*), void* ctx);

  // --- Journal and handles.
  // Keeps the stack of return addresses with every call from now on (slow).
  void RecordCallers(bool record = true);
  const std::vector<Call>& Journal() const;
  std::vector<Call> CallsNamed(const std::string& name) const;
  std::vector<std::string> CallNames() const;  // names only, in order
  // File, find, process, thread and registry handles, images mapped and
  // libraries loaded by LoadLibraryExA, not yet released, and a Restart
  // Manager session not ended.
  int OpenHandleCount() const;
  // What GetLastError would return now; set it to preset a value.
  uint32_t LastError() const;
  void SetLastError(uint32_t error);

  struct State;

 private:
  State* state_;
};

}  // namespace sim

#endif  // PLATFORM_SIM_SIM_WINDOWS_H
