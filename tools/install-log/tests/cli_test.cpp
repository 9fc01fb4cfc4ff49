// The command line: exit codes that a build pipeline can rely on, and no
// file written when make refuses.
#include "tools/install-log/cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/install-log/tests/temp_folder.h"

namespace {

// What one run of the tool leaves behind. The two streams are kept apart so that a test can tell a
// report from an error message.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the tool inside the test process. The arguments start with the subcommand, as no program
// name is passed in front.
Outcome RunTool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  int code = RunInstallLog(arguments, out, err);
  return {code, out.str(), err.str()};
}

// Each test gets its own folder, since gtest builds a new fixture per test. Log uses one fixed
// file name, so a second call within a test stands for a new content of the same log.
class Cli : public ::testing::Test {
 protected:
  std::string Log(const std::string& bytes) { return folder.Write("INSTALL.LOG", bytes).u8string(); }
  TempFolder folder;
};

TEST_F(Cli, CheckFailsExactlyWhenTheErrorBoxComesOrStrictMeetsAWarning) {
  const std::string clean = "C:\\Demo\\Demo.exe\r\nC:\\Demo\\a.txt\r\n";
  const std::string warned = "C:\\Demo\\Demo.exe\r\na.txt\r\n";
  // A shortcut is deleted as its line says: a note, which --strict lets pass.
  const std::string shortcut =
      "C:\\Demo\\Demo.exe\r\nC:\\Users\\Public\\Desktop\\Demo.lnk\r\n";
  // The file lies in a subfolder, and the folder data itself stays behind. That passes normally
  // but fails under --strict.
  const std::string leftover = "C:\\Demo\\Demo.exe\r\nC:\\Demo\\data\\a.txt\r\n";
  // The first line names no .exe, which fails with and without --strict.
  const std::string broken = "C:\\Demo\\Demo\r\n";
  struct Case {
    const std::string* log;
    bool strict;
    int code;
  } cases[] = {
      {&clean, false, kExitOk},   {&clean, true, kExitOk},      {&warned, false, kExitOk},
      {&warned, true, kExitFailed}, {&leftover, false, kExitOk}, {&leftover, true, kExitFailed},
      {&broken, false, kExitFailed}, {&broken, true, kExitFailed},  {&shortcut, true, kExitOk},
  };
  for (const Case& c : cases) {
    // The log is written anew for each row, so the rows do not depend on each other.
    std::vector<std::string> arguments = {"check", Log(*c.log), "--install-folder", "C:\\Demo"};
    if (c.strict) arguments.push_back("--strict");
    Outcome outcome = RunTool(arguments);
    EXPECT_EQ(outcome.code, c.code) << *c.log << c.strict << "\n" << outcome.out;
  }
}

TEST_F(Cli, WrongCommandLinesAreUsageErrors) {
  std::string log = Log("C:\\Demo\\Demo.exe\r\n");
  // Besides malformed options, the rows hold input that cannot be read: a missing log, exe or
  // staging folder gives the usage code, not kExitFailed. The log written above is there so that a
  // row using it fails for its other arguments.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {},
           {"frobnicate"},
           {"check"},
           {"check", log, "--codepage"},
           {"check", log, "--codepage", "cp1252"},
           {"check", log, "--codepage", "12345"},
           {"check", log, "--bogus"},
           {"check", (folder.path() / "missing.log").u8string()},
           {"check", folder.u8()},  // a folder cannot be read as a log
           {"check", log, "--oem-codepage", "x"},
           {"check", log, "--oem-codepage", "12345"},
           {"check", log, "--uninstaller", (folder.path() / "missing.exe").u8string()},
           {"check", log, "--uninstaller", folder.u8()},
           {"check", log, "--uninstaller"},
           {"make", "--main", "Demo.exe", folder.u8()},
           {"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe",
            (folder.path() / "missing").u8string()},
       }) {
    // The first row has no arguments, so arguments[0] may be read only after the empty check.
    EXPECT_EQ(RunTool(arguments).code, kExitUsage) << (arguments.empty() ? "" : arguments[0]);
  }
}

