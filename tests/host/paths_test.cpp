// The path rules: the last backslash by characters in single- and
// double-byte code pages, full paths, and our own path against its true form.
#include "uninstall/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_windows.h"

namespace {

void UseCodePage(sim::Machine& machine, UINT ansi) {
  machine.SetCodePages(ansi, ansi == 1252 ? 850 : ansi);
}

struct LastCase {
  UINT codePage;
  std::string text;
  char value;
  int index;
};

// 932: hyo 0x95 0x5C, a 0x81 0x40 (ideographic space); 936: sei 0xD5 0x5C.
const LastCase kLastCases[] = {
    {1252, "C:\\Apps\\Demo\\Uninstall.exe", '\\', 12},
    {1252, "C:\\Apps\\\x95\\.exe", '\\', 9},
    {1252, "Demo.exe", '\\', -1},
    {1252, "", '\\', -1},
    {932, "C:\\Apps\\\x95\\.exe", '\\', 7},
    {932, "C:\\Apps\\\x95\\\\x.exe", '\\', 10},
    {932, "\x95\\\x95\\", '\\', -1},
    {932, "C:\\\x81\x40\\a", '\\', 5},
    {932, "C:\\a\\\x95", '\\', 4},  // a lone lead byte at the end
    {932, "C:\\a.b\x95.c", '.', 4},  // 0x95 takes the dot along: no character
    {936, "C:\\Apps\\\xD5\\.exe", '\\', 7},
    {936, "C:\\Apps\\\xD5\\\xFE\\", '\\', 7},
    {936, "C:\\\xFE\\\\", '\\', 5},
};

TEST(FindLastCharacter, TakesDoubleByteCharactersAsOneUnit) {
  for (const LastCase& c : kLastCases) {
    sim::Machine machine;
    UseCodePage(machine, c.codePage);
    EXPECT_EQ(FindLastCharacter(sim::Machine::Ops(), c.text.c_str(), c.value), c.index)
        << c.codePage << " " << c.text;
  }
}

TEST(FindLastCharacter, NeverReadsPastTheZeroAfterALoneLeadByte) {
  sim::Machine machine;
  UseCodePage(machine, 932);
  // Exactly the bytes and their zero: AddressSanitizer sees any read beyond.
  std::string text = "C:\\a\x95";
  char* exact = new char[text.size() + 1];
  text.copy(exact, text.size());
  exact[text.size()] = '\0';
  EXPECT_EQ(FindLastCharacter(sim::Machine::Ops(), exact, '\\'), 2);
  delete[] exact;
}

struct FullCase {
  UINT codePage;
  std::string path;
  bool full;
};

const FullCase kFullCases[] = {
    {1252, "C:\\Apps\\Demo\\Demo.exe", true},
    {1252, "z:\\a", true},
    {1252, "C:\\", true},
    {1252, "\\\\server\\share\\a.txt", true},
    {1252, "\\\\server\\share", true},
    {1252, "a.txt", false},
    {1252, "Demo\\a.txt", false},
    {1252, "..\\a.txt", false},
    {1252, ".\\a.txt", false},
    {1252, "\\a.txt", false},
    {1252, "C:a.txt", false},
    {1252, "C:", false},
    {1252, "1:\\a", false},
    {1252, " C:\\a", false},
    {1252, "\\\\server", false},
    {1252, "\\\\server\\", false},
    {1252, "\\\\server\\\\share", false},
    {1252, "\\\\\\share", false},
    {1252, "\\\\.\\C:\\a.txt", false},
    {1252, "\\\\?\\C:\\a.txt", false},
    {1252, "\\\\.\\pipe\\a", false},
    {1252, "\\\\\xE9\\share", true},
    // The second byte of a double-byte server name is no backslash.
    {932, "\\\\\x95\\share", false},
    {932, "\\\\\x95\\\\share\\a", true},
    {932, "\\\\\x95", false},
    {1252, "\\\\\x95\\share", true},
};

TEST(IsFullPath, AcceptsADriveRootedOrUncPathOnly) {
  for (const FullCase& c : kFullCases) {
    sim::Machine machine;
    UseCodePage(machine, c.codePage);
    EXPECT_EQ(IsFullPath(sim::Machine::Ops(), c.path.c_str()), c.full)
        << c.codePage << " " << c.path;
  }
}

// The roots that hold every program's folders, found by characters: in 932
// a share's name may end in a character whose second byte is 0x5C.
TEST(IsRootFolder, IsADrivesOrAShareRootOnly) {
  const struct {
    UINT codePage;
    const char* folder;
    bool root;
  } cases[] = {
      {1252, "C:", true},
      {1252, "C:\\Apps", false},
      {1252, "\\\\srv\\apps", true},
      {1252, "\\\\srv\\apps\\Demo", false},
      {1252, "\\\\srv\\apps\\Demo\\bin", false},
      {932, "\\\\srv\\\x95\\", true},
      {932, "\\\\srv\\\x95\\\\Demo", false},
      {1252, "\\\\srv\\\x95\\", false},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    UseCodePage(machine, c.codePage);
    EXPECT_EQ(IsRootFolder(sim::Machine::Ops(), c.folder), c.root) << c.codePage << " " << c.folder;
  }
}

// What GetModuleFileNameA reports against the true path GetModuleFileNameW
// holds, as Windows and Wine report them.
struct OwnCase {
  const char* what;
  UINT codePage;
  std::string ansiPath;
  std::u16string truePath;  // empty: the ANSI path is exact
  bool exact;
};

const OwnCase kOwnCases[] = {
    {"a plain path", 1252, "C:\\Apps\\Demo\\Uninstall.exe", u"", true},
    {"an accented folder", 1252, "C:\\Apps\\Caf\xE9\\Uninstall.exe", u"", true},
    {"an unassigned 1252 byte", 1252, "C:\\Apps\\\x81\\Uninstall.exe", u"", true},
    {"a fullwidth letter, best-fitted", 1252, "C:\\Apps\\Demo\\Uninstall.exe",
     u"C:\\Apps\\\xFF24" u"emo\\Uninstall.exe", false},
    {"a letter with no fit", 1252, "C:\\Apps\\?\\Uninstall.exe", u"C:\\Apps\\\x8868\\Uninstall.exe",
     false},
    {"kanji in 932", 932, "C:\\Apps\\\x95\\\x8C\x76\\Uninstall.exe", u"", true},
    {"a letter 932 lacks", 932, "C:\\Apps\\?\\Uninstall.exe", u"C:\\Apps\\\xE9\\Uninstall.exe",
     false},
    {"kanji in 936", 936, "C:\\Apps\\\xD5\\\xC6\xB7\\Uninstall.exe", u"", true},
    {"a byte 932 does not define", 932, "C:\\Apps\\\x95\\Uninstall.exe\x81", u"", false},
};

TEST(FetchOwnPath, AcceptsOnlyThePathTheSystemHolds) {
  for (const OwnCase& c : kOwnCases) {
    sim::Machine machine;
    UseCodePage(machine, c.codePage);
    machine.SetOwnPath(c.ansiPath);
    if (!c.truePath.empty()) machine.SetTrueOwnPath(c.truePath);
    char buffer[MAX_PATH];
    ASSERT_EQ(FetchOwnPath(sim::Machine::Ops(), buffer, sizeof buffer), c.exact) << c.what;
    EXPECT_EQ(std::string(buffer), c.exact ? c.ansiPath : "") << c.what;
  }
}

TEST(FetchOwnPath, FailsWhenEitherFormCannotBeHad) {
  for (const char* call : {"GetModuleFileNameA", "GetModuleFileNameW", "MultiByteToWideChar"}) {
    sim::Machine machine;
    machine.FailCall(call, 1, ERROR_INSUFFICIENT_BUFFER);
    char buffer[MAX_PATH];
    EXPECT_FALSE(FetchOwnPath(sim::Machine::Ops(), buffer, sizeof buffer)) << call;
    EXPECT_EQ(buffer[0], '\0') << call;
  }
}

TEST(FetchOwnPath, ACutPathFailsAndNothingIsWrittenPastTheBuffer) {
  sim::Machine machine;
  machine.SetOwnPath("C:\\" + std::string(20, 'a') + "\\Uninstall.exe");
  char buffer[24 + 8];
  for (char& b : buffer) b = '#';
  EXPECT_FALSE(FetchOwnPath(sim::Machine::Ops(), buffer, 24));
  for (int i = 24; i < 32; ++i) EXPECT_EQ(buffer[i], '#') << i;
}

struct OemCase {
  const char* what;
  UINT ansi;
  UINT oem;
  std::string ownPath;  // in the ANSI code page, exact
  std::string text;     // as the script would hold it, in the OEM code page
  OwnPathPart part;
  bool exact;
};

const std::string kCafe = "C:\\Apps\\Caf\xE9\\Uninstall.exe";
const std::string kOeuvre = "C:\\Apps\\\x8Cuvre\\Uninstall.exe";
const std::string kHyo = "C:\\Apps\\\x95\\\\Uninstall.exe";

const OemCase kOemCases[] = {
    {"e acute as 0x82", 1252, 850, kCafe, "C:\\Apps\\Caf\x82\\Uninstall.exe", OwnExecutable, true},
    {"its folder", 1252, 850, kCafe, "C:\\Apps\\Caf\x82", OwnFolder, true},
    {"the folder with a backslash", 1252, 850, kCafe, "C:\\Apps\\Caf\x82\\", OwnFolder, false},
    {"the executable's path as its folder", 1252, 850, kCafe, "C:\\Apps\\Caf\x82\\Uninstall.exe",
     OwnFolder, false},
    {"the ANSI bytes read as OEM", 1252, 850, kCafe, "C:\\Apps\\Caf\xE9", OwnFolder, false},
    {"OE best-fitted to O", 1252, 850, kOeuvre, "C:\\Apps\\Ouvre", OwnFolder, false},
    {"a kanji folder in 932", 932, 932, kHyo, "C:\\Apps\\\x95\\", OwnFolder, true},
    {"the kanji's first byte alone", 932, 932, kHyo, "C:\\Apps\\\x95", OwnFolder, false},
};

TEST(NamesOwnPath, ComparesTheTextReadInItsCodePageWithTheTruePath) {
  for (const OemCase& c : kOemCases) {
    sim::Machine machine;
    machine.SetCodePages(c.ansi, c.oem);
    machine.SetOwnPath(c.ownPath);
    EXPECT_EQ(NamesOwnPath(sim::Machine::Ops(), CP_OEMCP, c.text.c_str(), c.part), c.exact)
        << c.what;
  }
}

}  // namespace
