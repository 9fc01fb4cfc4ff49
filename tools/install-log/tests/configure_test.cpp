// install-log configure: the languages' texts, the stored form, the values
// refused before anything is written (code pages included), and the built
// exe configured, reconfigured, shown and refused.
#include "tools/install-log/configure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/support/french_texts.h"
#include "tools/install-log/cli.h"
#include "tools/install-log/languages.h"
#include "tools/install-log/log_ops.h"
#include "tools/install-log/pe_image.h"
#include "tools/install-log/resource_section.h"
#include "tools/install-log/tests/built_images.h"
#include "tools/install-log/tests/temp_folder.h"

namespace {

// Code pages are opened on first use and kept for the whole run. The returned reference stays
// valid while later calls add pages, because a std::map never moves its elements. The result of
// Open is dereferenced at once, so pass only numbers that Open supports.
const CodePage& Page(unsigned number) {
  static std::map<unsigned, CodePage> open;
  if (!open.count(number)) open.emplace(number, *CodePage::Open(number));
  return open.at(number);
}

// Drops the built bytes and keeps the reasons. An empty list means that the options were accepted
// for that code page, 1252 unless the caller names another.
std::vector<std::string> Refusals(const ConfigureOptions& options, unsigned codePage = 1252) {
  std::vector<std::string> refusals;
  BuildConfiguration(Page(codePage), options, &refusals);
  return refusals;
}

// Puts each refusal on a line of its own. With no refusals the result is "", so a comparison with
// "" both checks for success and prints every reason when it fails.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Languages, TheAskedLanguagesAreThereWithWindowsIds) {
  const std::pair<const char*, WORD> asked[] = {
      {"fr", 0x040C}, {"en", 0x0409}, {"de", 0x0407}, {"es", 0x0C0A},    {"it", 0x0410},
      {"nl", 0x0413}, {"pt-BR", 0x0416}, {"pl", 0x0415}, {"ru", 0x0419}, {"ja", 0x0411},
      {"zh-CN", 0x0804},
  };
  for (const auto& language : asked) {
    const UninstallerLanguage* found = FindLanguage(language.first);
    ASSERT_NE(found, nullptr) << language.first;
    EXPECT_EQ(found->id, language.second) << language.first;
  }
  // Tags match whatever their case, but only whole: "pt" does not fall back to "pt-BR". Both calls
  // must return the same table entry, since it is the pointers that are compared.
  EXPECT_EQ(FindLanguage("PT-br"), FindLanguage("pt-BR"));
  EXPECT_EQ(FindLanguage("pt"), nullptr);
  // Compares each pair of entries once, with k starting after i. A user's language is looked up by
  // its id, so two entries sharing one would leave it open which texts that user gets.
  for (std::size_t i = 0; i < kUninstallerLanguageCount; ++i) {
    for (std::size_t k = i + 1; k < kUninstallerLanguageCount; ++k) {
      EXPECT_NE(kUninstallerLanguages[i].id, kUninstallerLanguages[k].id);
    }
  }
}

TEST(Languages, EveryLanguageKeepsTheExesTextRules) {
  for (std::size_t i = 0; i < kUninstallerLanguageCount; ++i) {
    const UninstallerLanguage& language = kUninstallerLanguages[i];
    // Every text given: a missing comma between two literals joins two texts.
    for (int t = 0; t < kConfigTextCount; ++t) ASSERT_NE(language.texts[t], nullptr) << language.tag;
    // These are ASSERTs, as for the texts above, because a std::u16string built from a null
    // pointer is undefined behaviour. A failure ends the whole test, not just this turn of the
    // loop.
    ASSERT_NE(language.description, nullptr);
    ASSERT_NE(language.product, nullptr);
    // Each language is built alone, so a refusal here belongs to this language's texts and not to
    // a combination. BuildConfiguration applies the rules of the exe, such as the length limit and
    // the single %s in a format.
    ConfigureOptions options;
    options.languages = {language.tag};
    EXPECT_EQ(Joined(Refusals(options)), "") << language.tag;
    // These three formats are searched for %s directly as well. The confirmation takes the program
    // name there, the leftover text the install folder and the in-use text the programs.
    std::u16string confirm = language.texts[kConfirmFormatId];
    EXPECT_NE(confirm.find(u"%s"), std::u16string::npos) << language.tag;
    EXPECT_NE(std::u16string(language.texts[kLeftoverFormatId]).find(u"%s"), std::u16string::npos);
    EXPECT_NE(std::u16string(language.texts[kInUseFormatId]).find(u"%s"), std::u16string::npos)
        << language.tag;
  }
}

TEST(Languages, TheFrenchTextsAreTheExesOwn) {
  // The exe's texts as the tests' own table spells them (messages_test holds
  // the exe to the same table).
  const std::string own[kConfigTextCount] = {
      french::kErrorText,   french::kErrorTitle,     french::kConfirmFormat,
      french::kConfirmTitle, french::kRightsText,    french::kRightsTitle,
      french::kLeftoverFormat, french::kLeftoverTitle, french::kClosingText,
      french::kClosingTitle, french::InUseText("%s"), french::kInUseTitle,
  };
  const UninstallerLanguage& french = DefaultLanguage();
  EXPECT_STREQ(french.tag, "fr");
  // The index is the text's id in both tables, so the order of the array above matters. Its
  // strings are bytes in code page 1252, which Widen turns into UTF-16 before the comparison.
  // InUseText is given "%s" as its list of programs, which yields the format itself.
  for (int i = 0; i < kConfigTextCount; ++i) {
    EXPECT_EQ(Page(1252).Widen(own[i]), std::u16string(french.texts[i])) << i;
  }
  // A language that is not Latin: the literals are compiled as UTF-8.
  EXPECT_EQ(std::u16string(FindLanguage("ja")->texts[kErrorTitleId]),
            (std::u16string{0x30A8, 0x30E9, 0x30FC}));
}

