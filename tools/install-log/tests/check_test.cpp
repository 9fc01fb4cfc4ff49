// What check predicts for a log: the error box, each line's fate, the
// warnings that name the line and the bytes, and the leftover warning.
#include "tools/install-log/log_check.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/install-log/tests/temp_folder.h"

namespace {

const std::string kFolder = "C:\\Program Files\\Demo";
const std::string kMain = kFolder + "\\Demo.exe\r\n";
const std::string kReadme = kFolder + "\\readme.txt\r\n";

std::string Fates(const CheckReport& report) {
  std::string fates;
  for (const LineVerdict& line : report.lines) {
    fates += line.fate == LineFate::Delete ? 'D' : line.fate == LineFate::Skip ? 'S' : 'U';
  }
  return fates;
}

std::string Findings(const CheckReport& report) {
  std::string all;
  for (const Finding& finding : report.allFindings) all += finding.text + "\n";
  return all;
}

struct Case {
  const char* name;
  std::string log;
  unsigned codePage;
  const char* installFolder;   // null: the folder of line 1
  bool errorBox;
  const char* fates;           // D delete, S skip, U untouched, one per line
  bool leftover;
  std::vector<std::string> said;  // parts of the findings, in this order
  const char* effects = nullptr;  // R removes its file, N removes nothing, one per line
  // What the removal script leaves: "" nothing, "folder" the folder, "both"
  // Uninstall.exe and the folder; null: not checked.
  const char* stays = nullptr;
  unsigned oemCodePage = 0;       // 0: the one Windows pairs with codePage
};

std::string Effects(const CheckReport& report) {
  std::string effects;
  for (const LineVerdict& line : report.lines) effects += line.removesFile ? 'R' : 'N';
  return effects;
}

std::string Stays(const CheckReport& report) {
  if (!report.uninstallerRemoved) return "both";
  return report.folderRemoved ? "" : "folder";
}

std::vector<Case> Cases() {
  std::string cut259 = kFolder + "\\" + std::string(259 - kFolder.size() - 5, 'a') + ".dat";
  std::string cut260 = kFolder + "\\" + std::string(260 - kFolder.size() - 5, 'b') + ".dat";
  return {
      {"a clean log", kMain + kReadme, 1252, kFolder.c_str(), false, "DD", false, {}},
      {"an empty log", "", 1252, nullptr, true, "", false, {"holds no line"}},
      {"only line ends", "\r\n\t\r\n\x7F", 1252, nullptr, true, "", false, {"holds no line"}},
      {"a first line without a dot", kFolder + "\\Demo\r\n" + kReadme, 1252, nullptr, true, "UU",
       false, {"line 1 has no dot"}},
      {"a first line without a backslash", "Demo.exe\r\n", 1252, nullptr, true, "U", false,
       {"no backslash before its last dot"}},
      {"an empty program name", kFolder + "\\.exe\r\n", 1252, nullptr, true, "U", false,
       {"empty program name"}},
      {"a first line of 260 bytes", cut260 + "\r\n", 1252, kFolder.c_str(), true, "U", false,
       {"line 1 is 260 bytes"}},
      {"lines of 259 and 260 bytes", kMain + cut259 + "\r\n" + cut260 + "\r\n", 1252,
       kFolder.c_str(), false, "DDS", true, {"line 3 is 260 bytes: the uninstaller reads"}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + kMain + kReadme, 1252, nullptr, false, "SD",
       true, {"line 1 begins with a UTF-8 byte-order mark (<EF><BB><BF>)"}},
      {"UTF-16 with its mark", std::string("\xFF\xFE" "C\0:\0\\\0D\0.\0e\0x\0e\0", 18), 1252,
       nullptr, true, "UUUUUUUU", false, {"UTF-16 byte-order mark (<FF><FE>)", "line 1 has no dot"}},
      {"UTF-16 without a mark", std::string("C\0:\0\\\0D\0.\0e\0x\0e\0", 16), 1252, nullptr, true,
       "UUUUUUUU", false, {"zero bytes between the letters (8 of 16 bytes)"}},
      {"a relative path", kMain + "readme.txt\r\n", 1252, nullptr, false, "DS", false,
       {"line 2 is not a full path"}},
      {"a TAB inside a path", kMain + kFolder + "\\a\tb.txt\r\n", 1252, nullptr, false, "DDS",
       false, {"<09> (TAB) at byte ", "between lines 2 and 3", "line 3 is not a full path"}},
      {"a path outside the install folder", kMain + "C:\\Windows\\win.ini\r\n", 1252,
       kFolder.c_str(), false, "DD", false, {"line 2 is outside the install folder"}},
      {"a path leaving the folder by ..", kMain + kFolder + "\\..\\Other\\a.txt\r\n", 1252,
       kFolder.c_str(), false, "DD", false,
       {"reads this path as C:\\Program Files\\Other\\a.txt", "line 2 is outside"}},
      {"a duplicate in another case", kMain + kReadme + "c:\\program files\\DEMO\\README.TXT\r\n",
       1252, kFolder.c_str(), false, "DDD", false, {"line 3 names the same file as line 2"}},
      {"the log and the uninstaller", kMain + kFolder + "\\INSTALL.LOG\r\n" + kFolder +
       "\\Uninstall.exe\r\n", 1252, kFolder.c_str(), false, "DDD", false,
       {"line 2 names the install log", "line 3 names the uninstaller"}},
      {"the install folder itself", kMain + kFolder + "\r\n" + kFolder + "\\\r\n", 1252,
       kFolder.c_str(), false, "DDD", false,
       {"line 2 names the install folder", "line 3 ends in a backslash"}},
      {"trailing dots and spaces", kMain + kFolder + "\\readme.txt.\r\n" + kFolder + "\\a.txt \r\n",
       1252, kFolder.c_str(), false, "DDD", false,
       {"line 2 ends in a dot, which Windows drops: the uninstaller deletes "
        "C:\\Program Files\\Demo\\readme.txt",
        "line 3 ends in a space"}},
      {"a subfolder", kMain + kFolder + "\\data\\level1.dat\r\n" + kFolder + "\\data\\b.dat\r\n",
       1252, kFolder.c_str(), false, "DDD", true, {}},
      {"a subfolder named with a dot", kMain + kFolder + "\\.cache\\a.dat\r\n", 1252,
       kFolder.c_str(), false, "DD", false,
       {"line 2 names a file in .cache, whose name begins with a dot: the folder stays, the "
        "leftover check passes over it (no warning)"},
       "RR", "folder"},
      {"a byte of line 1's folder that is no character", "C:\\Demo\\\xAA\\Demo.exe\r\n", 1253,
       nullptr, true, "U", false,
       {"the uninstaller's path C:\\Demo\\<AA>\\Uninstall.exe: byte <AA> at column 9 is no "
        "character of code page 1253: no file has this path"}},
      {"a byte that is no character", kMain + kFolder + "\\a\xFD" "b.txt\r\n", 932,
       kFolder.c_str(), false, "DD", true, {"line 2: byte <FD> at column 24 is no character"}},
      {"UTF-8 where 1252 was meant", kMain + kFolder + "\\Caf\xC3\xA9.txt\r\n", 1252,
       kFolder.c_str(), false, "DD", false,
       {"line 2 looks like UTF-8: as UTF-8 it reads C:\\Program Files\\Demo\\Caf\u00e9.txt, in "
        "code page 1252 C:\\Program Files\\Demo\\Caf\u00c3\u00a9.txt"}},
      {"a lead byte at the end of a 932 line", kMain + kFolder + "\\a\x95\r\n", 932,
       kFolder.c_str(), false, "DS", true,
       {"line 2 ends in <95>, a lead byte of code page 932 with nothing after it: the system "
        "would read another name, so the uninstaller skips it"}},
      {"an install folder the code page cannot name", kMain, 1252, "C:\\Apps\\\u03a9", true, "U",
       false, {"cannot be written in code page 1252 exactly"}},
      {"the root of a drive", "C:\\Demo.exe\r\n", 1252, "C:\\", false, "D", true,
       {"the install folder is the root of drive C:"}, "R", "folder"},
      // Windows drops one trailing dot of a folder in the middle of a path.
      {"a trailing dot in a middle folder", kMain + kFolder + ".\\a.txt\r\n" + kFolder +
       "\\sub.\\x.txt\r\n", 1252, kFolder.c_str(), false, "DDD", true,
       {"line 2: the system reads this path as C:\\Program Files\\Demo\\a.txt",
        "line 3: the system reads this path as C:\\Program Files\\Demo\\sub\\x.txt"},
       "RRR", "folder"},
      {"a first line through a trailing dot", kFolder + ".\\Demo.exe\r\n", 1252,
       kFolder.c_str(), false, "D", false,
       {"line 1: the system reads this path as C:\\Program Files\\Demo\\Demo.exe"}, "R", ""},
      {"a backslash and a space", kMain + kFolder + "\\a.txt\\ \r\n", 1252, kFolder.c_str(),
       false, "DD", true,
       {"line 2 ends in a backslash and spaces: Windows drops those, not the backslash, so it "
        "names C:\\Program Files\\Demo\\a.txt\\, a folder"},
       "RN", "folder"},
      // A line that removed nothing leaves the file to the next line naming it.
      {"lines after lines that removed nothing", kMain + kFolder + "\\a.txt\\\r\n" + kFolder +
       "\\a.txt\r\n" + kFolder + "\\INSTALL.LOG\r\n" + kFolder + "\\install.log\r\n", 1252,
       kFolder.c_str(), false, "DDDDD", false,
       {"line 2 ends in a backslash", "line 4 names the install log",
        "line 5 names the install log"},
       "RNRNN", ""},
      // The removal script is read in the OEM code page: where it lacks a
      // letter of the folder, no script is written.
      {"a folder OEM 850 cannot name", "C:\\Apps\\\x80uro\\Demo.exe\r\n", 1252,
       "C:\\Apps\\\u20acuro", false, "D", false,
       {"OEM code page 850, in which the command interpreter reads the removal script, cannot "
        "name C:\\Apps\\\u20acuro\\Uninstall.exe (it lacks \u20ac): no script is written, and "
        "Uninstall.exe and the folder stay"},
       "R", "both"},
      {"a folder OEM 850 names", "C:\\Apps\\\xA4\\Demo.exe\r\n", 1252, "C:\\Apps\\\u00a4",
       false, "D", false, {}, "R", ""},
      {"the same folder under OEM 437", "C:\\Apps\\\xA4\\Demo.exe\r\n", 1252,
       "C:\\Apps\\\u00a4", false, "D", false, {"OEM code page 437", "(it lacks \u00a4)"}, "R",
       "both", 437},
      {"a device name", kMain + kFolder + "\\NUL.txt\r\n" + kFolder + "\\com1\r\n", 1252,
       kFolder.c_str(), false, "DDD", false,
       {"line 2 ends in NUL.txt, which Windows takes for a device: DeleteFileA deletes no file",
        "line 3 ends in com1"},
       "RNN", ""},
      {"names Windows refuses", kMain + kFolder + "\\*.txt\r\n" + kFolder + "\\a:b.txt\r\n",
       1252, kFolder.c_str(), false, "DDD", false,
       {"line 2: the name *.txt holds a character Windows refuses",
        "line 3: the name a:b.txt holds a colon"},
       "RNN", ""},
      {"a kanji whose second byte is a backslash's", "C:\\\x95\x5C\\\x95\x5C.exe\r\nC:\\\x95\x5C\\a.txt\r\n",
       932, nullptr, false, "DD", false, {}, "RR", ""},
  };
}

TEST(Check, PredictsTheRunLineByLine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::optional<CodePage> codePage = CodePage::Open(c.codePage);
    ASSERT_TRUE(codePage);
    CheckOptions options;
    if (c.installFolder) options.installFolder = c.installFolder;
    std::optional<CodePage> oem =
        CodePage::Open(c.oemCodePage ? c.oemCodePage : PairedOemCodePage(c.codePage));
    CheckReport report = CheckInstallLog(*codePage, *oem, c.log, options);
    EXPECT_EQ(report.errorBox, c.errorBox);
    if (c.effects) {
      EXPECT_EQ(Effects(report), c.effects);
    }
    if (c.stays) {
      EXPECT_EQ(Stays(report), c.stays);
    }
    EXPECT_EQ(report.Count(Severity::Error) > 0, c.errorBox);
    EXPECT_EQ(Fates(report), c.fates);
    EXPECT_EQ(report.leftoverWarning, c.leftover);
    std::string findings = Findings(report);
    std::size_t from = 0;
    for (const std::string& part : c.said) {
      std::size_t at = findings.find(part, from);
      EXPECT_NE(at, std::string::npos) << "\"" << part << "\" not in\n" << findings;
      if (at != std::string::npos) from = at + part.size();
    }
    if (c.said.empty()) {
      EXPECT_EQ(report.Count(Severity::Warning), 0) << findings;
    }
  }
}

