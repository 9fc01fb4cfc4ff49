// The command line: exit codes that a build pipeline can rely on, and no
// file written when make refuses.
#include "tools/install-log/cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
  const std::string leftover = "C:\\Demo\\Demo.exe\r\nC:\\Demo\\data\\a.txt\r\n";
  const std::string broken = "C:\\Demo\\Demo\r\n";
  // A files folder whose .version no line deletes: the folder stays, with
  // no leftover warning.
  TempFolder dotted;
  dotted.Write("Demo.exe");
  dotted.Write("a.txt");
  dotted.Write(".version");
  struct Case {
    const std::string* log;
    bool strict;
    int code;
    const TempFolder* files = nullptr;
  } cases[] = {
      {&clean, false, kExitOk},   {&clean, true, kExitOk},      {&warned, false, kExitOk},
      {&warned, true, kExitFailed}, {&leftover, false, kExitOk}, {&leftover, true, kExitFailed},
      {&broken, false, kExitFailed}, {&broken, true, kExitFailed},  {&shortcut, true, kExitOk},
      {&clean, false, kExitOk, &dotted}, {&clean, true, kExitFailed, &dotted},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"check", Log(*c.log), "--install-folder", "C:\\Demo"};
    if (c.strict) arguments.push_back("--strict");
    if (c.files) arguments.insert(arguments.end(), {"--files", c.files->u8()});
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

// The lines given with --outside are logged after the staged files, make
// tells on stderr what the uninstall does with each, and --strict makes one
// that stays a refusal.
TEST_F(Cli, MakeLogsTheLinesOutsideTheStagingFolderAndTellsOfThem) {
  TempFolder staging;
  staging.Write("Demo.exe");
  std::vector<std::string> make = {"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe",
                                   staging.u8(), "--outside", "C:\\Users\\Public\\Demo.lnk"};
  Outcome made = RunTool(make);
  EXPECT_EQ(made.code, kExitOk) << made.err;
  EXPECT_EQ(made.out, "C:\\Demo\\Demo.exe\r\nC:\\Users\\Public\\Demo.lnk\r\n");
  EXPECT_EQ(made.err.find("install-log: note: line 2 is outside the install folder"), 0u)
      << made.err;

  // The unconfigured exe never removes a folder a line names.
  make.insert(make.end(), {"--outside", "C:\\ProgramData\\Lumen\\"});
  Outcome refused = RunTool(make);
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("no log made"), std::string::npos) << refused.err;

  // A subfolder is a warning, and with --strict a refusal.
  staging.Write("data/a.txt");
  make.resize(8);
  EXPECT_EQ(RunTool(make).code, kExitOk);
  make.push_back("--strict");
  EXPECT_EQ(RunTool(make).code, kExitFailed);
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

std::string Content(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// make's outputs never overwrite what it reads, nor each other: refused, with
// both named, before anything is written.
TEST_F(Cli, MakeRefusesAnOutputThatIsAnInputOrTheOtherOutput) {
  std::filesystem::path staging = folder.path() / "st";
  folder.Write("st/Demo.exe", "MZ staged");
  folder.Write("st/data/a.txt", "staged");
  std::filesystem::path exe = folder.Write("Uninstall.exe", "the uninstaller");
  std::filesystem::create_symlink(staging, folder.path() / "st-link");
  auto at = [&](const char* relative) { return (folder.path() / relative).u8string(); };
  struct {
    const char* what;
    std::vector<std::string> outputs;
    std::string named;  // in the complaint, after the output
  } cases[] = {
      {"the log over a staged file", {"-o", at("st/Demo.exe")}, "the staging folder " + staging.u8string()},
      {"the .reg file into the staging folder", {"--reg", at("st/data/keys.reg")}, "the staging folder"},
      {"through a link to the staging folder", {"-o", at("st-link/INSTALL.LOG")}, "the staging folder"},
      {"the log over the uninstaller it is made for", {"-o", exe.u8string()},
       "--uninstaller " + exe.u8string()},
      {"the log and the .reg file in one file", {"-o", at("out.txt"), "--reg", at("out.txt")},
       "--reg " + at("out.txt")},
      {"the same, named two ways", {"-o", at("out.txt"), "--reg", at("st/../out.txt")},
       "are the same file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> make = {"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe",
                                     staging.u8string(), "--uninstaller", exe.u8string()};
    make.insert(make.end(), c.outputs.begin(), c.outputs.end());
    Outcome outcome = RunTool(make);
    EXPECT_EQ(outcome.code, kExitUsage) << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.outputs[0] + " " + c.outputs[1]), std::string::npos)
        << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << c.what << ": " << outcome.err;
    EXPECT_NE(outcome.err.find("nothing written"), std::string::npos) << c.what;
    EXPECT_EQ(Content(staging / "Demo.exe"), "MZ staged") << c.what;
    EXPECT_EQ(Content(exe), "the uninstaller") << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.txt")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(staging / "data" / "keys.reg")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(staging / "INSTALL.LOG")) << c.what;
  }
}

