// The files in use: which logged files cannot be deleted now, found without
// changing any of them, and the programs that the Restart Manager says hold
// them.
#include "uninstall/files_in_use.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"

namespace {

const char kDll[] = "C:\\Apps\\Demo\\codec.dll";
const char kData[] = "C:\\Apps\\Demo\\data.bin";

std::string Holders(const WCHAR* holders) {
  std::u16string text;
  for (const WCHAR* unit = holders; *unit != 0; ++unit) text.push_back(*unit);
  return Utf8(text);
}

// The demo's files, each one line of the log.
struct InstalledDemo {
  InstalledDemo() {
    machine.SetOwnPath(kExe);
    machine.AddRunningImage(kExe);
    for (const char* file : {kMain, kDll, kData}) machine.AddFile(file, "x");
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + kDll + "\r\n" + kData + "\r\n");
  }
  int Find(WCHAR (&holders)[kHoldersSize]) { return FindFilesInUse(sim::Machine::Ops(), kLog, kExe, holders); }
  sim::Machine machine;
};

TEST(FilesInUse, TellsWhatCannotBeDeletedNowAndChangesNothing) {
  const WindowsOps& ops = sim::Machine::Ops();
  const struct {
    const char* what;
    void (*setUp)(sim::Machine&);
    bool inUse;
  } cases[] = {
      {"a file nobody holds", [](sim::Machine&) {}, false},
      {"held open without sharing", [](sim::Machine& m) { m.HoldOpen(kData); }, true},
      {"an executable that runs, or a DLL a program loaded",
       [](sim::Machine& m) { m.MapImage(kData); }, true},
      {"open to read, sharing its deletion",
       [](sim::Machine&) {
         sim::Machine::Ops().CreateFileA(kData, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
       },
       false},
      {"open to read, sharing reading and writing only",
       [](sim::Machine&) {
         sim::Machine::Ops().CreateFileA(kData, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
       },
       true},
      // The deletion clears the attribute first; the probe cannot tell it
      // from a running image, so it leaves the file to the sharing test.
      {"read-only", [](sim::Machine& m) { m.SetAttributes(kData, FILE_ATTRIBUTE_READONLY); }, false},
      {"refused to us: the deletion fails, and says so later",
       [](sim::Machine& m) { m.DenyFileAccess(kData); }, false},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.AddFile(kData, "data", FILE_ATTRIBUTE_ARCHIVE);
    c.setUp(machine);
    DWORD attributes = machine.Attributes(kData);
    int handles = machine.OpenHandleCount();
    EXPECT_EQ(IsFileInUse(ops, kData), c.inUse) << c.what;
    EXPECT_TRUE(machine.Exists(kData)) << c.what;
    EXPECT_EQ(machine.Content(kData), "data") << c.what;
    EXPECT_EQ(machine.Attributes(kData), attributes) << c.what;
    EXPECT_EQ(machine.OpenHandleCount(), handles) << c.what;
  }
}

// What DeleteFileA would leave alone is never in use: nothing there, a
// folder, a device.
TEST(FilesInUse, WhatIsNoFileIsNotInUse) {
  sim::Machine machine;
  machine.AddFolder("C:\\Apps\\Demo\\data");
  for (const char* path : {"C:\\Apps\\Demo\\gone.txt", "C:\\Apps\\Nowhere\\gone.txt",
                           "C:\\Apps\\Demo\\data", "C:\\Apps\\Demo\\NUL.txt"}) {
    EXPECT_FALSE(IsFileInUse(sim::Machine::Ops(), path)) << path;
  }
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

TEST(FilesInUse, CountsTheLoggedFilesAndNamesTheirHoldersOnce) {
  InstalledDemo demo;
  demo.machine.MapImage(kMain);
  demo.machine.MapImage(kDll);
  demo.machine.AddFileHolder(kMain, u"Demo");
  demo.machine.AddFileHolder(kDll, u"Demo");
  demo.machine.AddFileHolder(kDll, u"Demo#2");  // a second Demo process
  demo.machine.AddFileHolder(kDll, u"Лупа");
  WCHAR holders[kHoldersSize];
  EXPECT_EQ(demo.Find(holders), 2);
  EXPECT_EQ(Holders(holders), "Demo, Лупа");
  EXPECT_EQ(demo.machine.OpenHandleCount(), 0);
  // The library by its full path in the system folder, and no other.
  auto loads = demo.machine.CallsNamed("LoadLibraryExA");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].args[0], "C:\\Windows\\System32\\rstrtmgr.dll");
  EXPECT_EQ(Number(loads[0].args[2]), 0u);
  EXPECT_EQ(demo.machine.CallsNamed("RmRegisterResources").size(), 2u);
  EXPECT_EQ(demo.machine.CallsNamed("RmEndSession").size(), 1u);
}

TEST(FilesInUse, WithoutANameFromTheSystemTheHoldersAreEmpty) {
  const struct {
    const char* what;
    void (*setUp)(sim::Machine&);
  } cases[] = {
      {"no Restart Manager", [](sim::Machine& m) { m.SetRestartManager(false); }},
      {"no session", [](sim::Machine& m) { m.FailCall("RmStartSession", 0, ERROR_INVALID_PARAMETER); }},
      {"no list", [](sim::Machine& m) { m.FailCall("RmGetList", 0, ERROR_ACCESS_DENIED); }},
      {"a function missing", [](sim::Machine& m) { m.FailCall("GetProcAddress", 3, ERROR_PROC_NOT_FOUND); }},
      {"more programs than one list holds",
       [](sim::Machine& m) {
         for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"}) m.AddFileHolder(kDll, name);
       }},
  };
  for (const auto& c : cases) {
    InstalledDemo demo;
    demo.machine.HoldOpen(kDll);
    demo.machine.AddFileHolder(kDll, u"Lecteur");
    c.setUp(demo.machine);
    WCHAR holders[kHoldersSize];
    EXPECT_EQ(demo.Find(holders), 1) << c.what;
    EXPECT_EQ(Holders(holders), "") << c.what;
    EXPECT_EQ(demo.machine.OpenHandleCount(), 0) << c.what;
  }
}

TEST(FilesInUse, NamesThatDoNotFitEndWithThreeDots) {
  InstalledDemo demo;
  demo.machine.HoldOpen(kDll);
  std::u16string first(120, u'a');
  std::u16string second(120, u'b');
  demo.machine.AddFileHolder(kDll, first);
  demo.machine.AddFileHolder(kDll, second);
  demo.machine.AddFileHolder(kDll, u"Cccccccccc");
  WCHAR holders[kHoldersSize];
  EXPECT_EQ(demo.Find(holders), 1);
  // 120 + 2 + 120 units; with the next name there would be no room for the mark.
  EXPECT_EQ(Holders(holders), Utf8(first + u", " + second + u", ..."));
}

TEST(FilesInUse, NoneInUseLoadsNothing) {
  InstalledDemo demo;
  // Our own executable runs: the removal script deletes it after the run.
  // The log is open while its lines are read, and is no program's either,
  // whatever case a line spells it in.
  demo.machine.AddFile(kLog, std::string(kMain) + "\r\n" + kExe + "\r\n" + kDll + "\r\n" + kLog +
                                 "\r\nC:\\Apps\\Demo\\install.log\r\n");
  WCHAR holders[kHoldersSize];
  EXPECT_EQ(demo.Find(holders), 0);
  EXPECT_TRUE(demo.machine.CallsNamed("LoadLibraryExA").empty());
  EXPECT_EQ(Holders(holders), "");
}

// What the installer asks before it replaces one file: in use or not, and
// who holds it, by the same look as the uninstaller's.
TEST(FilesInUse, OneFileTellsWhetherItCanBeReplacedAndWhoHoldsIt) {
  const struct {
    const char* what;
    void (*setUp)(sim::Machine&);
    bool inUse;
    const char* holders;
    const char* path;
  } cases[] = {
      {"nobody holds it", [](sim::Machine&) {}, false, "", kDll},
      {"a loaded DLL, its program named",
       [](sim::Machine& m) {
         m.MapImage(kDll);
         m.AddFileHolder(kDll, u"Demo");
       },
       true, "Demo", kDll},
      {"held open, no Restart Manager",
       [](sim::Machine& m) {
         m.HoldOpen(kDll);
         m.SetRestartManager(false);
       },
       true, "", kDll},
      {"not there", [](sim::Machine& m) { m.HoldOpen(kDll); }, false, "", "C:\\Apps\\Demo\\gone.dll"},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.AddFile(kDll, "x");
    c.setUp(machine);
    WCHAR holders[kHoldersSize];
    holders[0] = 'x';
    EXPECT_EQ(FindFileInUse(sim::Machine::Ops(), c.path, holders), c.inUse) << c.what;
    EXPECT_EQ(Holders(holders), c.holders) << c.what;
    EXPECT_EQ(machine.OpenHandleCount(), 0) << c.what;
    EXPECT_EQ(machine.CallsNamed("LoadLibraryExA").size(), c.inUse ? 1u : 0u) << c.what;
  }
}

// An earlier install's log, open: every file it names counts, the
// program's running exe among them (the installer is not the uninstaller
// the log belongs to), and the first one found is named.
TEST(FilesInUse, AnOpenLogNamesItsFirstFileInUse) {
  InstalledDemo demo;
  demo.machine.MapImage(kMain);
  demo.machine.HoldOpen(kData);
  demo.machine.SetRestartManager(false);
  const WindowsOps& ops = sim::Machine::Ops();
  HANDLE log = ops.CreateFileA(kLog, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  WCHAR holders[kHoldersSize];
  char first[MAX_PATH] = "x";
  EXPECT_EQ(FindLoggedFilesInUse(ops, log, "", holders, first), 2);
  EXPECT_STREQ(first, kMain);
  EXPECT_EQ(Holders(holders), "");
  ops.CloseHandle(log);
  EXPECT_EQ(demo.machine.OpenHandleCount(), 0);

  demo.machine.MapImage(kMain, false);
  demo.machine.HoldOpen(kData, false);
  log = ops.CreateFileA(kLog, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(FindLoggedFilesInUse(ops, log, "", holders, first), 0);
  EXPECT_STREQ(first, "");
  ops.CloseHandle(log);
}

}  // namespace