TEST(Check, ProgramNameIsFoundByCharactersOfTheCodePage) {
  // 0x95 0x5C is one kanji in 932; in 1252 its second byte is a backslash.
  std::string log = "C:\\Apps\\\x95\x5C\\\x95\x5C.exe\r\n";
  CheckReport japanese = CheckInstallLog(*CodePage::Open(932), log, {});
  ASSERT_TRUE(japanese.programName);
  EXPECT_EQ(*japanese.programName, "\x95\x5C");
  EXPECT_EQ(japanese.installFolder, "C:\\Apps\\\x95\x5C");
  EXPECT_FALSE(japanese.errorBox);

  CheckReport western = CheckInstallLog(*CodePage::Open(1252), log, {});
  EXPECT_TRUE(western.errorBox);
  EXPECT_FALSE(western.programName);
}

TEST(Check, LinesKeepTheirBytesAndOffsets) {
  std::string long1000 = "C:\\" + std::string(997, 'x');
  std::string log = "\r\n" + kMain + long1000 + "\n\n" + kReadme.substr(0, kReadme.size() - 2);
  CheckReport report = CheckInstallLog(*CodePage::Open(1252), log, {});
  ASSERT_EQ(report.lines.size(), 3u);
  EXPECT_EQ(report.lines[0].offset, 2u);
  EXPECT_EQ(report.lines[1].bytes, long1000);
  EXPECT_TRUE(report.lines[1].cut);
  EXPECT_EQ(report.lines[1].offset, 2 + kMain.size());
  EXPECT_EQ(report.lines[2].offset, 2 + kMain.size() + 1002);
  EXPECT_EQ(report.lines[2].bytes, kReadme.substr(0, kReadme.size() - 2));
}

