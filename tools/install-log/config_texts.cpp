// Checking and applying the texts an author gives, and reading an earlier
// configuration's texts.
#include "tools/install-log/config_texts.h"

#include <algorithm>

#include "platform/codepage.h"

const char* const kTextNames[kConfigTextCount] = {
    "error",    "error-title",    "confirm", "confirm-title", "rights", "rights-title",
    "leftover", "leftover-title", "closing", "closing-title", "in-use", "in-use-title",
};

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What the "%s" of each format stands for, for the messages.
const char* Placeholder(int id) {
  if (id == kConfirmFormatId) return "the program name";
  return id == kLeftoverFormatId ? "the install folder" : "the programs that hold the files";
}

int TextId(const std::string& name) {
  for (int i = 0; i < kConfigTextCount; ++i) {
    if (name == kTextNames[i]) return i;
  }
  return -1;
}

std::string TextNameList() {
  std::string list;
  for (int i = 0; i < kConfigTextCount; ++i) list += (i ? ", " : "") + std::string(kTextNames[i]);
  return list;
}

// One --text value applied to chosen; empty, or why it is refused.
std::string ReplaceText(const std::string& value, std::vector<LanguageTexts>* chosen) {
  std::size_t colon = value.find(':');
  std::size_t equals = value.find('=');
  if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
    return "takes LANG:NAME=TEXT, e.g. en:in-use-title=Files in Use";
  }
  std::string tag = value.substr(0, colon);
  std::string name = value.substr(colon + 1, equals - colon - 1);
  const UninstallerLanguage* language = FindLanguage(tag);
  auto texts = std::find_if(chosen->begin(), chosen->end(),
                            [&](const LanguageTexts& t) { return t.language == language; });
  if (language == nullptr || texts == chosen->end()) {
    return Quoted(tag) + " is not among the languages given with --language";
  }
  int id = TextId(name);
  if (id < 0) return Quoted(name) + " names no text; the texts are " + TextNameList();
  if (texts->replaced[id]) return "the " + name + " text of " + language->tag + " is given twice";
  std::optional<std::u16string> text = Utf8ToUtf16(value.substr(equals + 1));
  if (!text) return "is not UTF-8";
  std::string problem = TextProblem(id, *text);
  if (!problem.empty()) return problem;
  texts->texts[id] = *text;
  texts->replaced[id] = true;
  return std::string();
}

}  // namespace

LanguageTexts BuiltInTexts(const UninstallerLanguage& language) {
  LanguageTexts texts;
  texts.language = &language;
  for (int i = 0; i < kConfigTextCount; ++i) texts.texts[i] = language.texts[i];
  return texts;
}

std::string TextProblem(int id, const std::u16string& text) {
  if (text.empty() || static_cast<int>(text.size()) > kConfigTextMax) {
    return "takes 1 to " + std::to_string(kConfigTextMax) + " UTF-16 units, not " +
           std::to_string(text.size());
  }
  if (std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x20; })) {
    return "holds a control character (a line break, a tab), which the exe refuses";
  }
  std::vector<WCHAR> units(text.begin(), text.end());
  units.push_back(0);
  if (!KeepsPercentRules(units.data(), IsFormatText(id))) {
    if (IsFormatText(id)) {
      return std::string("needs exactly one %s (") + Placeholder(id) + ") and no other %";
    }
    return "may hold no %";
  }
  return std::string();
}

void ReplaceTexts(const std::vector<std::string>& given, std::vector<LanguageTexts>* chosen,
                  std::vector<std::string>* refusals) {
  for (const std::string& value : given) {
    std::string why = ReplaceText(value, chosen);
    if (!why.empty()) refusals->push_back("--text " + Quoted(value) + ": " + why);
  }
}

namespace {

unsigned WordAt(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

void PutWordAt(std::string* bytes, std::size_t at, unsigned value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

std::string TextBytes(const char16_t* text) {
  std::string bytes;
  for (const char16_t* unit = text;; ++unit) {
    bytes.push_back(static_cast<char>(*unit & 0xFF));
    bytes.push_back(static_cast<char>(*unit >> 8));
    if (*unit == 0) return bytes;
  }
}

}  // namespace

std::string WithInUseTexts(const std::string& stored) {
  if (stored.size() < kConfigHeaderSize || WordAt(stored, 4) != kConfigVersionTenTexts) return stored;
  const UninstallerLanguage& english = *FindLanguage("en");
  std::string added = TextBytes(english.texts[kInUseFormatId]) + TextBytes(english.texts[kInUseTitleId]);
  std::string upgraded = stored.substr(0, kConfigHeaderSize);
  std::size_t at = kConfigHeaderSize;
  while (at + kConfigRecordHeaderSize <= stored.size()) {
    unsigned tag = WordAt(stored, at);
    std::size_t length = WordAt(stored, at + 2);
    if (at + kConfigRecordHeaderSize + length > stored.size()) return stored;
    std::string data = stored.substr(at + kConfigRecordHeaderSize, length);
    if (tag == kRecordLanguage) data += added;
    if (data.size() > 0xFFFF) return stored;
    upgraded += stored.substr(at, 2) + std::string(2, '\0') + data;
    PutWordAt(&upgraded, upgraded.size() - data.size() - 2, static_cast<unsigned>(data.size()));
    at += kConfigRecordHeaderSize + length;
  }
  if (at != stored.size()) return stored;
  PutWordAt(&upgraded, 4, kConfigVersion);
  PutWordAt(&upgraded, 8, static_cast<unsigned>(upgraded.size() & 0xFFFF));
  PutWordAt(&upgraded, 10, static_cast<unsigned>(upgraded.size() >> 16));
  return upgraded;
}