TEST(StoredForm, HeaderAndRecordsAsTheExeReadsThem) {
  // The stored form is a 12-byte header (four letters, a 2-byte version, 2 bytes of flags, a
  // 4-byte total size) and then records, each a 2-byte type, a 2-byte length in bytes and the
  // data. Numbers are little endian and strings are UTF-16 with their terminator. The key name "K"
  // is thus 4 bytes long, and Software\B takes 11 units, 22 or 0x16 bytes. The root HKCU is not
  // stored, and each settings value gets its own record.
  ConfigureOptions options;
  options.keyName = "K";
  options.settingsKey = "HKCU\\Software\\B";
  options.settingsValues = std::vector<std::string>{"v", "w"};
  // Two options are set here, but the expected flags are 7, which is three bits: asking for quiet
  // silent runs turns on the exit codes too, as the --show tests below also expect.
  options.quietSilent = true;
  options.removeEmptyFolders = true;
  std::vector<std::string> refusals;
  // The expected strings are built with explicit lengths, because they hold zero bytes and a plain
  // literal would end at the first one.
  std::string stored = BuildConfiguration(Page(1252), options, &refusals);
  ASSERT_EQ(Joined(refusals), "");
  std::string expected = std::string("UNCF\2\0\7\0", 8) + std::string("\x36\0\0\0", 4) +
                         std::string("\1\0\4\0K\0\0\0", 8) +                  // the key name
                         std::string("\2\0\x16\0S\0o\0f\0t\0w\0a\0r\0e\0\\\0B\0\0\0", 26) +  // the settings key
                         std::string("\3\0\4\0v\0\0\0", 8) + std::string("\3\0\4\0w\0\0\0", 8);
  // The size byte in the literal is only a placeholder, overwritten here with the real length: 12
  // + 8 + 26 + 8 + 8 = 62. One byte is enough only while the total stays below 128.
  expected[8] = static_cast<char>(expected.size());
  EXPECT_EQ(stored, expected);

  // Starts again from the defaults, so nothing of the first case leaks into this one. Here single
  // fields are read by their offsets: flags at 6, total size at 8, and the first record's type at
  // 12, length at 14 and data at 16.
  options = ConfigureOptions();
  options.languages = {"en", "fr"};
  options.noSettingsKey = true;
  options.exitCodes = true;
  stored = BuildConfiguration(Page(1252), options, &refusals);
  EXPECT_EQ(ReadLe(stored, 6, 2), unsigned{kConfigExitCodes | kConfigNoSettingsKey});
  EXPECT_EQ(ReadLe(stored, 8, 4), stored.size());
  EXPECT_EQ(ReadLe(stored, 12, 2), unsigned{kRecordLanguage});
  EXPECT_EQ(ReadLe(stored, 16, 2), 0x0409u);  // the first language first: the fallback
  // Records follow each other without padding, so the second begins where the first one's data
  // ends. Its language id lies 4 bytes further on, behind its type and length.
  std::size_t second = 16 + ReadLe(stored, 14, 2);
  EXPECT_EQ(ReadLe(stored, second, 2), unsigned{kRecordLanguage});
  EXPECT_EQ(ReadLe(stored, second + 4, 2), 0x040Cu);

  // The whole settings key, its subkeys with it, the leftovers' code.
  options = ConfigureOptions();
  // A whole path is stored as record type 5 instead of 2, again without its root. Software\B\C is
  // 12 units and a terminator, 26 or 0x1A bytes. With the record header that makes 30, and with
  // the 12 of the file header 42, the 0x2A in the expected size. The flags 0xC4 are three bits,
  // for the three switches set below.
  options.settingsKeyPath = "HKEY_CURRENT_USER\\Software\\B\\C";
  options.settingsTree = true;
  options.leftoversExitCode = true;
  options.exitCodes = true;
  stored = BuildConfiguration(Page(1252), options, &refusals);
  ASSERT_EQ(Joined(refusals), "");
  expected = std::string("UNCF\2\0\xC4\0", 8) + std::string("\x2A\0\0\0", 4) +
             std::string("\5\0\x1A\0S\0o\0f\0t\0w\0a\0r\0e\0\\\0B\0\\\0C\0\0\0", 30);
  EXPECT_EQ(stored, expected);
}

TEST(Values, EachBadValueIsRefusedWithItsReason) {
  // Each case starts from default options and changes only what its lambda sets, so a case can be
  // read, moved or removed without regard to the others.
  auto options = [](auto change) {
    ConfigureOptions made;
    change(made);
    return made;
  };
  // One more than the 16 values allowed, each with a different name so that the rule against
  // duplicates cannot be what refuses them.
  std::vector<std::string> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back("v" + std::to_string(i));
  // Five names of 120 letters and a digit are 121 units each, 605 together. The digit keeps them
  // distinct and five is well below 16, which leaves the limit of 511 units on the total as the
  // one that is broken.
  std::vector<std::string> long16(5, std::string(120, 'a'));
  for (std::size_t i = 0; i < long16.size(); ++i) long16[i] += std::to_string(i);
  struct Case {
    const char* name;
    ConfigureOptions options;
    const char* reason;
  } cases[] = {
      {"an empty key name", options([](auto& o) { o.keyName = ""; }), "is empty"},
      {"a key name with a backslash", options([](auto& o) { o.keyName = "A\\B"; }), "backslash"},
      {"a key name of 128 units", options([](auto& o) { o.keyName = std::string(128, 'k'); }),
       "more than 127"},
      {"a key name with a control character", options([](auto& o) { o.keyName = "A\tB"; }),
       "control character"},
      {"a key name that is not UTF-8", options([](auto& o) { o.keyName = "\xE9t\xE9"; }),
       "not UTF-8"},
      {"a settings key with a backslash at its end",
       options([](auto& o) { o.settingsKey = "Software\\Acme\\"; o.settingsValues = {{"v"}}; }),
       "empty key name"},
      {"a settings key with two backslashes together",
       options([](auto& o) { o.settingsKey = "Software\\\\Acme"; o.settingsValues = {{"v"}}; }),
       "empty key name"},
      {"a settings key that is only the root",
       options([](auto& o) { o.settingsKey = "HKEY_CURRENT_USER"; o.settingsValues = {{"v"}}; }),
       "is empty"},
      {"a settings key under another root",
       options([](auto& o) { o.settingsKey = "HKLM\\Software\\Acme"; o.settingsValues = {{"v"}}; }),
       "under HKEY_CURRENT_USER"},
      {"a key name that is a dot", options([](auto& o) { o.keyName = "."; }), ". or .."},
      // Keys Windows and other programs share: the Run key, the list of
      // installed programs, HKCU\Software itself and the keys below it that
      // belong to no vendor, in any case.
      {"the Run key's parent",
       options([](auto& o) { o.settingsKey = "Software\\Microsoft\\Windows\\CurrentVersion"; }),
       "a vendor's own key"},
      {"the per-user list of installed programs",
       options([](auto& o) {
         // The key name is added below a settings key. With this one the uninstall would therefore
         // reach the entry of an installed program, and not settings.
         o.settingsKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
       }),
       "a vendor's own key"},
      {"Software itself", options([](auto& o) { o.settingsKey = "Software"; }),
       "a vendor's own key"},
      {"the file associations", options([](auto& o) { o.settingsKey = "software\\CLASSES\\Acme"; }),
       "a vendor's own key"},
      {"the policies", options([](auto& o) { o.settingsKey = "Software\\Policies\\Acme"; }),
       "a vendor's own key"},
      {"the 32-bit view's key", options([](auto& o) { o.settingsKey = "Software\\WOW6432Node\\Acme"; }),
       "a vendor's own key"},
      {"a key outside Software", options([](auto& o) { o.settingsKey = "Environment\\Acme"; }),
       "a vendor's own key"},
      {"a settings key through ..",
       options([](auto& o) { o.settingsKey = "Software\\..\\Acme"; }), ". or .."},
      {"no settings key, and one", options([](auto& o) {
         // The key and the value would be accepted without the first switch. Only the combination
         // is wrong, and the same holds for the whole path further down.
         o.noSettingsKey = true;
         o.settingsKey = "Software\\Acme";
         o.settingsValues = {{"v"}};
       }),
       "goes with neither"},
      {"no settings key, and values",
       options([](auto& o) { o.noSettingsKey = true; o.settingsValues = {{"v"}}; }), "goes with neither"},
      {"no settings key, and its subkeys",
       options([](auto& o) { o.noSettingsKey = true; o.settingsTree = true; }), "goes with neither"},
      {"no settings key, and its whole path", options([](auto& o) {
         o.noSettingsKey = true;
         o.settingsKeyPath = "Software\\Acme\\Launcher";
       }),
       "goes with neither"},
      // Keys below Software that Windows shares too: a data source's name
      // under ODBC.INI would be a user's.
      {"the data sources",
       options([](auto& o) { o.settingsKey = "Software\\ODBC\\ODBC.INI"; o.keyName = "SomeDSN"; }),
       "a vendor's own key"},
      {"the default programs", options([](auto& o) { o.settingsKey = "Software\\Clients\\Mail"; }),
       "a vendor's own key"},
      {"the registered applications",
       options([](auto& o) { o.settingsKeyPath = "Software\\registeredapplications\\Acme\\X"; }),
       "a vendor's own key"},
      {"the low-integrity data",
       options([](auto& o) { o.settingsKeyPath = "HKCU\\Software\\AppDataLow\\Acme\\X"; }),
       "a vendor's own key"},
      // A whole settings key is a key of its own below the vendor's.
      {"a whole path that is the vendor's key",
       options([](auto& o) { o.settingsKeyPath = "Software\\Acme"; }), "names the vendor's key itself"},
      {"a whole path under another root",
       options([](auto& o) { o.settingsKeyPath = "HKLM\\Software\\Acme\\X"; }),
       "under HKEY_CURRENT_USER"},
      {"a whole path with an empty name",
       options([](auto& o) { o.settingsKeyPath = "Software\\Acme\\\\X"; }), "empty key name"},
      {"both forms of the settings key", options([](auto& o) {
         // The two forms differ in what follows the path: settingsKey gets the key name added
         // below it, settingsKeyPath is used as it stands. Given together they would name two
         // different keys.
         o.settingsKey = "Software\\Acme";
         o.settingsKeyPath = "Software\\Acme\\X";
       }),
       "give one"},
      {"an empty value name", options([](auto& o) { o.settingsValues = {{"a", ""}}; }), "is empty"},
      {"17 values", options([&](auto& o) { o.settingsValues = seventeen; }), "more than 16"},
      {"one value twice", options([](auto& o) { o.settingsValues = {{"Volume", "VOLUME"}}; }),
       "given twice"},
      {"values of 605 units in all", options([&](auto& o) { o.settingsValues = long16; }),
       "more than 511"},
      {"an unknown language", options([](auto& o) { o.languages = {"en", "xx"}; }),
       "no such language; there are fr, en"},
      {"one language twice", options([](auto& o) { o.languages = {"en", "EN"}; }), "given twice"},
      {"17 languages", options([](auto& o) {
         // Takes every tag in the table, however many there are, so the case keeps exceeding the
         // limit when languages are added.
         for (std::size_t i = 0; i < kUninstallerLanguageCount; ++i) {
           o.languages.push_back(kUninstallerLanguages[i].tag);
         }
       }),
       "more than the 16"},
  };
  // The case above that asks for too many languages needs a table of at least 17. With a shorter
  // one it would be accepted, and its failure would point at the limit instead of at the table.
  ASSERT_GE(kUninstallerLanguageCount, 17u);
  for (const Case& c : cases) {
    // All refusals are joined before the search, so a case passes when its reason is among them,
    // even if the same options are refused for a second reason too.
    std::string refused = Joined(Refusals(c.options));
    EXPECT_NE(refused.find(c.reason), std::string::npos) << c.name << ":\n" << refused;
  }
}