// A link planted at an output (in a shared temporary folder, say) is
// replaced by the output; what it points to stays as it was.
TEST_F(Cli, MakeReplacesALinkPlantedAtAnOutput) {
  TempFolder staging;
  staging.Write("Demo.exe", "MZ");
  std::filesystem::path victim = folder.Write("victim.txt", "another program's");
  std::filesystem::path log = folder.path() / "INSTALL.LOG";
  std::filesystem::path reg = folder.path() / "demo.reg";
  std::filesystem::create_symlink(victim, log);
  std::filesystem::create_symlink(victim, reg);
  Outcome made = RunTool({"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe",
                          staging.u8(), "-o", log.u8string(), "--reg", reg.u8string()});
  EXPECT_EQ(made.code, kExitOk) << made.err;
  EXPECT_EQ(Content(victim), "another program's");
  EXPECT_FALSE(std::filesystem::is_symlink(log));
  EXPECT_FALSE(std::filesystem::is_symlink(reg));
  EXPECT_EQ(Content(log), "C:\\Demo\\Demo.exe\r\n");
  EXPECT_EQ(Content(reg).substr(0, 2), "\xFF\xFE");
}

// Every input is read with its errors checked: a file that cannot be read
// whole ends the command with exit code 2 and says which and why, never
// waits on a pipe and never ends in an uncaught exception.
TEST_F(Cli, AnInputThatCannotBeReadWholeIsExitCode2NamingItAndWhy) {
  std::string log = Log("C:\\Demo\\Demo.exe\r\n");
  TempFolder staging;
  staging.Write("Demo.exe", "MZ");
  std::filesystem::path fifo = folder.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::path out = folder.path() / "out.exe";
  struct {
    std::string path;
    const char* reason;
  } inputs[] = {
      {folder.u8(), "is a folder"},
      {fifo.u8string(), "is not a regular file"},
      {"/proc/self/mem", "Input/output error"},
  };
  for (const auto& input : inputs) {
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"check", input.path},
             {"check", log, "--uninstaller", input.path},
             {"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe", staging.u8(),
              "--uninstaller", input.path},
             {"configure", input.path, "-o", out.u8string()},
             {"configure", "--show", input.path},
         }) {
      Outcome outcome = RunTool(command);
      std::string what = command[0] + " " + command[1] + ", " + input.path;
      EXPECT_EQ(outcome.code, kExitUsage) << what;
      EXPECT_NE(outcome.err.find("cannot read " + input.path), std::string::npos)
          << what << ": " << outcome.err;
      EXPECT_NE(outcome.err.find(input.reason), std::string::npos) << what << ": " << outcome.err;
      EXPECT_FALSE(std::filesystem::exists(out)) << what;
    }
  }
}

// Text the tool reads must be UTF-8; a path may be any bytes the system
// takes, as Linux names files.
TEST_F(Cli, ArgumentsTakenAsTextMustBeUtf8) {
  std::string log = Log("C:\\Demo\\Demo.exe\r\n");
  TempFolder staging;
  staging.Write("Demo.exe", "MZ");
  std::string exe = folder.Write("Uninstall.exe", "MZ").u8string();
  const std::string latin1 = "D\xE9mo";
  struct {
    std::vector<std::string> arguments;
    int position;
  } cases[] = {
      {{latin1}, 1},
      {{"check", log, "--install-folder", "C:\\" + latin1}, 4},
      {{"check", log, "--" + latin1}, 3},
      {{"make", "--install-folder", "C:\\Demo", "--main", latin1 + ".exe", staging.u8()}, 5},
      {{"make", "--install-folder", "C:\\Demo", "--main", "Demo.exe", staging.u8(),
        "--publisher", latin1}, 8},
      {{"configure", exe, "-o", exe + ".out", "--key-name", latin1}, 6},
      {{"configure", exe, "-o", exe + ".out", "--settings-key", "Software\\Acme",
        "--settings-values", "A," + latin1}, 8},
  };
  for (const auto& c : cases) {
    Outcome outcome = RunTool(c.arguments);
    EXPECT_EQ(outcome.code, kExitUsage) << c.position;
    EXPECT_NE(outcome.err.find("argument " + std::to_string(c.position) + " is not valid UTF-8"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(exe + ".out"));
  }
  std::string bytesNamed = (folder.path() / ("caf\xE9.log")).string();
  std::ofstream(bytesNamed, std::ios::binary) << "C:\\Demo\\Demo.exe\r\n";
  EXPECT_EQ(RunTool({"check", bytesNamed}).code, kExitOk);
}

// On Windows the arguments arrive as UTF-16: one with a surrogate without
// its pair is no text, refused by its position rather than read as U+FFFD.
TEST(Arguments, Utf16ArgumentsWithALoneSurrogateAreRefused) {
  struct {
    std::u16string third;
    bool taken;
  } cases[] = {
      {u"out\u00E9\U0001F600.exe", true},  // a pair: one character
      {std::u16string(u"out") + char16_t(0xD800) + u".exe", false},
      {std::u16string(u"out") + char16_t(0xDC00) + u".exe", false},
      {std::u16string(u"out") + char16_t(0xDE00) + char16_t(0xD83D), false},  // the pair reversed
      {std::u16string(u"out") + char16_t(0xD83D), false},                     // cut at the end
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    std::vector<std::string> arguments = {"stale"};
    bool taken = ArgumentsFromUtf16({u"configure", u"-o", c.third}, &arguments, err);
    EXPECT_EQ(taken, c.taken) << err.str();
    if (c.taken) {
      EXPECT_EQ(arguments, (std::vector<std::string>{"configure", "-o",
                                                     "out\xC3\xA9\xF0\x9F\x98\x80.exe"}));
    } else {
      EXPECT_NE(err.str().find("argument 3 holds a UTF-16 surrogate without its pair"),
                std::string::npos)
          << err.str();
    }
  }
}

}  // namespace
