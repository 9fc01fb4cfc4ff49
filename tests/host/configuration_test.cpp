// The configuration an installer author writes into the exe: what a sound
// one gives the run, and that any damage to it is refused whole.
#include "uninstall/configuration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/config_builder.h"

namespace {

std::u16string Wide(const WCHAR* text) {
  std::u16string out;
  for (int i = 0; text != nullptr && text[i] != 0; ++i) out.push_back(static_cast<char16_t>(text[i]));
  return out;
}

// The bytes where the loader maps a resource: aligned for its WORDs.
struct Aligned {
  explicit Aligned(const std::string& bytes) : words((bytes.size() + 1) / 2, 0) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      reinterpret_cast<unsigned char*>(words.data())[i] = static_cast<unsigned char>(bytes[i]);
    }
    size = static_cast<DWORD>(bytes.size());
  }
  const BYTE* data() const { return reinterpret_cast<const BYTE*>(words.data()); }
  std::vector<uint16_t> words;
  DWORD size;
};

// Parses bytes kept for the rest of the test: the texts point into them.
bool Parse(const std::string& bytes, Configuration* config, WORD uiLanguage = 0x0409) {
  static std::vector<std::unique_ptr<Aligned>> kept;
  kept.push_back(std::make_unique<Aligned>(bytes));
  const Aligned& aligned = *kept.back();
  return ParseConfiguration(sim::Machine::Ops(), aligned.data(), aligned.size, uiLanguage, config);
}

std::vector<std::u16string> Texts(const std::u16string& mark) {
  std::vector<std::u16string> texts = kEnglishTexts;
  for (std::u16string& t : texts) t = mark + t;
  return texts;
}

// Everything a configuration can hold.
ConfigBuilder Full() {
  ConfigBuilder b;
  b.Flags(kConfigRemoveEmptyFolders | kConfigQuietSilent)
      .Name(ConfigBuilder::KeyName, u"{8F2A-Caf\u00E9}")
      .Name(ConfigBuilder::SettingsKey, u"Software\\Author\\Tool")
      .Name(ConfigBuilder::SettingsValue, u"Theme")
      .Name(ConfigBuilder::SettingsValue, u"Window Size")
      .Texts(0x0409, kEnglishTexts)
      .Texts(0x0407, Texts(u"de "));
  return b;
}

TEST(Configuration, WithoutOneTheRunIsTheUnconfiguredOne) {
  sim::Machine machine;
  Configuration config;
  EXPECT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config));
  EXPECT_FALSE(config.present);
  EXPECT_EQ(config.flags, 0);
  EXPECT_EQ(config.texts[0], nullptr);
  EXPECT_EQ(config.keyName, nullptr);
  EXPECT_STREQ(config.settingsParent, "Software\\Quevarin\\Brumalis");
  ASSERT_EQ(config.settingsValueCount, 3);
  EXPECT_STREQ(config.settingsValues[2], "Redimensionner");
  // Only the image was looked at, for its resources.
  EXPECT_EQ(machine.CallNames(), std::vector<std::string>{"GetModuleHandleA"});
  EXPECT_EQ(machine.CallsNamed("GetModuleHandleA")[0].args, std::vector<std::string>{"(null)"});
}

// The configurable exe carries from its link a configuration that sets
// nothing: it counts as none, and anything it sets makes the run configured.
TEST(Configuration, OnlyAConfigurationThatSetsSomethingMakesTheRunConfigured) {
  const struct {
    const char* what;
    ConfigBuilder bytes;
    bool configured;
  } cases[] = {
      {"the header alone, flags 0", ConfigBuilder(), false},
      {"a flag", ConfigBuilder().Flags(kConfigExitCodes), true},
      {"no flag, a key name", ConfigBuilder().Name(ConfigBuilder::KeyName, u"Demo"), true},
      {"no flag, a language", ConfigBuilder().Texts(0x0409, kEnglishTexts), true},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.SetResource(10, 1, c.bytes.Bytes());
    Configuration config;
    ASSERT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config)) << c.what;
    EXPECT_EQ(config.present, c.configured) << c.what;
    EXPECT_EQ(IsConfigured(config), c.configured) << c.what;
  }
}

