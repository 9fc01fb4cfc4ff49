// The texts of a configured exe's boxes, for each language configure writes:
// the built-in ones (languages.h), with those an author words himself
// (configure --text LANG:NAME=TEXT) in their place, each checked by the
// exe's own rules before anything is written.
#ifndef TOOLS_INSTALL_LOG_CONFIG_TEXTS_H
#define TOOLS_INSTALL_LOG_CONFIG_TEXTS_H

#include <string>
#include <vector>

#include "tools/install-log/languages.h"

// One language's texts, in ConfigText order, and whether --text gave each.
struct LanguageTexts {
  const UninstallerLanguage* language;
  std::u16string texts[kConfigTextCount];
  bool replaced[kConfigTextCount] = {};
};

// The names --text takes, in ConfigText order: "error", "error-title",
// "confirm", ..., "in-use", "in-use-title".
extern const char* const kTextNames[kConfigTextCount];

// The built-in texts of a language.
LanguageTexts BuiltInTexts(const UninstallerLanguage& language);

// Why the exe would refuse text as its text id (1 to kConfigTextMax UTF-16
// units, no control character, the "%" rules of configuration.h), or empty.
std::string TextProblem(int id, const std::u16string& text);

// Puts each given "LANG:NAME=TEXT" (UTF-8) in place of that text of that
// language, which must be one of those chosen. Each value that names no
// such language or text, gives one text twice or breaks a rule is refused
// with a reason.
void ReplaceTexts(const std::vector<std::string>& given, std::vector<LanguageTexts>* chosen,
                  std::vector<std::string>* refusals);

// A configuration of version 1 (ten texts a language, before the
// files-in-use box) as version 2, each language given the English
// files-in-use texts, so that --show reads what an earlier exe carries. Any
// other bytes, and a version 1 whose records do not add up, stay as they are.
std::string WithInUseTexts(const std::string& stored);

#endif  // TOOLS_INSTALL_LOG_CONFIG_TEXTS_H
