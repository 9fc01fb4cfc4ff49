// The run from the switch to its end: boxes, deletions and every early end.
#include "uninstall/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "tests/support/french_texts.h"

namespace {

const char kData[] = "C:\\Apps\\Demo\\level1.dat";
const char kReadme[] = "C:\\Apps\\Demo\\readme.txt";

using french::kClosingText;
using french::kErrorText;
const std::string kConfirmText = french::ConfirmText("Demo");

// A demo program installed in C:\Apps\Demo, its uninstaller running there.
class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    machine.AddFile(kMain, "MZ");
    machine.AddFile(kData, "1");
    machine.AddFile(kReadme, "hi");
    WriteLog(std::string(kMain) + "\r\n" + kData + "\r\n" + kReadme + "\r\n");
  }

  void WriteLog(const std::string& content) { machine.AddFile(kLog, content); }

  int Run(const char* argumentText) { return RunUninstall(sim::Machine::Ops(), argumentText); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const sim::MessageBox& b : machine.Boxes()) texts.push_back(b.text);
    return texts;
  }

  bool NothingDeleted() const {
    return machine.Exists(kMain) && machine.Exists(kData) && machine.Exists(kReadme) &&
           machine.Exists(kLog) && machine.CallsNamed("DeleteFileA").empty();
  }

  sim::Machine machine;
};

TEST_F(RunTest, ConfirmedRunDeletesEveryLoggedFileThenTheLog) {
  EXPECT_EQ(Run(""), 0);

  ASSERT_EQ(machine.Boxes().size(), 2u);
  const sim::MessageBox& confirm = machine.Boxes()[0];
  EXPECT_EQ(confirm.owner, nullptr);
  EXPECT_EQ(confirm.text, kConfirmText);
  EXPECT_EQ(confirm.title, french::kConfirmTitle);
  EXPECT_EQ(confirm.type, MB_YESNO);
  const sim::MessageBox& closing = machine.Boxes()[1];
  EXPECT_EQ(closing.owner, nullptr);
  EXPECT_EQ(closing.text, kClosingText);
  EXPECT_EQ(closing.title, french::kClosingTitle);
  EXPECT_EQ(closing.type, MB_OK);

  std::vector<std::string> deleted;
  for (const sim::Call& c : machine.CallsNamed("DeleteFileA")) deleted.push_back(c.args[0]);
  // Then the removal script, which takes our own executable last.
  ASSERT_GE(deleted.size(), 4u);
  deleted.resize(4);
  EXPECT_EQ(deleted, (std::vector<std::string>{kMain, kData, kReadme, kLog}));
  EXPECT_FALSE(machine.Exists(kMain));
  EXPECT_FALSE(machine.Exists(kData));
  EXPECT_FALSE(machine.Exists(kReadme));
  EXPECT_FALSE(machine.Exists(kLog));
  EXPECT_TRUE(machine.Exists(kExe));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RunTest, DeletionsComeBetweenTheConfirmationAndTheClosingMessage) {
  Run("");
  std::vector<std::string> order;
  for (const sim::Call& c : machine.Journal()) {
    // The removal script's own deletion of an old script comes last, in stage 11.
    if (c.name == "DeleteFileA" && c.args[0] == "\\DelUS.bat") continue;
    if (c.name == "MessageBoxA" || c.name == "DeleteFileA") {
      if (order.empty() || order.back() != c.name) order.push_back(c.name);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"MessageBoxA", "DeleteFileA", "MessageBoxA"}));
}

TEST_F(RunTest, TheLogIsNeverOpenWhileABoxIsShown) {
  Run("");
  int open = 0;
  for (const sim::Call& c : machine.Journal()) {
    if (c.name == "CreateFileA" && c.result != "0xffffffff") ++open;
    if (c.name == "CloseHandle") --open;
    if (c.name == "MessageBoxA") {
      EXPECT_EQ(open, 0);
    }
  }
}

TEST_F(RunTest, AnswerNoChangesNothing) {
  machine.ScriptAnswer(IDNO);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kConfirmText});
  EXPECT_TRUE(NothingDeleted());
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST_F(RunTest, AFailedConfirmationBoxCountsAsYes) {
  machine.FailCall("MessageBoxA", 1, ERROR_NOT_ENOUGH_MEMORY);
  Run("");
  EXPECT_FALSE(machine.Exists(kMain));
  EXPECT_FALSE(machine.Exists(kLog));
}