TEST(Configuration, EveryPartIsReadAndNamesAreExactInTheAnsiCodePage) {
  sim::Machine machine;
  machine.SetResource(10, 1, Full().Bytes());
  machine.SetUiLanguage(0x0407);
  Configuration config;
  ASSERT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config));
  EXPECT_TRUE(config.present);
  // Quiet /S tells by exit codes alone.
  EXPECT_EQ(config.flags, kConfigRemoveEmptyFolders | kConfigQuietSilent | kConfigExitCodes);
  EXPECT_STREQ(config.keyName, "{8F2A-Caf\xE9}");
  EXPECT_STREQ(config.settingsParent, "Software\\Author\\Tool");
  ASSERT_EQ(config.settingsValueCount, 2);
  EXPECT_STREQ(config.settingsValues[0], "Theme");
  EXPECT_STREQ(config.settingsValues[1], "Window Size");
  EXPECT_EQ(Wide(config.texts[kConfirmFormatId]), u"de " + kEnglishTexts[kConfirmFormatId]);
  for (const sim::Call& c : machine.CallsNamed("WideCharToMultiByte")) {
    EXPECT_EQ(c.args[0], "0x0");    // CP_ACP
    EXPECT_EQ(c.args[1], "0x400");  // WC_NO_BEST_FIT_CHARS
  }
}

// The user's interface language picks: the same language, else the same
// primary language, else the first one given.
TEST(Configuration, TheUsersLanguageChoosesTheTexts) {
  struct {
    WORD ui;
    std::u16string mark;
  } cases[] = {{0x0407, u"de "}, {0x0C07, u"at "}, {0x0807, u"de "}, {0x0411, u"en "},
               {0x0409, u"en "}, {0x0809, u"en "}};
  sim::Machine machine;
  ConfigBuilder b;
  b.Texts(0x0409, Texts(u"en ")).Texts(0x0407, Texts(u"de ")).Texts(0x0C07, Texts(u"at "));
  for (const auto& c : cases) {
    Configuration config;
    ASSERT_TRUE(Parse(b.Bytes(), &config, c.ui)) << c.ui;
    EXPECT_EQ(Wide(config.texts[kErrorTitleId]), c.mark + u"Error") << c.ui;
  }
}

TEST(Configuration, AnAuthorsValuesAloneKeepTheDefaultKey) {
  sim::Machine machine;
  Configuration config;
  ASSERT_TRUE(Parse(ConfigBuilder().Name(ConfigBuilder::SettingsValue, u"Volume").Bytes(), &config));
  EXPECT_STREQ(config.settingsParent, "Software\\Quevarin\\Brumalis");
  ASSERT_EQ(config.settingsValueCount, 1);
  EXPECT_STREQ(config.settingsValues[0], "Volume");
  ASSERT_TRUE(Parse(ConfigBuilder().Name(ConfigBuilder::SettingsKey, u"Software\\A").Bytes(), &config));
  EXPECT_EQ(config.settingsValueCount, 0);
  ASSERT_TRUE(Parse(ConfigBuilder().Flags(kConfigNoSettingsKey).Bytes(), &config));
  EXPECT_EQ(config.flags, kConfigNoSettingsKey);
}