TEST(Check, TheUninstallersPathMustFitIn259Bytes) {
  // Uninstall.exe's own path of 259 bytes is read whole; one more is cut,
  // and the run cannot find its log.
  for (std::size_t length : {259u, 260u}) {
    std::string folder = "C:\\" + std::string(length - 3 - 14, 'f');
    CheckOptions options;
    options.installFolder = folder;
    CheckReport report =
        CheckInstallLog(*CodePage::Open(1252), "C:\\f\\Demo.exe\r\n", options);
    EXPECT_EQ(report.errorBox, length == 260) << length;
    if (length == 259) {
      EXPECT_EQ(report.ownPath.size(), 259u);
    }
  }
}

TEST(Check, AFilesFolderGivesTheExactLeftovers) {
  TempFolder files;
  files.Write("Demo.exe");
  files.Write("readme.txt");
  files.Write("data/level1.dat");
  files.Write(".hidden");
  files.Write("Uninstall.exe");
  files.Write("INSTALL.LOG");
  CheckOptions options;
  options.installFolder = kFolder;
  options.filesFolder = files.u8();
  CodePage codePage = *CodePage::Open(1252);

  CheckReport all = CheckInstallLog(codePage, kMain + "C:\\PROGRAM FILES\\DEMO\\README.TXT\r\n", options);
  ASSERT_EQ(all.leftovers.size(), 1u) << Findings(all);
  EXPECT_EQ(all.leftovers[0], "the folder data stays (folders are never removed)");

  CheckReport missing = CheckInstallLog(codePage, kMain + kFolder + "\\data\r\n" + kFolder +
                                                      "\\gone.txt\r\n", options);
  std::string said = Findings(missing);
  EXPECT_NE(said.find("line 2 names a folder"), std::string::npos) << said;
  EXPECT_NE(said.find("line 3 names no entry of"), std::string::npos) << said;
  ASSERT_EQ(missing.leftovers.size(), 2u);
  EXPECT_EQ(missing.leftovers[1], "the file readme.txt stays (no line of the log deletes it)");
}

