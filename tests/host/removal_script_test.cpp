// The removal script: its exact bytes, its place and access list, how its
// process is started, and when the run writes none.
#include "uninstall/removal_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/removal_script.h"
#include "uninstall/paths.h"
#include "uninstall/run.h"

namespace {

const char kScript[] = "C:\\DelUS.bat";
const char kUserSid[] = "S-1-5-21-3623811015-3361044348-30300820-1013";
const char kSystem[] = "C:\\Windows\\System32";
const char kInterpreter[] = "C:\\Windows\\System32\\cmd.exe";

// The lines for an own path and folder as they stand in the script; an empty
// folder (an install in a drive's root) has no rmdir line.
std::string ScriptFor(const std::string& ownPath, const std::string& folder,
                      const std::string& script = kScript, const std::string& system = kSystem) {
  return expected::RemovalScript(ownPath, folder, script, system);
}

// The command line the script's interpreter gets.
std::string CommandLineFor(const std::string& script = kScript,
                           const std::string& interpreter = kInterpreter) {
  return "\"" + interpreter + "\" /D /E:ON /V:OFF /C " + script;
}

// Calls the stage as the run does, with our own path and its folder as the
// run works them out; returns where the stage's calls begin in the journal.
size_t LaunchFor(sim::Machine& m) {
  const WindowsOps& os = sim::Machine::Ops();
  char ownPath[MAX_PATH];
  EXPECT_TRUE(FetchOwnPath(os, ownPath, sizeof ownPath));
  std::string folder(ownPath, static_cast<size_t>(FindLastCharacter(os, ownPath, '\\')));
  size_t start = m.Journal().size();
  LaunchRemovalScript(os, ownPath, folder.c_str());
  return start;
}

// Index of the first journal entry with that name at or after from, or -1.
int IndexOf(const sim::Machine& m, const std::string& name, int from = 0) {
  const std::vector<sim::Call>& journal = m.Journal();
  for (size_t i = static_cast<size_t>(from); i < journal.size(); ++i) {
    if (journal[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The n-th of the hundred numbered names: C:\DelUS.bat, C:\DelUS1.bat ...
std::string NumberedName(int n) {
  return n == 0 ? std::string(kScript) : "C:\\DelUS" + std::to_string(n) + ".bat";
}

// The first count numbered names taken by another user's files or folders.
void TakeNumberedNames(sim::Machine& m, int count, bool folders) {
  for (int n = 0; n < count; ++n) {
    if (folders) {
      m.AddFolder(NumberedName(n));
    } else {
      m.AddFile(NumberedName(n), "x");
    }
  }
}

void ExpectNumberedNamesIntact(const sim::Machine& m, int count, bool folders,
                               const std::string& what) {
  for (int n = 0; n < count; ++n) {
    ASSERT_TRUE(m.Exists(NumberedName(n))) << what << ": " << NumberedName(n);
    EXPECT_EQ(m.IsFolder(NumberedName(n)), folders) << what << ": " << NumberedName(n);
    if (!folders) {
      EXPECT_EQ(m.Content(NumberedName(n)), "x") << what << ": " << NumberedName(n);
    }
  }
}

// "C:\DelUS-" and eight upper-case hexadecimal digits, then ".bat".
bool IsUnforeseenName(const std::string& path) {
  return std::regex_match(path, std::regex("C:\\\\DelUS-[0-9A-F]{8}\\.bat"));
}

// The names CreateFileA was asked for, in order.
std::vector<std::string> NamesTried(const sim::Machine& m) {
  std::vector<std::string> names;
  for (const sim::Call& c : m.CallsNamed("CreateFileA")) names.push_back(c.args[0]);
  return names;
}

class RemovalScriptTest : public ::testing::Test {
 protected:
  RemovalScriptTest() { machine.SetUserSid(kUserSid); }

  void Install(const std::string& exe) {
    machine.SetOwnPath(exe);
    machine.AddRunningImage(exe);
  }

  size_t Launch() { return LaunchFor(machine); }

  // Nothing written, nothing started, every handle released.
  void ExpectNothingStarted(const std::string& what) {
    EXPECT_TRUE(machine.Processes().empty()) << what;
    EXPECT_TRUE(machine.CallsNamed("WriteFile").empty()) << what;
    EXPECT_EQ(machine.OwnPriorityClass(), 0x20u) << what;
    EXPECT_EQ(machine.OpenHandleCount(), 0) << what;
  }

  sim::Machine machine;
};

// The script names everything by its full path and ends: ten quick tries
// while our process ends, then one every two seconds (ping waits), then it
// gives up and deletes itself, leaving the exe and its folder. Its first line turns
// delayed expansion off whatever the interpreter was started with, so that a
// "!" in a path stays itself.
TEST_F(RemovalScriptTest, WorkedExampleByteForByte) {
  Install("C:\\Program Files\\Demo\\Remove.exe");
  Launch();
  const std::string expected =
      "setlocal DisableDelayedExpansion\r\n"
      "set /a DelUS=0\r\n"
      ":Repeat\r\n"
      "del \"C:\\Program Files\\Demo\\Remove.exe\"\r\n"
      "if not exist \"C:\\Program Files\\Demo\\Remove.exe\" goto Removed\r\n"
      "set /a DelUS+=1\r\n"
      "if %DelUS% GEQ 25 goto End\r\n"
      "if %DelUS% GEQ 10 \"C:\\Windows\\System32\\ping.exe\" -n 3 127.0.0.1 >nul\r\n"
      "goto Repeat\r\n"
      ":Removed\r\n"
      "rmdir \"C:\\Program Files\\Demo\"\r\n"
      ":End\r\n"
      "del \"C:\\DelUS.bat\"\r\n";
  ASSERT_TRUE(machine.Exists(kScript));
  EXPECT_EQ(machine.Content(kScript), expected);
  EXPECT_EQ(machine.Content(kScript).size(), 356u);
  ASSERT_EQ(machine.CallsNamed("WriteFile").size(), 1u);
  EXPECT_EQ(machine.CallsNamed("WriteFile")[0].args[2], "0x164");  // no terminating zero
}

TEST_F(RemovalScriptTest, ProcessIsStartedHiddenSuspendedAtIdleFromTheRoot) {
  Install("C:\\Program Files\\Demo\\Remove.exe");
  Launch();
  ASSERT_EQ(machine.Processes().size(), 1u);
  const sim::Process& p = machine.Processes()[0];
  // The system's own interpreter by its full path, without AutoRun, with
  // extensions on and delayed expansion off, whatever the registry says.
  EXPECT_EQ(p.application, kInterpreter);
  EXPECT_EQ(p.commandLine, CommandLineFor());
  EXPECT_EQ(p.currentDirectory, "C:\\");
  EXPECT_EQ(p.creationFlags, 0x44u);
  EXPECT_EQ(p.inheritHandles, FALSE);
  EXPECT_FALSE(p.hadEnvironment);
  EXPECT_EQ(p.startup.cb, sizeof(STARTUPINFOA));
  EXPECT_EQ(p.startup.dwFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(p.startup.wShowWindow, SW_HIDE);
  const STARTUPINFOA& s = p.startup;
  EXPECT_TRUE(s.lpReserved == nullptr && s.lpDesktop == nullptr && s.lpTitle == nullptr &&
              s.dwX == 0 && s.dwY == 0 && s.dwXSize == 0 && s.dwYSize == 0 &&
              s.dwXCountChars == 0 && s.dwYCountChars == 0 && s.dwFillAttribute == 0 &&
              s.cbReserved2 == 0 && s.lpReserved2 == nullptr && s.hStdInput == nullptr &&
              s.hStdOutput == nullptr && s.hStdError == nullptr)
      << "every other field of STARTUPINFO is zero";
  EXPECT_EQ(p.threadPriority, THREAD_PRIORITY_IDLE);
  EXPECT_FALSE(p.suspended);
  EXPECT_EQ(machine.OwnThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_EQ(machine.OwnPriorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RemovalScriptTest, ResumedOnlyAfterBothPrioritiesAndHandlesClosedInOrder) {
  Install("C:\\Program Files\\Demo\\Remove.exe");
  Launch();
  int created = IndexOf(machine, "CreateProcessA");
  ASSERT_GE(created, 0);
  const std::vector<sim::Call>& j = machine.Journal();
  int idle = IndexOf(machine, "SetThreadPriority", created);
  int critical = IndexOf(machine, "SetThreadPriority", idle + 1);
  int high = IndexOf(machine, "SetPriorityClass", created);
  int processClosed = IndexOf(machine, "CloseHandle", created);
  int resumed = IndexOf(machine, "ResumeThread", created);
  int threadClosed = IndexOf(machine, "CloseHandle", processClosed + 1);
  ASSERT_TRUE(idle > created && critical > idle && high > critical && processClosed > high &&
              resumed > processClosed && threadClosed > resumed);
  const std::string thread = j[static_cast<size_t>(idle)].args[0];
  EXPECT_EQ(j[static_cast<size_t>(idle)].args[1], "0xfffffff1");  // THREAD_PRIORITY_IDLE
  EXPECT_EQ(j[static_cast<size_t>(critical)].args[1], "0xf");     // TIME_CRITICAL, our own
  EXPECT_NE(j[static_cast<size_t>(critical)].args[0], thread);
  EXPECT_EQ(j[static_cast<size_t>(high)].args[1], "0x80");
  EXPECT_NE(j[static_cast<size_t>(processClosed)].args[0], thread);  // the process handle first
  EXPECT_EQ(j[static_cast<size_t>(resumed)].args[0], thread);
  EXPECT_EQ(j[static_cast<size_t>(threadClosed)].args[0], thread);
  ASSERT_EQ(machine.Processes().size(), 1u);
  EXPECT_EQ(machine.Processes()[0].resumedAtCall, resumed);
}

TEST_F(RemovalScriptTest, ScriptIsWrittenAndClosedBeforeItsProcessStarts) {
  Install("C:\\Program Files\\Demo\\Remove.exe");
  int created = IndexOf(machine, "CreateFileA", static_cast<int>(Launch()));
  ASSERT_GE(created, 0);
  int written = IndexOf(machine, "WriteFile", created);
  int closed = IndexOf(machine, "CloseHandle", written);
  int started = IndexOf(machine, "CreateProcessA", created);
  ASSERT_TRUE(written > created && closed > written && started > closed);
  const std::vector<sim::Call>& j = machine.Journal();
  EXPECT_EQ(j[static_cast<size_t>(closed)].args[0], j[static_cast<size_t>(written)].args[0]);
  // Made new, under its full name.
  EXPECT_EQ(j[static_cast<size_t>(created)].args,
            (std::vector<std::string>{kScript, "0x40000000", "0x0", "ptr", "0x1", "0x8000080",
                                      "0x0"}));
  EXPECT_TRUE(machine.CallsNamed("DeleteFileA").empty()) << "nothing is deleted to make room";
}

TEST_F(RemovalScriptTest, ScriptIsCreatedWithAProtectedListOfUserSystemAndAdministrators) {
  Install("C:\\Program Files\\Demo\\Remove.exe");
  Launch();
  sim::FileSecurity security = machine.CreatedSecurity(kScript);
  EXPECT_TRUE(security.given);
  EXPECT_TRUE(security.daclPresent);
  EXPECT_TRUE(security.daclProtected) << "the drive root's entries must not be inherited";
  ASSERT_EQ(security.dacl.size(), 3u);
  const char* const sids[] = {kUserSid, "S-1-5-18", "S-1-5-32-544"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(security.dacl[i].sid, sids[i]);
    EXPECT_EQ(security.dacl[i].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(security.dacl[i].flags, 0);
    EXPECT_EQ(security.dacl[i].mask, static_cast<DWORD>(FILE_ALL_ACCESS));
  }
}

TEST_F(RemovalScriptTest, UserSidOfTheLargestSizeFits) {
  // 15 subauthorities: 68 bytes, the most a SID can have.
  const char kLongest[] = "S-1-5-21-1-2-3-4-5-6-7-8-9-10-11-12-13-4294967295";
  machine.SetUserSid(kLongest);
  Install("C:\\Program Files\\Demo\\Remove.exe");
  Launch();
  ASSERT_TRUE(machine.Exists(kScript));
  sim::FileSecurity security = machine.CreatedSecurity(kScript);
  ASSERT_EQ(security.dacl.size(), 3u);
  EXPECT_EQ(security.dacl[0].sid, kLongest);
  EXPECT_EQ(machine.Processes().size(), 1u);
}

struct PathCase {
  const char* what;
  UINT ansi, oem;
  const char* exe;           // ANSI bytes
  const char* scriptPath;    // as the script names it
  const char* scriptFolder;  // as the script names it
};

const PathCase kPathCases[] = {
    {"e acute under 850", 1252, 850, "C:\\Caf\xE9\\Remove.exe", "C:\\Caf\x82\\Remove.exe",
     "C:\\Caf\x82"},
    {"e acute under 437", 1252, 437, "C:\\Caf\xE9\\Remove.exe", "C:\\Caf\x82\\Remove.exe",
     "C:\\Caf\x82"},
    // The second byte of the kanji 0x95 0x5C is a backslash byte.
    {"double-byte name", 932, 932, "C:\\Apps\\\x95\x5C.exe", "C:\\Apps\\\x95\x5C.exe",
     "C:\\Apps"},
    {"double-byte folder", 932, 932, "C:\\Apps\\\x95\x5C\\Remove.exe",
     "C:\\Apps\\\x95\x5C\\Remove.exe", "C:\\Apps\\\x95\x5C"},
    // A bare "C:" would be the command interpreter's current directory on C:.
    {"drive root", 1252, 850, "C:\\Remove.exe", "C:\\Remove.exe", ""},
    {"another drive's root", 1252, 850, "D:\\Remove.exe", "D:\\Remove.exe", ""},
    {"percent in the folder", 1252, 850, "C:\\Apps\\100%\\Remove.exe",
     "C:\\Apps\\100%%\\Remove.exe", "C:\\Apps\\100%%"},
    {"a variable's name between two percents", 1252, 850, "C:\\%TEMP%\\%x.exe",
     "C:\\%%TEMP%%\\%%x.exe", "C:\\%%TEMP%%"},
};

TEST_F(RemovalScriptTest, PathsAreWrittenInTheOemCodePageWithPercentsDoubled) {
  for (const PathCase& c : kPathCases) {
    sim::Machine m;
    m.AddDrive('D');
    m.SetCodePages(c.ansi, c.oem);
    m.SetOwnPath(c.exe);
    m.AddRunningImage(c.exe);
    LaunchFor(m);
    ASSERT_TRUE(m.Exists(kScript)) << c.what;
    EXPECT_EQ(m.Content(kScript), ScriptFor(c.scriptPath, c.scriptFolder)) << c.what;
    EXPECT_EQ(m.Processes().size(), 1u) << c.what;
  }
}

// The OEM code page's best fit turns letters it lacks into others: the
// script would delete another program's files (OE ligature to O, an ellipsis
// to a dot that Windows drops), hold a wildcard (the euro sign to "?"), or
// end its quotes early and run the rest of the name as commands (curly
// quotes to plain ones, a bullet to a control byte). Such a path gets no
// script: the file made for it goes again and nothing is started.
TEST_F(RemovalScriptTest, APathTheOemCodePageCannotNameExactlyGetsNoScript) {
  struct {
    UINT oem;
    const char* exe;
  } cases[] = {
      {850, "C:\\Apps\\\x8Cuvre\\Remove.exe"},   // OE ligature
      {850, "C:\\Apps\\Demo\x85\\Remove.exe"},   // ellipsis
      {850, "C:\\Apps\\Jeu\x80\\Remove.exe"},    // euro sign
      {437, "C:\\Apps\\Jeu\x80\\Remove.exe"},
      {437, "C:\\Apps\\\xC0rbol\\Remove.exe"},  // A grave: 437 has none
      {850, "C:\\Apps\\Demo\\R\x8Cmove.exe"},     // in the file's name only
      {850, "C:\\Apps\\a\x93 & del /q C:\\* & \x94" "b\\Remove.exe"},  // curly quotes
      {437, "C:\\Apps\\a\x93 & del /q C:\\* & \x94" "b\\Remove.exe"},
      {850, "C:\\Apps\\a\x84" "b\\Remove.exe"},  // low double quote
      {850, "C:\\Apps\\a\x95" "b\\Remove.exe"},  // bullet: becomes a control byte
      {437, "C:\\Apps\\a\x95" "b\\Remove.exe"},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.SetCodePages(1252, c.oem);
    m.SetOwnPath(c.exe);
    m.AddRunningImage(c.exe);
    LaunchFor(m);
    std::string what = std::string(c.exe) + " " + std::to_string(c.oem);
    EXPECT_FALSE(m.Exists(kScript)) << what;
    EXPECT_TRUE(m.Processes().empty()) << what;
    EXPECT_TRUE(m.CallsNamed("WriteFile").empty()) << what;
    EXPECT_EQ(m.OpenHandleCount(), 0) << what;
  }
}

// The run's own path is checked once more when the script is written: a
// path fetched again that is not exactly the true path, or not the one the
// run worked with, gets no script.
TEST_F(RemovalScriptTest, OurPathFetchedAgainMustBeTheRunsExactly) {
  struct {
    const char* what;
    void (*change)(sim::Machine&, void*);
  } cases[] = {
      {"another path", [](sim::Machine& m, void*) { m.SetOwnPath("C:\\Apps\\Other\\Remove.exe"); }},
      {"a best-fit stand-in",
       [](sim::Machine& m, void*) { m.SetTrueOwnPath(u"C:\\Apps\\\xFF24" u"emo\\Remove.exe"); }},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    const WindowsOps& os = sim::Machine::Ops();
    m.BeforeCall("GetModuleFileNameA", 1, c.change, nullptr);
    LaunchRemovalScript(os, "C:\\Apps\\Demo\\Remove.exe", "C:\\Apps\\Demo");
    EXPECT_FALSE(m.Exists(kScript)) << c.what;
    EXPECT_TRUE(m.Processes().empty()) << c.what;
    EXPECT_EQ(m.OpenHandleCount(), 0) << c.what;
  }
}

// A script that was not written whole would run whatever part of it is there.
TEST_F(RemovalScriptTest, AScriptNotWrittenWholeIsDeletedAndNeverStarted) {
  const DWORD whole = static_cast<DWORD>(
      ScriptFor("C:\\Program Files\\Demo\\Remove.exe", "C:\\Program Files\\Demo").size());
  for (DWORD shortBy : {DWORD{0}, DWORD{1}, whole}) {
    sim::Machine m;
    m.SetOwnPath("C:\\Program Files\\Demo\\Remove.exe");
    if (shortBy == 0) {
      m.FailCall("WriteFile", 1, ERROR_DISK_FULL);
    } else {
      m.ShortenWrite(1, whole - shortBy);
    }
    LaunchFor(m);
    EXPECT_FALSE(m.Exists(kScript)) << shortBy;
    EXPECT_TRUE(m.CallsNamed("CreateProcessA").empty()) << shortBy;
    std::vector<sim::Call> deletes = m.CallsNamed("DeleteFileA");
    ASSERT_EQ(deletes.size(), 1u) << shortBy;
    EXPECT_EQ(deletes[0].args[0], kScript) << shortBy;
    EXPECT_EQ(m.OpenHandleCount(), 0) << shortBy;
  }
}

// Own paths of the full 259 bytes: with every "%" doubled the text is longer
// than the 1024 bytes that wsprintfA writes in one call.
TEST_F(RemovalScriptTest, LongestPathsGiveTheWholeScript) {
  struct {
    const char* what;
    std::string exe, scriptPath, scriptFolder;
  } cases[] = {
      {"plain", "C:\\" + std::string(250, 'a') + "\\b.exe", "", ""},
      {"all percents", "C:\\" + std::string(250, '%') + "\\%.exe",
       "C:\\" + std::string(500, '%') + "\\%%.exe", "C:\\" + std::string(500, '%')},
  };
  cases[0].scriptPath = cases[0].exe;
  cases[0].scriptFolder = "C:\\" + std::string(250, 'a');
  for (const auto& c : cases) {
    ASSERT_EQ(c.exe.size(), 259u);
    sim::Machine m;
    m.SetOwnPath(c.exe);
    m.AddRunningImage(c.exe);
    LaunchFor(m);
    ASSERT_TRUE(m.Exists(kScript)) << c.what;
    std::string expected = ScriptFor(c.scriptPath, c.scriptFolder);
    EXPECT_EQ(m.Content(kScript), expected) << c.what;
    for (const sim::Call& call : m.CallsNamed("wsprintfA")) {
      EXPECT_LT(std::stoul(call.result, nullptr, 16), 1024u) << c.what << ": a piece was cut";
    }
  }
}

TEST_F(RemovalScriptTest, ScriptGoesToTheRootOfTheCurrentDrive) {
  machine.AddDrive('D');
  machine.AddFolder("D:\\Work");
  machine.SetCurrentDirectory("D:\\Work");
  Install("C:\\Apps\\Demo\\Remove.exe");
  Launch();
  EXPECT_FALSE(machine.Exists(kScript));
  ASSERT_TRUE(machine.Exists("D:\\DelUS.bat"));
  EXPECT_EQ(machine.Content("D:\\DelUS.bat"),
            ScriptFor("C:\\Apps\\Demo\\Remove.exe", "C:\\Apps\\Demo", "D:\\DelUS.bat"));
  ASSERT_EQ(machine.Processes().size(), 1u);
  EXPECT_EQ(machine.Processes()[0].currentDirectory, "D:\\");
  EXPECT_EQ(machine.Processes()[0].commandLine, CommandLineFor("D:\\DelUS.bat"));
}

// The interpreter cannot take a network path as its current directory: the
// script goes to the root of the system folder's drive, and says so by name.
TEST_F(RemovalScriptTest, FromANetworkFolderTheScriptGoesToTheSystemDrive) {
  machine.AddDrive('D');
  machine.SetSystemDirectory("D:\\WINDOWS\\system32");
  machine.AddFile("D:\\WINDOWS\\system32\\cmd.exe", "MZ");
  machine.SetNetworkCurrentDirectory("\\\\server\\share\\tools");
  Install("C:\\Apps\\Demo\\Remove.exe");
  Launch();
  EXPECT_FALSE(machine.Exists(kScript));
  ASSERT_TRUE(machine.Exists("D:\\DelUS.bat"));
  EXPECT_EQ(machine.Content("D:\\DelUS.bat"),
            ScriptFor("C:\\Apps\\Demo\\Remove.exe", "C:\\Apps\\Demo", "D:\\DelUS.bat",
                      "D:\\WINDOWS\\system32"));
  ASSERT_EQ(machine.Processes().size(), 1u);
  EXPECT_EQ(machine.Processes()[0].application, "D:\\WINDOWS\\system32\\cmd.exe");
  EXPECT_EQ(machine.Processes()[0].currentDirectory, "D:\\");
}

// The system folder goes, as it is, into the command line and the script: one
// that every code page might not spell alike, or that a quotation mark or a
// "%" would change, gets no script.
TEST_F(RemovalScriptTest, ASystemFolderThatCannotBeNamedAsItIsGetsNoScript) {
  for (const char* folder : {"C:\\WIND\xD6WS\\system32", "C:\\Win\"dows\\system32",
                             "C:\\Win%dows%\\system32", "\\\\server\\share\\system32",
                             "Windows\\system32", ""}) {
    sim::Machine m;
    m.SetSystemDirectory(folder);
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    m.AddRunningImage("C:\\Apps\\Demo\\Remove.exe");
    LaunchFor(m);
    EXPECT_TRUE(m.CallsNamed("CreateFileA").empty()) << folder;
    EXPECT_TRUE(m.Processes().empty()) << folder;
    EXPECT_EQ(m.OpenHandleCount(), 0) << folder;
  }
  sim::Machine m;
  m.FailCall("GetSystemDirectoryA", 1, ERROR_NOT_ENOUGH_MEMORY);
  m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
  LaunchFor(m);
  EXPECT_TRUE(m.CallsNamed("CreateFileA").empty());
}

// Windows' del leaves a read-only, hidden or system file where it is: our
// executable loses those three attributes, and keeps its others, before the
// script runs; no other file's attributes change.
TEST_F(RemovalScriptTest, OurExecutableIsMadeDeletableBeforeTheScriptRuns) {
  struct {
    DWORD attributes, after;
  } cases[] = {
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    const char* exe = "C:\\Apps\\Demo\\Remove.exe";
    m.SetOwnPath(exe);
    m.AddRunningImage(exe);
    m.SetAttributes(exe, c.attributes);
    m.AddFile("C:\\Apps\\Demo\\other.exe", "MZ", FILE_ATTRIBUTE_READONLY);
    LaunchFor(m);
    EXPECT_EQ(m.Attributes(exe), c.after) << c.attributes;
    EXPECT_EQ(m.Attributes("C:\\Apps\\Demo\\other.exe"),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    std::vector<sim::Call> sets = m.CallsNamed("SetFileAttributesA");
    ASSERT_EQ(sets.size(), 1u) << c.attributes;
    EXPECT_EQ(sets[0].args[0], exe);
    // Before the script's thread runs.
    ASSERT_EQ(m.Processes().size(), 1u);
    EXPECT_LT(IndexOf(m, "SetFileAttributesA"), m.Processes()[0].resumedAtCall);
  }
  // No script, no change.
  sim::Machine m;
  m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
  m.AddRunningImage("C:\\Apps\\Demo\\Remove.exe");
  m.SetAttributes("C:\\Apps\\Demo\\Remove.exe", FILE_ATTRIBUTE_READONLY);
  m.FailCall("CreateProcessA", 1, ERROR_NOT_ENOUGH_MEMORY);
  LaunchFor(m);
  EXPECT_EQ(m.Attributes("C:\\Apps\\Demo\\Remove.exe"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// Another run's script, or any file under the script's name, is never
// deleted, emptied or rewritten: the script takes the next free name.
TEST_F(RemovalScriptTest, AFileUnderTheScriptsNameIsNeverTouched) {
  struct {
    const char* what;
    void (*setUp)(sim::Machine&);
  } cases[] = {
      {"another run's script", [](sim::Machine& m) { m.AddFile(kScript, "echo planted\r\n"); }},
      {"read-only",
       [](sim::Machine& m) { m.AddFile(kScript, "echo planted\r\n", FILE_ATTRIBUTE_READONLY); }},
      {"held open by another process",
       [](sim::Machine& m) {
         m.AddFile(kScript, "echo planted\r\n");
         m.HoldOpen(kScript);
       }},
      {"access denied",
       [](sim::Machine& m) {
         m.AddFile(kScript, "echo planted\r\n");
         m.DenyFileAccess(kScript);
       }},
      {"made by another run while this one builds its access list",
       [](sim::Machine& m) {
         m.BeforeCall("CreateFileA", 1,
                      [](sim::Machine& other, void*) { other.AddFile(kScript, "echo planted\r\n"); },
                      nullptr);
       }},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    c.setUp(m);
    LaunchFor(m);
    ASSERT_TRUE(m.Exists(kScript)) << c.what;
    EXPECT_EQ(m.Content(kScript), "echo planted\r\n") << c.what;
    EXPECT_FALSE(m.CreatedSecurity(kScript).given) << c.what;
    ASSERT_TRUE(m.Exists("C:\\DelUS1.bat")) << c.what;
    EXPECT_EQ(m.Content("C:\\DelUS1.bat"),
              ScriptFor("C:\\Apps\\Demo\\Remove.exe", "C:\\Apps\\Demo", "C:\\DelUS1.bat"))
        << c.what;
    EXPECT_TRUE(m.CallsNamed("DeleteFileA").empty()) << c.what;
    ASSERT_EQ(m.Processes().size(), 1u) << c.what;
    EXPECT_EQ(m.Processes()[0].commandLine, CommandLineFor("C:\\DelUS1.bat")) << c.what;
  }
}

// Any user may make a folder at a drive's root: a folder holds a name as a
// file does.
TEST_F(RemovalScriptTest, TheScriptTakesTheFirstOfItsHundredNamesThatIsFree) {
  struct {
    int taken;         // \DelUS.bat and \DelUS1.bat ... up to this many names
    bool folders;      // taken by folders, not files
    const char* name;  // the script's
  } cases[] = {{1, false, "C:\\DelUS1.bat"},
               {10, false, "C:\\DelUS10.bat"},
               {99, false, "C:\\DelUS99.bat"},
               {1, true, "C:\\DelUS1.bat"},
               {99, true, "C:\\DelUS99.bat"}};
  for (const auto& c : cases) {
    sim::Machine m;
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    TakeNumberedNames(m, c.taken, c.folders);
    LaunchFor(m);
    std::string what = std::to_string(c.taken) + (c.folders ? " folders" : " files");
    std::vector<sim::Call> creates = m.CallsNamed("CreateFileA");
    EXPECT_EQ(creates.size(), static_cast<size_t>(c.taken + 1)) << what;
    ASSERT_EQ(m.Processes().size(), 1u) << what;
    EXPECT_EQ(m.Processes()[0].commandLine, CommandLineFor(c.name)) << what;
    EXPECT_EQ(m.Content(c.name), ScriptFor("C:\\Apps\\Demo\\Remove.exe", "C:\\Apps\\Demo", c.name))
        << what;
    ExpectNumberedNamesIntact(m, c.taken, c.folders, what);
    EXPECT_TRUE(m.CallsNamed("DeleteFileA").empty()) << what;
    EXPECT_EQ(m.OpenHandleCount(), 0) << what;
  }
}

// With all hundred names taken, the script gets a name that no one could
// make in advance, creates it new with its access list and deletes itself
// by it; what holds the hundred stays as it is.
TEST_F(RemovalScriptTest, WhenAllHundredNamesAreTakenTheScriptTakesOneNoOneCanForesee) {
  for (bool folders : {true, false}) {
    sim::Machine m;
    m.SetUserSid(kUserSid);
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    TakeNumberedNames(m, 100, folders);
    LaunchFor(m);
    std::string what = folders ? "folders" : "files";
    std::vector<std::string> tried = NamesTried(m);
    ASSERT_EQ(tried.size(), 101u) << what;
    const std::string& name = tried.back();
    EXPECT_TRUE(IsUnforeseenName(name)) << name;
    ASSERT_TRUE(m.Exists(name)) << what;
    EXPECT_EQ(m.Content(name), ScriptFor("C:\\Apps\\Demo\\Remove.exe", "C:\\Apps\\Demo", name)) << what;
    EXPECT_TRUE(m.CreatedSecurity(name).daclProtected) << what;
    ASSERT_EQ(m.Processes().size(), 1u) << what;
    EXPECT_EQ(m.Processes()[0].commandLine, CommandLineFor(name)) << what;
    ExpectNumberedNamesIntact(m, 100, folders, what);
    EXPECT_TRUE(m.CallsNamed("DeleteFileA").empty()) << what;
    EXPECT_EQ(m.OpenHandleCount(), 0) << what;
  }
}

// Each try's name differs from the one before, and two processes started
// at the same moment (the same counter) get different names.
TEST_F(RemovalScriptTest, UnforeseenNamesDifferForEveryTryAndEveryProcess) {
  auto namesFor = [](DWORD processId, int64_t counter, int taken) {
    sim::Machine m;
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    m.SetOwnProcessId(processId);
    m.SetPerformanceCounter(counter, 1);
    TakeNumberedNames(m, 100, true);
    for (int n = 1; n <= taken; ++n) m.FailCall("CreateFileA", 100 + n, ERROR_FILE_EXISTS);
    LaunchFor(m);
    std::vector<std::string> tried = NamesTried(m);
    EXPECT_EQ(tried.size(), static_cast<size_t>(101 + taken));
    EXPECT_EQ(m.Processes().size(), 1u);
    if (!tried.empty()) {
      EXPECT_TRUE(m.Exists(tried.back()));
    }
    return std::vector<std::string>(tried.begin() + std::min<size_t>(tried.size(), 100), tried.end());
  };
  std::vector<std::string> tries = namesFor(0x0F3C, 1000, 15);
  ASSERT_EQ(tries.size(), 16u);
  std::set<std::string> distinct(tries.begin(), tries.end());
  EXPECT_EQ(distinct.size(), tries.size());
  for (const std::string& name : tries) EXPECT_TRUE(IsUnforeseenName(name)) << name;

  std::vector<std::string> other = namesFor(0x0F40, 1000, 0);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(other[0], tries[0]) << "another process at the same counter";
  std::vector<std::string> later = namesFor(0x0F3C, 1001, 0);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_NE(later[0], tries[0]) << "the same process a tick later";
}

// Only a name that is taken sends the script on, to at most sixteen
// unforeseen names; nothing is deleted to make room.
TEST_F(RemovalScriptTest, AfterSixteenTakenNamesOrAnyOtherRefusalNoScriptIsWritten) {
  struct {
    const char* what;
    DWORD error;  // of every try past the hundred
    int tries;    // CreateFileA calls in all
  } cases[] = {
      {"every name taken", ERROR_FILE_EXISTS, 116},
      {"every name taken, as ERROR_ALREADY_EXISTS", ERROR_ALREADY_EXISTS, 116},
      {"the root refuses the file", ERROR_ACCESS_DENIED, 101},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    m.AddRunningImage("C:\\Apps\\Demo\\Remove.exe");
    TakeNumberedNames(m, 100, true);
    for (int n = 101; n <= 200; ++n) m.FailCall("CreateFileA", n, c.error);
    EXPECT_FALSE(LaunchRemovalScript(sim::Machine::Ops(), "C:\\Apps\\Demo\\Remove.exe",
                                     "C:\\Apps\\Demo"))
        << c.what;
    EXPECT_EQ(m.CallsNamed("CreateFileA").size(), static_cast<size_t>(c.tries)) << c.what;
    std::vector<std::string> root = m.List("C:\\");
    EXPECT_EQ(std::count_if(root.begin(), root.end(),
                            [](const std::string& name) { return name.rfind("DelUS", 0) == 0; }),
              100)
        << c.what << ": no script besides the hundred";
    ExpectNumberedNamesIntact(m, 100, true, c.what);
    EXPECT_TRUE(m.CallsNamed("DeleteFileA").empty()) << c.what;
    EXPECT_TRUE(m.Processes().empty()) << c.what;
    EXPECT_EQ(m.OwnPriorityClass(), 0x20u) << c.what;
    EXPECT_EQ(m.OpenHandleCount(), 0) << c.what;
  }
}

TEST_F(RemovalScriptTest, AnyFailingSecurityStepWritesNoScriptAndStartsNothing) {
  struct {
    const char* call;
    int nth;
  } steps[] = {
      {"OpenProcessToken", 1},
      {"GetTokenInformation", 1},
      {"InitializeSecurityDescriptor", 1},
      {"InitializeAcl", 1},
      {"AddAccessAllowedAce", 1},
      {"AddAccessAllowedAce", 2},
      {"AddAccessAllowedAce", 3},
      {"SetSecurityDescriptorDacl", 1},
      {"SetSecurityDescriptorControl", 1},
      // Only a name that is taken sends the script to the next one.
      {"CreateFileA", 1},
  };
  for (const auto& s : steps) {
    sim::Machine m;
    m.SetOwnPath("C:\\Apps\\Demo\\Remove.exe");
    m.AddRunningImage("C:\\Apps\\Demo\\Remove.exe");
    m.FailCall(s.call, s.nth, ERROR_ACCESS_DENIED);
    LaunchFor(m);
    std::string what = std::string(s.call) + " #" + std::to_string(s.nth);
    EXPECT_FALSE(m.Exists(kScript)) << what;
    EXPECT_TRUE(m.Processes().empty()) << what;
    EXPECT_TRUE(m.CallsNamed("CreateProcessA").empty()) << what;
    EXPECT_EQ(m.OwnPriorityClass(), 0x20u) << what;
    EXPECT_EQ(m.OpenHandleCount(), 0) << what << ": the token is closed";
    EXPECT_LE(m.CallsNamed("CreateFileA").size(), 1u) << what;
  }
}

// A script that no process runs would stay at the root for good: it goes.
TEST_F(RemovalScriptTest, AScriptThatCannotBeStartedGoesAndNothingElseHappens) {
  Install("C:\\Apps\\Demo\\Remove.exe");
  machine.FailCall("CreateProcessA", 1, ERROR_NOT_ENOUGH_MEMORY);
  Launch();
  EXPECT_FALSE(machine.Exists(kScript));
  EXPECT_TRUE(machine.CallsNamed("SetThreadPriority").empty());
  EXPECT_TRUE(machine.CallsNamed("SetPriorityClass").empty());
  EXPECT_EQ(machine.OwnPriorityClass(), 0x20u);
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

// --- The script in the whole run.


class RunScriptTest : public ::testing::Test {
 protected:
  RunScriptTest() {
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    machine.AddFile(kMain, "MZ");
    machine.AddFile(kLog, std::string(kMain) + "\r\n");
  }

  int Run(const char* argumentText) { return RunUninstall(sim::Machine::Ops(), argumentText); }

  sim::Machine machine;
};

TEST_F(RunScriptTest, BothModesEndWithTheScriptStartedAfterTheClosingMessage) {
  for (const char* args : {"", "/S"}) {
    sim::Machine m;
    m.SetOwnPath(kExe);
    m.AddRunningImage(kExe);
    m.AddFile(kMain, "MZ");
    m.AddFile(kLog, std::string(kMain) + "\r\n");
    EXPECT_EQ(RunUninstall(sim::Machine::Ops(), args), 0);
    ASSERT_TRUE(m.Exists(kScript)) << args;
    EXPECT_EQ(m.Content(kScript), ScriptFor(kExe, "C:\\Apps\\Demo")) << args;
    ASSERT_EQ(m.Processes().size(), 1u) << args;
    EXPECT_FALSE(m.Processes()[0].suspended) << args;
    int created = IndexOf(m, "CreateProcessA");
    int lastBox = -1;
    for (int i = 0; (i = IndexOf(m, "MessageBoxA", i)) >= 0; ++i) lastBox = i;
    EXPECT_EQ(lastBox >= 0, args[0] == '\0') << args;
    EXPECT_LT(lastBox, created) << args;
    // Nothing follows the script's start but the release of its thread.
    EXPECT_EQ(m.Journal().back().name, "CloseHandle") << args;
    EXPECT_EQ(m.OpenHandleCount(), 0) << args;
  }
}

TEST_F(RunScriptTest, RunsThatEndEarlyWriteNoScript) {
  struct {
    const char* what;
    const char* args;
    void (*setUp)(sim::Machine&);
  } cases[] = {
      {"answer No", "", [](sim::Machine& m) { m.ScriptAnswer(IDNO); }},
      {"rights probe refused", "/S",
       [](sim::Machine& m) {
         m.AddKey(HKEY_LOCAL_MACHINE, kEntry);
         m.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
       }},
      {"error box: log held open", "/S", [](sim::Machine& m) { m.HoldOpen(kLog); }},
      {"error box: own path unknown", "",
       [](sim::Machine& m) { m.FailCall("GetModuleFileNameA", 0, ERROR_NOT_ENOUGH_MEMORY); }},
  };
  for (const auto& c : cases) {
    sim::Machine m;
    m.SetOwnPath(kExe);
    m.AddRunningImage(kExe);
    m.AddFile(kMain, "MZ");
    m.AddFile(kLog, std::string(kMain) + "\r\n");
    c.setUp(m);
    EXPECT_EQ(RunUninstall(sim::Machine::Ops(), c.args), 0) << c.what;
    EXPECT_FALSE(m.Exists(kScript)) << c.what;
    EXPECT_TRUE(m.CallsNamed("CreateProcessA").empty()) << c.what;
    EXPECT_TRUE(m.CallsNamed("OpenProcessToken").empty()) << c.what;
  }
}

TEST_F(RunScriptTest, ScriptIsStartedWhateverTheCleanupAchieved) {
  machine.HoldOpen(kMain);
  machine.AddFile("C:\\Apps\\Demo\\left.txt");
  machine.FailCall("RegCreateKeyExA", 2, ERROR_ACCESS_DENIED);
  Run("/S");
  EXPECT_TRUE(machine.Exists(kMain));
  ASSERT_EQ(machine.Processes().size(), 1u);
  EXPECT_EQ(machine.Processes()[0].commandLine, CommandLineFor());
}

}  // namespace
