// The defines install-log writes for the NSIS include: each one is the exe's
// own constant, the configured names reach the include quoted for NSIS, and
// no file of the include spells one of those constants by hand.
#include "tools/install-log/nsis_defines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tools/install-log/languages.h"
#include "uninstall/configuration.h"
#include "uninstall/install_log.h"
#include "uninstall/installer_ours.h"
#include "uninstall/registry_keys.h"
#include "uninstall/version_strings.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The !define lines of a generated file: name -> value as written.
std::map<std::string, std::string> Defines(const std::string& file) {
  std::map<std::string, std::string> defines;
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 8, "!define ") != 0) continue;
    std::size_t space = line.find(' ', 8);
    EXPECT_EQ(defines.count(line.substr(8, space - 8)), 0u) << "defined twice: " << line;
    defines[line.substr(8, space - 8)] = line.substr(space + 1);
  }
  return defines;
}

TEST(NsisDefines, EachDefineIsTheExesOwnConstant) {
  const std::map<std::string, std::string> expected = {
      {"UNINSTALLER_LOG_NAME", Quoted(kInstallLogName)},
      {"UNINSTALLER_EXE_NAME", Quoted(kUninstallerFileName)},
      {"UNINSTALLER_ENTRY_PARENT", Quoted(kUninstallParent)},
      {"UNINSTALLER_DEFAULT_SETTINGS_PARENT", Quoted(kSettingsParent)},
      {"UNINSTALLER_LINE_MAX", std::to_string(kLogLineMax)},
      {"UNINSTALLER_CONFIG_REMOVES_FOLDERS", std::to_string(kConfigRemoveEmptyFolders)},
      {"UNINSTALLER_CONFIG_QUIET_SILENT", std::to_string(kConfigQuietSilent)},
      {"UNINSTALLER_EXIT_REMOVED", std::to_string(kExitRemoved)},
      {"UNINSTALLER_EXIT_LEFTOVERS", std::to_string(kExitLeftovers)},
      {"UNINSTALLER_EXIT_ANSWERED_NO", std::to_string(kExitAnsweredNo)},
      {"UNINSTALLER_EXIT_CANNOT_RUN", std::to_string(kExitCannotRun)},
      {"UNINSTALLER_EXIT_RIGHTS_REFUSED", std::to_string(kExitRightsRefused)},
      {"UNINSTALLER_EXIT_FILES_IN_USE", std::to_string(kExitFilesInUse)},
      {"UNINSTALLER_NOT_OURS", std::to_string(kNotOurs)},
      {"UNINSTALLER_OURS_UNCONFIGURED", std::to_string(kOursUnconfigured)},
  };
  std::string file = NsisConstantsFile();
  EXPECT_EQ(file.compare(0, 3, "\xEF\xBB\xBF"), 0) << "UTF-8 with its mark";
  EXPECT_EQ(Defines(file), expected);
}

TEST(NsisDefines, TheConfiguredNamesReachTheIncludeAsNsisReadsThem) {
  const std::vector<ConfiguredName> names = {
      {kRecordKeyName, u"De$mo \"1\""},
      {kRecordSettingsKey, u"Software\\Quevarin"},
      {kRecordSettingsValue, u"Volum\u00e9"},
  };
  std::string file = NsisNamesFile(names);
  std::size_t start = file.find("!macro _UninstallerConvertedNames DO\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(file.substr(start),
            "!macro _UninstallerConvertedNames DO\n"
            "  !insertmacro ${DO} \"key name\" \"De$$mo $\\\"1$\\\"\"\n"
            "  !insertmacro ${DO} \"settings key\" \"Software\\Quevarin\"\n"
            "  !insertmacro ${DO} \"settings value name\" \"Volum\xC3\xA9\"\n"
            "!macroend\n"
            // The key the include creates: the one the exe removes.
            "!define UNINSTALLER_STORED_SETTINGS_PARENT \"Software\\Quevarin\"\n");
  EXPECT_EQ(NsisQuoted("a\tb\x01" "c"), "a$\\tbc");
}

// An include file's code without its comments (from a ; or # outside a
// string to the end of the line).
std::string Code(const std::string& text) {
  std::string code;
  char quote = 0;
  bool comment = false;
  for (char c : text) {
    if (c == '\n') {
      comment = false;
      quote = 0;
    } else if (comment) {
      continue;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    } else if (c == ';' || c == '#') {
      comment = true;
      continue;
    }
    code += c;
  }
  return code;
}

