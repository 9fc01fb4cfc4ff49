// Where the argument text starts, and which argument texts select Silent.
#include "uninstall/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace {

struct SkipCase {
  const char* what;
  UINT ansiCodePage;
  std::string commandLine;
  std::string argumentText;
};

const SkipCase kSkipCases[] = {
    {"quoted name alone", 1252, "\"C:\\Apps\\Demo\\Uninstall.exe\"", ""},
    {"quoted name, switch", 1252, "\"C:\\Apps\\Demo-S\\Uninstall.exe\" /S", "/S"},
    {"quote closes the name without a blank", 1252, "\"C:\\a b\\x.exe\"/S", "/S"},
    {"unterminated quote runs to the end", 1252, "\"C:\\Apps /S", ""},
    {"a lone quote", 1252, "\"", ""},
    {"empty command line", 1252, "", ""},
    {"unquoted name ends at the first blank", 1252,
     "C:\\Program Files\\Demo-Setup\\Uninst.exe", "Files\\Demo-Setup\\Uninst.exe"},
    {"tabs and control bytes are skipped", 1252, "C:\\x.exe \t\x01 /S ", "/S "},
    {"bytes above 0x7F belong to an unquoted name", 1252, "C:\\\xDC\xA0x.exe /S", "/S"},
    // 0x95 is a lead byte in code page 932: it takes the quote after it along.
    {"lead byte hides a quote (932)", 932, "\"C:\\\x95\"x\" /S", "/S"},
    {"no lead bytes in 1252", 1252, "\"C:\\\x95\"x\" /S", "x\" /S"},
    {"lead byte before a backslash (932)", 932, "\"C:\\\x95\\\" -s", "-s"},
};

TEST(SkipProgramName, FindsTheArgumentText) {
  for (const SkipCase& c : kSkipCases) {
    sim::Machine machine;
    machine.SetCodePages(c.ansiCodePage, c.ansiCodePage == 932 ? 932 : 850);
    // An exact-size heap copy, so that any read past the zero is caught.
    std::vector<char> line(c.commandLine.begin(), c.commandLine.end());
    line.push_back('\0');
    const char* args = SkipProgramName(sim::Machine::Ops(), line.data());
    ASSERT_GE(args, line.data()) << c.what;
    ASSERT_LT(args, line.data() + line.size()) << c.what;
    EXPECT_EQ(std::string(args), c.argumentText) << c.what;
  }
}

TEST(SkipProgramName, LeadByteBeforeTheEndStopsTheScan) {
  sim::Machine machine;
  machine.SetCodePages(932, 932);
  std::vector<char> line = {'"', 'C', ':', '\\', '\x95', '\0'};
  const char* args = SkipProgramName(sim::Machine::Ops(), line.data());
  EXPECT_EQ(args, line.data() + 5);
}

struct ModeCase {
  const char* argumentText;
  RunMode mode;
};

const ModeCase kModeCases[] = {
    {"", Interactive},
    {"/S", Silent},
    {"/s", Silent},
    {"-S", Silent},
    {"-s", Silent},
    {"/Silent", Silent},
    {"/x -S", Interactive},  // the first "/" decides; "-" is never looked at
    {"-x /S", Silent},       // "/" is looked for first, wherever it stands
    {"abc-sdef", Silent},    // the mark may stand inside a word
    {"abc/", Interactive},   // the slash is the last byte
    {"/ S", Interactive},
    {"S", Interactive},
    {"Files\\Demo-Setup\\Uninst.exe", Silent},
    {"--", Interactive},
    {"/\xD3", Interactive},  // only the bytes for S and s count
};

TEST(ParseRunMode, ReadsTheFirstMark) {
  for (const ModeCase& c : kModeCases) {
    EXPECT_EQ(ParseRunMode(c.argumentText), c.mode) << '"' << c.argumentText << '"';
  }
}

struct UpgradeCase {
  const char* argumentText;
  bool upgrade;
};

// The word after the mark that made the run silent, and nothing that merely
// looks like it.
const UpgradeCase kUpgradeCases[] = {
    {"/S /UPGRADE", true},
    {"/s /upgrade", true},
    {"/S /UpGrAdE", true},
    {"-S /UPGRADE", false},     // the "/" of the word decides the mode: interactive
    {"/S\t/UPGRADE ", true},   // a tab before, a blank after
    {"/S \x01/UPGRADE\x1F", true},
    {"/Silent x /UPGRADE", true},
    {"/S /X /UPGRADE", true},   // any word between
    {"/UPGRADE /S", false},     // the mark that decides is "/U": interactive
    {"/UPGRADE", false},
    {"/X /S /UPGRADE", false},  // "/X" decides: interactive
    {"/S", false},
    {"", false},
    {"/S/UPGRADE", false},      // not a word of its own
    {"/S x/UPGRADE", false},
    {"/S /UPGRADES", false},
    {"/S /UPGRAD", false},
    {"/S UPGRADE", false},
    {"/S -UPGRADE", false},
    {"/S \x0FUPGRADE", false},  // 0x0F | 0x20 is "/", but 0x0F is no slash
    {"/S /\xD5PGRADE", false},  // only the bytes of ASCII letters count
    {"/S /UPGRADE\x95", false},
};

TEST(ParseUpgrade, ReadsTheWordAfterTheSilentMark) {
  for (const UpgradeCase& c : kUpgradeCases) {
    // An exact-size heap copy, so that any read past the zero is caught.
    std::string text(c.argumentText);
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    EXPECT_EQ(ParseUpgrade(bytes.data()), c.upgrade) << '"' << c.argumentText << '"';
  }
}

}  // namespace