// A name without an exact form in the ANSI code page would name another key.
// Under Windows' UTF-8 option the names are UTF-8, byte for byte.
TEST(Configuration, UnderTheUtf8CodePageNamesAreUtf8) {
  sim::Machine machine;
  machine.SetCodePages(65001, 65001);
  machine.SetResource(10, 1, Full().Bytes());
  Configuration config;
  ASSERT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config));
  EXPECT_STREQ(config.keyName, "{8F2A-Caf\xC3\xA9}");
  EXPECT_STREQ(config.settingsParent, "Software\\Author\\Tool");
  EXPECT_EQ(machine.CallsNamed("WideCharToMultiByte").size(), 4u);
  for (const sim::Call& c : machine.CallsNamed("WideCharToMultiByte")) {
    EXPECT_EQ(c.args[1], "0x80");  // WC_ERR_INVALID_CHARS
    EXPECT_EQ(c.args[7], "(null)");
  }
}

TEST(Configuration, ANameTheCodePageLacksIsRefused) {
  struct {
    UINT ansi, oem;
    std::u16string name;
    bool accepted;
  } cases[] = {
      {1252, 850, u"Caf\u00E9", true},
      {932, 932, u"Caf\u00E9", false},
      {932, 932, u"\u8868\u8A08\u7B97", true},  // 表計算; 表 is 0x95 0x5C
      {1252, 850, u"\u8868", false},
      {932, 932, u"Yen\u00A5", false},  // a best fit would make it a backslash
      {1252, 850, u"\u0152uvre", true},  // Œ is 0x8C in 1252
      // Windows' UTF-8 option: every character has its form, but a lone
      // surrogate; the conversion takes other flags there.
      {65001, 65001, u"\u03A9mega \u8868 Caf\u00E9", true},
      {65001, 65001, u"Half\xD800", false},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.SetCodePages(c.ansi, c.oem);
    for (ConfigBuilder::Tag tag :
         {ConfigBuilder::KeyName, ConfigBuilder::SettingsKey, ConfigBuilder::SettingsValue}) {
      Configuration config;
      std::u16string name = tag == ConfigBuilder::SettingsKey ? u"Software\\" + c.name : c.name;
      EXPECT_EQ(Parse(ConfigBuilder().Name(tag, name).Bytes(), &config), c.accepted)
          << c.ansi << " tag " << tag;
    }
  }
}

// Each damage alone, to a configuration that is sound without it.
struct Damage {
  const char* what;
  std::string bytes;
};

