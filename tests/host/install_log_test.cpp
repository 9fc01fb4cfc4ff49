// Reading the install log line by line, the program name of its first line,
// and the deletion of the files it names.
#include "uninstall/install_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/demo_install.h"
#include "uninstall/configuration.h"

namespace {


// Every line ReadLogLine gives for a log of the given bytes, with its result.
std::vector<std::pair<int, std::string>> ReadAllLines(sim::Machine& machine,
                                                      const std::string& content) {
  machine.AddFile(kLog, content);
  const WindowsOps& os = sim::Machine::Ops();
  HANDLE log = OpenInstallLog(os, kLog);
  EXPECT_NE(log, INVALID_HANDLE_VALUE);
  std::vector<std::pair<int, std::string>> lines;
  char buffer[MAX_PATH];
  for (int guard = 0; guard < 1000; ++guard) {
    int result = ReadLogLine(os, log, buffer, sizeof buffer);
    if (result == LogLineEnd) break;
    lines.emplace_back(result, buffer);
  }
  os.CloseHandle(log);
  return lines;
}

std::vector<std::pair<int, std::string>> Lines(std::vector<std::string> texts) {
  std::vector<std::pair<int, std::string>> out;
  for (const std::string& t : texts) out.emplace_back(static_cast<int>(t.size()), t);
  return out;
}

struct SplitCase {
  const char* what;
  std::string content;
  std::vector<std::string> lines;
};

const std::string kNul(1, '\0');

const SplitCase kSplitCases[] = {
    {"empty log", "", {}},
    {"only control bytes", "\r\n\t" + kNul + "\x7F\x1F", {}},
    {"CR LF", "C:\\a.txt\r\nC:\\b.txt\r\n", {"C:\\a.txt", "C:\\b.txt"}},
    {"LF", "C:\\a.txt\nC:\\b.txt\n", {"C:\\a.txt", "C:\\b.txt"}},
    {"CR", "C:\\a.txt\rC:\\b.txt\r", {"C:\\a.txt", "C:\\b.txt"}},
    {"TAB and NUL separate", "C:\\a.txt\tC:\\b.txt" + kNul + "C:\\c", {"C:\\a.txt", "C:\\b.txt", "C:\\c"}},
    {"blank lines vanish", "\r\n\r\n\nC:\\a\r\n\r\n\r\nC:\\b", {"C:\\a", "C:\\b"}},
    {"last line without a break", "C:\\a\r\nC:\\b", {"C:\\a", "C:\\b"}},
    {"spaces belong to the line", "  C:\\a b.txt  \r\n   \r\n", {"  C:\\a b.txt  ", "   "}},
    {"0x7F splits a path", "C:\\ab\x7F" "cd", {"C:\\ab", "cd"}},
    {"bytes 0x80-0xFF stay", "C:\\Caf\xE9\\\xFF\x80.txt", {"C:\\Caf\xE9\\\xFF\x80.txt"}},
    {"UTF-8 BOM is part of the first line", "\xEF\xBB\xBF" "C:\\a.exe\r\n", {"\xEF\xBB\xBF" "C:\\a.exe"}},
    {"UTF-16 falls apart into letters",
     std::string("\xFF\xFE" "C\0:\0\\\0a\0", 10), {"\xFF\xFE" "C", ":", "\\", "a"}},
};

TEST(ReadLogLine, SplitsOnRunsOfControlBytes) {
  for (const SplitCase& c : kSplitCases) {
    sim::Machine machine;
    EXPECT_EQ(ReadAllLines(machine, c.content), Lines(c.lines)) << c.what;
  }
}

TEST(ReadLogLine, CutsLongLinesAndReadsOnToTheNextLine) {
  const std::string l259(259, 'a'), l260(260, 'b'), l1000(1000, 'c');
  sim::Machine machine;
  auto lines = ReadAllLines(machine, l259 + "\r\n" + l260 + "\r\n" + l1000 + "\nnext");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::make_pair(259, l259));
  EXPECT_EQ(lines[1], std::make_pair(static_cast<int>(LogLineTruncated), std::string(259, 'b')));
  EXPECT_EQ(lines[2], std::make_pair(static_cast<int>(LogLineTruncated), std::string(259, 'c')));
  EXPECT_EQ(lines[3], std::make_pair(4, std::string("next")));
}