TEST(Values, NamesMustHaveAnExactFormInTheCodePage) {
  struct Case {
    unsigned codePage;
    const char* name;
    const char* missing;  // null: accepted
  } cases[] = {
      {1252, "Caf\xC3\xA9 \xE2\x82\xAC", nullptr},              // Café €
      {1252, "Demo \xCE\xA9", "\xCE\xA9 (U+03A9)"},              // Ω
      {1253, "Demo \xCE\xA9", nullptr},
      {1252, "\xEF\xBC\xA4" "emo", "\xEF\xBC\xA4 (U+FF24)"},     // a fullwidth D, best-fit D
      {932, "\xE8\xA1\xA8\xE8\xA8\x88\xE7\xAE\x97", nullptr},    // 表計算 (表 is 0x95 0x5C)
      {932, "Volum\xC3\xA9", "\xC3\xA9 (U+00E9)"},                   // Volumé
      {1252, "\xE8\xA1\xA8\xE8\xA8\x88", "\xE8\xA1\xA8 (U+8868), \xE8\xA8\x88 (U+8A08)"},
  };
  for (const Case& c : cases) {
    // Tries the name in each place that can hold one: 0 is the key name, 1 the settings key and 2
    // a settings value. The same rule must hold in all three. The Japanese name matters most in
    // the settings key: its first character ends in the byte 0x5C, a backslash in ASCII, which
    // must not be taken for a separator.
    for (int where = 0; where < 3; ++where) {
      ConfigureOptions options;
      if (where == 0) options.keyName = c.name;
      if (where == 1) options.settingsKey = std::string("Software\\") + c.name;
      // The name under test goes here only in the third round. The other two use a plain "v",
      // which is accepted in each code page tried, so a refusal can come only from the name.
      options.settingsValues = std::vector<std::string>{where == 2 ? c.name : "v"};
      std::string refused = Joined(Refusals(options, c.codePage));
      if (!c.missing) {
        EXPECT_EQ(refused, "") << c.name << " in " << c.codePage;
      } else {
        // The message lists each character that cannot be stored, with its code point, and then
        // the code page. Two missing characters are both told, separated by a comma, rather than
        // only the first.
        EXPECT_NE(refused.find(std::string(c.missing) + " has no exact form in code page " +
                               std::to_string(c.codePage)),
                  std::string::npos)
            << refused;
      }
    }
  }
}

