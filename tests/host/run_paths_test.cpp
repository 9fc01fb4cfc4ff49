// The whole run where a path could name another program's files: an own path
// that the ANSI code page best-fits, double-byte names whose second byte is a
// backslash's, an install in a drive root. Each run is also held to the
// run's invariants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"
#include "tests/support/run_invariants.h"
#include "uninstall/run.h"

namespace {

// A program fully installed: its files, log, uninstaller and both keys.
struct Program {
  std::string folder, name, mainFile;

  std::string Exe() const { return folder + "\\Uninstall.exe"; }
  std::string Log() const { return folder + "\\INSTALL.LOG"; }
  std::string Entry() const { return std::string(kUninstallParent) + "\\" + name; }
  std::string Settings() const { return std::string(kProduct) + "\\" + name; }
  std::string LogContent() const { return mainFile + "\r\n" + folder + "\\readme.txt\r\n"; }

  void Install(sim::Machine& m) const {
    m.AddFile(mainFile, "MZ");
    m.AddFile(folder + "\\readme.txt", "hi");
    m.AddFile(Log(), LogContent());
    m.AddFile(Exe(), "MZ");
    m.SetValue(HKEY_LOCAL_MACHINE, Entry(), "DisplayName", name);
    m.SetValue(HKEY_LOCAL_MACHINE, Entry(), "UninstallString", "\"" + Exe() + "\"");
    m.SetValue(HKEY_CURRENT_USER, Settings(), "Son", "1");
  }

  bool Intact(const sim::Machine& m) const {
    return m.Exists(mainFile) && m.Exists(folder + "\\readme.txt") && m.Exists(Log()) &&
           m.Exists(Exe()) && m.KeyExists(HKEY_LOCAL_MACHINE, Entry()) &&
           m.KeyExists(HKEY_CURRENT_USER, Settings());
  }