TEST(ReadLogLine, NeverWritesPastTheBuffer) {
  sim::Machine machine;
  machine.AddFile(kLog, std::string(300, 'x'));
  const WindowsOps& os = sim::Machine::Ops();
  HANDLE log = OpenInstallLog(os, kLog);
  char buffer[MAX_PATH + 8];
  for (char& b : buffer) b = '#';
  EXPECT_EQ(ReadLogLine(os, log, buffer, MAX_PATH), LogLineTruncated);
  EXPECT_EQ(buffer[MAX_PATH - 1], '\0');
  for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) EXPECT_EQ(buffer[i], '#') << i;
  os.CloseHandle(log);
}

TEST(ReadLogLine, ReadsOneByteAtATimeFromASharelessSequentialHandle) {
  sim::Machine machine;
  ReadAllLines(machine, "C:\\a\r\n");
  auto opens = machine.CallsNamed("CreateFileA");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].args, (std::vector<std::string>{kLog, "0x80000000", "0x0", "(null)", "0x3",
                                                      "0x8000080", "0x0"}));
  auto reads = machine.CallsNamed("ReadFile");
  // Six bytes and the read at the end of the file; nothing read ahead.
  ASSERT_EQ(reads.size(), 7u);
  for (const sim::Call& r : reads) EXPECT_EQ(r.args[2], "0x1");
}

TEST(ReadLogLine, AFailedReadEndsTheLine) {
  sim::Machine machine;
  machine.FailCall("ReadFile", 3, ERROR_ACCESS_DENIED);  // the third byte
  EXPECT_EQ(ReadAllLines(machine, "C:\\a\r\n"), Lines({"C:", "\\a"}));
}

struct NameCase {
  UINT codePage;
  std::string firstLine;
  bool derived;
  std::string name;
};

// Kanji of code page 932 whose second byte is a backslash's: hyo (U+8868)
// 0x95 0x5C, then kei 0x8C 0x76 and san 0x8E 0x5A; and of 936, sei (U+8AA0)
// 0xD5 0x5C and pin 0xC6 0xB7.
const std::string kHyoKeiSan = "\x95\x5C\x8C\x76\x8E\x5A";
const std::string kSeiPin = "\xD5\x5C\xC6\xB7";

const NameCase kNameCases[] = {
    {1252, "C:\\Apps\\Demo\\Demo.exe", true, "Demo"},
    {1252, "C:\\Apps\\Demo\\Demo.Lite.exe", true, "Demo.Lite"},
    {1252, "C:\\Apps\\Demo 2\\Demo Pro.exe", true, "Demo Pro"},
    {1252, "C:\\Apps\\Demo.1\\readme", true, "Demo"},
    {1252, "C:\\Apps\\Caf\xE9\\Caf\xE9.exe", true, "Caf\xE9"},
    {1252, "C:\\Apps\\Demo\\Demo", false, ""},
    {1252, "Demo.exe", false, ""},
    {1252, "C:Demo.exe", false, ""},
    {1252, ".\\Demo\\readme", false, ""},
    {1252, "   ", false, ""},
    // An empty name would name the shared parent registry keys.
    {1252, "C:\\Apps\\Demo\\.exe", false, ""},
    {1252, "C:\\Apps\\.cache\\readme", false, ""},
    // A relative first line still names the program; stage 6 skips its file.
    {1252, "Demo\\Demo.exe", true, "Demo"},
    // In a single-byte code page 0x95 is a letter and 0x5C a backslash.
    {1252, "C:\\Apps\\" + kHyoKeiSan + "\\" + kHyoKeiSan + ".exe", true, "\x8C\x76\x8E\x5A"},
    {1252, "C:\\Apps\\\x95\\.exe", false, ""},
    // In a double-byte one the pair is one character, never a backslash.
    {932, "C:\\Apps\\" + kHyoKeiSan + "\\" + kHyoKeiSan + ".exe", true, kHyoKeiSan},
    {932, "C:\\Apps\\" + kHyoKeiSan + ".exe", true, kHyoKeiSan},
    {932, "C:\\Apps\\\x95\\.exe", true, "\x95\\"},
    {932, "\x95\\Demo.exe", false, ""},
    {932, "C:\\Apps\\Demo\\Demo.exe", true, "Demo"},
    {936, "C:\\Apps\\" + kSeiPin + "\\" + kSeiPin + ".exe", true, kSeiPin},
    {936, "C:\\Apps\\\xD5\\.exe", true, "\xD5\\"},
    // A lead byte right before the end is no character, and nothing past the zero is read.
    {932, "C:\\Apps\\Demo.exe\\\x95", true, "Demo"},
};