std::vector<Damage> Damages() {
  std::string sound = Full().Bytes();
  auto patch = [&](size_t at, const std::string& with) {
    std::string b = sound;
    b.replace(at, with.size(), with);
    return b;
  };
  auto names = [](ConfigBuilder::Tag tag, const std::u16string& name) {
    return ConfigBuilder().Name(tag, name).Bytes();
  };
  auto format = [](int id, const std::u16string& text) {
    std::vector<std::u16string> texts = kEnglishTexts;
    texts[static_cast<size_t>(id)] = text;
    return ConfigBuilder().Texts(0x0409, texts).Bytes();
  };
  std::vector<std::u16string> oneShort(kEnglishTexts.begin(), kEnglishTexts.end() - 1);
  std::vector<std::u16string> oneMore = kEnglishTexts;
  oneMore.push_back(u"more");
  std::vector<std::u16string> tenTexts(kEnglishTexts.begin(), kEnglishTexts.begin() + 10);
  ConfigBuilder manyValues, manyLanguages, longValues;
  for (int i = 0; i < 17; ++i) manyValues.Name(ConfigBuilder::SettingsValue, u"v" + std::u16string(1, static_cast<char16_t>('a' + i)));
  for (int i = 0; i < 17; ++i) manyLanguages.Texts(static_cast<uint16_t>(0x0400 + i + 1), kEnglishTexts);
  for (int i = 0; i < 5; ++i) longValues.Name(ConfigBuilder::SettingsValue, std::u16string(103, static_cast<char16_t>('a' + i)));

  return {
      {"another magic", patch(0, "UNCG")},
      {"version 1", patch(4, ConfigBuilder::Word(1))},
      {"version 3", patch(4, ConfigBuilder::Word(3))},
      {"an unknown flag", patch(6, ConfigBuilder::Word(0x8000))},
      {"a size one short", patch(8, ConfigBuilder::Word(sound.size() - 2))},
      {"a size one long", patch(8, ConfigBuilder::Word(sound.size() + 2))},
      {"cut inside a record", sound.substr(0, sound.size() - 6).replace(8, 2, ConfigBuilder::Word(sound.size() - 6))},
      {"header only, cut", sound.substr(0, 10)},
      {"an odd record length", patch(14, ConfigBuilder::Word(3))},
      {"a record past the end", patch(14, ConfigBuilder::Word(0xFFFE))},
      {"an unknown tag", names(static_cast<ConfigBuilder::Tag>(5), u"x")},
      {"the key name twice", ConfigBuilder().Name(ConfigBuilder::KeyName, u"a").Name(ConfigBuilder::KeyName, u"b").Bytes()},
      {"the settings key twice", ConfigBuilder().Name(ConfigBuilder::SettingsKey, u"a").Name(ConfigBuilder::SettingsKey, u"b").Bytes()},
      {"an empty key name", ConfigBuilder().Record(ConfigBuilder::KeyName, ConfigBuilder::Word(0)).Bytes()},
      {"a name without its zero", ConfigBuilder().Record(ConfigBuilder::KeyName, ConfigBuilder::Words(u"abc")).Bytes()},
      {"a zero inside a name", ConfigBuilder().Record(ConfigBuilder::KeyName, ConfigBuilder::Words(std::u16string(u"ab\0c\0", 5))).Bytes()},
      {"a control character in a name", names(ConfigBuilder::KeyName, u"a\tb")},
      {"a key name of 128 units", names(ConfigBuilder::KeyName, std::u16string(128, 'k'))},
      {"a backslash in the key name", names(ConfigBuilder::KeyName, u"a\\b")},
      {"the key name ..", names(ConfigBuilder::KeyName, u"..")},
      {"a settings key that begins with a backslash", names(ConfigBuilder::SettingsKey, u"\\Software\\A")},
      {"a settings key that ends with a backslash", names(ConfigBuilder::SettingsKey, u"Software\\A\\")},
      {"two backslashes in the settings key", names(ConfigBuilder::SettingsKey, u"Software\\\\A")},
      {"a .. in the settings key", names(ConfigBuilder::SettingsKey, u"Software\\..\\Microsoft")},
      {"17 values", manyValues.Bytes()},
      {"values of more than 511 units", longValues.Bytes()},
      {"no settings key, with a settings key", ConfigBuilder().Flags(kConfigNoSettingsKey).Name(ConfigBuilder::SettingsKey, u"Software\\A").Bytes()},
      {"no settings key, with values", ConfigBuilder().Flags(kConfigNoSettingsKey).Name(ConfigBuilder::SettingsValue, u"A").Bytes()},
      {"17 languages", manyLanguages.Bytes()},
      {"language 0", ConfigBuilder().Texts(0, kEnglishTexts).Bytes()},
      {"a text short", ConfigBuilder().Texts(0x0409, oneShort).Bytes()},
      {"a text more", ConfigBuilder().Texts(0x0409, oneMore).Bytes()},
      {"version 1, ten texts a language", ConfigBuilder().Version(1).Texts(0x0409, tenTexts).Bytes()},
      {"version 2 with ten texts a language", ConfigBuilder().Texts(0x0409, tenTexts).Bytes()},
      {"a files-in-use text without %s", format(kInUseFormatId, u"Close the program.")},
      {"a files-in-use text with two %s", format(kInUseFormatId, u"Close %s and %s.")},
      {"a %s in the files-in-use title", format(kInUseTitleId, u"%s in use")},
      {"an empty text", format(kErrorTextId, u"")},
      {"a text of 401 units", format(kClosingTextId, std::u16string(401, 't'))},
      {"a line break in a text", format(kClosingTextId, u"Removed.\r\nDone.")},
      {"a confirmation without %s", format(kConfirmFormatId, u"Remove it?")},
      {"a confirmation with two %s", format(kConfirmFormatId, u"Remove %s from %s?")},
      {"a %d in a format", format(kLeftoverFormatId, u"Look in %s (%d left)")},
      {"a % alone at the end", format(kLeftoverFormatId, u"Look in %s %")},
      {"a %s in a plain text", format(kRightsTextId, u"Ask %s")},
      {"a % in a title", format(kClosingTitleId, u"100% removed")},
      {"a language record cut after its ID", ConfigBuilder().Record(ConfigBuilder::Language, ConfigBuilder::Word(0x0409)).Bytes()},
  };
}

