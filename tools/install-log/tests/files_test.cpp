// install-log's own files: an output goes through a new file renamed over
// the target, never through a link planted at the target or at the new
// file's name; which file a path names goes by identity; an input is read
// whole, or refused with the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tools/install-log/input_file.h"
#include "tools/install-log/output_file.h"
#include "tools/install-log/tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Content(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(OutputFile, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
  TempFolder folder;
  fs::path victim = folder.Write("victim.txt", "another program's");
  fs::path target = folder.path() / "out.exe";
  fs::create_symlink(victim, target);
  std::string why;
  ASSERT_TRUE(WriteOutputFile(target.u8string(), "configured", &why)) << why;
  EXPECT_EQ(Content(victim), "another program's");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(Content(target), "configured");
  // The new file was renamed: nothing else is left in the folder.
  EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"out.exe", "victim.txt"}));
}

// Whatever holds a name the new file would take (a link to another file, a
// dangling link, a file) is passed over untouched, and the next name taken.
TEST(OutputFile, WhatHoldsANewFilesNameIsPassedOverUntouched) {
  TempFolder folder;
  fs::path victim = folder.Write("victim.txt", "another program's");
  fs::create_symlink(victim, folder.path() / ".link");
  fs::create_symlink(folder.path() / "created-through-the-link", folder.path() / ".dangling");
  folder.Write(".file", "theirs");
  std::vector<std::string> names = {".link", ".dangling", ".file", ".fresh"};
  std::size_t next = 0;
  auto newName = [&]() { return names[next++]; };
  std::string target = (folder.path() / "INSTALL.LOG").u8string();
  std::string why;
  ASSERT_TRUE(WriteOutputFile(target, "C:\\Demo\\Demo.exe\r\n", newName, &why)) << why;
  EXPECT_EQ(next, names.size());
  EXPECT_EQ(Content(target), "C:\\Demo\\Demo.exe\r\n");
  EXPECT_EQ(Content(victim), "another program's");
  EXPECT_EQ(Content(folder.path() / ".file"), "theirs");
  EXPECT_TRUE(fs::is_symlink(folder.path() / ".link"));
  EXPECT_FALSE(fs::exists(folder.path() / "created-through-the-link"));
  EXPECT_FALSE(fs::exists(folder.path() / ".fresh"));
}

TEST(OutputFile, AFailureLeavesTheTargetAsItWasAndNoNewFile) {
  TempFolder folder;
  fs::create_directories(folder.path() / "held" / "inside");
  fs::path planted = folder.Write(".taken", "theirs");
  struct Case {
    const char* what;
    fs::path target;
    bool everyNameTaken;
    const char* reason;
  } cases[] = {
      {"a folder holds the target", folder.path() / "held", false, "directory"},
      {"the target's folder is missing", folder.path() / "missing" / "out.exe", false,
       "No such file"},
      {"every new name is taken", folder.path() / "out.exe", true, "every new name"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto newName = [&]() { return c.everyNameTaken ? std::string(".taken") : std::string(".new"); };
    EXPECT_FALSE(WriteOutputFile(c.target.u8string(), "bytes", newName, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{".taken", "held"})) << c.what;
    EXPECT_TRUE(fs::is_directory(folder.path() / "held" / "inside")) << c.what;
    EXPECT_EQ(Content(planted), "theirs") << c.what;
  }
}

TEST(OutputFile, TheNewFileHasTheModeOfAnyFileTheUserMakes) {
  TempFolder folder;
  mode_t mask = umask(027);
  std::string why;
  bool written = WriteOutputFile((folder.path() / "out.reg").u8string(), "x", &why);
  umask(mask);
  ASSERT_TRUE(written) << why;
  struct stat status;
  ASSERT_EQ(stat((folder.path() / "out.reg").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// An output replaces what holds its name: a second name of an input (a hard
// link) would be replaced, a link at the output is replaced itself and what
// it points to stays. Names of files that do not exist yet are the same
// when the folder and the name are. A folder holds what lies below it,
// links on the way followed.
TEST(FileIdentity, WhatAnOutputWouldReplaceAndWhatAFolderHolds) {
  TempFolder folder;
  folder.Write("a.exe", "a");
  folder.Write("b.exe", "b");
  fs::path staging = folder.path() / "st";
  folder.Write("st/Demo.exe", "MZ");
  fs::create_hard_link(folder.path() / "a.exe", folder.path() / "hard.exe");
  fs::create_symlink(folder.path() / "a.exe", folder.path() / "soft.exe");
  fs::create_symlink(folder.path() / "a.exe", folder.path() / "soft2.exe");
  fs::create_directory_symlink(staging, folder.path() / "st-link");
  auto at = [&](const char* relative) { return (folder.path() / relative).u8string(); };
  struct {
    std::string output, other;
    bool otherIsOutput;
    bool replaced;
  } files[] = {
      {at("a.exe"), at("a.exe"), false, true},
      {at("hard.exe"), at("a.exe"), false, true},
      {at("a.exe"), at("soft.exe"), false, true},   // the input, through its link
      {at("soft.exe"), at("a.exe"), false, false},  // the link goes, a.exe stays
      {at("soft.exe"), at("soft2.exe"), true, false},
      {at("soft.exe"), at("soft.exe"), true, true},
      {at("a.exe"), at("b.exe"), false, false},
      {at("new.log"), at("st/../new.log"), true, true},
      {at("new.log"), at("new.reg"), true, false},
      {at("new.log"), at("a.exe"), false, false},
  };
  for (const auto& c : files) {
    EXPECT_EQ(WouldReplace(c.output, c.other, c.otherIsOutput), c.replaced)
        << c.output << " " << c.other;
  }
  struct {
    std::string path;
    bool inside;
  } paths[] = {
      {at("st/Demo.exe"), true},
      {at("st"), true},
      {at("st/new/INSTALL.LOG"), true},  // in a folder still to be made there
      {at("st-link/INSTALL.LOG"), true},
      {at("INSTALL.LOG"), false},
      {at("st2/INSTALL.LOG"), false},
  };
  for (const auto& c : paths) {
    EXPECT_EQ(InsideFolder(c.path, staging.u8string()), c.inside) << c.path;
  }
}

TEST(InputFile, OnlyARegularFileIsReadAndEveryErrorHasItsReason) {
  TempFolder folder;
  fs::path file = folder.Write("log.txt", std::string(200000, 'x'));
  fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct {
    std::string path;
    const char* reason;  // null: read whole
  } cases[] = {
      {file.u8string(), nullptr},
      {folder.u8(), "is a folder"},
      // Opened without waiting for a writer.
      {fifo.u8string(), "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      // A regular file whose reading fails (EIO at its first byte).
      {"/proc/self/mem", "Input/output error"},
      {(folder.path() / "missing").u8string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string bytes = "before";
    std::string why;
    bool read = ReadWholeFile(c.path, &bytes, &why);
    EXPECT_EQ(read, c.reason == nullptr) << c.path << ": " << why;
    if (c.reason == nullptr) {
      EXPECT_EQ(bytes, std::string(200000, 'x'));
    } else {
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
    }
  }
}

}  // namespace
