// The character walk of the ANSI code page, and every walk of the stages at
// a lead byte right before the end of their text: no character, so the text
// is not whole; a path or key path that is not whole names nothing of ours.
#include "uninstall/characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "uninstall/command_line.h"
#include "uninstall/configuration.h"
#include "uninstall/emptied_folders.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/registry_cleanup.h"

namespace {

// An exact-size copy of text and its zero: AddressSanitizer sees any read
// past the zero.
std::vector<char> Exact(const std::string& text) {
  std::vector<char> bytes(text.begin(), text.end());
  bytes.push_back('\0');
  return bytes;
}

struct SizeCase {
  UINT codePage;
  std::string text;
  int size;    // CharacterSize at its start
  bool whole;  // IsWholeText
};

// 932: 0x81-0x9F and 0xE0-0xFC lead; 936: 0x81-0xFE. 0x95 0x5C is hyo,
// 0xD5 0x5C sei: the second byte is a backslash's.
const SizeCase kSizeCases[] = {
    {932, "", 0, true},
    {932, "a", 1, true},
    {932, "\\", 1, true},
    {932, "\x95\x5C", 2, true},
    {932, "\x95\x5C\x95", 2, false},
    {932, "\x95", 0, false},
    {932, "\xFC", 0, false},
    {932, "\xA0", 1, true},  // a single-byte katakana range byte: no lead byte
    {932, "\xFD", 1, true},
    {932, "a\x95", 1, false},
    {936, "\xD5\x5C", 2, true},
    {936, "\xFE", 0, false},
    {936, "\xA0", 0, false},
    {936, "\x80", 1, true},
    {936, "\xFF", 1, true},
    {936, "\x81\x40\x81", 2, false},
    {1252, "\x95", 1, true},  // no lead bytes in a single-byte code page
    {1252, "\xFE\x5C", 1, true},
};

TEST(CharacterWalk, ALoneLeadByteBeforeTheEndIsNoCharacter) {
  for (const SizeCase& c : kSizeCases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage == 1252 ? 850 : c.codePage);
    std::vector<char> text = Exact(c.text);
    EXPECT_EQ(CharacterSize(sim::Machine::Ops(), text.data()), c.size) << c.codePage << " " << c.text;
    EXPECT_EQ(IsWholeText(sim::Machine::Ops(), text.data()), c.whole) << c.codePage << " " << c.text;
  }
}

struct FindCase {
  UINT codePage;
  std::string text;
  char value;
  int at;  // where FindCharacter stops
};

const FindCase kFindCases[] = {
    {932, "C:\\a", '\\', 2},
    {932, "\x95\x5C\\", '\\', 2},     // the pair's 0x5C is no backslash
    {932, "\x95\x5C", '\\', 2},        // none: the zero
    {932, "a\x95", '\\', 1},            // the lone lead byte ends the characters
    {932, "\x95\"\"", '"', 2},          // 0x95 takes the first quote along
    {936, "\xD5\x5C\xFE\\", '\\', 4},  // 0xFE takes the backslash along: none
    {936, "\xD5\x5C.", '.', 2},
    {1252, "\x95\\", '\\', 1},
    {932, "abc", '\0', 3},              // the zero is never a character
};

TEST(CharacterWalk, FindCharacterStopsAtTheValueOrWhereTheCharactersEnd) {
  for (const FindCase& c : kFindCases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage == 1252 ? 850 : c.codePage);
    std::vector<char> text = Exact(c.text);
    EXPECT_EQ(FindCharacter(sim::Machine::Ops(), text.data(), c.value) - text.data(), c.at)
        << c.codePage << " " << c.text;
  }
}

// A lead byte of each double-byte code page the tests run under.
struct LoneLead {
  UINT codePage;
  std::string lead;
};
const LoneLead kLoneLeads[] = {{932, "\x95"}, {936, "\xFE"}};
void PrintTo(const LoneLead& c, std::ostream* out) { *out << "code page " << c.codePage; }

class LoneLeadTest : public ::testing::TestWithParam<LoneLead> {
 protected:
  LoneLeadTest() { machine.SetCodePages(GetParam().codePage, GetParam().codePage); }
  const WindowsOps& os = sim::Machine::Ops();
  const std::string lead = GetParam().lead;
  sim::Machine machine;
};