TEST(Values, VersionStringsAreCheckedToo) {
  TempFolder folder;
  // Three bad strings and an input that is no exe, all in one call. Each must be reported, which
  // shows that checking goes on after the first refusal and that the image is looked at even when
  // the options are already refused.
  ConfigureOptions options;
  options.description = std::string(256, 'd');
  options.company = "A\nB";
  options.product = "\xFF";
  ConfiguredImage configured = ConfigureUninstaller(Page(1252), "not an exe", options);
  std::string refused = Joined(configured.refusals);
  EXPECT_NE(refused.find("--description"), std::string::npos) << refused;
  EXPECT_NE(refused.find("--company \"A\nB\": holds a control character"), std::string::npos);
  EXPECT_NE(refused.find("--product \"\xFF\": is not UTF-8"), std::string::npos);
  EXPECT_NE(refused.find("the exe cannot be configured: it is not a Windows program"),
            std::string::npos);
  // One refusal is enough for no image to be returned. Callers can rely on an empty image to mean
  // that there is nothing to write.
  EXPECT_TRUE(configured.image.empty());

  // Wrong counts of numbers, a number above 16 bits, a sign, an empty part, letters, a space at
  // the end and leading zeros. The empty string is here because it is a version that was given,
  // unlike an option left out, which is accepted.
  for (const char* version : {"1.2.3", "1.2.3.4.5", "1.2.3.65536", "1.2.3.-4", "1..2.3", "a.b.c.d",
                              "1.2.3.4 ", "01.2.3.000004", ""}) {
    ConfigureOptions bad;
    bad.productVersion = version;
    std::string why = Joined(ConfigureUninstaller(Page(1252), "not an exe", bad).refusals);
    EXPECT_NE(why.find("--product-version \"" + std::string(version) +
                       "\": give four numbers from 0 to 65535"),
              std::string::npos)
        << version << ": " << why;
  }
}

// The tool's binding converts names for ParseConfiguration as Windows does
// with WC_NO_BEST_FIT_CHARS.
TEST(Binding, WideCharToMultiByteIsExactOrSaysItUsedTheDefault) {
  struct Case {
    unsigned codePage;
    std::u16string text;
    std::string bytes;
    BOOL usedDefault;
  } cases[] = {
      {1252, u"Caf\u00E9 \u20AC", "Caf\xE9 \x80", FALSE},
      {1252, u"\u03A9mega", "?mega", TRUE},
      {1252, u"\uFF24emo", "?emo", TRUE},
      {932, u"\u8868\u8A08", "\x95\x5C\x8C\x76", FALSE},
  };
  for (const Case& c : cases) {
    LogMachine machine;
    machine.codePage = &Page(c.codePage);
    WindowsOps os = BindLogOperations(&machine);
    // The text is copied unit by unit and gets a terminator, because the calls below pass -1 as
    // the length, which tells the function to read up to the terminating zero.
    std::vector<WCHAR> wide(c.text.begin(), c.text.end());
    wide.push_back(0);
    // 2 is neither TRUE nor FALSE. If the binding left the flag unwritten, the comparison with
    // usedDefault below would fail instead of passing by luck.
    BOOL used = 2;
    // With no buffer and a size of 0 the call only measures. The answer counts the terminator,
    // since -1 makes it part of the input: 6 bytes of text give 7.
    EXPECT_EQ(os.WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), -1, nullptr, 0,
                                     nullptr, &used),
              static_cast<int>(c.bytes.size()) + 1);
    char buffer[16];
    // The filler shows how far the call writes. The byte after the terminator must still be '#'
    // afterwards, so a binding that wrote one byte too many is caught.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    used = 2;
    int written = os.WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), -1, buffer,
                                         static_cast<int>(c.bytes.size()) + 1, nullptr, &used);
    EXPECT_EQ(written, static_cast<int>(c.bytes.size()) + 1);
    EXPECT_EQ(std::string(buffer), c.bytes);
    EXPECT_EQ(buffer[c.bytes.size() + 1], '#');
    EXPECT_EQ(used, c.usedDefault);
    // The buffer is now one byte short, with room for the text but not for its terminator. The
    // call must fail with 0 rather than return a string without an end.
    EXPECT_EQ(os.WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), -1, buffer,
                                     static_cast<int>(c.bytes.size()), nullptr, &used),
              0);
  }
}

// Under Windows' UTF-8 option the binding refuses what Windows refuses there
// (the best-fit flag, a used-default report) and converts with
// WC_ERR_INVALID_CHARS, which fails on a lone surrogate alone; configure then
// writes the names the exe reads.
TEST(Binding, Utf8TakesOnlyTheFlagWindowsTakesThere) {
  LogMachine machine;
  machine.codePage = &Page(65001);
  WindowsOps os = BindLogOperations(&machine);
  EXPECT_EQ(os.GetACP(), 65001u);
  struct Case {
    DWORD flags;
    bool report;
    std::u16string text;
    std::string bytes;  // empty: the call fails
  } cases[] = {
      {WC_NO_BEST_FIT_CHARS, true, u"Caf\u00E9", ""},
      {WC_NO_BEST_FIT_CHARS, false, u"Caf\u00E9", ""},
      {WC_ERR_INVALID_CHARS, true, u"Caf\u00E9", ""},
      {WC_ERR_INVALID_CHARS, false, u"Caf\u00E9 \u03A9", "Caf\xC3\xA9 \xCE\xA9"},
      {WC_ERR_INVALID_CHARS, false, u"Half\xD800", ""},
  };
  // An empty expected string stands for a call that must return 0. The third case differs from the
  // fourth in asking for the used-default report, which alone makes it fail. The last fails on its
  // text, as U+D800 has no partner.
  for (const Case& c : cases) {
    std::vector<WCHAR> wide(c.text.begin(), c.text.end());
    wide.push_back(0);
    BOOL used = FALSE;
    char buffer[16] = {};
    int written = os.WideCharToMultiByte(CP_ACP, c.flags, wide.data(), -1, buffer, sizeof buffer,
                                         nullptr, c.report ? &used : nullptr);
    EXPECT_EQ(written, c.bytes.empty() ? 0 : static_cast<int>(c.bytes.size()) + 1) << c.flags;
    if (written > 0) {
      EXPECT_EQ(std::string(buffer), c.bytes);
    }
  }
  // The same letter is refused as a key name under code page 1252, in the test of exact forms
  // above. Here it must pass, because UTF-8 has a form for it.
  ConfigureOptions named;
  named.keyName = "\xCE\xA9mega";
  EXPECT_EQ(Joined(Refusals(named, 65001)), "");
}

class Configure : public BuiltImage {
 protected:
  // For options that must be accepted under code page 1252. It uses EXPECT because a gtest ASSERT
  // cannot be used in a function that returns a value. After a refusal the test is marked as
  // failed but goes on, with an empty image.
  ConfiguredImage Configured(const std::string& in, const ConfigureOptions& options) {
    ConfiguredImage configured = ConfigureUninstaller(Page(1252), in, options);
    EXPECT_EQ(Joined(configured.refusals), "");
    return configured;
  }

  // A broad set of options, though not all of them: perUser, exitCodes and settingsTree are left
  // for single tests to set. German comes first, which makes it the fallback and the language of
  // the version resource. The second value has an accent, so that a non-ASCII name goes through
  // the whole path.
  static ConfigureOptions Everything() {
    ConfigureOptions options;
    options.languages = {"de", "en", "ja"};
    options.keyName = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    options.settingsKey = "Software\\Acme\\Launcher";
    options.settingsValues = std::vector<std::string>{"Volume", "Fen\xC3\xAAtre"};
    options.removeEmptyFolders = true;
    options.quietSilent = true;
    options.company = "Acme GmbH";
    options.product = "Launcher";
    return options;
  }

  static std::vector<Resource> Resources(const std::string& bytes) {
    return ResourcesOf(bytes).resources;
  }

