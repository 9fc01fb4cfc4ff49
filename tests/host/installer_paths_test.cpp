// The uninstaller's rules for a path as the NSIS include applies them at
// install time: which paths may be logged, which install folders will do,
// the program name of the main file, all on the machine's ANSI code page.
#include "uninstall/installer_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/wide_text.h"

namespace {

// JudgeLoggedPath compares this folder letter by letter, case included, when a path has to lie
// below it.
constexpr char kFolder[] = "C:\\Apps\\Demo";

// A path or folder in UTF-16, the verdict on it and the bytes it gives.
struct WideCase {
  const char* what;
  std::u16string text;
  PathVerdict verdict;
  // The length of the ANSI form, without its end. It is 0 where there is no exact form, and the
  // full length where the path is too long.
  int bytes;
};

struct PathCase {
  const char* what;
  std::string path;
  // kBelowInstallFolder holds the path to the install folder as well; kAnywhere asks only that it
  // be a full path the log can hold.
  PathPlace place;
  PathVerdict verdict;
};

// The first rule broken decides the verdict. A raw path is refused for its question mark before
// its form is looked at, so it gives kPathHoldsWildcard although its place in the table is among
// the paths that are not full.
TEST(InstallerPaths, APathIsLoggedOnlyAsTheUninstallerWillDeleteIt) {
  // This prefix has 13 bytes, so 246 letters make 259, the most that fits MAX_PATH with the
  // closing NUL, and 247 make 260.
  const std::string inside = std::string(kFolder) + "\\";
  const PathCase cases[] = {
      {"the main file", inside + "Demo.exe", kBelowInstallFolder, kPathLogged},
      {"a subfolder's file", inside + "data\\maps\\north.map", kBelowInstallFolder, kPathLogged},
      {"259 bytes", inside + std::string(259 - inside.size(), 'a'), kBelowInstallFolder, kPathLogged},
      {"260 bytes", inside + std::string(260 - inside.size(), 'a'), kBelowInstallFolder, kPathTooLong},
      {"a wildcard", inside + "a*.txt", kBelowInstallFolder, kPathHoldsWildcard},
      {"a question mark", "C:\\Other\\a?.txt", kAnywhere, kPathHoldsWildcard},
      {"a pipe", inside + "a|b.txt", kBelowInstallFolder, kPathHoldsWildcard},
      {"a quotation mark", inside + "a\"b.txt", kBelowInstallFolder, kPathHoldsWildcard},
      {"angle brackets", inside + "<a>.txt", kBelowInstallFolder, kPathHoldsWildcard},
      {"a TAB, which ends a log line", inside + "a\tb.txt", kBelowInstallFolder, kPathHoldsWildcard},
      {"a relative path", "readme.txt", kAnywhere, kPathNotFull},
      {"a path from the drive's root", "\\Other\\a.txt", kAnywhere, kPathNotFull},
      {"a drive without its root", "C:a.txt", kAnywhere, kPathNotFull},
      {"no drive letter", "1:\\a.txt", kAnywhere, kPathNotFull},
      {"a raw path, whose ? no name holds", "\\\\?\\C:\\a.txt", kAnywhere, kPathHoldsWildcard},
      {"a device path", "\\\\.\\pipe\\a", kAnywhere, kPathNotFull},
      {"a share", "\\\\server\\share\\a.txt", kAnywhere, kPathLogged},
      {"a shortcut elsewhere", "C:\\Users\\Public\\Desktop\\Demo.lnk", kAnywhere, kPathLogged},
      // Installed files lie plainly below the install folder, as the exe
      // takes them when it removes the folders they leave empty.
      {"a folder ending in a dot", inside + "data.\\a.txt", kBelowInstallFolder, kPathNotBelow},
      {"a folder ending in a space", inside + "data \\a.txt", kBelowInstallFolder, kPathNotBelow},
      {"a way out and back", inside + "..\\Demo\\a.txt", kBelowInstallFolder, kPathNotBelow},
      {"a sibling folder", "C:\\Apps\\Demo2\\a.txt", kBelowInstallFolder, kPathNotBelow},
      {"the folder in another case", "C:\\apps\\demo\\a.txt", kBelowInstallFolder, kPathNotBelow},
      {"a slash", inside + "data/a.txt", kBelowInstallFolder, kPathNotBelow},
      {"a stream", inside + "a.txt:hidden", kBelowInstallFolder, kPathNotBelow},
      {"the uninstaller", inside + "Uninstall.exe", kBelowInstallFolder, kPathIsUninstaller},
      {"the log, in another case", "C:\\APPS\\DEMO\\install.log", kAnywhere, kPathIsUninstaller},
  };
  sim::Machine machine;
  for (const PathCase& c : cases) {
    // Case counts in one rule and not in another. C:\apps\demo\a.txt is not below the folder, but
    // C:\APPS\DEMO\install.log is still recognised as the log, even under kAnywhere. Each way the
    // doubt ends in a refusal.
    EXPECT_EQ(JudgeLoggedPath(sim::Machine::Ops(), kFolder, c.path.c_str(), c.place), c.verdict)
        << c.what;
  }
}

// In code page 932 the second byte of a character may be 0x5C or 0x7C, a
// backslash's or a pipe's byte: neither is one.
TEST(InstallerPaths, DoubleByteCharactersAreReadWhole) {
  sim::Machine machine;
  machine.SetCodePages(932, 932);
  const WindowsOps& os = sim::Machine::Ops();
  // The folder's last byte is 0x5C. Code that looks at bytes would take it for a trailing
  // backslash and cut the character in two.
  const char* folder = "C:\\Apps\\\x95\x5C";  // 表
  EXPECT_EQ(JudgeLoggedPath(os, folder, "C:\\Apps\\\x95\x5C\\\x95\x5C.txt", kBelowInstallFolder),
            kPathLogged);
  EXPECT_EQ(JudgeLoggedPath(os, folder, "C:\\Apps\\\x95\x5C\\\x83\x7C.txt", kBelowInstallFolder),
            kPathLogged);  // ポ
  // A real pipe after the same folder is still refused, so the bytes are not simply let through
  // under 932.
  EXPECT_EQ(JudgeLoggedPath(os, folder, "C:\\Apps\\\x95\x5C\\a|.txt", kBelowInstallFolder),
            kPathHoldsWildcard);
}

// A conversion that substitutes would turn the fullwidth D into a plain one and log Demo.txt,
// another file than the one installed. Such a path must be refused, not changed.
TEST(InstallerPaths, APathInUtf16MustHaveAnExactAnsiForm) {
  const WideCase cases[] = {
      {"accents 1252 has", u"C:\\Apps\\Demo\\Caf\u00e9 cr\u00e8me.txt", kPathLogged, 27},
      {"a letter 1252 lacks", u"C:\\Apps\\Demo\\\u03a9mega.txt", kPathNoExactForm, 0},
      {"a best-fit stand-in", u"C:\\Apps\\Demo\\\uff24emo.txt", kPathNoExactForm, 0},
      {"over the limit", u"C:\\Apps\\Demo\\" + std::u16string(300, u'\u00e9'), kPathTooLong, 313},
  };
  // Windows' UTF-8 option: every character has its form but a lone
  // surrogate, and the conversion takes other flags there.
  const WideCase utf8[] = {
      {"a letter 1252 lacks, in UTF-8", u"C:\\Apps\\Demo\\\u03a9mega.txt", kPathLogged, 23},
      {"a lone surrogate", u"C:\\Apps\\Demo\\\xD800.txt", kPathNoExactForm, 0},
  };
  // Kept in a variable because the lambda uses its pointer in every call; the text of each case
  // lives only for the call it is passed to.
  std::vector<WCHAR> folder = Wide(u"C:\\Apps\\Demo");
  auto judge = [&](UINT codePage, const WideCase& c) {
    sim::Machine machine;
    // The simulated machine starts with 1252, so that case needs no setting.
    if (codePage != 1252) machine.SetCodePages(codePage, codePage);
    // No valid length, so an expected 0 shows that the function wrote it.
    int bytes = -1;
    EXPECT_EQ(JudgeWidePath(sim::Machine::Ops(), folder.data(), Wide(c.text).data(),
                            kBelowInstallFolder, &bytes),
              c.verdict)
        << c.what;
    // In 1252 each accented letter is one byte, which gives 13 + 14 = 27. In UTF-8 the omega takes
    // two: 13 + 2 + 8 = 23.
    EXPECT_EQ(bytes, c.bytes) << c.what;
  };
  for (const auto& c : cases) judge(1252, c);
  for (const auto& c : utf8) judge(CP_UTF8, c);
}

// The length judged is that of the uninstaller's path and not the folder's. C:\Apps\Demo has 12
// bytes and \Uninstall.exe 14, which gives 26, with or without a trailing backslash on the folder.
TEST(InstallerPaths, TheInstallFolderIsNoRootAndHoldsTheUninstallerWithinTheLimit) {
  const std::u16string stem = u"C:\\Program Files\\";
  // The stem has 17 characters and the uninstaller's part 14, which leaves 228 for the folder
  // name. One more gives 260 and is refused.
  const int room = 259 - static_cast<int>(stem.size() + std::u16string(u"\\Uninstall.exe").size());
  const WideCase cases[] = {
      {"a folder", u"C:\\Apps\\Demo", kPathLogged, 26},
      {"with a trailing backslash", u"C:\\Apps\\Demo\\", kPathLogged, 26},
      {"a drive's root", u"C:", kPathInRoot, 0},
      {"a drive's root, with its backslash", u"D:\\", kPathInRoot, 0},
      {"a share's root", u"\\\\srv\\apps", kPathInRoot, 0},
      {"a share's root, with its backslash", u"\\\\srv\\apps\\", kPathInRoot, 0},
      {"a folder on a share", u"\\\\srv\\apps\\Demo", kPathLogged, 29},
      {"the longest", stem + std::u16string(static_cast<size_t>(room), u'B'), kPathLogged, 259},
      {"one more", stem + std::u16string(static_cast<size_t>(room + 1), u'A'), kPathTooLong, 260},
      {"a letter 1252 lacks", u"C:\\Apps\\\u03a9", kPathNoExactForm, 0},
  };
  sim::Machine machine;
  for (const auto& c : cases) {
    int bytes = -1;
    PathVerdict verdict = JudgeInstallFolder(sim::Machine::Ops(), Wide(c.text).data(), &bytes);
    EXPECT_EQ(verdict, c.verdict) << c.what;
    // For a root the test leaves the length open, so the zeros in those rows of the table are not
    // a promise.
    if (verdict != kPathInRoot) {
      EXPECT_EQ(bytes, c.bytes) << c.what;
    }
  }
}

// The name is the last part of the path up to its last dot, so Brumalis.Game.exe gives
// Brumalis.Game. A path without an exact ANSI form gives no name, although its UTF-16 text has
// one: the exe would read another.
TEST(InstallerPaths, TheMainFileNamesTheProgramAsTheUninstallerReadsIt) {
  struct {
    const char* what;
    UINT codePage;
    std::u16string path;
    bool named;
    std::u16string name;
  } cases[] = {
      {"the name before the last dot", 1252, u"C:\\Apps\\Demo\\Brumalis.Game.exe", true,
       u"Brumalis.Game"},
      {"an accented name", 1252, u"C:\\Apps\\D\u00e9mo\\D\u00e9mo.exe", true, u"D\u00e9mo"},
      {"no name before the dot", 1252, u"C:\\Apps\\Demo\\.exe", false, u""},
      {"no dot", 1252, u"C:\\Apps\\Demo\\Demo", false, u""},
      {"a letter the code page lacks", 1252, u"C:\\Apps\\\u03a9\\\u03a9.exe", false, u""},
      // 表 is 0x95 0x5C: its second byte is no backslash.
      {"kanji", 932, u"C:\\Apps\\\u8868\\\u8868\u8a08\u7b97.exe", true, u"\u8868\u8a08\u7b97"},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage == 1252 ? 850 : c.codePage);
    // Starts unset, so the comparison with an empty name shows that a refusal also writes the end
    // of the string.
    WCHAR name[MAX_PATH];
    EXPECT_EQ(ProgramNameOf(sim::Machine::Ops(), Wide(c.path).data(), name, MAX_PATH), c.named)
        << c.what;
    EXPECT_EQ(Text(name), c.name) << c.what;
  }
}

}  // namespace