// Whether number stands in code as a number of its own.
bool SpellsNumber(const std::string& code, const std::string& number) {
  for (std::size_t at = code.find(number); at != std::string::npos;
       at = code.find(number, at + 1)) {
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    bool before = at > 0 && alnum(code[at - 1]);
    bool after = at + number.size() < code.size() && alnum(code[at + number.size()]);
    if (!before && !after) return true;
  }
  return false;
}

TEST(NsisDefines, NoFileOfTheIncludeSpellsASharedConstant) {
  // Texts the exe's headers hold, as text or in the bytes the old include
  // built them from; numbers of three digits or more (smaller ones are
  // everywhere). The internal name, "Uninstall", is a word of the messages
  // as well: OriginalFilename stands for it.
  const std::vector<std::string> texts = {
      kInstallLogName,        kUninstallerFileName,  kUninstallParent, kSettingsParent,
      UNINSTALL_RELEASED_TABLE, "sinstallation",   "UNCF",           "0x46434E55",
  };
  const std::vector<std::string> numbers = {
      std::to_string(kLogLineMax),   std::to_string(kExitLeftovers),
      std::to_string(kExitAnsweredNo), std::to_string(kExitCannotRun),
      std::to_string(kExitRightsRefused),
  };
  namespace fs = std::filesystem;
  int files = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(fs::path(INSTALL_LOG_TEST_SOURCE_DIR) / "installer" / "nsis")) {
    if (entry.path().extension() != ".nsh") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string code = Code(std::string(std::istreambuf_iterator<char>(in), {}));
    for (const std::string& text : texts) {
      EXPECT_EQ(code.find(text), std::string::npos) << entry.path() << " spells " << text;
    }
    for (const std::string& number : numbers) {
      EXPECT_FALSE(SpellsNumber(code, number)) << entry.path() << " spells " << number;
    }
  }
  EXPECT_GT(files, 0) << "no include file found";
}

// The include's messages of one language file: name -> the registers,
// variables and defines its text names ($0, $INSTDIR, ${UNINSTALLER_...}).
std::map<std::string, std::set<std::string>> Messages(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::map<std::string, std::set<std::string>> messages;
  const std::regex row(R"re(^LangString (\w+) \$\{_UninstallerLanguage\} "(.*)"\r?$)re");
  const std::regex names(R"(\$\{\w+\}|\$\$OUTDIR|\$[0-9]|\$[A-Z]\w*)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::string text = match[2];
    EXPECT_EQ(messages.count(match[1]), 0u) << file << " sets " << match[1] << " twice";
    std::set<std::string>& named = messages[match[1]];
    for (std::sregex_iterator it(text.begin(), text.end(), names), end; it != end; ++it) {
      named.insert(it->str());
    }
  }
  return messages;
}

TEST(NsisDefines, EachLanguageOfTheUninstallerHasEveryMessageOfTheIncludeWithItsNames) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(INSTALL_LOG_TEST_SOURCE_DIR) / "installer" / "nsis" / "uninstaller";
  const auto english = Messages(folder / "texts-en.nsh");
  ASSERT_FALSE(english.empty());
  // configure.nsh lists the languages (_UninstallerLanguages) that
  // texts.nsh loads a file of texts for.
  std::ifstream list(folder / "configure.nsh", std::ios::binary);
  const std::string texts(std::istreambuf_iterator<char>(list), {});
  for (std::size_t i = 0; i < kUninstallerLanguageCount; ++i) {
    const std::string tag = kUninstallerLanguages[i].tag;
    if (tag == "en") continue;
    EXPECT_TRUE(std::regex_search(texts, std::regex("\\$\\{DO\\} [A-Z]+ " + tag + "\r?\n")))
        << "configure.nsh names no NSIS language for " << tag;
    const auto translated = Messages(folder / ("texts-" + tag + ".nsh"));
    for (const auto& [name, named] : english) {
      auto found = translated.find(name);
      if (found == translated.end()) {
        ADD_FAILURE() << "texts-" << tag << ".nsh has no " << name;
      } else {
        EXPECT_EQ(found->second, named) << "texts-" << tag << ".nsh, " << name;
      }
    }
    EXPECT_EQ(translated.size(), english.size()) << "texts-" << tag << ".nsh";
  }
}

}  // namespace