TEST(Configuration, AnyDamageIsRefusedWhole) {
  sim::Machine machine;
  Configuration sound;
  ASSERT_TRUE(Parse(Full().Bytes(), &sound));
  for (const Damage& d : Damages()) {
    Configuration config;
    EXPECT_FALSE(Parse(d.bytes, &config)) << d.what;
    // Refused, the configuration is the default one: nothing of it is used.
    EXPECT_EQ(config.flags, 0) << d.what;
    EXPECT_EQ(config.texts[0], nullptr) << d.what;
    EXPECT_EQ(config.keyName, nullptr) << d.what;
    EXPECT_EQ(config.settingsValueCount, 3) << d.what;
  }
}

TEST(Configuration, TooLargeOrMisplacedBytesAreRefused) {
  sim::Machine machine;
  std::string large = ConfigBuilder().Record(ConfigBuilder::Language, std::string(32768, 'x')).Bytes();
  Configuration config;
  EXPECT_FALSE(Parse(large, &config));
  // Data the loader did not align: its texts could not be used in place.
  std::string bytes = " " + ConfigBuilder().Bytes();
  Aligned aligned(bytes);
  EXPECT_FALSE(ParseConfiguration(sim::Machine::Ops(), aligned.data() + 1, aligned.size - 1, 0,
                                  &config));
  EXPECT_FALSE(ParseConfiguration(sim::Machine::Ops(), nullptr, 12, 0, &config));
}

// Every byte of a sound configuration set to each of a few values: whatever
// comes of it is read within the bytes (the sanitizers watch), and what is
// accepted still keeps the rules.
TEST(Configuration, EveryByteChangedIsReadWithinTheData) {
  sim::Machine machine;
  std::string sound = Full().Bytes();
  for (size_t at = 0; at < sound.size(); ++at) {
    for (char value : {'\0', '\x01', '\x5C', '%', '\x7F', '\xFF'}) {
      std::string bytes = sound;
      bytes[at] = value;
      Configuration config;
      if (!Parse(bytes, &config)) continue;
      for (int i = 0; i < kConfigTextCount && config.texts[0] != nullptr; ++i) {
        std::u16string text = Wide(config.texts[i]);
        EXPECT_FALSE(text.empty()) << at;
        EXPECT_LE(text.size(), static_cast<size_t>(kConfigTextMax)) << at;
      }
    }
  }
}

