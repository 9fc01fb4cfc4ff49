// configure --text: the texts an author words, checked as the exe checks
// them, written in place of the built-in ones; and an earlier exe's
// configuration of ten texts read for --show.
#include "tools/install-log/config_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "tools/install-log/configure.h"
#include "tools/install-log/log_ops.h"
#include "uninstall/configuration.h"

namespace {

const CodePage& Page1252() {
  static const CodePage page = *CodePage::Open(1252);
  return page;
}

std::string Built(const std::vector<std::string>& languages,
                  const std::vector<std::string>& texts, std::vector<std::string>* refusals) {
  ConfigureOptions options;
  options.languages = languages;
  options.texts = texts;
  return BuildConfiguration(Page1252(), options, refusals);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ConfigureText, RefusesWhatTheExeWouldRefuse) {
  const std::string tooLong(401, 'x');
  const struct {
    const char* what;
    std::string value;
    const char* reason;
  } cases[] = {
      {"a format without %s", "en:in-use=Close the program.", "needs exactly one %s (the programs"},
      {"a format with two %s", "en:in-use=Close %s and %s.", "needs exactly one %s"},
      {"a %d beside the %s", "en:confirm=Remove %s (%d files)?", "needs exactly one %s (the program name)"},
      {"a % alone at the end", "en:leftover=Look in %s %", "needs exactly one %s (the install folder)"},
      {"a % in a title", "en:in-use-title=100% in use", "may hold no %"},
      {"a %s in a plain text", "de:rights=Ask %s", "may hold no %"},
      {"too long", "en:closing=" + tooLong, "takes 1 to 400 UTF-16 units, not 401"},
      {"empty", "en:closing-title=", "takes 1 to 400 UTF-16 units, not 0"},
      {"a line break", "en:closing=Removed.\nDone.", "holds a control character"},
      {"a tab", "en:error-title=Error\there", "holds a control character"},
      {"an unknown name", "en:goodbye=Bye", "\"goodbye\" names no text; the texts are error, "},
      {"a language not chosen", "fr:closing=Fini.", "\"fr\" is not among the languages"},
      {"no such language", "xx:closing=Done.", "\"xx\" is not among the languages"},
      {"no name", "en=Done.", "takes LANG:NAME=TEXT"},
      {"no text", "en:closing", "takes LANG:NAME=TEXT"},
      {"not UTF-8", "en:closing=\xE9t\xE9", "is not UTF-8"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> refusals;
    Built({"en", "de"}, {c.value}, &refusals);
    ASSERT_EQ(refusals.size(), 1u) << c.what << "\n" << Joined(refusals);
    EXPECT_EQ(refusals[0].find("--text \"" + c.value + "\": "), 0u) << c.what << ": " << refusals[0];
    EXPECT_NE(refusals[0].find(c.reason), std::string::npos) << c.what << ": " << refusals[0];
  }
  // The same text twice, even with the same words, is a mistake to tell.
  std::vector<std::string> refusals;
  Built({"en"}, {"en:closing=Done.", "EN:closing=Done."}, &refusals);
  EXPECT_EQ(Joined(refusals), "--text \"EN:closing=Done.\": the closing text of en is given twice\n");
}

// The replaced texts are what the exe reads, for each language's user;
// every other text is the built-in one.
TEST(ConfigureText, ReplacesOneTextOfOneLanguage) {
  std::vector<std::string> refusals;
  std::string stored = Built(
      {"en", "de"}, {"de:in-use=Bitte %s schlie\xC3\x9F" "en.", "en:in-use-title=Close programs"},
      &refusals);
  ASSERT_EQ(Joined(refusals), "");
  std::map<WORD, std::map<int, std::u16string>> replaced = {
      {0x0407, {{kInUseFormatId, u"Bitte %s schlie\u00DFen."}}},
      {0x0409, {{kInUseTitleId, u"Close programs"}}},
  };
  for (const auto& [user, texts] : replaced) {
    LogMachine machine;
    machine.codePage = &Page1252();
    WindowsOps os = BindLogOperations(&machine);
    std::vector<WCHAR> words(stored.size() / 2 + 1, 0);
    std::memcpy(words.data(), stored.data(), stored.size());
    Configuration config;
    ASSERT_TRUE(ParseConfiguration(os, reinterpret_cast<const BYTE*>(words.data()),
                                   static_cast<DWORD>(stored.size()), user, &config));
    const UninstallerLanguage& language = *FindLanguage(user);
    for (int t = 0; t < kConfigTextCount; ++t) {
      std::u16string read;
      for (const WCHAR* unit = config.texts[t]; *unit != 0; ++unit) read.push_back(*unit);
      auto given = texts.find(t);
      EXPECT_EQ(read, given != texts.end() ? given->second : std::u16string(language.texts[t]))
          << language.tag << " " << kTextNames[t];
    }
  }
}

// An earlier exe's configuration, ten texts a language: read for --show as
// if it held the English files-in-use texts, which is what configure writes
// now for English.
TEST(ConfigureText, AnEarlierConfigurationOfTenTextsReadsWithTheFilesInUseTexts) {
  std::vector<std::string> refusals;
  std::string now = Built({"en"}, {}, &refusals);
  ASSERT_EQ(Joined(refusals), "");
  const UninstallerLanguage& en = *FindLanguage("en");
  std::string record = std::string("\x09\x04", 2);
  for (int t = 0; t < kInUseFormatId; ++t) {
    for (const char16_t* unit = en.texts[t];; ++unit) {
      record += {static_cast<char>(*unit & 0xFF), static_cast<char>(*unit >> 8)};
      if (*unit == 0) break;
    }
  }
  std::string earlier = std::string("UNCF\x01\0\0\0", 8);
  std::size_t size = kConfigHeaderSize + kConfigRecordHeaderSize + record.size();
  earlier += {static_cast<char>(size & 0xFF), static_cast<char>(size >> 8), 0, 0};
  earlier += {4, 0, static_cast<char>(record.size() & 0xFF), static_cast<char>(record.size() >> 8)};
  earlier += record;
  EXPECT_EQ(WithInUseTexts(earlier), now);
  // This release's configurations, and a version 1 whose records do not add
  // up, are read as they are.
  EXPECT_EQ(WithInUseTexts(now), now);
  std::string cut = earlier.substr(0, earlier.size() - 2);
  EXPECT_EQ(WithInUseTexts(cut), cut);
}

}  // namespace