// A link to a folder in the files folder is that folder, as an installer
// copies it: its files are entries, and it is no file itself.
TEST(Check, AFilesFolderLinkingToAFolderHoldsItsFiles) {
  TempFolder files;
  TempFolder elsewhere;
  files.Write("Demo.exe");
  elsewhere.Write("a.txt");
  std::filesystem::create_directory_symlink(elsewhere.path(), files.path() / "data");
  CheckOptions options;
  options.installFolder = kFolder;
  options.filesFolder = files.u8();
  CheckReport report =
      CheckInstallLog(*CodePage::Open(1252), kMain + kFolder + "\\data\\a.txt\r\n", options);
  EXPECT_EQ(Findings(report).find("names no entry"), std::string::npos) << Findings(report);
  EXPECT_EQ(Effects(report), "RR");
  ASSERT_EQ(report.leftovers.size(), 1u) << Findings(report);
  EXPECT_EQ(report.leftovers[0], "the folder data stays (folders are never removed)");
}

TEST(Check, ReportShowsNonAsciiBytesInHexAndTheText) {
  CodePage codePage = *CodePage::Open(1252);
  EXPECT_EQ(ShowBytes(codePage, "C:\\Caf\xE9 "), "C:\\Caf<E9><20> (\"C:\\Caf\u00e9 \")");
  std::ostringstream out;
  CheckOptions options;
  options.installFolder = "C:\\Caf\u00e9";
  PrintReport(codePage, CheckInstallLog(codePage, "C:\\Caf\xE9\\D\xE9mo.exe\r\n", options), out);
  EXPECT_EQ(out.str(),
            "code page: 1252, OEM 850\n"
            "install folder: C:\\Caf<E9> (\"C:\\Caf\u00e9\")\n"
            "uninstaller: C:\\Caf<E9>\\Uninstall.exe (\"C:\\Caf\u00e9\\Uninstall.exe\")\n"
            "install log: C:\\Caf<E9>\\INSTALL.LOG (\"C:\\Caf\u00e9\\INSTALL.LOG\")\n"
            "program name: D<E9>mo (\"D\u00e9mo\")\n"
            "removes key: HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\"
            "Uninstall\\D<E9>mo (\"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
            "D\u00e9mo\") (32-bit view), values DisplayName, UninstallString, InstallLocation, "
            "DisplayIcon, Publisher, VersionMajor, VersionMinor; only when its UninstallString "
            "names C:\\Caf<E9>\\Uninstall.exe (\"C:\\Caf\u00e9\\Uninstall.exe\") or its "
            "InstallLocation the install folder, as the NSIS include and make --reg write them "
            "(another program's entry of that name stays); a key with subkeys stays\n"
            "removes key: HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\D<E9>mo "
            "(\"Software\\Quevarin\\Brumalis\\D\u00e9mo\"), values Son, Minutage, Redimensionner; "
            "a key with subkeys stays\n"
            "line 1: delete C:\\Caf<E9>\\D<E9>mo.exe (\"C:\\Caf\u00e9\\D\u00e9mo.exe\")\n"
            "leftover warning: no\n"
            "uninstaller: deleted by the removal script\n"
            "install folder: removed by the removal script\n"
            "exit code: 0 (on every path)\n"
            "result: the uninstall runs; 0 errors, 0 warnings\n");
}

}  // namespace