namespace {

// A folder tree with a junction (or none), the install folder, and the
// folder the include must refuse for it ("" for none).
struct ReparseCase {
  const char* what;
  // In the machine's ANSI code page, unlike the two UTF-16 paths below; nullptr leaves the tree
  // without a junction.
  const char* junction;
  std::u16string folder;
  // Also decides the expected return value: true exactly when this is not empty.
  std::u16string found;
};

// Each folder on the way is looked at as a whole name, so a junction at C:\Apps\Dem does not count
// for C:\Apps\Demo. Folders not yet made are no obstacle: C:\Apps is found although C:\Apps\New is
// missing. A path without an exact ANSI form is itself given as the folder to refuse, with no
// junction at all.
TEST(InstallerPaths, AJunctionOnTheWayToTheInstallFolderIsFoundOutermostFirst) {
  const ReparseCase cases[] = {
      {"none", nullptr, u"C:\\Apps\\Demo", u""},
      {"none, the folder still to be made", nullptr, u"C:\\Apps\\New\\Demo", u""},
      {"the install folder", "C:\\Apps\\Demo", u"C:\\Apps\\Demo", u"C:\\Apps\\Demo"},
      {"with a trailing backslash", "C:\\Apps\\Demo", u"C:\\Apps\\Demo\\", u"C:\\Apps\\Demo"},
      {"a folder above it", "C:\\Apps", u"C:\\Apps\\Demo\\Sub", u"C:\\Apps"},
      {"above a folder still to be made", "C:\\Apps", u"C:\\Apps\\New\\Demo", u"C:\\Apps"},
      {"a neighbour whose name begins the same", "C:\\Apps\\Dem", u"C:\\Apps\\Demo", u""},
      {"no exact ANSI form", nullptr, u"C:\\Apps\\\u0141ukasz", u"C:\\Apps\\\u0141ukasz"},
  };
  for (const ReparseCase& c : cases) {
    sim::Machine machine;
    // Both neighbours exist in every case, so the results differ by the junction and the path
    // asked for alone.
    machine.AddFolder("C:\\Apps\\Demo");
    machine.AddFolder("C:\\Apps\\Dem");
    if (c.junction != nullptr) machine.AddJunction(c.junction);
    WCHAR found[MAX_PATH];
    bool any = FindReparseFolder(sim::Machine::Ops(), Wide(c.folder).data(), found, MAX_PATH);
    EXPECT_EQ(any, !c.found.empty()) << c.what;
    // When nothing is found the buffer must still hold an empty string; it was not set before the
    // call.
    EXPECT_EQ(Text(found), c.found) << c.what;
  }
}

TEST(InstallerPaths, AJunctionBehindADoubleByteCharacterIsFoundByCharacters) {
  sim::Machine machine;
  machine.SetCodePages(932, 932);
  // U+8868 is 0x95 0x5C in code page 932: its second byte is no separator.
  machine.AddJunction("C:\\\x95\x5C");
  WCHAR found[MAX_PATH];
  // Cutting at the byte 0x5C would ask about a name that ends in half a character, and the
  // junction would be missed. The answer keeps the whole character and leaves off \Demo.
  EXPECT_TRUE(FindReparseFolder(sim::Machine::Ops(), Wide(u"C:\\\u8868\\Demo").data(), found,
                                MAX_PATH));
  EXPECT_EQ(Text(found), u"C:\\\u8868");
}

}  // namespace