  bool Removed(const sim::Machine& m) const {
    return !m.Exists(mainFile) && !m.Exists(folder + "\\readme.txt") && !m.Exists(Log()) &&
           !m.KeyExists(HKEY_LOCAL_MACHINE, Entry()) &&
           !m.KeyExists(HKEY_CURRENT_USER, Settings());
  }
};

std::vector<std::string> Faults(sim::Machine& machine, const invariants::RunInput& input,
                                const char* argumentText) {
  invariants::RunWatch watch(machine);
  int code = RunUninstall(sim::Machine::Ops(), argumentText);
  return watch.Check(input, code);
}

// Installed in C:\Apps\<fullwidth D>emo, which the ANSI functions report as
// C:\Apps\Demo, where another program lives: the run must not take that
// program's log for its own.
TEST(RunPaths, AnOwnPathTheAnsiCodePageBestFitsEndsWithTheErrorBox) {
  for (const char* args : {"", "/S"}) {
    sim::Machine machine;
    Program other{"C:\\Apps\\Demo", "Demo", "C:\\Apps\\Demo\\Demo.exe"};
    other.Install(machine);
    machine.SetOwnPath("C:\\Apps\\Demo\\Uninstall.exe");
    machine.SetTrueOwnPath(u"C:\\Apps\\\xFF24" u"emo\\Uninstall.exe");

    invariants::RunInput input;
    input.ownPath = "C:\\Apps\\Demo\\Uninstall.exe";
    input.ownPathExact = false;
    input.argumentText = args;
    input.logContent = other.LogContent();
    std::vector<std::string> faults = Faults(machine, input, args);
    EXPECT_TRUE(faults.empty()) << invariants::Describe(faults);

    ASSERT_EQ(machine.Boxes().size(), 1u) << args;
    EXPECT_EQ(machine.Boxes()[0].text, french::kErrorText) << args;
    EXPECT_TRUE(machine.CallsNamed("CreateFileA").empty()) << args << ": no log is opened";
    EXPECT_TRUE(other.Intact(machine)) << args;
  }
}

struct DoubleByteCase {
  const char* what;
  UINT codePage;
  Program program;
  Program namesake;  // a program named after the part behind the false backslash
};

// Hyo (0x95 0x5C) kei san in 932; sei (0xD5 0x5C) pin in 936.
const DoubleByteCase kDoubleByteCases[] = {
    {"932", 932,
     {"C:\\Apps\\\x95\\\x8C\x76\x8E\x5A", "\x95\\\x8C\x76\x8E\x5A",
      "C:\\Apps\\\x95\\\x8C\x76\x8E\x5A\\\x95\\\x8C\x76\x8E\x5A.exe"},
     {"C:\\Apps\\Keisan", "\x8C\x76\x8E\x5A", "C:\\Apps\\Keisan\\Keisan.exe"}},
    {"936", 936,
     {"C:\\Apps\\\xD5\\\xC6\xB7", "\xD5\\\xC6\xB7", "C:\\Apps\\\xD5\\\xC6\xB7\\\xD5\\\xC6\xB7.exe"},
     {"C:\\Apps\\Pin", "\xC6\xB7", "C:\\Apps\\Pin\\Pin.exe"}},
};

TEST(RunPaths, ADoubleByteNameIsCutAtItsRealBackslashesOnly) {
  for (const DoubleByteCase& c : kDoubleByteCases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage);
    c.program.Install(machine);
    c.namesake.Install(machine);
    machine.SetOwnPath(c.program.Exe());
    machine.AddRunningImage(c.program.Exe());
    machine.AddFile(c.program.folder + "\\left.txt", "mine");

    invariants::RunInput input;
    input.ownPath = c.program.Exe();
    input.ansiCodePage = c.codePage;
    input.logContent = c.program.LogContent();
    std::vector<std::string> faults = Faults(machine, input, "");
    EXPECT_TRUE(faults.empty()) << c.what << "\n" << invariants::Describe(faults);

    ASSERT_EQ(machine.Boxes().size(), 3u) << c.what;
    EXPECT_EQ(machine.Boxes()[0].text, french::ConfirmText(c.program.name)) << c.what;
    EXPECT_EQ(machine.Boxes()[1].text, french::LeftoverText(c.program.folder)) << c.what;
    EXPECT_TRUE(c.program.Removed(machine)) << c.what;
    EXPECT_TRUE(c.namesake.Intact(machine)) << c.what;
    // The system reads names by characters: one folder and one key for the
    // program, each named with both bytes of its kanji.
    const size_t apps = sizeof "C:\\Apps\\" - 1;
    EXPECT_EQ(machine.List("C:\\Apps"),
              (std::vector<std::string>{c.namesake.folder.substr(apps), c.program.folder.substr(apps)}))
        << c.what;
    EXPECT_EQ(machine.SubkeyNames(HKEY_LOCAL_MACHINE, kUninstallParent),
              std::vector<std::string>{c.namesake.name})
        << c.what;
    ASSERT_EQ(machine.CallsNamed("FindFirstFileA").size(), 1u) << c.what;
    EXPECT_EQ(machine.CallsNamed("FindFirstFileA")[0].args[0], c.program.folder + "\\*.*") << c.what;
    ASSERT_TRUE(machine.Exists("C:\\DelUS.bat")) << c.what;
    EXPECT_NE(machine.Content("C:\\DelUS.bat").find("rmdir \"" + c.program.folder + "\"\r\n"),
              std::string::npos)
        << c.what;
  }
}

// C:\Uninstall.exe started from drive D: the script at D:\DelUS.bat deletes
// the exe and itself and removes no folder: a bare "C:" is the command
// interpreter's current directory on drive C.
TEST(RunPaths, ARootInstallGetsAScriptThatRemovesNoFolder) {
  sim::Machine machine;
  machine.AddDrive('D');
  machine.AddFolder("D:\\Work");
  machine.SetCurrentDirectory("D:\\Work");
  machine.SetOwnPath("C:\\Uninstall.exe");
  machine.AddRunningImage("C:\\Uninstall.exe");
  machine.AddFile("C:\\Demo.exe", "MZ");
  machine.AddFile("C:\\INSTALL.LOG", "C:\\Demo.exe\r\n");

  invariants::RunInput input;
  input.ownPath = "C:\\Uninstall.exe";
  input.argumentText = "/S";
  input.logContent = "C:\\Demo.exe\r\n";
  std::vector<std::string> faults = Faults(machine, input, "/S");
  EXPECT_TRUE(faults.empty()) << invariants::Describe(faults);

  EXPECT_FALSE(machine.Exists("C:\\Demo.exe"));
  ASSERT_TRUE(machine.Exists("D:\\DelUS.bat"));
  // No "rmdir" line: the removal of the folder is the only line missing.
  std::string script = machine.Content("D:\\DelUS.bat");
  EXPECT_EQ(script.find("rmdir"), std::string::npos);
  EXPECT_NE(script.find(":Removed\r\n:End\r\ndel \"D:\\DelUS.bat\"\r\n"), std::string::npos);
  ASSERT_EQ(machine.Processes().size(), 1u);
}

}  // namespace