namespace {

CodePage Page(unsigned number) { return *CodePage::Open(number); }

TEST(Check, AKeyWhosePathTheAnsiFunctionsCannotConvertStays) {
  // A first line of 259 bytes: a name of 233 characters. The uninstall
  // entry's path is then 285 characters, the settings key's 260 exactly.
  std::string name(233, 'n');
  std::string first = kFolder + "\\" + name + ".exe\r\n";
  ASSERT_EQ(first.size(), 259u + 2);
  CheckReport report = CheckInstallLog(Page(1252), first, {});
  ASSERT_EQ(report.keys.size(), 2u);
  EXPECT_FALSE(report.keys[0].removed);
  EXPECT_NE(report.keys[0].keptBecause.find("its path of 285 characters, more than the 260"),
            std::string::npos)
      << report.keys[0].keptBecause;
  EXPECT_TRUE(report.keys[1].removed);
  EXPECT_EQ(report.Count(Severity::Warning), 1) << Findings(report);
  EXPECT_FALSE(report.errorBox);

  // Characters count, not bytes: 116 kanji of two bytes make a path of 169.
  std::string kanji;
  for (int i = 0; i < 116; ++i) kanji += "\x8C\x76";
  CheckReport japanese = CheckInstallLog(Page(932), "C:\\A\\" + kanji + ".exe\r\n", {});
  ASSERT_EQ(japanese.keys.size(), 2u);
  EXPECT_TRUE(japanese.keys[0].removed);
}

TEST(Check, AFilesFolderHoldingNamesWindowsCannotHold) {
  TempFolder files;
  for (const char* name : {"Demo.exe", "NUL.txt", "con", "x*.txt", "a:b.txt", "ok.txt"}) {
    files.Write(name);
  }
  std::string log = kMain;
  for (const char* name : {"NUL.txt", "con", "x*.txt", "a:b.txt", "ok.txt"}) {
    log += kFolder + "\\" + name + "\r\n";
  }
  CheckOptions options;
  options.installFolder = kFolder;
  options.filesFolder = files.u8();
  CheckReport report = CheckInstallLog(Page(1252), log, options);
  EXPECT_EQ(Effects(report), "RNNNNR");
  EXPECT_TRUE(report.leftoverWarning);
  std::string leftovers;
  for (const std::string& why : report.leftovers) leftovers += why + "\n";
  for (const char* name : {"NUL.txt", "con", "x*.txt", "a:b.txt"}) {
    EXPECT_NE(leftovers.find(std::string("the file ") + name + " stays"), std::string::npos)
        << name << "\n" << leftovers;
  }
  EXPECT_EQ(leftovers.find("ok.txt"), std::string::npos) << leftovers;
}

TEST(Check, NamesBeginningWithADotStayWithoutTheWarningAndKeepTheFolder) {
  TempFolder files;
  files.Write("Demo.exe");
  files.Write(".git/config");
  files.Write(".version");
  CheckOptions options;
  options.installFolder = kFolder;
  options.filesFolder = files.u8();
  CheckReport report =
      CheckInstallLog(Page(1252), kMain + kFolder + "\\.git\\config\r\n", options);
  EXPECT_EQ(Effects(report), "RR");
  EXPECT_FALSE(report.leftoverWarning);
  ASSERT_EQ(report.silentLeftovers.size(), 2u);
  EXPECT_NE(report.silentLeftovers[0].find("the folder .git stays"), std::string::npos);
  EXPECT_NE(report.silentLeftovers[1].find("the file .version stays"), std::string::npos);
  EXPECT_TRUE(report.uninstallerRemoved);
  EXPECT_FALSE(report.folderRemoved);
}

// What stays without the leftover warning keeps the install folder all the
// same: that is a warning, so that --strict fails on it.
TEST(Check, ANameWithADotFirstThatKeepsTheFolderIsAWarning) {
  struct DotCase {
    const char* entry;  // in the files folder besides Demo.exe; a folder ends in "/"
    const char* said;
  } cases[] = {
      {".version", "the install folder stays, and the removal script cannot remove it: the file "
                   ".version stays (no line of the log deletes it; its name begins with a dot, so "
                   "no warning comes)"},
      {".cache/", "the install folder stays, and the removal script cannot remove it: the folder "
                  ".cache stays (folders are never removed; its name begins with a dot, so no "
                  "warning comes)"},
  };
  for (const DotCase& c : cases) {
    SCOPED_TRACE(c.entry);
    TempFolder files;
    files.Write("Demo.exe");
    std::string entry = c.entry;
    if (entry.back() == '/') {
      std::filesystem::create_directories(files.path() / entry);
    } else {
      files.Write(entry);
    }
    CheckOptions options;
    options.installFolder = kFolder;
    options.filesFolder = files.u8();
    CheckReport report = CheckInstallLog(Page(1252), kMain, options);
    EXPECT_FALSE(report.leftoverWarning);
    EXPECT_FALSE(report.folderRemoved);
    ASSERT_EQ(report.Count(Severity::Warning), 1) << Findings(report);
    EXPECT_EQ(Findings(report), std::string(c.said) + "\n");
  }
}

// Of many files that stay, the first hundred by their lines are named, in
// the lines' order, and the rest counted.
TEST(Check, TheFirstHundredFilesThatStayAreNamedInTheOrderOfTheLines) {
  std::string log = kMain;
  // A line that ends in a backslash deletes nothing, and its file stays.
  for (int i = 0; i < 150; ++i) log += kFolder + "\\f" + std::to_string(1000 - i) + ".txt\\\r\n";
  CheckOptions options;
  options.installFolder = kFolder;
  CheckReport report = CheckInstallLog(Page(1252), log, options);
  ASSERT_EQ(report.leftovers.size(), 101u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(report.leftovers[i], "the file of line " + std::to_string(i + 2) + " stays (" + kFolder +
                                       "\\f" + std::to_string(1000 - i) + ".txt\\)");
  }
  EXPECT_EQ(report.leftovers[100], "50 more files stay");
}

TEST(Check, TheFolderOfLine1IsTheOneTheSystemNames) {
  CheckReport report = CheckInstallLog(Page(1252), kFolder + ".\\Demo.exe\r\n", {});
  EXPECT_EQ(report.installFolder, kFolder);
  EXPECT_TRUE(report.installFolderAssumed);
  EXPECT_EQ(Effects(report), "R");
}

TEST(Check, StrictMakesTheScriptsRefusalAnErrorNotTheErrorBox) {
  CheckOptions options;
  options.installFolder = "C:\\Apps\\\u0152uvre";
  options.strict = true;
  CheckReport report = CheckInstallLog(Page(1252), "C:\\Apps\\\x8Cuvre\\Demo.exe\r\n", options);
  EXPECT_FALSE(report.errorBox);
  EXPECT_EQ(report.Count(Severity::Error), 1) << Findings(report);
  EXPECT_FALSE(report.uninstallerRemoved);
  EXPECT_EQ(Effects(report), "R");
}

TEST(Check, ALongLineKeepsItsStartAndItsLength) {
  std::string huge = "C:\\" + std::string(100000, 'x');
  std::string log = kMain + huge + "\r\n" + kReadme;
  CheckReport report = CheckInstallLog(Page(1252), log, {});
  ASSERT_EQ(report.lines.size(), 3u);
  EXPECT_TRUE(report.lines[1].cut);
  EXPECT_EQ(report.lines[1].length, huge.size());
  EXPECT_EQ(report.lines[1].bytes, huge.substr(0, 1024));
  EXPECT_EQ(report.lines[2].offset, kMain.size() + huge.size() + 2);
  EXPECT_EQ(report.lines[2].bytes, kReadme.substr(0, kReadme.size() - 2));
}

TEST(Check, FindingsOfOneKindAreGivenFiftyTimesThenCounted) {
  std::string log = kMain;
  for (int i = 0; i < 200; ++i) log += "relative" + std::to_string(i) + ".txt\r\n";
  CheckOptions options;
  options.installFolder = kFolder;
  CheckReport report = CheckInstallLog(Page(1252), log, options);
  EXPECT_EQ(report.Count(Severity::Warning), 200);
  int given = 0;
  for (const Finding& finding : report.allFindings) {
    given += finding.text.find("is not a full path") != std::string::npos;
  }
  EXPECT_EQ(given, 50);
  EXPECT_NE(Findings(report).find("150 more warnings of this kind, from line 52 on, are left out"),
            std::string::npos)
      << Findings(report);
  ASSERT_EQ(report.lines.size(), 201u);
  EXPECT_FALSE(report.lines[50].quiet);
  EXPECT_TRUE(report.lines[51].quiet);
  std::ostringstream text;
  PrintReport(Page(1252), report, text);
  EXPECT_NE(text.str().find("line 51: skip relative49.txt\n"), std::string::npos);
  EXPECT_EQ(text.str().find("line 52: skip"), std::string::npos);
  std::ostringstream tsv;
  PrintVerdicts(report, tsv);
  EXPECT_NE(tsv.str().find("line\t201\tskip\tnothing\t"), std::string::npos) << "every line, for scripts";
}

// Gives its bytes, then fails.
class FailingSource : public LogSource {
 public:
  explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, *got, buffer);
    position_ += *got;
    return *got > 0;
  }
  std::string why() const override { return "Input/output error"; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

struct Counting : CheckSink {
  void Start(const CheckStart&) override { ++starts; }
  void Line(const LineVerdict&, const std::vector<Finding>&) override { ++lines; }
  void End(const CheckEnd&) override { ++ends; }
  int starts = 0, lines = 0, ends = 0;
};

TEST(Check, ALogThatCannotBeReadToItsEndGivesNoVerdict) {
  FailingSource source(kMain + kReadme);
  Counting sink;
  CodePage codePage = Page(1252);
  CodePage oem = Page(850);
  EXPECT_FALSE(CheckInstallLog(codePage, oem, source, {}, sink));
  EXPECT_EQ(sink.ends, 0) << "no result for a log read only in part";
}

}  // namespace