  // Returns the report and the reason in one string, so a test searches the result in the same way
  // whether the image was shown or refused. The outcome itself is checked here against the one the
  // caller expects.
  std::string Shown(const std::string& bytes, ShowOutcome expected = ShowOutcome::kShown) {
    std::ostringstream out;
    std::string why;
    EXPECT_EQ(ShowConfiguration(Page(1252), bytes, out, &why), expected) << why;
    return out.str() + why;
  }
};

TEST_F(Configure, ReplacesTheConfigurationAndEditsOnlyTheVersionResource) {
  // The resources come back sorted by type, and the indexes below rest on that: 0 is the
  // configuration (type 10), 1 the version resource (16) and 2 the manifest (24).
  ConfiguredImage configured = Configured(exe, Everything());
  std::vector<Resource> before = Resources(exe);
  std::vector<Resource> after = Resources(configured.image);
  // The configurable exe as built: a configuration that sets nothing, the
  // header alone, language neutral.
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0].type, ResourceKey::Number(10));
  EXPECT_EQ(before[0].language, 0);
  // The smallest configuration is the header alone: no flags, no records and a total size of 0x0C,
  // its own 12 bytes. The version is filled in from the constant on the next line, so this holds
  // when the format's version changes.
  std::string empty("UNCF\0\0\0\0\x0C\0\0\0", 12);
  empty[4] = static_cast<char>(kConfigVersion);
  EXPECT_EQ(before[0].data, empty);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].type, ResourceKey::Number(10));
  EXPECT_EQ(after[0].name, ResourceKey::Number(1));
  EXPECT_EQ(after[0].language, 0);
  EXPECT_EQ(after[0].data, configured.configuration);
  EXPECT_EQ(after[1].type, ResourceKey::Number(16));
  EXPECT_EQ(after[1].language, 0x0407);  // the first language's
  EXPECT_EQ(after[2].data, before[2].data);  // the manifest
  EXPECT_EQ(after[2].language, before[2].language);
  PeImage image;
  std::string why;
  ASSERT_TRUE(ReadPeImage(configured.image, &image, &why));
  EXPECT_TRUE(CheckEditable(image, &why)) << why;
  // It grows by the configuration, the version strings' change and the file
  // alignment, no more.
  std::size_t versionGrowth = after[1].data.size() - before[1].data.size();
  // The 511 is the most that rounding up to a multiple of 512 can add. versionGrowth is unsigned
  // and would wrap if the version resource shrank, but the wrap cancels out in the sum, so the
  // bound stays right.
  EXPECT_LE(configured.image.size(), exe.size() + configured.configuration.size() -
                                         before[0].data.size() + versionGrowth + 16 + 511);
}

