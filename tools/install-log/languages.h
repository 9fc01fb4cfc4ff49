// The languages install-log configure offers: for each, the twelve texts of the
// uninstaller's boxes (in ConfigText order) and the version resource's
// description and product name, worded the way Windows' own dialogs speak
// in that language.
#ifndef TOOLS_INSTALL_LOG_LANGUAGES_H
#define TOOLS_INSTALL_LOG_LANGUAGES_H

#include <cstddef>
#include <string_view>

#include "uninstall/configuration.h"

struct UninstallerLanguage {
  const char* tag;    // as --language takes it: "fr", "pt-BR", "zh-CN"
  const char* name;   // in English, for messages
  WORD id;            // Windows' language ID
  const char16_t* texts[kConfigTextCount];
  const char16_t* description;  // FileDescription
  const char16_t* product;      // ProductName
};

extern const UninstallerLanguage kUninstallerLanguages[];
extern const std::size_t kUninstallerLanguageCount;

// The language of a tag (ASCII case ignored), or null.
const UninstallerLanguage* FindLanguage(std::string_view tag);
// The language of an ID, or null.
const UninstallerLanguage* FindLanguage(WORD id);

// The exe's own language, whose texts are those of an unconfigured exe.
const UninstallerLanguage& DefaultLanguage();

#endif  // TOOLS_INSTALL_LOG_LANGUAGES_H
