// Windows' rules for names, as the simulated Windows and install-log share
// them: paths read by characters and normalised as Win32 does (the cases
// Wine 8 showed), device names, refused names, folding, listing order, key
// paths and the module path's cut.
#include "platform/names.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/codepage.h"

namespace {

const CodePage& Page(unsigned number) {
  static std::map<unsigned, CodePage> pages;
  auto found = pages.find(number);
  if (found == pages.end()) found = pages.emplace(number, *CodePage::Open(number)).first;
  return found->second;
}

// The root, then each name in brackets, then a backslash when the path ends in one.
template <typename Char>
std::basic_string<Char> Shown(std::basic_string_view<Char> text, const names::PathParts& parts) {
  std::basic_string<Char> shown(text.substr(parts.root.start, parts.root.length));
  for (const names::Span& name : parts.names) {
    shown += Char('[');
    shown += text.substr(name.start, name.length);
    shown += Char(']');
  }
  if (parts.endsWithSeparator) shown += Char('\\');
  return shown;
}

TEST(Names, PathsAreReadByCharactersAndNormalisedAsWin32Does) {
  struct Case {
    unsigned codePage;
    std::string path;
    names::PathForm form;
    std::string shown;
  };
  using F = names::PathForm;
  const Case cases[] = {
      {1252, "C:\\Program Files\\Demo\\a.txt", F::DriveAbsolute, "C:[Program Files][Demo][a.txt]"},
      {1252, "C:\\Demo.\\a.txt", F::DriveAbsolute, "C:[Demo][a.txt]"},
      {1252, "C:\\Demo..\\a.txt", F::DriveAbsolute, "C:[Demo.][a.txt]"},
      {1252, "C:\\Demo \\a.txt", F::DriveAbsolute, "C:[Demo ][a.txt]"},
      {1252, "C:\\Demo\\a.txt. . ", F::DriveAbsolute, "C:[Demo][a.txt]"},
      {1252, "C:\\Demo\\a.txt\\ ", F::DriveAbsolute, "C:[Demo][a.txt]\\"},
      {1252, "C:\\Demo\\a.txt\\", F::DriveAbsolute, "C:[Demo][a.txt]\\"},
      {1252, "C:\\Demo\\a.txt\\.", F::DriveAbsolute, "C:[Demo][a.txt]"},
      {1252, "C:\\Demo\\sub \\.", F::DriveAbsolute, "C:[Demo][sub]"},
      {1252, "C:\\Demo\\sub.\\", F::DriveAbsolute, "C:[Demo][sub]\\"},
      {1252, "C:\\Demo\\...\\a.txt", F::DriveAbsolute, "C:[Demo][..][a.txt]"},
      {1252, "C:\\Demo\\...", F::DriveAbsolute, "C:[Demo]\\"},
      {1252, "C:\\Demo\\x\\..\\a.txt", F::DriveAbsolute, "C:[Demo][a.txt]"},
      {1252, "C:\\Demo\\x \\..", F::DriveAbsolute, "C:[Demo]"},
      {1252, "C:\\..\\..\\a.txt", F::DriveAbsolute, "C:[a.txt]"},
      {1252, "C:/Demo//a.txt", F::DriveAbsolute, "C:[Demo][a.txt]"},
      {1252, "C:\\", F::DriveAbsolute, "C:\\"},
      {1252, "C:", F::DriveRelative, "C:"},
      {1252, "C:a.txt", F::DriveRelative, "C:[a.txt]"},
      {1252, "\\Demo\\a.txt", F::Rooted, "[Demo][a.txt]"},
      {1252, "..\\a.txt.", F::Relative, "[a.txt]"},
      {1252, "\\\\server\\share\\a.txt", F::Unc, "\\\\server\\share[a.txt]"},
      {1252, "\\\\srv\\sh.\\x.", F::Unc, "\\\\srv\\sh.[x]"},
      {1252, "\\\\.\\C:\\x", F::Device, "\\\\.\\[C:][x]"},
      // Hyo kei san: the second byte of hyo is a backslash's; in 1252 it is one.
      {932, "C:\\Apps\\\x95\x5C\\\x95\x5C\x8C\x76.exe", F::DriveAbsolute,
       "C:[Apps][\x95\x5C][\x95\x5C\x8C\x76.exe]"},
      {1252, "C:\\Apps\\\x95\x5C\\\x95\x5C\x8C\x76.exe", F::DriveAbsolute,
       "C:[Apps][\x95][\x95][\x8C\x76.exe]"},
      {932, "C:\\\x95\x5C.", F::DriveAbsolute, "C:[\x95\x5C]"},
      {932, "C:\\\x95\x5C.\\a", F::DriveAbsolute, "C:[\x95\x5C][a]"},
      {932, "C:\\a\\\x95", F::DriveAbsolute, "C:[a][\x95]"},  // a lead byte at the end
      {932, "\\\\\x95\x5C\\s\\a", F::Unc, "\\\\\x95\x5C\\s[a]"},
      {936, "C:\\\xD5\x5C\\x\\", F::DriveAbsolute, "C:[\xD5\x5C][x]\\"},
  };
  for (const Case& c : cases) {
    names::PathParts parts;
    names::ReadPath(Page(c.codePage), c.path, &parts);
    EXPECT_EQ(parts.form, c.form) << c.path;
    EXPECT_EQ(Shown(std::string_view(c.path), parts), c.shown) << c.codePage << " " << c.path;
  }

  std::u16string wide = u"C:\\\u8868.\\a.txt ";
  names::PathParts parts;
  names::ReadPath(wide, &parts);
  EXPECT_EQ(Shown(std::u16string_view(wide), parts), u"C:[\u8868][a.txt]");
  names::ReadPath(Page(1252), "   ", &parts);
  EXPECT_TRUE(parts.onlySpaces);
}

TEST(Names, TheLastPieceAsWrittenTellsADevice) {
  struct Case {
    const char16_t* piece;
    bool device;
  } cases[] = {
      {u"NUL", true},       {u"nul.txt", true},   {u"nul .txt", true},  {u"NUL.txt.", true},
      {u"COM1", true},      {u"com9.log", true},  {u"LPT1:", true},     {u"nul:.txt", true},
      {u"aux", true},       {u"prn.", true},      {u"CONIN$", true},    {u"conout$.x", true},
      {u"COM0", false},     {u"COM10", false},    {u"CONIN$x", false},  {u" nul", false},
      {u"nula", false},     {u"", false},         {u"NUL\u00a0", false}, {u"\uff2e\uff35\uff2c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names::IsDeviceName(c.piece), c.device) << std::u16string(c.piece).size();
  }
  EXPECT_TRUE(names::NamesDevice(names::PathForm::DriveAbsolute, u"con"));
  EXPECT_FALSE(names::NamesDevice(names::PathForm::Unc, u"con"));

  names::PathParts parts;
  std::string path = "C:\\Demo\\NUL.txt\\";
  names::ReadPath(Page(1252), path, &parts);
  EXPECT_EQ(parts.lastPiece.length, 0u) << "a path ending in a separator names no device";
}

TEST(Names, RefusedCharactersAndStreams) {
  using P = names::NameProblem;
  struct Case {
    const char16_t* name;
    P problem;
  } cases[] = {
      {u"a*b", P::InvalidCharacter}, {u"a?b", P::InvalidCharacter}, {u"a<b", P::InvalidCharacter},
      {u"a>b", P::InvalidCharacter}, {u"a|b", P::InvalidCharacter}, {u"a\"b", P::InvalidCharacter},
      {u"a\tb", P::InvalidCharacter}, {u"a:b", P::Stream},          {u"a:b|", P::InvalidCharacter},
      {u"a.b", P::None},              {u"ab ", P::None},             {u"\u8868", P::None},
  };
  for (const Case& c : cases) EXPECT_EQ(names::CheckName(c.name), c.problem);
}

TEST(Names, FoldAsWindowsAndListInItsOrder) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"caf\u00e9.txt", u"CAF\u00c9.TXT", true}, {u"\u00ff", u"\u0178", true},
      {u"\u0153", u"\u0152", true},               {u"\u03b1", u"\u0391", true},
      {u"\u0434", u"\u0414", true},               {u"\uff41", u"\uff21", true},
      {u"\u2170", u"\u2160", true},               {u"\u00df", u"SS", false},
      {u"\u00b5", u"\u039c", false},              {u"\u0131", u"I", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names::SameName(c.a, c.b), c.same) << std::u16string(c.a).size();
  }
  // A folder of Wine under 1252, as FindFirstFileA listed it.
  const char16_t* listed[] = {u"probe.exe", u"_",      u"\u00aa", u"\u00b5",
                              u"\u00e6",    u"\u00e9.txt", u"\u00f0", u"\u00df",
                              u"\u0153",    u"\u0161", u"\u00ff", u"\u20ac"};
  for (std::size_t i = 0; i + 1 < sizeof listed / sizeof listed[0]; ++i) {
    EXPECT_TRUE(names::ListsBefore(listed[i], listed[i + 1])) << i;
    EXPECT_FALSE(names::ListsBefore(listed[i + 1], listed[i])) << i;
  }
}