TEST(DeriveProgramName, TakesTheLastComponentWithoutItsExtensionByCharacters) {
  for (const NameCase& c : kNameCases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage == 1252 ? 850 : c.codePage);
    char buffer[MAX_PATH] = {};
    c.firstLine.copy(buffer, c.firstLine.size());
    ASSERT_EQ(DeriveProgramName(sim::Machine::Ops(), buffer), c.derived)
        << c.codePage << " " << c.firstLine;
    if (c.derived) {
      EXPECT_EQ(std::string(buffer), c.name) << c.codePage << " " << c.firstLine;
    }
  }
}

TEST(DeriveProgramName, KeepsAFullLengthName) {
  // 259 bytes: "C:\" + 252 letters + ".ex" gives a name of 252 bytes.
  std::string line = "C:\\" + std::string(252, 'n') + ".ex";
  ASSERT_EQ(line.size(), 258u);
  line += "e";
  sim::Machine machine;
  char buffer[MAX_PATH] = {};
  line.copy(buffer, line.size());
  ASSERT_TRUE(DeriveProgramName(sim::Machine::Ops(), buffer));
  EXPECT_EQ(std::string(buffer), std::string(252, 'n'));
}

// Stage 6 on a log that holds lines of every kind: only whole full paths
// reach DeleteFileA; the files that the others would name from the current
// directory stay.
TEST(DeleteLoggedFiles, DeletesOnlyWholeFullPaths) {
  sim::Machine machine;
  machine.AddFolder("C:\\Work\\Sub");
  machine.SetCurrentDirectory("C:\\Work\\Sub");
  const std::vector<std::string> relatives = {"a.txt", "..\\b.txt", "\\c.txt", "C:d.txt",
                                              ".\\e.txt", "\\\\.\\C:\\Work\\f.txt",
                                              "\\\\?\\C:\\Work\\g.txt"};
  for (const char* file : {"C:\\Work\\Sub\\a.txt", "C:\\Work\\b.txt", "C:\\c.txt",
                           "C:\\Work\\Sub\\d.txt", "C:\\Work\\Sub\\e.txt",
                           "C:\\Work\\f.txt", "C:\\Work\\g.txt"}) {
    machine.AddFile(file);
  }
  const std::vector<std::string> fulls = {kMain, "c:\\Apps\\Demo\\readme.txt",
                                          "\\\\server\\share\\demo.dat"};
  std::string log;
  for (const std::string& line : fulls) log += line + "\r\n";
  for (const std::string& line : relatives) log += line + "\r\n";
  machine.AddFile(kLog, log);

  Configuration config;
  UseDefaultConfiguration(&config);
  DeleteLoggedFiles(sim::Machine::Ops(), kLog, kFolder, kExe, config);

  std::vector<std::string> deleted;
  for (const sim::Call& c : machine.CallsNamed("DeleteFileA")) deleted.push_back(c.args[0]);
  std::vector<std::string> expected = fulls;
  expected.push_back(kLog);
  EXPECT_EQ(deleted, expected);
  for (const char* file : {"C:\\Work\\Sub\\a.txt", "C:\\Work\\b.txt", "C:\\c.txt",
                           "C:\\Work\\Sub\\d.txt", "C:\\Work\\Sub\\e.txt",
                           "C:\\Work\\f.txt", "C:\\Work\\g.txt"}) {
    EXPECT_TRUE(machine.Exists(file)) << file;
  }
}

// The attributes of one logged path before and after stage 6, and the calls
// that changed them.
struct AttributeCase {
  const char* what;
  DWORD attributes;  // of the logged file (or folder)
  bool folder;
  bool held;         // another process holds it open
  bool configured;
  bool gone;         // the file is deleted
  DWORD after;       // its attributes afterwards, when it stays
  std::vector<std::string> set;  // the SetFileAttributesA calls, "path|attributes"
  bool stays;        // what DeleteLoggedFiles returns
};