TEST_F(RunTest, SilentShowsNoBoxAndDeletesEverything) {
  for (const char* args : {"/S", "-s", "/Silent"}) {
    sim::Machine fresh;
    fresh.SetOwnPath(kExe);
    fresh.AddRunningImage(kExe);
    fresh.AddFile(kMain);
    fresh.AddFile(kLog, std::string(kMain) + "\r\n");
    EXPECT_EQ(RunUninstall(sim::Machine::Ops(), args), 0);
    EXPECT_TRUE(fresh.Boxes().empty()) << args;
    EXPECT_FALSE(fresh.Exists(kMain)) << args;
    EXPECT_FALSE(fresh.Exists(kLog)) << args;
  }
}

TEST_F(RunTest, FilesThatCannotBeDeletedStayAndTheRestGoes) {
  machine.AddFolder("C:\\Apps\\Demo\\data");
  machine.AddFile("C:\\Apps\\Demo\\ro.txt", "", FILE_ATTRIBUTE_READONLY);
  machine.AddFile("C:\\Apps\\Demo\\busy.txt");
  machine.HoldOpen("C:\\Apps\\Demo\\busy.txt");
  WriteLog(std::string(kMain) +
           "\r\nC:\\Apps\\Demo\\missing.txt\r\nC:\\Apps\\Demo\\data\r\n"
           "C:\\Apps\\Demo\\ro.txt\r\nC:\\Apps\\Demo\\busy.txt\r\n" + kMain + "\r\n" + kReadme);
  Run("/S");
  EXPECT_TRUE(machine.IsFolder("C:\\Apps\\Demo\\data"));
  EXPECT_TRUE(machine.Exists("C:\\Apps\\Demo\\ro.txt"));
  EXPECT_TRUE(machine.Exists("C:\\Apps\\Demo\\busy.txt"));
  EXPECT_FALSE(machine.Exists(kMain));
  EXPECT_FALSE(machine.Exists(kReadme));
  EXPECT_FALSE(machine.Exists(kLog));
  // What stays is reported once, in silent mode too.
  ASSERT_EQ(machine.Boxes().size(), 1u);
  EXPECT_EQ(machine.Boxes()[0].title, french::kLeftoverTitle);
}

TEST_F(RunTest, ACutLineIsNeverDeleted) {
  // Files named by the first 259 bytes of the long lines must survive.
  std::string folder = "C:\\Apps\\Demo\\";
  std::string cut259 = folder + std::string(259 - folder.size(), 'a');
  std::string cut259b = folder + std::string(259 - folder.size(), 'b');
  machine.AddFile(cut259);
  machine.AddFile(cut259b);
  WriteLog(std::string(kMain) + "\r\n" + cut259 + "X\r\n" + cut259b + std::string(700, 'b') +
           "\r\n" + kReadme + "\r\n");
  Run("/S");
  EXPECT_TRUE(machine.Exists(cut259));
  EXPECT_TRUE(machine.Exists(cut259b));
  EXPECT_FALSE(machine.Exists(kMain));
  EXPECT_FALSE(machine.Exists(kReadme));
  EXPECT_FALSE(machine.Exists(kLog));
}

TEST_F(RunTest, ALogLockedAfterTheConfirmationSkipsTheDeletions) {
  machine.BeforeCall(
      "CreateFileA", 2, [](sim::Machine& m, void*) { m.HoldOpen(kLog); }, nullptr);
  Run("");
  EXPECT_TRUE(machine.Exists(kMain));
  EXPECT_TRUE(machine.Exists(kLog));
  ASSERT_EQ(BoxTexts().size(), 3u);
  EXPECT_EQ(BoxTexts()[0], kConfirmText);
  EXPECT_EQ(machine.Boxes()[1].title, french::kLeftoverTitle);
  EXPECT_EQ(BoxTexts()[2], kClosingText);
}

struct EarlyEndCase {
  const char* what;
  const char* logContent;  // null: no log at all
  void (*setUp)(sim::Machine&);
};

const std::string kLongFirstLine = "C:\\Apps\\Demo\\" + std::string(243, 'd') + ".exe";