// A per-user exe asks Windows for no elevation, so that it runs with the
// user's own token: its manifest says asInvoker, and nothing else of it
// changes. Configured again without the option, it asks as the released exe
// does. The image stays one Windows loads: its checksum is right.
TEST_F(Configure, PerUserAsksForNoElevationAndTheDefaultComesBack) {
  // Finds the manifest by type 24 and name 1 instead of by its position. Without one it returns an
  // empty string, on which the search for the level just below fails.
  auto manifestOf = [](const std::string& image) {
    for (const Resource& r : ResourcesOf(image).resources) {
      if (r.type == ResourceKey::Number(24) && r.name == ResourceKey::Number(1)) return r.data;
    }
    return std::string();
  };
  const std::string released = manifestOf(exe);
  const std::string asked = "<requestedExecutionLevel level=\"highestAvailable\"";
  ASSERT_NE(released.find(asked), std::string::npos) << released;

  ConfigureOptions perUser = Everything();
  perUser.perUser = true;
  ConfiguredImage configured = Configured(exe, perUser);
  std::string manifest = manifestOf(configured.image);
  std::string expected = released;
  // Only the opening part of the element is replaced, so the expected text keeps every other byte
  // of the released manifest. Comparing whole strings then proves that nothing else was edited.
  expected.replace(expected.find(asked), asked.size(), "<requestedExecutionLevel level=\"asInvoker\"");
  EXPECT_EQ(manifest, expected);
  PeImage image;
  std::string why;
  ASSERT_TRUE(ReadPeImage(configured.image, &image, &why)) << why;
  EXPECT_TRUE(CheckEditable(image, &why)) << why;
  // Compares the checksum stored in the header with one computed anew. The offset is passed to
  // PeChecksum because the field cannot count towards the sum that it holds itself.
  EXPECT_EQ(ReadLe(image.bytes, image.ChecksumOffset(), 4),
            PeChecksum(image.bytes, image.ChecksumOffset()));

  // Besides the flag, per-user moves the program's entry: it is now under HKEY_CURRENT_USER, while
  // the exe as built names HKEY_LOCAL_MACHINE and its 32-bit view.
  std::string shown = Shown(configured.image);
  for (const char* line : {
           "  flags: --remove-empty-folders --quiet-silent --exit-codes --per-user\n",
           "  entry: HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
           "{6B29FC40-CA47-1067-B31D-00DD010662DA}\n",
           "manifest: requestedExecutionLevel asInvoker\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }

  // Starts from the per-user image but without the option. The result must equal, byte for byte,
  // what the released exe gives directly, so the manifest has to grow back from asInvoker to the
  // longer level.
  std::string again = Configured(configured.image, Everything()).image;
  EXPECT_EQ(again, Configured(exe, Everything()).image);
  EXPECT_EQ(manifestOf(again), released);

  // A manifest that gives no level the tool can set is refused, not passed on.
  std::string unreadable = exe;
  std::size_t at = unreadable.find("requestedExecutionLevel level=");
  ASSERT_NE(at, std::string::npos);
  // Position 24 is the "l" of "level": the element's name takes 23 characters and a space follows.
  // XML is case sensitive, so the attribute is no longer there under its name. The length is
  // unchanged, which leaves the rest of the image valid.
  unreadable[at + 24] = 'L';
  ConfiguredImage refused = ConfigureUninstaller(Page(1252), unreadable, perUser);
  EXPECT_TRUE(refused.image.empty());
  EXPECT_NE(Joined(refused.refusals).find("requestedExecutionLevel"), std::string::npos)
      << Joined(refused.refusals);
}

TEST_F(Configure, TheSameInputAndOptionsGiveTheSameBytes) {
  ConfiguredImage first = Configured(exe, Everything());
  ConfiguredImage second = Configured(std::string(exe), Everything());
  EXPECT_EQ(first.image, second.image);
  ConfigureOptions other = Everything();
  other.languages = {"en", "de", "ja"};
  // The same three languages in another order must give another image, since the first is the
  // fallback and also sets the version resource's language. Sorting them would lose that choice.
  EXPECT_NE(Configured(exe, other).image, first.image);
}

// A configured exe configured again is as if configured once: nothing of
// the first configuration stays.
TEST_F(Configure, ReconfiguringReplacesTheConfiguration) {
  ConfigureOptions exitCodes;
  exitCodes.exitCodes = true;
  std::string once = Configured(exe, exitCodes).image;
  // The first pass leaves a long configuration, a key name, edited strings and another language in
  // the version resource. The second asks only for exit codes and must bring all of that back to
  // what the built exe has.
  std::string twice = Configured(Configured(exe, Everything()).image, exitCodes).image;
  EXPECT_EQ(twice, once);
  EXPECT_EQ(Configured(once, Everything()).image, Configured(exe, Everything()).image);
  // Without a language or strings, the version resource stays the exe's own.
  EXPECT_EQ(Resources(once)[1].data, Resources(exe)[1].data);
  EXPECT_EQ(Resources(once)[1].language, Resources(exe)[1].language);
}

TEST_F(Configure, ShowTellsTheDefaultsOrTheConfiguration) {
  // The report for the built exe is compared whole, so a line added to it, or a change of order,
  // fails here first. The longer reports below are only searched for the lines that matter.
  EXPECT_EQ(Shown(exe),
            "configuration: none, the defaults\n"
            "  entry: HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
            "<program name> (32-bit view)\n"
            "version resource: language 0x040C (fr), code page 1252\n"
            "  FileDescription: D\xC3\xA9sinstallation du programme\n"
            "  ProductName: D\xC3\xA9sinstallation\n"
            "  ProductVersion: 1.0.0.0\n"
            "manifest: requestedExecutionLevel highestAvailable\n");
  // The version resource is now listed with code page 1200, which is UTF-16, where the built exe
  // has 1252. The --exit-codes flag appears although Everything does not set it: it comes with
  // --quiet-silent.
  std::string shown = Shown(Configured(exe, Everything()).image);
  for (const char* line : {
           "  flags: --remove-empty-folders --quiet-silent --exit-codes\n",
           "  key name: \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\"\n",
           "  settings key: HKEY_CURRENT_USER\\Software\\Acme\\Launcher\\"
           "{6B29FC40-CA47-1067-B31D-00DD010662DA}\n",
           "  settings values: \"Volume\" \"Fen\xC3\xAAtre\"\n",
           "  language de (0x0407), the fallback:\n",
           "    confirmation: M\xC3\xB6" "chten Sie %s und alle",
           "  language ja (0x0411):\n",
           "version resource: language 0x0407 (de), code page 1200\n",
           "  FileDescription: Programmdeinstallation\n",
           "  CompanyName: Acme GmbH\n",
           "  ProductName: Launcher\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }
  ConfigureOptions none;
  none.noSettingsKey = true;
  shown = Shown(Configured(exe, none).image);
  EXPECT_NE(shown.find("  key name: the program name\n  settings key: none\n"), std::string::npos)
      << shown;
  // A settings key without a key name: the program name stands in as the last part of the path,
  // and no values are listed.
  ConfigureOptions ownKey;
  ownKey.settingsKey = "Software\\Acme";
  shown = Shown(Configured(exe, ownKey).image);
  EXPECT_NE(shown.find("  settings key: HKEY_CURRENT_USER\\Software\\Acme\\<program name>\n"
                       "  settings values: none\n"),
            std::string::npos)
      << shown;
  // Contrast with the case before it: a whole path ends where it was given, with no key name or
  // program name after it. The subkeys are mentioned because settingsTree is set.
  ConfigureOptions whole;
  whole.settingsKeyPath = "Software\\Acme\\Launcher";
  whole.settingsTree = true;
  whole.exitCodes = true;
  whole.leftoversExitCode = true;
  whole.productVersion = "2.10.0.7";
  shown = Shown(Configured(exe, whole).image);
  for (const char* line : {
           "  flags: --exit-codes --settings-tree --exit-code-leftovers\n",
           "  settings key: HKEY_CURRENT_USER\\Software\\Acme\\Launcher, with its subkeys\n"
           "  settings values: none\n",
           "  ProductVersion: 2.10.0.7\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }
  // Values alone are enough. The settings key then stays the built-in one, with the program name
  // below it.
  ConfigureOptions values;
  values.settingsValues = std::vector<std::string>{"Son"};
  shown = Shown(Configured(exe, values).image);
  EXPECT_NE(shown.find("  settings key: HKEY_CURRENT_USER\\Software\\Quevarin\\Brumalis\\<program "
                       "name>\n  settings values: \"Son\"\n"),
            std::string::npos)
      << shown;
}

// --show reads names as the exe does on a machine of the given code page.
TEST_F(Configure, ShowReadsNamesForTheCodePage) {
  ConfigureOptions greek;
  greek.keyName = "Demo \xCE\xA9";
  // Calls ConfigureUninstaller directly, because the Configured helper is fixed to code page 1252,
  // where this name would be refused.
  ConfiguredImage configured = ConfigureUninstaller(Page(1253), exe, greek);
  ASSERT_EQ(Joined(configured.refusals), "");
  std::ostringstream out;
  std::string why;
  EXPECT_EQ(ShowConfiguration(Page(1253), configured.image, out, &why), ShowOutcome::kShown);
  EXPECT_NE(out.str().find("  key name: \"Demo \xCE\xA9\"\n"), std::string::npos) << out.str();
  // The same image, read for a code page without the omega, counts as damaged and not as
  // unreadable: the program is fine, but its configuration cannot be used there.
  EXPECT_EQ(ShowConfiguration(Page(1252), configured.image, out, &why), ShowOutcome::kDamaged);
  EXPECT_NE(why.find("code page 1252 cannot hold"), std::string::npos) << why;
}

// An exe configured for one code page, read for another that lacks one of
// its names: --show and check (and make) say which name and which
// character, as configure does when it refuses one.
TEST_F(Configure, ReadersNameTheNameAndCharacterTheCodePageLacks) {
  const std::string accented = "Volum\xC3\xA9";  // Volumé
  for (int where = 0; where < 3; ++where) {
    ConfigureOptions options;
    if (where == 0) options.keyName = accented;
    if (where == 1) options.settingsKey = "Software\\" + accented;
    // The accented value is the second in the list, so the message has to pick out the one at
    // fault and not simply the first. In the other two rounds both values are plain.
    options.settingsValues = std::vector<std::string>{"Window", where == 2 ? accented : "Theme"};
    ConfiguredImage configured = Configured(exe, options);
    // Indexed by where, like the options above. The settings key's entry stops after the backslash
    // because the accented name, added on the next line, is the rest of the path.
    const char* what[] = {"the key name \"", "the settings key \"Software\\", "the settings value \""};
    std::string named = std::string(what[where]) + accented +
                        "\", whose \xC3\xA9 (U+00E9) code page 932 cannot hold exactly";
    std::ostringstream out;
    std::string why;
    EXPECT_EQ(ShowConfiguration(Page(932), configured.image, out, &why), ShowOutcome::kDamaged);
    EXPECT_NE(why.find("its configuration holds " + named), std::string::npos) << why;
    UninstallerModel model;
    EXPECT_FALSE(ReadUninstallerModel(Page(932), configured.image, &model));
    EXPECT_NE(model.refused.find("carries a configuration that holds " + named), std::string::npos)
        << model.refused;
    // The image is read again for 1252, into the same model that has just recorded a refusal. It
    // must succeed, which shows that the code page was the only obstacle.
    EXPECT_TRUE(ReadUninstallerModel(Page(1252), configured.image, &model)) << model.refused;
  }
}

TEST_F(Configure, ShowTellsADamagedConfiguration) {
  ConfiguredImage configured = Configured(exe, Everything());
  std::string damaged = configured.image;
  // Changes one letter of the mark at the start of the configuration. The length stays the same,
  // so the image and its resource tree can still be read and only the configuration is wrong.
  damaged.replace(damaged.find("UNCF"), 4, "XNCF");
  EXPECT_NE(Shown(damaged, ShowOutcome::kDamaged).find("damaged"), std::string::npos);
  // Two letters are not enough for a program. That is a different outcome from a damaged
  // configuration, and the two must not be confused.
  EXPECT_NE(Shown("MZ", ShowOutcome::kNotReadable).find("not a Windows program"),
            std::string::npos);
}

// The exe's configuration resources, each (language, data), laid out again
// in its image: another copy of RT_RCDATA 1 is what FindResource would give
// some users instead.
std::string WithConfigurations(const std::string& exe,
                               const std::vector<std::pair<std::uint16_t, std::string>>& copies) {
  PeImage image;
  std::string why;
  EXPECT_TRUE(ReadPeImage(exe, &image, &why)) << why;
  ResourceTree tree = ResourcesOf(exe);
  // Every resource of type 10 is taken out first, so the image ends up with exactly the copies in
  // the list and the built exe's own is not among them.
  tree.resources.erase(std::remove_if(tree.resources.begin(), tree.resources.end(),
                                      [](const Resource& r) { return r.type == ResourceKey::Number(10); }),
                       tree.resources.end());
  for (const auto& copy : copies) {
    Resource resource;
    resource.type = ResourceKey::Number(10);
    resource.name = ResourceKey::Number(1);
    resource.language = copy.first;
    resource.data = copy.second;
    tree.resources.push_back(resource);
  }
  // The copies were added at the end, while a resource directory lists its entries in order of
  // type, name and language. They have to be sorted before they are written.
  SortResources(&tree);
  // Data entries hold addresses relative to the loaded image, not offsets in the section. The
  // writer therefore needs the section's address, which stays the same because the new contents
  // replace the old in place.
  std::uint32_t rva = image.sections[image.resourceSection].virtualAddress;
  return ReplaceResourceSection(image, WriteResourceSection(tree, rva));
}

// The exe and the tool read one configuration, the same: exactly one copy,
// language neutral, inside the resource section. Any other is damaged for
// --show and for check alike, as it is for the exe; configure replaces every
// copy with its own.
TEST_F(Configure, OnlyOneNeutralCopyInsideItsSectionIsAConfiguration) {
  ConfigureOptions english;
  english.languages = {"en"};
  ConfigureOptions german;
  german.languages = {"de"};
  std::vector<std::string> refusals;
  std::string en = BuildConfiguration(Page(1252), english, &refusals);
  std::string de = BuildConfiguration(Page(1252), german, &refusals);
  ASSERT_EQ(Joined(refusals), "");

  // The data entry and the header both claim 32,766 bytes, past the section.
  std::string past = WithConfigurations(exe, {{0, en}});
  PeImage laid;
  std::string why;
  ASSERT_TRUE(ReadPeImage(past, &laid, &why)) << why;
  const PeSection& rsrc = laid.sections[laid.resourceSection];
  // The search starts at the resource section, so the same four letters in an earlier section,
  // such as the program's own constants, are not taken for the configuration.
  std::size_t at = past.find("UNCF", rsrc.rawOffset);
  ASSERT_NE(at, std::string::npos);
  std::string rva(4, '\0');
  // Turns the offset in the file into the loaded address. For instance, with the section at 0x400
  // in the file and at 0x3000 in memory, an offset of 0x5A0 gives 0x31A0.
  WriteLe(&rva, 0, 4, at - rsrc.rawOffset + rsrc.virtualAddress);
  // The data entry is found by its first field, which is the address just computed. It must lie
  // before the data it describes, and the check below also fails when nothing is found, since npos
  // is the largest value.
  std::size_t dataEntry = past.find(rva, rsrc.rawOffset);
  ASSERT_LT(dataEntry, at);
  // The size follows the address in the data entry, and the total size is at offset 8 of the
  // configuration. Both get the same number, so a mismatch between them cannot be the reason for
  // the refusal.
  WriteLe(&past, dataEntry + 4, 4, 32766);
  WriteLe(&past, at + 8, 4, 32766);

  struct Case {
    const char* what;
    std::string image;
  } cases[] = {
      {"a second copy in another language", WithConfigurations(exe, {{0, en}, {0x040C, de}})},
      {"one copy, of another language", WithConfigurations(exe, {{0x0409, en}})},
      {"its size past the end of the section", past},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Shown(c.image, ShowOutcome::kDamaged).find("is damaged: another copy of it"),
              std::string::npos)
        << c.what;
    UninstallerModel model;
    EXPECT_FALSE(ReadUninstallerModel(Page(1252), c.image, &model)) << c.what;
    EXPECT_NE(model.refused.find("another copy of it"), std::string::npos) << c.what;
    // configure makes it whole: one neutral copy, its own.
    ConfiguredImage again = ConfigureUninstaller(Page(1252), c.image, german);
    // The branch is chosen by the word "past" in the case's description. Rewording that
    // description, or using the word in another one, changes which checks run.
    if (std::string(c.what).find("past") != std::string::npos) {
      // The resource tree itself is refused: its data lies outside the section.
      EXPECT_TRUE(again.image.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(Joined(again.refusals), "") << c.what;
    // Compared with the built exe configured directly: neither the extra copy nor its language may
    // leave a trace in the bytes.
    EXPECT_EQ(again.image, Configured(exe, german).image) << c.what;
  }
}

TEST_F(Configure, RefusesASignedExeAndAnotherProgram) {
  PeImage image;
  std::string why;
  ASSERT_TRUE(ReadPeImage(exe, &image, &why));
  // Imitates a signature: 0x200 bytes after the end of the exe, with the header's certificate
  // entry pointing at them. The contents do not matter, as no real certificate is needed for the
  // refusal.
  std::string signedExe = exe + std::string(0x200, '\x30');
  // In a 32-bit program the data directories begin 96 bytes into the optional header and take 8
  // bytes each, an address and a size. The certificate entry is the one that holds a file offset
  // instead of a loaded address, hence exe.size().
  WriteLe(&signedExe, image.optionalHeader + 96 + 8 * kPeCertificateDirectory, 4, exe.size());
  WriteLe(&signedExe, image.optionalHeader + 96 + 8 * kPeCertificateDirectory + 4, 4, 0x200);
  std::string other = exe;
  // The name as UTF-16, 13 characters in 25 bytes, since the last zero is left off. Only its first
  // letter is changed on the next line, which keeps every offset in the image valid.
  std::string name("U\0n\0i\0n\0s\0t\0a\0l\0l\0.\0e\0x\0e", 25);
  other.replace(other.find(name), 2, std::string("X\0", 2));
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"signed", signedExe, "configure the unsigned exe, then sign"},
      {"another program", other, "does not name it Uninstall.exe"},
  };
  for (const Case& c : cases) {
    ConfiguredImage configured = ConfigureUninstaller(Page(1252), c.bytes, Everything());
    EXPECT_TRUE(configured.image.empty()) << c.name;
    EXPECT_NE(Joined(configured.refusals).find(c.reason), std::string::npos)
        << c.name << ": " << Joined(configured.refusals);
  }
  // A signed exe can still be shown, because reading it changes nothing. The 34 characters are
  // exactly the first line with its line break.
  EXPECT_EQ(Shown(signedExe).substr(0, 34), "configuration: none, the defaults\n");
}

// The plain exe never reads a configuration: configuring it would make an
// exe that silently ignores every option.
class ConfigurePlain : public BuiltPlainImage {};

TEST_F(ConfigurePlain, IsRefusedNamingTheConfigurableExe) {
  ConfigureOptions exitCodes;
  exitCodes.exitCodes = true;
  ConfiguredImage configured = ConfigureUninstaller(Page(1252), exe, exitCodes);
  EXPECT_TRUE(configured.image.empty());
  EXPECT_NE(Joined(configured.refusals).find("configure configurable/Uninstall.exe"),
            std::string::npos)
      << Joined(configured.refusals);
  std::ostringstream out;
  std::string why;
  // Showing the plain exe is no error: it reports the defaults, which are what this exe uses. Only
  // configuring it is refused.
  EXPECT_EQ(ShowConfiguration(Page(1252), exe, out, &why), ShowOutcome::kShown) << why;
  EXPECT_EQ(out.str().substr(0, 34), "configuration: none, the defaults\n");
}

TEST_F(Configure, TheCommandLineWritesTheExeOrNothing) {
  TempFolder folder;
  std::filesystem::path in = folder.Write("Uninstall.exe", exe);
  std::filesystem::path out = folder.path() / "configured.exe";
  // Joins what the command wrote to its output and to its errors, so the checks below find a
  // message in either of them. The exit code comes first in the pair.
  auto run = [](std::vector<std::string> arguments) {
    std::ostringstream output, errors;
    int code = RunInstallLog(arguments, output, errors);
    return std::make_pair(code, output.str() + errors.str());
  };
  std::string inPath = in.u8string();
  std::string outPath = out.u8string();
  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {"configure", inPath},
           {"configure", inPath, "-o"},
           {"configure", "--show", inPath, "-o", outPath},
           {"configure", "--show", inPath, "--exit-codes"},
           {"configure", inPath, inPath, "-o", outPath},
           {"configure", inPath, "-o", outPath, "--codepage", "1"},
           {"configure", inPath, "-o", outPath, "--bogus"},
           {"configure", (folder.path() / "missing.exe").u8string(), "-o", outPath},
       }) {
    EXPECT_EQ(run(usage).first, kExitUsage) << usage.back();
  }
  EXPECT_FALSE(std::filesystem::exists(out));

  // A well-formed command whose values are refused gives kExitFailed, while the command lines
  // above, which could not be carried out as written, give kExitUsage. A build script can tell the
  // two apart.
  auto refused = run({"configure", inPath, "-o", outPath, "--key-name", "A\\B", "--language", "xx"});
  EXPECT_EQ(refused.first, kExitFailed);
  EXPECT_NE(refused.second.find("not configured, for code page 1252:\n  --key-name"),
            std::string::npos)
      << refused.second;
  EXPECT_FALSE(std::filesystem::exists(out));

  auto made = run({"configure", inPath, "-o", outPath, "--language", "en,fr", "--exit-codes",
                   "--settings-key", "HKEY_CURRENT_USER\\Software\\Acme", "--settings-values",
                   "A,B"});
  EXPECT_EQ(made.first, kExitOk) << made.second;
  EXPECT_TRUE(std::filesystem::exists(out));
  auto shown = run({"configure", "--show", outPath});
  EXPECT_EQ(shown.first, kExitOk);
  EXPECT_NE(shown.second.find("settings values: \"A\" \"B\"\n"), std::string::npos) << shown.second;
  // Never over its input, by either of its names: refused, naming both.
  std::filesystem::create_hard_link(out, folder.path() / "second-name.exe");
  for (const std::string& over : {outPath, (folder.path() / "second-name.exe").u8string()}) {
    auto inPlace = run({"configure", outPath, "-o", over, "--quiet-silent"});
    EXPECT_EQ(inPlace.first, kExitUsage) << over;
    EXPECT_NE(inPlace.second.find("-o " + over + " is the same file as the exe " + outPath +
                                  ": nothing written"),
              std::string::npos)
        << inPlace.second;
  }
  // The refused runs asked for --quiet-silent. Its absence shows that the exe still has the
  // configuration it was given first.
  EXPECT_EQ(run({"configure", "--show", outPath}).second.find("--quiet-silent"), std::string::npos);
  // The file exists and can be read but is no program, so the code is kExitFailed. A path that
  // cannot be read gives kExitUsage instead.
  EXPECT_EQ(run({"configure", "--show", (folder.Write("text.exe", "text")).u8string()}).first,
            kExitFailed);
}

// A link planted at the output, or at the name beside it that an earlier
// version wrote through, is never followed: the file it points to stays.
TEST_F(Configure, APlantedLinkIsNeverWrittenThrough) {
  TempFolder folder;
  std::string in = folder.Write("Uninstall.exe", exe).u8string();
  std::filesystem::path victim = folder.Write("victim.dll", "another program's");
  std::filesystem::path out = folder.path() / "out.exe";
  // The link is made before the command runs, at the name a writer might use for its unfinished
  // output. Writing through it would put the exe into victim.dll.
  std::filesystem::create_symlink(victim, folder.path() / "out.exe.partial");
  std::ostringstream output, errors;
  ASSERT_EQ(RunInstallLog({"configure", in, "-o", out.u8string(), "--exit-codes"}, output, errors),
            kExitOk)
      << errors.str();
  std::filesystem::create_symlink(victim, folder.path() / "linked.exe");
  // Without options the output has the same size as the input, which is what the size check
  // further down relies on.
  ASSERT_EQ(RunInstallLog({"configure", in, "-o", (folder.path() / "linked.exe").u8string()},
                          output, errors),
            kExitOk)
      << errors.str();
  std::ifstream kept(victim, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "another program's");
  // This check is needed beside the next one, because file_size follows links and would not by
  // itself show that the link has gone.
  EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "linked.exe"));
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "linked.exe"), exe.size());
  // The planted link is still there, neither replaced nor removed, so the output was finished
  // without using that name.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "out.exe.partial"));
  EXPECT_GE(std::filesystem::file_size(out), exe.size());
}

}  // namespace
