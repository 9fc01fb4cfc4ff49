// The simulated Windows beyond what the conformance suite compares with the
// real system: the journal's text, fault injection, hooks, scripted boxes,
// recorded processes, and the Windows answers that Wine (run as root, or by
// its own choice) does not give.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace {

const WindowsOps& os = sim::Machine::Ops();

HANDLE OpenRead(const char* path) {
  return os.CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

LONG CreateKey(HKEY root, const char* path, HKEY* key) {
  char keyClass[] = "";
  return os.RegCreateKeyExA(root, path, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, key, nullptr);
}

TEST(SimJournal, RecordsEveryArgumentAsText) {
  sim::Machine machine;
  machine.AddFile("C:\\Apps\\a.txt", "x");
  HANDLE h = OpenRead("C:\\Apps\\a.txt");
  OpenRead("C:\\Apps\\none.txt");
  HKEY key;
  CreateKey(HKEY_LOCAL_MACHINE, "Software\\Demo", &key);
  os.GetCurrentProcessId();
  os.SetThreadPriority(CurrentThreadHandle(), THREAD_PRIORITY_IDLE);
  char buffer[64];
  os.wsprintfA(buffer, "%s=%d%c", "n\xE9", -1, 'x');
  os.MessageBoxA(nullptr, "Texte \xE9", "Titre", MB_YESNO);

  const std::vector<sim::Call>& calls = machine.Journal();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].name, "CreateFileA");
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"C:\\Apps\\a.txt", "0x80000000", "0x0", "(null)",
                                                     "0x3", "0x8000080", "0x0"}));
  EXPECT_EQ(calls[0].result, "0x" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(h)));
    return std::string(hex);
  }());
  EXPECT_EQ(calls[1].result, "0xffffffff");
  EXPECT_EQ(calls[1].lastError, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(calls[2].args, (std::vector<std::string>{"0x80000002", "Software\\Demo", "0x0", "", "0x0",
                                                     "0xf003f", "(null)", "ptr", "(null)"}));
  EXPECT_EQ(calls[2].result, "0x0");
  EXPECT_EQ(calls[3].name, "GetCurrentProcessId");
  EXPECT_EQ(calls[3].result, "0xf3c");
  EXPECT_EQ(calls[4].args, (std::vector<std::string>{"0xfffffffe", "0xfffffff1"}));
  // wsprintfA lists the arguments its template consumed.
  EXPECT_EQ(calls[5].args, (std::vector<std::string>{"ptr", "%s=%d%c", "n\xE9", "0xffffffff", "0x78"}));
  EXPECT_EQ(calls[5].result, "0x6");
  EXPECT_EQ(calls[6].args, (std::vector<std::string>{"0x0", "Texte \xE9", "Titre", "0x4"}));
  EXPECT_EQ(machine.CallNames(), (std::vector<std::string>{"CreateFileA", "CreateFileA", "RegCreateKeyExA",
                                                           "GetCurrentProcessId", "SetThreadPriority",
                                                           "wsprintfA", "MessageBoxA"}));
  os.CloseHandle(h);
  os.RegCloseKey(key);
}

TEST(SimFaults, FailTheNthCallOrEveryCallAndChangeNothing) {
  sim::Machine machine;
  machine.AddFile("C:\\a.txt");
  machine.AddFile("C:\\b.txt");
  machine.FailCall("DeleteFileA", 2, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(os.DeleteFileA("C:\\a.txt"));
  EXPECT_FALSE(os.DeleteFileA("C:\\b.txt"));
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(machine.Exists("C:\\b.txt")) << "a failing call changes nothing";
  EXPECT_TRUE(os.DeleteFileA("C:\\b.txt")) << "only the 2nd call fails";

  machine.FailCall("RegCreateKeyExA", 0, ERROR_ACCESS_DENIED);
  HKEY key = nullptr;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, "Software\\X"));

  machine.AddFile("C:\\c.txt");
  HANDLE h = OpenRead("C:\\c.txt");
  machine.FailCall("CloseHandle", 1, ERROR_INVALID_HANDLE);
  EXPECT_FALSE(os.CloseHandle(h));
  EXPECT_EQ(machine.OpenHandleCount(), 0) << "a failing close still releases the handle";
  EXPECT_FALSE(os.CloseHandle(h));
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