// The settings key's parent must be a vendor's own key: the keys right
// below Software that Windows and other programs share are compared as the
// registry compares names, in any case, and a name that only looks alike is
// another key.
TEST(Configuration, ASettingsKeyOutsideAVendorsOwnKeyIsRefused) {
  struct {
    std::u16string parent;
    bool accepted;
  } cases[] = {
      {u"Software\\Acme", true},
      {u"SOFTWARE\\acme\\Demo\\1.0", true},
      {u"Software\\Microsofts", true},
      {u"Software\\Micro", true},
      {u"Software\\Microsoft\u00A0", true},  // a no-break space: another key
      {u"Software\\Wow6432Node2", true},
      {u"Software", false},
      {u"Acme\\Demo", false},
      {u"Softwares\\Acme", false},
      {u"Environment\\Acme", false},
      {u"Software\\Microsoft", false},
      {u"Software\\Microsoft\\Windows\\CurrentVersion", false},
      {u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false},
      {u"software\\MICROSOFT\\Windows\\CurrentVersion\\Run", false},
      {u"Software\\Classes", false},
      {u"Software\\classes\\CLSID", false},
      {u"Software\\Policies\\Acme", false},
      {u"Software\\WOW6432NODE\\Acme", false},
      // What else below Software Windows shares: mail and browser clients,
      // default programs, low-integrity data, data sources.
      {u"Software\\Clients\\Mail", false},
      {u"Software\\RegisteredApplications", false},
      {u"Software\\APPDATALOW\\Acme", false},
      {u"Software\\ODBC\\ODBC.INI", false},
      {u"Software\\ODBC32", true},
      {u"Software\\Client", true},
  };
  sim::Machine machine;
  for (const auto& c : cases) {
    Configuration config;
    EXPECT_EQ(Parse(ConfigBuilder().Name(ConfigBuilder::SettingsKey, c.parent).Bytes(), &config),
              c.accepted)
        << c.parent.size() << " units, accepted " << c.accepted;
    if (!c.accepted) {
      EXPECT_STREQ(config.settingsParent, "Software\\Quevarin\\Brumalis");
    }
  }
  // Through the system's comparison of names, case ignored.
  std::vector<sim::Call> compared = machine.CallsNamed("CompareStringOrdinal");
  ASSERT_FALSE(compared.empty());
  for (const sim::Call& c : compared) EXPECT_EQ(c.args[4], "0x1");
}

// The whole settings key (record 5) is a vendor's key with a name of its
// own below the vendor's, given once, in place of the parent (record 2);
// its subkeys may go with it, unless there is no settings key at all.
TEST(Configuration, TheSettingsKeysWholePathTakesThePlaceOfParentAndName) {
  struct {
    const char* what;
    ConfigBuilder config;
    const char* path;  // null: refused
  } cases[] = {
      {"three names", ConfigBuilder().Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\Tool"),
       "Software\\Acme\\Tool"},
      {"four names, and the tree",
       ConfigBuilder()
           .Flags(kConfigSettingsTree)
           .Name(ConfigBuilder::SettingsKeyPath, u"software\\Acme\\Tool\\2.0"),
       "software\\Acme\\Tool\\2.0"},
      {"the vendor's key itself",
       ConfigBuilder().Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme"), nullptr},
      {"a shared key", ConfigBuilder().Name(ConfigBuilder::SettingsKeyPath, u"Software\\ODBC\\ODBC.INI"),
       nullptr},
      {"a name that is ..",
       ConfigBuilder().Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\.."), nullptr},
      {"an empty name",
       ConfigBuilder().Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\\\Tool"), nullptr},
      {"given twice",
       ConfigBuilder()
           .Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\Tool")
           .Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\Tool"),
       nullptr},
      {"with a parent too",
       ConfigBuilder()
           .Name(ConfigBuilder::SettingsKey, u"Software\\Acme")
           .Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\Tool"),
       nullptr},
      {"with no settings key",
       ConfigBuilder()
           .Flags(kConfigNoSettingsKey)
           .Name(ConfigBuilder::SettingsKeyPath, u"Software\\Acme\\Tool"),
       nullptr},
      {"the tree with no settings key", ConfigBuilder().Flags(kConfigNoSettingsKey | kConfigSettingsTree),
       nullptr},
  };
  sim::Machine machine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Configuration config;
    ASSERT_EQ(Parse(c.config.Bytes(), &config), c.path != nullptr);
    if (c.path == nullptr) {
      EXPECT_EQ(config.settingsPath, nullptr);
      continue;
    }
    EXPECT_STREQ(config.settingsPath, c.path);
    // An author's key has the author's values: none here.
    EXPECT_EQ(config.settingsValueCount, 0);
  }
}

// The configuration as the exe finds it in its own image, and what it does
// with a resource directory that breaks the rules: another language or a
// second copy would be another configuration for some users, data outside
// its section would be read from elsewhere.
TEST(Configuration, TheImageMustHoldOneNeutralCopyInsideItsSection) {
  std::string sound = Full().Bytes();
  {
    sim::Machine machine;
    machine.SetResource(10, 1, sound);
    machine.SetResource(10, 2, "another RCDATA");
    machine.SetResource(16, 1, "a version");
    Configuration config;
    EXPECT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config));
    EXPECT_TRUE(config.present);
  }
  {
    // RCDATA of other IDs, but not 1: no configuration.
    sim::Machine machine;
    machine.SetResource(10, 2, sound);
    Configuration config;
    EXPECT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config));
    EXPECT_FALSE(config.present);
  }
  for (WORD language : {WORD{0x040C}, WORD{0x0409}}) {
    sim::Machine alone, both;
    alone.SetResource(10, 1, sound, language);
    both.SetResource(10, 1, sound);
    both.SetResource(10, 1, sound, language);
    for (sim::Machine* m : {&alone, &both}) {
      m->Activate();
      Configuration config;
      EXPECT_FALSE(LoadConfiguration(sim::Machine::Ops(), &config)) << language;
      EXPECT_FALSE(config.present);
    }
  }
}