TEST_F(Cli, MakeWritesTheLogAndKeysOrNothing) {
  // The outputs go to another folder than the staged files, so they cannot become part of what
  // make lists.
  TempFolder staging;
  staging.Write("Demo.exe");
  std::filesystem::path log = folder.path() / "out.log";
  std::filesystem::path reg = folder.path() / "out.reg";
  std::vector<std::string> make = {"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe",
                                   staging.u8(), "-o", log.u8string(), "--reg", reg.u8string()};

  // A name with a Greek capital omega makes the whole run fail, although Demo.exe beside it could
  // be listed.
  staging.Write("\u03a9.txt");
  Outcome refused = RunTool(make);
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_NE(refused.err.find("no log made"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_FALSE(std::filesystem::exists(reg));

  // The literal is UTF-8, so u8path is needed; a plain narrow path would be read in the ANSI code
  // page on Windows. The same arguments must succeed once this file is gone.
  std::filesystem::remove(staging.path() / std::filesystem::u8path("\u03a9.txt"));
  Outcome made = RunTool(make);
  EXPECT_EQ(made.code, kExitOk) << made.err;
  // C:\Demo\Demo.exe is 16 bytes, and the line end CR LF makes it 18.
  EXPECT_EQ(std::filesystem::file_size(log), 18u);
  EXPECT_GT(std::filesystem::file_size(reg), 100u);

  // Keeps the arguments up to the staging folder, which is the sixth, and so drops -o and --reg.
  // The log then goes to the output stream.
  make.resize(6);
  Outcome toOutput = RunTool(make);
  EXPECT_EQ(toOutput.code, kExitOk);
  EXPECT_EQ(toOutput.out, "C:\\Demo\\Demo.exe\r\n");
}

TEST_F(Cli, AReadErrorIsExitCode2WithItsReason) {
  // The usage code alone would not tell a read error from a bad option, so the message must name
  // the path.
  Outcome outcome = RunTool({"check", folder.u8()});
  EXPECT_EQ(outcome.code, kExitUsage);
  EXPECT_NE(outcome.err.find("cannot read " + folder.u8()), std::string::npos) << outcome.err;
}

TEST_F(Cli, TheOemCodePageIsPairedWithTheAnsiOneUnlessGiven) {
  // The currency sign: in 850, not in 437.
  std::string log = Log("C:\\Apps\\\xA4\\Demo.exe\r\n");
  std::vector<std::string> check = {"check", log, "--codepage", "1252", "--strict"};
  // Passing under --strict shows that the paired OEM code page raises not even a warning. The
  // second RunTool runs only when the check fails, to print the report.
  EXPECT_EQ(RunTool(check).code, kExitOk) << RunTool(check).out;
  check.insert(check.end(), {"--oem-codepage", "437"});
  Outcome refused = RunTool(check);
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_NE(refused.out.find("error: OEM code page 437"), std::string::npos) << refused.out;
  // The exit code reports a failure although the uninstall would run: the report says what would
  // stay behind.
  EXPECT_NE(refused.out.find("result: the uninstall runs; Uninstall.exe and the folder stay"),
            std::string::npos)
      << refused.out;
}

// The exe check predicts for: without --uninstaller the unconfigured one
// (exit code 0 on every path); a file that is no Uninstall.exe stops with the
// error box, exit code 1603.
TEST_F(Cli, CheckPredictsTheExitCodeOfTheExeItIsGiven) {
  std::string log = Log("C:\\Demo\\Demo.exe\r\nC:\\Demo\\data\\a.txt\r\n");
  // Without --strict, the data folder left behind does not fail the check, so the exit code here
  // depends on the uninstaller alone.
  std::vector<std::string> check = {"check", log, "--install-folder", "C:\\Demo", "--tsv"};
  Outcome unconfigured = RunTool(check);
  EXPECT_EQ(unconfigured.code, kExitOk);
  EXPECT_NE(unconfigured.out.find("leftover\tyes\n"), std::string::npos) << unconfigured.out;
  // Both lines are matched as one string, which also fixes their order and that nothing stands
  // between them.
  EXPECT_NE(unconfigured.out.find("exit\t0\nresult\truns\n"), std::string::npos)
      << unconfigured.out;

  // The file starts with the MZ signature but has no program headers, so a test of the first two
  // bytes would not be enough to refuse it.
  std::string other = folder.Write("Other.exe", "MZ, but no program").u8string();
  check.insert(check.end(), {"--uninstaller", other});
  Outcome refused = RunTool(check);
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_NE(refused.out.find("error\t0\tthe uninstaller " + other + " is no Uninstall.exe"),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("exit\t1603\nresult\terror-box\n"), std::string::npos) << refused.out;

  // The usage tells of the option (the Wine tests look for it there).
  EXPECT_NE(RunTool({"check"}).err.find("[--uninstaller EXE]"), std::string::npos);
}

}  // namespace