TEST(SimFaults, FailureValuesFollowEachCallsType) {
  sim::Machine machine;
  machine.AddFile("C:\\a.txt", "x");
  for (const char* name : {"CreateFileA", "FindFirstFileA", "GetModuleFileNameA", "MessageBoxA",
                           "ResumeThread", "RegDeleteKeyA"}) {
    machine.FailCall(name, 0, 1234);
  }
  EXPECT_EQ(OpenRead("C:\\a.txt"), INVALID_HANDLE_VALUE);
  WIN32_FIND_DATAA entry;
  EXPECT_EQ(os.FindFirstFileA("C:\\*.*", &entry), INVALID_HANDLE_VALUE);
  char path[MAX_PATH];
  EXPECT_EQ(os.GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(os.MessageBoxA(nullptr, "t", "c", MB_OK), 0);
  EXPECT_TRUE(machine.Boxes().empty());
  EXPECT_EQ(os.ResumeThread(reinterpret_cast<HANDLE>(0x100)), static_cast<DWORD>(-1));
  EXPECT_EQ(os.RegDeleteKeyA(HKEY_CURRENT_USER, "Software"), 1234);
  EXPECT_EQ(machine.LastError(), 1234u);
}

void HoldTarget(sim::Machine& machine, void* path) { machine.HoldOpen(static_cast<const char*>(path)); }

TEST(SimHooks, RunRightBeforeTheChosenCall) {
  sim::Machine machine;
  machine.AddFile("C:\\a.txt");
  machine.AddFile("C:\\b.txt");
  char target[] = "C:\\b.txt";
  machine.BeforeCall("DeleteFileA", 2, HoldTarget, target);
  EXPECT_TRUE(os.DeleteFileA("C:\\a.txt"));
  EXPECT_FALSE(os.DeleteFileA("C:\\b.txt"));
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));

  int count = 0;
  machine.BeforeCall("IsDBCSLeadByte", 0, [](sim::Machine&, void* n) { ++*static_cast<int*>(n); },
                     &count);
  for (int i = 0; i < 3; ++i) os.IsDBCSLeadByte('a');
  EXPECT_EQ(count, 3) << "nth 0: before every call";
}

TEST(SimBoxes, AnswerFromTheScriptThenWithTheDefaultButton) {
  sim::Machine machine;
  machine.ScriptAnswer(IDNO);
  EXPECT_EQ(os.MessageBoxA(nullptr, "a", "t", MB_YESNO), IDNO);
  EXPECT_EQ(os.MessageBoxA(nullptr, "b", "t", MB_YESNO), IDYES);
  EXPECT_EQ(os.MessageBoxA(reinterpret_cast<HWND>(0x40), "c\xE9", "T\xEAte", MB_OK), IDOK);
  ASSERT_EQ(machine.Boxes().size(), 3u);
  const sim::MessageBox& last = machine.Boxes()[2];
  EXPECT_EQ(last.owner, reinterpret_cast<HWND>(0x40));
  EXPECT_EQ(last.text, "c\xE9");
  EXPECT_EQ(last.title, "T\xEAte");
  EXPECT_EQ(last.type, MB_OK);
  EXPECT_EQ(last.answer, IDOK);
  EXPECT_EQ(machine.Boxes()[0].answer, IDNO);
}