const EarlyEndCase kEarlyEnds[] = {
    {"no log", nullptr, nullptr},
    {"log held open by another process", "C:\\Apps\\Demo\\Demo.exe\r\n",
     [](sim::Machine& m) { m.HoldOpen(kLog); }},
    {"empty log", "", nullptr},
    {"only control bytes", "\r\n\r\n\t\x7F", nullptr},
    {"first line without a dot", "C:\\Apps\\Demo\\Demo\r\n", nullptr},
    {"first line without a backslash", "Demo.exe\r\n", nullptr},
    {"empty program name", "C:\\Apps\\Demo\\.exe\r\n", nullptr},
    {"first line of 260 bytes", kLongFirstLine.c_str(), nullptr},
    {"own path unknown", "C:\\Apps\\Demo\\Demo.exe\r\n",
     [](sim::Machine& m) { m.FailCall("GetModuleFileNameA", 0, ERROR_NOT_ENOUGH_MEMORY); }},
    {"own path without a backslash", "C:\\Apps\\Demo\\Demo.exe\r\n",
     [](sim::Machine& m) { m.SetOwnPath("Uninstall.exe"); }},
};

TEST(RunEarlyEnd, ShowsTheErrorBoxInBothModesAndChangesNothing) {
  for (const EarlyEndCase& c : kEarlyEnds) {
    for (const char* args : {"", "/S"}) {
      sim::Machine machine;
      machine.SetOwnPath(kExe);
      machine.AddRunningImage(kExe);
      machine.AddFile(kReadme);
      if (c.logContent) machine.AddFile(kLog, c.logContent);
      if (c.setUp) c.setUp(machine);
      EXPECT_EQ(RunUninstall(sim::Machine::Ops(), args), 0) << c.what;
      ASSERT_EQ(machine.Boxes().size(), 1u) << c.what << " " << args;
      const sim::MessageBox& box = machine.Boxes()[0];
      EXPECT_EQ(box.owner, nullptr) << c.what;
      EXPECT_EQ(box.text, kErrorText) << c.what;
      EXPECT_EQ(box.title, french::kErrorTitle) << c.what;
      EXPECT_EQ(box.type, MB_OK) << c.what;
      EXPECT_TRUE(machine.CallsNamed("DeleteFileA").empty()) << c.what;
      EXPECT_TRUE(machine.Exists(kReadme)) << c.what;
      EXPECT_EQ(machine.Exists(kLog), c.logContent != nullptr) << c.what;
      EXPECT_EQ(machine.OpenHandleCount(), 0) << c.what;
    }
  }
}

// Paths at the edge of the 260-byte buffers: an install folder of 247 bytes
// still fits its log path; one of 248 does not; an own path cut to fit is refused.
TEST(RunPathLimits, InstallFolderOf247BytesIsTheLongestThatWorks) {
  for (size_t folderLength : {247u, 248u}) {
    std::string folder = "C:\\" + std::string(folderLength - 3, 'f');
    std::string exe = folder + "\\U.exe";
    if (exe.size() > 259) exe = folder + "\\U";
    sim::Machine machine;
    machine.SetOwnPath(exe);
    std::string log = folder + "\\INSTALL.LOG";
    std::string victim = "C:\\victim.txt";
    machine.AddFile(victim);
    if (log.size() <= 259) machine.AddFile(log, victim + "\r\n");
    RunUninstall(sim::Machine::Ops(), "/S");
    if (folderLength == 247) {
      EXPECT_TRUE(machine.Boxes().empty());
      EXPECT_FALSE(machine.Exists(victim));
    } else {
      ASSERT_EQ(machine.Boxes().size(), 1u);
      EXPECT_EQ(machine.Boxes()[0].text, kErrorText);
      EXPECT_TRUE(machine.Exists(victim));
    }
  }
}

TEST(RunPathLimits, AnOwnPathCutToFitIsRefused) {
  // The real path is longer than the buffer; the cut one would point at
  // another folder, here one that holds a log of its own.
  std::string longFolder = "C:\\" + std::string(240, 'p');
  std::string exe = longFolder + "\\" + std::string(40, 'u') + ".exe";
  sim::Machine machine;
  machine.SetOwnPath(exe);
  std::string victim = "C:\\victim.txt";
  machine.AddFile(victim);
  machine.AddFile(longFolder + "\\INSTALL.LOG", victim + "\r\n");
  RunUninstall(sim::Machine::Ops(), "/S");
  ASSERT_EQ(machine.Boxes().size(), 1u);
  EXPECT_EQ(machine.Boxes()[0].text, kErrorText);
  EXPECT_TRUE(machine.Exists(victim));
}

}  // namespace