// A configured exe clears the read-only attribute of a logged file, and only
// that one, before it deletes it, and sets it back when the deletion fails;
// it leaves a folder's and a link's attributes alone. The unconfigured exe
// calls DeleteFileA alone: a read-only file stays.
TEST(DeleteLoggedFiles, AConfiguredExeClearsTheReadOnlyAttributeOfAFileOnly) {
  const std::string file = "C:\\Apps\\Demo\\ro.txt";
  const DWORD ro = FILE_ATTRIBUTE_READONLY;
  const DWORD hidden = FILE_ATTRIBUTE_HIDDEN;
  const AttributeCase cases[] = {
      {"unconfigured, read-only", ro | hidden, false, false, false, false, ro | hidden, {}, false},
      {"configured, read-only and hidden", ro | hidden, false, false, true, true, 0,
       {file + "|0x2"}, false},
      {"configured, plain", FILE_ATTRIBUTE_ARCHIVE, false, false, true, true, 0, {}, false},
      {"configured, read-only, held open", ro, false, true, true, false, ro,
       {file + "|0x0", file + "|0x1"}, true},
      {"configured, plain, held open", FILE_ATTRIBUTE_ARCHIVE, false, true, true, false,
       FILE_ATTRIBUTE_ARCHIVE, {}, true},
      {"configured, a read-only folder", ro, true, false, true, false,
       ro | FILE_ATTRIBUTE_DIRECTORY, {}, false},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Machine machine;
    if (c.folder) {
      machine.AddFolder(file);
      machine.SetAttributes(file, c.attributes);
    } else {
      machine.AddFile(file, "x", c.attributes);
    }
    if (c.held) machine.HoldOpen(file);
    machine.AddFile(kLog, std::string(kMain) + "\r\n" + file + "\r\n");
    Configuration config;
    UseDefaultConfiguration(&config);
    config.present = c.configured;
    EXPECT_EQ(DeleteLoggedFiles(sim::Machine::Ops(), kLog, kFolder, kExe, config), c.stays);
    EXPECT_EQ(machine.Exists(file), !c.gone);
    if (!c.gone) {
      EXPECT_EQ(machine.Attributes(file), c.after);
    }
    std::vector<std::string> set;
    for (const sim::Call& call : machine.CallsNamed("SetFileAttributesA")) {
      set.push_back(call.args[0] + "|" + call.args[1]);
    }
    EXPECT_EQ(set, c.set);
    if (!c.configured) {
      EXPECT_TRUE(machine.CallsNamed("GetFileAttributesA").empty());
    }
  }
}

// A junction is a link: its attributes are those of the link, and setting
// them could reach what it points to. It is handed to DeleteFileA as it is.
TEST(DeleteLoggedFiles, ALinksAttributesAreLeftAlone) {
  sim::Machine machine;
  const char* link = "C:\\Apps\\Demo\\link";
  machine.AddJunction(link);
  machine.SetAttributes(link, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT);
  machine.AddFile(kLog, std::string(kMain) + "\r\n" + link + "\r\n");
  Configuration config;
  UseDefaultConfiguration(&config);
  config.present = true;
  DeleteLoggedFiles(sim::Machine::Ops(), kLog, kFolder, kExe, config);
  EXPECT_TRUE(machine.CallsNamed("SetFileAttributesA").empty());
  EXPECT_TRUE(machine.Exists(link));
}

// The folders a line's deletion emptied go, and only those: a folder that
// was empty before, named by a line whose file is not there, stays.
TEST(DeleteLoggedFiles, OnlyTheFoldersThisRunEmptiedAreRemoved) {
  sim::Machine machine;
  machine.AddFile("C:\\Apps\\Demo\\data\\a.dat");
  machine.AddFolder("C:\\Apps\\Demo\\cache");
  machine.AddFolder("C:\\Apps\\Demo\\deep\\er");
  machine.AddFile(kLog, std::string(kMain) + "\r\nC:\\Apps\\Demo\\data\\a.dat\r\n"
                  "C:\\Apps\\Demo\\cache\\gone.tmp\r\nC:\\Apps\\Demo\\deep\\er\\gone.tmp\r\n");
  Configuration config;
  UseDefaultConfiguration(&config);
  config.present = true;
  config.flags = kConfigRemoveEmptyFolders;
  EXPECT_FALSE(DeleteLoggedFiles(sim::Machine::Ops(), kLog, kFolder, kExe, config));
  EXPECT_FALSE(machine.Exists("C:\\Apps\\Demo\\data"));
  EXPECT_TRUE(machine.IsFolder("C:\\Apps\\Demo\\cache"));
  EXPECT_TRUE(machine.IsFolder("C:\\Apps\\Demo\\deep\\er"));
  std::vector<std::string> removed;
  for (const sim::Call& c : machine.CallsNamed("RemoveDirectoryA")) removed.push_back(c.args[0]);
  EXPECT_EQ(removed, std::vector<std::string>{"C:\\Apps\\Demo\\data"});
}

}  // namespace