TEST(SimProcesses, RecordTheStartPrioritiesAndTheResume) {
  sim::Machine machine;
  machine.AddFolder("C:\\Apps");
  machine.AddFile("C:\\DelUS.bat", "@echo off\r\n");
  machine.SetCurrentDirectory("C:\\Apps");
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process;
  char line[] = "\\DelUS.bat";
  ASSERT_TRUE(os.CreateProcessA(nullptr, line, nullptr, nullptr, FALSE,
                                CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, nullptr, "\\", &startup,
                                &process));
  EXPECT_NE(process.hProcess, process.hThread);
  EXPECT_NE(process.dwProcessId, 0u);
  EXPECT_TRUE(os.SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE));
  EXPECT_TRUE(os.SetPriorityClass(CurrentProcessHandle(), HIGH_PRIORITY_CLASS));
  EXPECT_TRUE(os.SetThreadPriority(CurrentThreadHandle(), THREAD_PRIORITY_TIME_CRITICAL));
  ASSERT_EQ(machine.Processes().size(), 1u);
  EXPECT_TRUE(machine.Processes()[0].suspended);
  EXPECT_EQ(os.ResumeThread(process.hThread), 1u);
  EXPECT_EQ(os.ResumeThread(process.hThread), 0u);
  EXPECT_EQ(machine.OpenHandleCount(), 2);
  os.CloseHandle(process.hThread);
  os.CloseHandle(process.hProcess);

  const sim::Process& p = machine.Processes()[0];
  EXPECT_EQ(p.application, "(null)");
  EXPECT_EQ(p.commandLine, "\\DelUS.bat");
  EXPECT_EQ(p.currentDirectory, "\\");
  EXPECT_EQ(p.creationFlags, static_cast<DWORD>(CREATE_SUSPENDED | IDLE_PRIORITY_CLASS));
  EXPECT_FALSE(p.hadEnvironment);
  EXPECT_EQ(p.startup.wShowWindow, SW_HIDE);
  EXPECT_EQ(p.threadPriority, THREAD_PRIORITY_IDLE);
  EXPECT_FALSE(p.suspended);
  ASSERT_GE(p.resumedAtCall, 0);
  EXPECT_EQ(machine.Journal()[static_cast<size_t>(p.resumedAtCall)].name, "ResumeThread");
  EXPECT_EQ(machine.Journal()[static_cast<size_t>(p.resumedAtCall)].result, "0x1") << "the first resume";
  EXPECT_EQ(machine.OwnPriorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(machine.OwnThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_EQ(machine.OpenHandleCount(), 0);

  char relative[] = "DelUS.bat";  // looked up in the current folder, C:\Apps
  EXPECT_FALSE(os.CreateProcessA(nullptr, relative, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(machine.Processes().size(), 1u);
}

// A name without an extension gets ".exe" added; the extension is looked
// for in the last name of the path, found by characters: under code page 932
// the second byte of hyo (0x95 0x5C) is no backslash, so "prog.<hyo>z" has
// one and is looked for as it is.
TEST(SimProcesses, TheExtensionIsLookedForInTheLastNameByCharacters) {
  struct {
    UINT codePage;
    const char* file;  // the only file there
    bool started;
  } cases[] = {
      {932, "C:\\Apps\\prog.\x95\x5Cz.exe", false},
      {932, "C:\\Apps\\prog.\x95\x5Cz", true},
      {1252, "C:\\Apps\\prog.\x95\x5Cz.exe", true},  // in 1252 the extension is in "prog."
      {932, "C:\\Apps\\prog.d\\run.exe", true},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage == 1252 ? 850 : c.codePage);
    machine.AddFile(c.file, "MZ");
    std::string name = c.file;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    std::vector<char> line(name.begin(), name.end());
    line.push_back('\0');
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    BOOL started = os.CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process);
    EXPECT_EQ(started != FALSE, c.started) << c.codePage << " " << c.file;
    if (started) {
      os.CloseHandle(process.hThread);
      os.CloseHandle(process.hProcess);
    }
  }
}

// Windows answers that the real-system side cannot show: Wine run as root
// ignores the read-only attribute when opening for write, and Wine 8 lets
// CREATE_ALWAYS drop a hidden attribute, maps a missing drive to
// ERROR_FILE_NOT_FOUND and ignores a refusal on the parent key.
TEST(SimWindowsOnly, ErrorsWineDoesNotGive) {
  sim::Machine machine;
  machine.AddFile("C:\\ro.txt", "r", FILE_ATTRIBUTE_READONLY);
  machine.AddFile("C:\\hidden.txt", "h", FILE_ATTRIBUTE_HIDDEN);
  machine.AddFile("C:\\Secret\\s.txt", "s");
  machine.DenyFileAccess("C:\\Secret\\s.txt");
  machine.DenyFileAccess("C:\\Secret");
  struct Open {
    const char* path;
    DWORD access;
    DWORD disposition;
    DWORD attributes;
    DWORD error;
    const char* what;
  };
  const Open opens[] = {
      {"C:\\ro.txt", GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, ERROR_ACCESS_DENIED,
       "read-only file opened to write"},
      {"C:\\ro.txt", GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, ERROR_ACCESS_DENIED,
       "read-only file replaced"},
      {"C:\\hidden.txt", GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, ERROR_ACCESS_DENIED,
       "hidden file replaced without the hidden attribute"},
      {"C:\\hidden.txt", GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, 0,
       "hidden file replaced with it"},
      {"Q:\\a.txt", GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, ERROR_PATH_NOT_FOUND,
       "a drive that does not exist"},
      {"C:\\Secret\\s.txt", GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, ERROR_ACCESS_DENIED,
       "a refused file"},
  };
  for (const Open& o : opens) {
    HANDLE h = os.CreateFileA(o.path, o.access, 0, nullptr, o.disposition, o.attributes, nullptr);
    EXPECT_EQ(h == INVALID_HANDLE_VALUE ? machine.LastError() : 0u, o.error) << o.what;
    if (h != INVALID_HANDLE_VALUE) os.CloseHandle(h);
  }
  EXPECT_EQ(machine.Content("C:\\ro.txt"), "r");
  EXPECT_FALSE(os.DeleteFileA("Q:\\a.txt"));
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(os.DeleteFileA("C:\\Secret\\s.txt"));
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  WIN32_FIND_DATAA entry;
  EXPECT_EQ(os.FindFirstFileA("C:\\Secret\\*.*", &entry), INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.LastError(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));

  machine.AddKey(HKEY_LOCAL_MACHINE, "Software\\Uninstall\\Old");
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, "Software\\Uninstall");
  HKEY key;
  EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "Software\\Uninstall\\New", &key), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(machine.KeyExists(HKEY_LOCAL_MACHINE, "Software\\Uninstall\\New"));
  EXPECT_EQ(os.RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Uninstall\\Old"), ERROR_SUCCESS);
  EXPECT_EQ(os.RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Uninstall"), ERROR_ACCESS_DENIED);

  // Since Vista a cut module path ends with a zero (Wine, like XP, leaves a byte of the path).
  machine.SetOwnPath("C:\\Apps\\Demo\\Uninstall.exe");
  char buffer[12];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(os.GetModuleFileNameA(nullptr, buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer), "C:\\Apps");
  EXPECT_EQ(buffer[8], '#');
}

TEST(SimHandles, AreUniqueSmallValuesCountedUntilReleased) {
  sim::Machine machine;
  machine.AddFile("C:\\a.txt");
  std::set<HANDLE> seen;
  std::vector<HANDLE> files;
  for (int i = 0; i < 3; ++i) {
    HANDLE h = os.CreateFileA("C:\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(seen.insert(h).second);
    files.push_back(h);
  }
  WIN32_FIND_DATAA entry;
  HANDLE find = os.FindFirstFileA("C:\\*", &entry);
  HKEY key;
  CreateKey(HKEY_CURRENT_USER, "Software", &key);
  EXPECT_TRUE(seen.insert(find).second);
  EXPECT_TRUE(seen.insert(reinterpret_cast<HANDLE>(key)).second);
  EXPECT_EQ(machine.OpenHandleCount(), 5);
  EXPECT_FALSE(os.CloseHandle(find)) << "a find handle closes with FindClose";
  EXPECT_TRUE(os.FindClose(find));
  EXPECT_EQ(os.RegCloseKey(key), ERROR_SUCCESS);
  for (HANDLE h : files) EXPECT_TRUE(os.CloseHandle(h));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
  HANDLE again = OpenRead("C:\\a.txt");
  EXPECT_EQ(seen.count(again), 0u) << "values are never reused";
  os.CloseHandle(again);
}

// UTF-8, given or as the ANSI code page (Windows' UTF-8 option), refuses
// the used-default report and WC_NO_BEST_FIT_CHARS as Windows documents it
// (Wine takes both); the other code pages refuse WC_ERR_INVALID_CHARS.
TEST(SimText, Utf8RefusesTheFlagsAndTheReportThatWindowsRefusesThere) {
  const struct {
    UINT ansi;
    UINT codePage;
    DWORD flags;
    bool report;
    DWORD error;  // 0: converted
  } cases[] = {
      {1252, CP_UTF8, WC_NO_BEST_FIT_CHARS, true, ERROR_INVALID_PARAMETER},
      {1252, CP_UTF8, WC_ERR_INVALID_CHARS, true, ERROR_INVALID_PARAMETER},
      {1252, CP_UTF8, WC_NO_BEST_FIT_CHARS, false, ERROR_INVALID_FLAGS},
      {1252, CP_UTF8, WC_ERR_INVALID_CHARS, false, 0},
      {65001, CP_ACP, WC_NO_BEST_FIT_CHARS, true, ERROR_INVALID_PARAMETER},
      {65001, CP_ACP, WC_ERR_INVALID_CHARS, false, 0},
      {1252, CP_ACP, WC_ERR_INVALID_CHARS, false, ERROR_INVALID_FLAGS},
      {1252, CP_ACP, WC_NO_BEST_FIT_CHARS, true, 0},
  };
  const WCHAR text[] = {'C', 0x00E9, 0};
  for (const auto& c : cases) {
    sim::Machine machine;
    if (c.ansi != 1252) machine.SetCodePages(c.ansi, c.ansi);
    char out[8] = {};
    BOOL used = FALSE;
    machine.SetLastError(0);
    int n = os.WideCharToMultiByte(c.codePage, c.flags, text, -1, out, sizeof out, nullptr,
                                   c.report ? &used : nullptr);
    std::string what = std::to_string(c.ansi) + " " + std::to_string(c.codePage) + " " +
                       std::to_string(c.flags) + (c.report ? " report" : "");
    EXPECT_EQ(n == 0, c.error != 0) << what;
    if (c.error != 0) {
      EXPECT_EQ(os.GetLastError(), c.error) << what;
    }
  }
}

}  // namespace