// The quoted program name without its closing quote reaches to the end of the
// command line, the lone lead byte included: the argument text is empty.
TEST_P(LoneLeadTest, TheCommandLinesNameReachesTheEnd) {
  std::vector<char> line = Exact("\"C:\\" + lead);
  EXPECT_EQ(SkipProgramName(os, line.data()), line.data() + line.size() - 1);
  line = Exact("\"C:\\a\" /S" + lead);
  EXPECT_STREQ(SkipProgramName(os, line.data()), ("/S" + lead).c_str());
}

// The last backslash or dot is the last one before the lone lead byte, and
// the program name is taken from the characters before it.
TEST_P(LoneLeadTest, TheLastCharacterIsFoundBeforeIt) {
  std::vector<char> text = Exact("C:\\a\\" + lead);
  EXPECT_EQ(FindLastCharacter(os, text.data(), '\\'), 4);
  text = Exact("C:\\a.b" + lead);
  EXPECT_EQ(FindLastCharacter(os, text.data(), '.'), 4);
  text = Exact(lead);
  EXPECT_EQ(FindLastCharacter(os, text.data(), '\\'), -1);

  char name[MAX_PATH] = {};
  std::string line = "C:\\Apps\\Demo.exe\\" + lead;
  line.copy(name, line.size());
  ASSERT_TRUE(DeriveProgramName(os, name));
  EXPECT_STREQ(name, "Demo");
}

// A log line that ends in a lone lead byte names a file that the system
// reads with a character in its place: it is never deleted, and no folder
// of it is removed.
TEST_P(LoneLeadTest, APathThatEndsInItIsNoFullPath) {
  for (const std::string& path : {"C:\\Apps\\Demo\\a" + lead, "\\\\server\\share\\" + lead,
                                  "\\\\" + lead, "C:\\" + lead}) {
    std::vector<char> bytes = Exact(path);
    EXPECT_FALSE(IsFullPath(os, bytes.data())) << path;
    EXPECT_FALSE(IsLineToDelete(os, static_cast<LogLineResult>(path.size()), bytes.data())) << path;
  }
  int ends[kFoldersMax];
  std::vector<char> line = Exact(std::string(kFolder) + "\\data\\a" + lead);
  EXPECT_EQ(FoldersBelow(os, line.data(), kFolder, ends), -1) << "no plain path below the folder";

  std::string lone = std::string(kFolder) + "\\a" + lead;
  machine.AddFile(lone, "another program's");
  machine.AddFile(kLog, std::string(kMain) + "\r\n" + lone + "\r\n");
  Configuration config;
  UseDefaultConfiguration(&config);
  DeleteLoggedFiles(os, kLog, kFolder, kExe, config);
  for (const sim::Call& c : machine.CallsNamed("DeleteFileA")) EXPECT_NE(c.args[0], lone);
  EXPECT_TRUE(machine.Exists(lone));
}

// A key name that ends in a lone lead byte names no key of ours: the stages
// neither open (and so create) nor delete it.
TEST_P(LoneLeadTest, AKeyPathThatEndsInItIsNeverOpened) {
  std::string name = "Demo" + lead;
  machine.AddKey(HKEY_LOCAL_MACHINE, std::string(kUninstallParent) + "\\" + name);
  Configuration config;
  UseDefaultConfiguration(&config);
  EXPECT_TRUE(RemoveUninstallEntry(os, name.c_str(), true, config));
  EXPECT_TRUE(RemoveSettingsKey(os, name.c_str(), config));
  EXPECT_TRUE(machine.CallsNamed("RegCreateKeyExA").empty());
  EXPECT_TRUE(machine.CallsNamed("RegDeleteKeyA").empty());
  EXPECT_TRUE(machine.KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallParent) + "\\" + name));
  EXPECT_FALSE(machine.KeyExists(HKEY_CURRENT_USER, std::string(kProduct) + "\\" + name));
}

INSTANTIATE_TEST_SUITE_P(CodePages, LoneLeadTest, ::testing::ValuesIn(kLoneLeads),
                         [](const ::testing::TestParamInfo<LoneLead>& param) {
                           return "CodePage" + std::to_string(param.param.codePage);
                         });

}  // namespace
