// The folders a configured exe removes once the deletions left them empty:
// only those on a logged path, strictly below the install folder spelt
// exactly as our own path, never below a drive's root, deepest first, never
// through a junction.
#include "uninstall/emptied_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"

namespace {

constexpr int kNotPlain = -1;

TEST(EmptiedFolders, OnlyAPlainPathBelowTheInstallFolderNamesItsFolders) {
  struct {
    const char* line;
    int folders;  // kNotPlain: no plain path below the install folder
  } cases[] = {
      {"C:\\Apps\\Demo\\data\\a.dat", 1},
      {"C:\\Apps\\Demo\\data\\maps\\b.map", 2},
      // Another case names another folder where folders are case-sensitive:
      // only our own path's spelling is ours.
      {"c:\\apps\\DEMO\\data\\a.dat", kNotPlain},
      {"C:\\Apps\\demo\\data\\a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\a.txt", 0},        // in the install folder itself
      {"C:\\Apps\\Demo", kNotPlain},
      {"C:\\Apps\\Demo\\", kNotPlain},
      {"C:\\Apps\\Demo2\\data\\a.dat", kNotPlain},
      {"C:\\Apps\\Other\\data\\a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\data\\..\\..\\Other\\a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\.\\data\\a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\data.\\a.dat", kNotPlain},  // Win32 drops the dot: another name
      {"C:\\Apps\\Demo\\data \\a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\data\\\\a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\data/a.dat", kNotPlain},
      {"C:\\Apps\\Demo\\data\\a.dat:stream", kNotPlain},
      {"C:\\Apps\\Demo\\data\\a.dat\\", kNotPlain},
  };
  sim::Machine machine;
  for (const auto& c : cases) {
    int ends[kFoldersMax];
    EXPECT_EQ(FoldersBelow(sim::Machine::Ops(), c.line, kFolder, ends), c.folders) << c.line;
  }
}

// In code page 932 the second byte of 表 (0x95 0x5C) is no backslash, and a
// letter that follows a lead byte is part of its character.
TEST(EmptiedFolders, DoubleByteNamesAreCutByCharacters) {
  sim::Machine machine;
  machine.SetCodePages(932, 932);
  const char* folder = "C:\\Apps\\\x95\x5C";
  int ends[kFoldersMax];
  EXPECT_EQ(FoldersBelow(sim::Machine::Ops(), "C:\\Apps\\\x95\x5C\\\x95\x5C\\a.dat", folder, ends), 1);
  EXPECT_EQ(ends[0], 13);
  EXPECT_EQ(FoldersBelow(sim::Machine::Ops(), "C:\\Apps\\\x95\x5C\\a.dat", folder, ends), 0);
  // 0x83 0x61 and 0x83 0x41 are two characters, not one in two cases.
  EXPECT_EQ(FoldersBelow(sim::Machine::Ops(), "C:\\\x83\x61\\d\\a.dat", "C:\\\x83\x41", ends),
            kNotPlain);
}

// A drive's or a share's root holds every program's folders, a desktop or
// another vendor's data among them: an exe installed there removes none.
TEST(EmptiedFolders, NoFolderIsBelowADrivesOrASharesRoot) {
  const struct {
    const char* root;
    const char* lines[2];
  } roots[] = {
      {"C:", {"C:\\users\\Public\\Desktop\\RootDemo.lnk",
              "C:\\ProgramData\\OtherVendor\\Cache\\stale.tmp"}},
      {"\\\\srv\\apps", {"\\\\srv\\apps\\Public\\Desktop\\RootDemo.lnk",
                          "\\\\srv\\apps\\OtherVendor\\Cache\\stale.tmp"}},
  };
  sim::Machine machine;
  int ends[kFoldersMax];
  for (const auto& root : roots) {
    for (const char* line : root.lines) {
      EXPECT_EQ(FoldersBelow(sim::Machine::Ops(), line, root.root, ends), kNotPlain) << line;
    }
  }
  machine.AddFolder("C:\\users\\Public\\Desktop");
  RemoveEmptiedFolders(sim::Machine::Ops(), "C:\\users\\Public\\Desktop\\RootDemo.lnk", "C:");
  EXPECT_TRUE(machine.CallsNamed("RemoveDirectoryA").empty());
  EXPECT_TRUE(machine.IsFolder("C:\\users\\Public\\Desktop"));
}

struct Tree {
  Tree() {
    machine.AddFolder("C:\\Apps\\Demo\\data\\maps");
    machine.AddFolder("C:\\Apps\\Demo\\data\\saves");
  }
  void Remove(const char* line) { RemoveEmptiedFolders(sim::Machine::Ops(), line, kFolder); }
  sim::Machine machine;
};

TEST(EmptiedFolders, EmptyFoldersGoDeepestFirstUpToTheInstallFolder) {
  Tree t;
  t.machine.AddFolder("C:\\Apps\\Demo\\data\\maps\\west");
  t.Remove("C:\\Apps\\Demo\\data\\maps\\west\\w.map");
  EXPECT_FALSE(t.machine.Exists("C:\\Apps\\Demo\\data\\maps"));
  // "saves" keeps data: the walk stops there.
  EXPECT_TRUE(t.machine.Exists("C:\\Apps\\Demo\\data"));
  std::vector<std::string> removed;
  for (const sim::Call& c : t.machine.CallsNamed("RemoveDirectoryA")) removed.push_back(c.args[0]);
  EXPECT_EQ(removed, (std::vector<std::string>{"C:\\Apps\\Demo\\data\\maps\\west",
                                               "C:\\Apps\\Demo\\data\\maps",
                                               "C:\\Apps\\Demo\\data"}));
  EXPECT_TRUE(t.machine.Exists(kFolder));
}

TEST(EmptiedFolders, AFolderThatHoldsAnythingStays) {
  Tree t;
  t.machine.AddFile("C:\\Apps\\Demo\\data\\maps\\mine.map", "user's");
  t.Remove("C:\\Apps\\Demo\\data\\maps\\w.map");
  EXPECT_TRUE(t.machine.Exists("C:\\Apps\\Demo\\data\\maps\\mine.map"));
  EXPECT_EQ(t.machine.CallsNamed("RemoveDirectoryA").size(), 1u);
}

// A junction inside the install folder may point anywhere: nothing below it,
// nor the link itself, is removed.
TEST(EmptiedFolders, NothingIsRemovedThroughAJunction) {
  for (const char* line : {"C:\\Apps\\Demo\\link\\a.dat", "C:\\Apps\\Demo\\link\\sub\\a.dat"}) {
    Tree t;
    t.machine.AddJunction("C:\\Apps\\Demo\\link");
    t.machine.AddFolder("C:\\Apps\\Demo\\link\\sub");
    t.Remove(line);
    EXPECT_TRUE(t.machine.CallsNamed("RemoveDirectoryA").empty()) << line;
    EXPECT_TRUE(t.machine.Exists("C:\\Apps\\Demo\\link\\sub")) << line;
  }
}

TEST(EmptiedFolders, AMissingFolderOrAFileOnTheWayRemovesNothing) {
  Tree t;
  t.machine.AddFile("C:\\Apps\\Demo\\data\\saves\\slot", "a file, not a folder");
  t.Remove("C:\\Apps\\Demo\\data\\saves\\slot\\a.dat");
  t.Remove("C:\\Apps\\Demo\\gone\\deeper\\a.dat");
  EXPECT_TRUE(t.machine.CallsNamed("RemoveDirectoryA").empty());
}

}  // namespace