namespace {

struct MadeCase {
  const char* what;
  std::string line;  // after the main file's
  bool configured;
  bool perUser;
  Severity severity;    // of the finding about the line
  const char* said;     // part of its text
};

// What a line that ends with a backslash names for each exe: a folder or a
// vendor's key the installer made, which a configured exe removes once
// empty (a note) and the unconfigured one leaves (a warning, so that
// --strict fails); and what stays whatever the exe.
TEST(Check, TellsWhatBecomesOfTheFoldersAndKeysTheInstallerMade) {
  const MadeCase cases[] = {
      {"a made folder, configured", "C:\\ProgramData\\Lumen\\", true, false, Severity::Note,
       "removes it after the files when it is empty"},
      {"a made folder, unconfigured", "C:\\ProgramData\\Lumen\\", false, false, Severity::Warning,
       "ends in a backslash"},
      {"the install folder's parent", "C:\\Program Files\\", true, false, Severity::Note,
       "the removal script removes it after the install folder"},
      {"the parent in another case", "C:\\PROGRAM FILES\\", true, false, Severity::Warning,
       "spelt otherwise"},
      {"a made key, configured", "HKEY_CURRENT_USER\\Software\\Lumen\\", true, false,
       Severity::Note, "deletes it after the settings key"},
      {"a made key, unconfigured", "HKEY_CURRENT_USER\\Software\\Lumen\\", false, false,
       Severity::Warning, "not a full path"},
      {"Microsoft's key", "HKEY_CURRENT_USER\\Software\\Microsoft\\", true, false,
       Severity::Warning, "never deletes"},
      {"a machine key", "HKEY_LOCAL_MACHINE\\Software\\Lumen\\", true, false, Severity::Note,
       "deletes it after the settings key"},
      {"a machine key, per-user", "HKEY_LOCAL_MACHINE\\Software\\Lumen\\", true, true,
       Severity::Warning, "never deletes"},
  };
  for (const MadeCase& c : cases) {
    SCOPED_TRACE(c.what);
    CheckOptions options;
    options.installFolder = kFolder;
    options.uninstaller.configured = c.configured;
    options.uninstaller.perUser = c.perUser;
    CheckReport report = CheckInstallLog(*CodePage::Open(1252), kMain + c.line + "\r\n", options);
    std::vector<const Finding*> about;
    for (const Finding& f : report.allFindings) {
      if (f.line == 2) about.push_back(&f);
    }
    ASSERT_FALSE(about.empty()) << Findings(report);
    EXPECT_EQ(about[0]->severity, c.severity) << about[0]->text;
    EXPECT_NE(about[0]->text.find(c.said), std::string::npos) << about[0]->text;
    EXPECT_FALSE(report.lines[1].removesFile);
  }
}

// A file outside the install folder may keep its SharedDLLs count: a
// configured exe that is not per-user says so.
TEST(Check, TellsThatASharedFileMayStayForOtherPrograms) {
  for (bool perUser : {false, true}) {
    SCOPED_TRACE(perUser ? "per-user" : "machine-wide");
    CheckOptions options;
    options.installFolder = kFolder;
    options.uninstaller.configured = true;
    options.uninstaller.perUser = perUser;
    CheckReport report = CheckInstallLog(
        *CodePage::Open(1252), kMain + "C:\\Program Files\\Common Files\\codec.dll\r\n", options);
    EXPECT_EQ(Findings(report).find("SharedDLLs count") != std::string::npos, !perUser)
        << Findings(report);
  }
}

}  // namespace
