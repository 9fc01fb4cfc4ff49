// Configuration bytes for the tests, built here from the stored form's
// description, apart from install-log's writer, so that a fault in either is
// seen by the other's tests.
#ifndef TESTS_SUPPORT_CONFIG_BUILDER_H
#define TESTS_SUPPORT_CONFIG_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ConfigBuilder {
 public:
  enum Tag : uint16_t {
    KeyName = 1,
    SettingsKey = 2,
    SettingsValue = 3,
    Language = 4,
    SettingsKeyPath = 5
  };

  // The header's version: 2, the one the exe reads, unless a test says.
  ConfigBuilder& Version(uint16_t version) {
    version_ = version;
    return *this;
  }
  ConfigBuilder& Flags(uint16_t flags) {
    flags_ = flags;
    return *this;
  }
  // A record of one zero-terminated string.
  ConfigBuilder& Name(Tag tag, const std::u16string& text) {
    return Record(tag, Words(text + u'\0'));
  }
  // A language's twelve texts, in their stored order.
  ConfigBuilder& Texts(uint16_t language, const std::vector<std::u16string>& texts) {
    std::u16string words(1, static_cast<char16_t>(language));
    for (const std::u16string& t : texts) words += t + u'\0';
    return Record(Language, Words(words));
  }
  // Any record, as raw data.
  ConfigBuilder& Record(uint16_t tag, const std::string& data) {
    records_.push_back({tag, data});
    return *this;
  }
  std::string Bytes() const {
    std::string body;
    for (const auto& [tag, data] : records_) body += Word(tag) + Word(data.size()) + data;
    std::string bytes = "UNCF" + Word(version_) + Word(flags_);
    uint32_t size = static_cast<uint32_t>(12 + body.size());
    bytes += Word(size & 0xFFFF) + Word(size >> 16);
    return bytes + body;
  }

  static std::string Word(size_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
  }
  static std::string Words(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) bytes += Word(unit);
    return bytes;
  }

 private:
  uint16_t version_ = 2;
  uint16_t flags_ = 0;
  std::vector<std::pair<uint16_t, std::string>> records_;
};

// English texts in the stored order, for tests that need a language.
inline const std::vector<std::u16string> kEnglishTexts = {
    u"The program could not be removed.",
    u"Error",
    u"Are you sure you want to completely remove %s and all of its components?",
    u"Confirm removal",
    u"This program was installed from an administrator account. Sign in with an account "
    u"that has the same rights to uninstall it.",
    u"Error",
    u"Some files could not be removed. Look in the folder '%s' for the files added after "
    u"the installation.",
    u"Not all files were removed",
    u"The program was removed.",
    u"Program removed",
    u"Files of this program are in use. Close %s, then choose Retry.",
    u"Files in use",
};

#endif  // TESTS_SUPPORT_CONFIG_BUILDER_H