// The sim lays the directory out as linkers do: the root table at the
// section's start (0x1000), one type, one ID, one language, the data entry
// right after the tables (3 tables of 24 bytes), the data after it.
TEST(Configuration, ADirectoryThatPointsOutsideItsSectionIsDamaged) {
  sim::Machine machine;
  std::string sound = ConfigBuilder().Flags(kConfigExitCodes).Bytes();
  machine.SetResource(10, 1, sound);
  const std::string image = machine.Image();
  const size_t section = 0x1000;
  const size_t dataEntry = section + 3 * 24;
  auto word = [](uint32_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  };
  const uint32_t sectionSize = static_cast<uint32_t>(image.size() - section);
  struct {
    const char* what;
    size_t at;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"as laid out", 0, "M", true},
      {"the data's size the whole section", dataEntry + 4, word(sectionSize), false},
      {"the data's size past the image", dataEntry + 4, word(32766), false},
      {"the data before the section", dataEntry, word(0x0F00), false},
      {"the data's address wrapping round", dataEntry, word(0xFFFFFFF0u), false},
      {"the data entry past the section", section + 2 * 24 + 20, word(0x7FFFFFF0u), false},
      {"the type's table past the section", section + 16 + 4, word(0x80000000u | 0x7FFF0000u), false},
      {"an entry count past the section", section + 14, std::string("\xFF\xFF"), false},
      {"the type pointing at data, not a table", section + 16 + 4, word(dataEntry - section), false},
      {"the language pointing at a table", section + 2 * 24 + 20, word(0x80000000u), false},
      {"the resource directory in no section", 0x40 + 24 + 96 + 16, word(0x5000), false},
  };
  for (const auto& c : cases) {
    std::string patched = image;
    patched.replace(c.at, c.bytes.size(), c.bytes);
    machine.SetImage(patched);
    Configuration config;
    EXPECT_EQ(LoadConfiguration(sim::Machine::Ops(), &config), c.accepted) << c.what;
    EXPECT_EQ(config.present, c.accepted) << c.what;
  }
}

// GetModuleHandleA(NULL) does not fail on Windows; were it to, the exe would
// find no configuration, as it did when FindResourceA failed.
TEST(Configuration, WithoutItsImageTheExeFindsNoConfiguration) {
  sim::Machine machine;
  machine.SetResource(10, 1, Full().Bytes());
  machine.FailCall("GetModuleHandleA", 1, ERROR_NOT_ENOUGH_MEMORY);
  Configuration config;
  EXPECT_TRUE(LoadConfiguration(sim::Machine::Ops(), &config));
  EXPECT_FALSE(config.present);
}

}  // namespace