TEST(Names, WidenMarksEveryUndefinedCharacter) {
  EXPECT_EQ(names::Widen(Page(932), "a\xA0" "b\x95"), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(names::Widen(Page(932), "\x95\x5C"), u"\u8868");
  EXPECT_EQ(names::Widen(Page(1252), "\x81\x80"), u"\u0081\u20ac");
}

// Character by character: a surrogate pair is one character, a surrogate
// without its pair is one alone, and the unit after it is a character of its own.
TEST(Names, NarrowWritesEachCharacterExactlyOrTheDefault) {
  struct Case {
    unsigned page;
    std::u16string text;
    std::string narrow;
    std::vector<std::u16string> lacking;
  } cases[] = {
      {1252, u"Caf\u00e9 \u20ac", "Caf\xE9 \x80", {}},
      {1252, u"\u0152uvre \u2192", "\x8Cuvre ?", {u"\u2192"}},
      {850, u"\u0152uvre \u00e9", "?uvre \x82", {u"\u0152"}},
      {932, u"\u8868.txt", "\x95\x5C.txt", {}},
      {1252, u"a\U0001F600b", "a?b", {u"\U0001F600"}},
      {1252, u"a\xD83D" u"b", "a?b", {u"\xD83D"}},
      {1252, u"a\xDE00" u"b", "a?b", {u"\xDE00"}},
      {1252, u"a\xD83D", "a?", {u"\xD83D"}},
      {1252, u"\xDE00\xD83D", "??", {u"\xDE00", u"\xD83D"}},
  };
  for (const Case& c : cases) {
    bool defaulted = false;
    EXPECT_EQ(names::Narrow(Page(c.page), c.text, '?', &defaulted), c.narrow) << c.narrow;
    EXPECT_EQ(defaulted, !c.lacking.empty()) << c.narrow;
    EXPECT_EQ(names::Lacking(Page(c.page), c.text), c.lacking) << c.narrow;
  }
  EXPECT_EQ(names::Narrow(Page(1252), u"x\xD83Dy", '#'), "x#y");
}

// A key path of length units, its names nine units long.
std::u16string KeyPath(std::size_t length) {
  std::u16string path;
  while (path.size() < length) path += path.size() % 10 == 9 ? u'\\' : u'k';
  return path;
}

TEST(Names, AnsiKeyPathsFitTheThreadsBuffer) {
  struct Case {
    std::u16string path;
    LONG error;
  } cases[] = {
      {KeyPath(260), ERROR_SUCCESS},
      {KeyPath(261), ERROR_MORE_DATA},
      {u"P\\" + std::u16string(255, u'c'), ERROR_SUCCESS},
      {u"P\\" + std::u16string(256, u'c') + u"\\x", ERROR_INVALID_PARAMETER},
      {u"\\Software", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) EXPECT_EQ(names::KeyPathError(c.path), c.error) << c.path.size();

  EXPECT_EQ(names::SplitKeyPath(Page(932), "Software\\\x95\x5C\\x"),
            (std::vector<std::string>{"Software", "\x95\x5C", "x"}));
  EXPECT_EQ(names::SplitKeyPath(Page(1252), "a\\\\b\\"), (std::vector<std::string>{"a", "b"}));
}

TEST(Names, AModulePathThatDoesNotFitIsCutAndTerminated) {
  struct Case {
    DWORD size;
    DWORD result;
    bool cut;
    std::string buffer;  // what the call leaves, '#' untouched
  } cases[] = {
      {5, 3, false, std::string("abc\0#", 5)},
      {4, 3, false, std::string("abc\0#", 5)},
      {3, 3, true, std::string("ab\0##", 5)},
      {1, 1, true, std::string("\0####", 5)},
      {0, 0, true, "#####"},
  };
  for (const Case& c : cases) {
    char buffer[5] = {'#', '#', '#', '#', '#'};
    names::ModulePathCopy copy = names::CopyModulePath(std::string("abc"), buffer, c.size);
    EXPECT_EQ(copy.result, c.result) << c.size;
    EXPECT_EQ(copy.cut, c.cut) << c.size;
    EXPECT_EQ(std::string(buffer, 5), c.buffer) << c.size;
  }
}

}  // namespace
