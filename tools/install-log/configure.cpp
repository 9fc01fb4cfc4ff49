// Configuring Uninstall.exe: the options checked and turned into the
// configuration resource, the version resource edited, the resource section
// rebuilt, and the result read back before it is handed out.
#include "tools/install-log/configure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/names.h"
#include "tools/install-log/config_texts.h"
#include "tools/install-log/languages.h"
#include "tools/install-log/log_ops.h"
#include "tools/install-log/manifest.h"
#include "tools/install-log/pe_image.h"
#include "tools/install-log/resource_section.h"
#include "tools/install-log/version_resource.h"
#include "uninstall/configuration.h"
#include "uninstall/registry_keys.h"
#include "uninstall/resource_directory.h"

namespace {

constexpr std::uint16_t kVersionType = 16;  // RT_VERSION
constexpr std::uint16_t kVersionId = 1;
constexpr std::uint16_t kUnicodeCodePage = 1200;
constexpr std::uint16_t kDefaultCodePage = 1252;
constexpr int kVersionStringMax = 255;

constexpr const char* kTextLabels[kConfigTextCount] = {
    "error text",       "error title",    "confirmation",  "confirmation title",
    "rights text",      "rights title",   "leftover warning", "leftover title",
    "closing text",     "closing title",  "files-in-use text", "files-in-use title",
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Hex4(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0000";
  for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 0xF];
  return text;
}

// The characters of text that the code page cannot hold exactly.
std::string MissingCharacters(const CodePage& codePage, const std::u16string& text) {
  std::string missing;
  for (const std::u16string& character : names::Lacking(codePage, text)) {
    if (!missing.empty()) missing += ", ";
    missing += Utf8(character) + " (U+" + Hex4(character[0]) + ")";
  }
  return missing;
}

// Whether a key path holds a name "." or "..".
bool HasDotName(const std::u16string& path) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(u'\\', start);
    std::u16string name = path.substr(start, end - start);
    if (name == u"." || name == u"..") return true;
    if (end == std::u16string::npos) return false;
    start = end + 1;
  }
}

class Checker {
 public:
  Checker(const CodePage& codePage, std::vector<std::string>* refusals)
      : codePage_(codePage), refusals_(refusals) {}

  void Refuse(const std::string& why) { refusals_->push_back(why); }

  // A registry name that the exe converts to the ANSI code page: a key name,
  // a path of key names (isPath) or a value name (neither isKey nor isPath).
  std::optional<std::u16string> Name(const std::string& what, const std::string& utf8, bool isKey,
                                     bool isPath, const char* otherThing) {
    const int max = kConfigNameMax;
    std::string shown = what + " " + Quoted(utf8);
    std::optional<std::u16string> wide = Utf8ToUtf16(utf8);
    if (!wide) return Fail(shown + ": is not UTF-8");
    if (wide->empty()) return Fail(shown + ": is empty");
    if (static_cast<int>(wide->size()) > max) {
      return Fail(shown + ": has " + std::to_string(wide->size()) + " UTF-16 units, more than " +
                  std::to_string(max));
    }
    if (std::any_of(wide->begin(), wide->end(), [](char16_t unit) { return unit < 0x20; })) {
      return Fail(shown + ": holds a control character");
    }
    if (!isPath && wide->find(u'\\') != std::u16string::npos) {
      return Fail(shown + ": holds a backslash, which makes it a path of keys");
    }
    if (isPath && (wide->front() == u'\\' || wide->back() == u'\\' ||
                   wide->find(u"\\\\") != std::u16string::npos)) {
      return Fail(shown + ": has an empty key name (a backslash at either end or two together)");
    }
    if (isKey && HasDotName(*wide)) {
      return Fail(shown + ": names a key . or .., which the registry does not take as names");
    }
    if (!codePage_.Encode(utf8)) {
      return Fail(shown + ": " + MissingCharacters(codePage_, *wide) +
                  " has no exact form in code page " + std::to_string(codePage_.number()) +
                  ", so the exe would name " + otherThing);
    }
    return wide;
  }

  // Whether the exe takes path for its settings key's parent, by its own rule.
  bool IsVendorsKey(const std::u16string& path) {
    LogMachine machine;
    machine.codePage = &codePage_;
    WindowsOps os = BindLogOperations(&machine);
    std::vector<WCHAR> units(path.begin(), path.end());
    units.push_back(0);
    return IsVendorKeyPath(os, units.data());
  }

  // A string of the version resource.
  std::optional<std::u16string> VersionString(const std::string& what, const std::string& utf8) {
    std::string shown = what + " " + Quoted(utf8);
    std::optional<std::u16string> wide = Utf8ToUtf16(utf8);
    if (!wide) return Fail(shown + ": is not UTF-8");
    if (wide->empty() || static_cast<int>(wide->size()) > kVersionStringMax) {
      return Fail(shown + ": takes 1 to " + std::to_string(kVersionStringMax) + " UTF-16 units");
    }
    if (std::any_of(wide->begin(), wide->end(), [](char16_t unit) { return unit < 0x20; })) {
      return Fail(shown + ": holds a control character");
    }
    return wide;
  }

 private:
  std::nullopt_t Fail(const std::string& why) {
    Refuse(why);
    return std::nullopt;
  }

  const CodePage& codePage_;
  std::vector<std::string>* refusals_;
};

void PutWord(std::string* out, unsigned value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8 & 0xFF));
}

void PutString(std::string* out, const std::u16string& text) {
  for (char16_t unit : text) PutWord(out, unit);
  PutWord(out, 0);
}

void PutRecord(std::string* out, WORD tag, const std::string& data) {
  PutWord(out, tag);
  PutWord(out, static_cast<unsigned>(data.size()));
  *out += data;
}

// What ParseConfiguration must give for the configuration built from the
// options: names as the code page holds them, flags, the languages' texts.
struct Expected {
  WORD flags = 0;
  std::optional<std::string> keyName;  // UTF-8
  std::optional<std::string> settingsParent;
  std::optional<std::string> settingsPath;
  std::optional<std::vector<std::string>> settingsValues;
  std::vector<LanguageTexts> languages;
};

// The settings key's path below HKEY_CURRENT_USER, which may be given with
// that root in front; nothing for a path under another root.
std::optional<std::string> BelowCurrentUser(const std::string& path) {
  std::string upper;
  for (char c : path.substr(0, path.find('\\'))) {
    upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (upper == "HKEY_CURRENT_USER" || upper == "HKCU") {
    return path.find('\\') == std::string::npos ? std::string() : path.substr(path.find('\\') + 1);
  }
  if (upper.compare(0, 5, "HKEY_") == 0 || upper == "HKLM" || upper == "HKCR" || upper == "HKU" ||
      upper == "HKCC") {
    return std::nullopt;
  }
  return path;
}

std::vector<const UninstallerLanguage*> ChooseLanguages(const ConfigureOptions& options,
                                                        Checker* check) {
  std::vector<const UninstallerLanguage*> chosen;
  for (const std::string& tag : options.languages) {
    const UninstallerLanguage* language = FindLanguage(tag);
    if (!language) {
      std::string known;
      for (std::size_t i = 0; i < kUninstallerLanguageCount; ++i) {
        known += (i ? ", " : "") + std::string(kUninstallerLanguages[i].tag);
      }
      check->Refuse("--language " + Quoted(tag) + ": no such language; there are " + known);
      continue;
    }
    if (std::find(chosen.begin(), chosen.end(), language) != chosen.end()) {
      check->Refuse("--language: " + std::string(language->tag) + " is given twice");
      continue;
    }
    chosen.push_back(language);
  }
  if (static_cast<int>(chosen.size()) > kLanguagesMax) {
    check->Refuse("--language: " + std::to_string(chosen.size()) + " languages, more than the " +
                  std::to_string(kLanguagesMax) + " one exe holds");
  }
  return chosen;
}

// The settings key's record, when its path is one the exe takes: its parent
// (--settings-key) or, whole, the key itself (--settings-key-path), which
// has a name of its own below the vendor's.
void AddSettingsKey(const std::string& option, const std::string& given, Checker* check,
                    Expected* expected, std::string* records) {
  bool whole = option == "--settings-key-path";
  std::optional<std::string> below = BelowCurrentUser(given);
  if (!below) {
    check->Refuse(option + " " + Quoted(given) +
                  ": the settings key is under HKEY_CURRENT_USER; give its path there");
    return;
  }
  std::optional<std::u16string> path = check->Name(option, *below, true, true, "another key");
  if (!path) return;
  if (!check->IsVendorsKey(*path)) {
    check->Refuse(option + " " + Quoted(given) +
                  ": the settings key must lie in a vendor's own key, Software\\<vendor>"
                  "[\\...], and not in Software\\Microsoft, Software\\Classes, "
                  "Software\\Policies, Software\\Wow6432Node, Software\\Clients, "
                  "Software\\RegisteredApplications, Software\\AppDataLow or Software\\ODBC, "
                  "which Windows and other programs share: the exe would refuse it");
    return;
  }
  if (whole && std::count(path->begin(), path->end(), u'\\') < 2) {
    check->Refuse(option + " " + Quoted(given) +
                  ": names the vendor's key itself; the settings key is one below it, "
                  "Software\\<vendor>\\<key>[\\...]");
    return;
  }
  std::string data;
  PutString(&data, *path);
  PutRecord(records, whole ? kRecordSettingsKeyPath : kRecordSettingsKey, data);
  (whole ? expected->settingsPath : expected->settingsParent) = *below;
}

// A record for each value name, each once and all within the exe's limits.
void AddSettingsValues(const std::vector<std::string>& values, Checker* check,
                       std::string* records) {
  if (static_cast<int>(values.size()) > kSettingsValuesMax) {
    check->Refuse("--settings-values: " + std::to_string(values.size()) + " values, more than " +
                  std::to_string(kSettingsValuesMax));
  }
  std::size_t total = 0;
  std::vector<std::u16string> seen;
  for (const std::string& value : values) {
    std::optional<std::u16string> name =
        check->Name("--settings-values", value, false, false, "another value");
    if (!name) continue;
    total += name->size();
    std::u16string folded = names::Folded(*name);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) {
      check->Refuse("--settings-values: " + Quoted(value) +
                    " is given twice (value names are compared without case)");
      continue;
    }
    seen.push_back(folded);
    std::string data;
    PutString(&data, *name);
    PutRecord(records, kRecordSettingsValue, data);
  }
  if (static_cast<int>(total) > kSettingsValuesTotalMax) {
    check->Refuse("--settings-values: " + std::to_string(total) + " UTF-16 units in all, more than " +
                  std::to_string(kSettingsValuesTotalMax));
  }
}

std::string SettingsRecords(const ConfigureOptions& options, Checker* check, Expected* expected) {
  std::string records;
  if (options.noSettingsKey && (options.settingsKey || options.settingsKeyPath ||
                                options.settingsValues || options.settingsTree)) {
    check->Refuse("--no-settings-key goes with neither a settings key nor its values or "
                  "subkeys (--settings-key, --settings-key-path, --settings-values, "
                  "--settings-tree)");
    return records;
  }
  if (options.settingsKey && options.settingsKeyPath) {
    check->Refuse("--settings-key and --settings-key-path both name the settings key: give one");
    return records;
  }
  if (options.settingsKey) {
    AddSettingsKey("--settings-key", *options.settingsKey, check, expected, &records);
  }
  if (options.settingsKeyPath) {
    AddSettingsKey("--settings-key-path", *options.settingsKeyPath, check, expected, &records);
  }
  expected->settingsValues = options.settingsValues;
  if (options.settingsValues) AddSettingsValues(*options.settingsValues, check, &records);
  return records;
}

// X.Y.Z.W: four decimal numbers from 0 to 65535, nothing else.
std::optional<std::array<std::uint16_t, 4>> ProductVersion(const std::string& text) {
  std::array<std::uint16_t, 4> numbers = {};
  std::size_t at = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != '.')) return std::nullopt;
    std::size_t start = at;
    unsigned long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5) {
      value = value * 10 + static_cast<unsigned long>(text[at++] - '0');
    }
    if (at == start || value > 65535) return std::nullopt;
    numbers[i] = static_cast<std::uint16_t>(value);
  }
  if (at != text.size()) return std::nullopt;
  return numbers;
}

VersionEdit ChooseVersionEdit(const ConfigureOptions& options, Checker* check) {
  const UninstallerLanguage* language =
      options.languages.empty() ? nullptr : FindLanguage(options.languages.front());
  VersionEdit edit;
  edit.language = language ? language->id : DefaultLanguage().id;
  edit.codePage = language ? kUnicodeCodePage : kDefaultCodePage;
  const UninstallerLanguage& texts = language ? *language : DefaultLanguage();
  edit.strings[u"FileDescription"] = std::u16string(texts.description);
  edit.strings[u"ProductName"] = std::u16string(texts.product);
  edit.strings[u"CompanyName"] = std::nullopt;
  const std::pair<const std::optional<std::string>*, const char16_t*> given[] = {
      {&options.description, u"FileDescription"},
      {&options.company, u"CompanyName"},
      {&options.product, u"ProductName"},
  };
  const char* optionNames[] = {"--description", "--company", "--product"};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!*given[i].first) continue;
    std::optional<std::u16string> text = check->VersionString(optionNames[i], **given[i].first);
    if (text) edit.strings[given[i].second] = *text;
  }
  if (options.productVersion) {
    edit.productVersion = ProductVersion(*options.productVersion);
    if (!edit.productVersion) {
      check->Refuse("--product-version " + Quoted(*options.productVersion) +
                    ": give four numbers from 0 to 65535, X.Y.Z.W");
    } else {
      edit.strings[u"ProductVersion"] = std::u16string(options.productVersion->begin(),
                                                       options.productVersion->end());
    }
  }
  return edit;
}

bool IsConfiguration(const Resource& resource) {
  return resource.type == ResourceKey::Number(kConfigResourceType) &&
         resource.name == ResourceKey::Number(kConfigResourceId);
}

bool IsVersion(const Resource& resource) {
  return resource.type == ResourceKey::Number(kVersionType) &&
         resource.name == ResourceKey::Number(kVersionId);
}

// The application manifest: the one resource RT_MANIFEST 1, language neutral,
// as Windows looks it up at start.
Resource* FindManifest(ResourceTree* tree) {
  Resource* found = nullptr;
  for (Resource& resource : tree->resources) {
    if (resource.type == ResourceKey::Number(kManifestType) &&
        resource.name == ResourceKey::Number(kManifestId) && resource.language == 0) {
      if (found) return nullptr;
      found = &resource;
    }
  }
  return found;
}

// The execution level the manifest of tree asks for; nothing without one.
std::optional<std::string> ManifestLevel(ResourceTree* tree) {
  Resource* manifest = FindManifest(tree);
  return manifest ? ExecutionLevel(manifest->data) : std::nullopt;
}

const char* LevelFor(const ConfigureOptions& options) {
  return options.perUser ? kPerUserExecutionLevel : kDefaultExecutionLevel;
}

// The manifest of tree set to level; false, with why, when it has no
// manifest or none that gives its level once.
bool SetManifestLevel(ResourceTree* tree, const std::string& level, std::string* why) {
  Resource* manifest = FindManifest(tree);
  std::optional<std::string> edited =
      manifest ? WithExecutionLevel(manifest->data, level) : std::nullopt;
  if (!edited) {
    *why = "its application manifest (RT_MANIFEST 1) does not give one requestedExecutionLevel";
    return false;
  }
  manifest->data = *edited;
  return true;
}

// The plain Uninstall.exe carries no configuration and never reads one: only
// the configurable image, which carries one that sets nothing, takes a
// configuration.
constexpr char kPlainExe[] =
    "the exe cannot be configured: it carries no configuration, so it is the plain "
    "Uninstall.exe, which never reads one; configure configurable/Uninstall.exe of the release";

// The resources of an Uninstall.exe: its tree, and in it the one version
// resource, which names the file Uninstall.exe.
bool ReadUninstallerResources(const PeImage& image, ResourceTree* tree, Resource** version,
                              VersionStrings* strings, std::string* why) {
  std::uint32_t rva = image.sections[image.resourceSection].virtualAddress;
  if (!ReadResourceTree(ResourceSectionBytes(image), rva, tree, why)) return false;
  *version = nullptr;
  for (Resource& resource : tree->resources) {
    if (!IsVersion(resource)) continue;
    if (*version) {
      *why = "it has more than one version resource";
      return false;
    }
    *version = &resource;
  }
  if (!*version) {
    *why = "it has no version resource, so it is no Uninstall.exe";
    return false;
  }
  if (!ReadVersionStrings((*version)->data, strings, why)) return false;
  auto original = strings->strings.find(u"OriginalFilename");
  if (original == strings->strings.end() || Utf16ToUtf8(original->second) != kUninstallerName) {
    *why = "its version resource does not name it Uninstall.exe";
    return false;
  }
  return true;
}

// The configured image read back as the next configure or --show will read
// it: the configuration and version resource as written, the checksum right.
bool ReadBack(const ConfiguredImage& configured, const VersionEdit& edit, const std::string& level,
              std::string* why) {
  PeImage image;
  ResourceTree tree;
  Resource* version = nullptr;
  VersionStrings strings;
  if (!ReadPeImage(configured.image, &image, why) || !CheckEditable(image, why) ||
      !ReadUninstallerResources(image, &tree, &version, &strings, why)) {
    return false;
  }
  if (ReadLe(image.bytes, image.ChecksumOffset(), 4) != PeChecksum(image.bytes, image.ChecksumOffset())) {
    *why = "its checksum is wrong";
    return false;
  }
  // The configuration as the exe will find it in its image.
  MappedImage mapped;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!MapImage(image, &mapped, why) ||
      FindConfigurationResource(mapped.base(), &data, &size) != kResourceFound ||
      std::string(reinterpret_cast<const char*>(data), size) != configured.configuration ||
      version->language != edit.language || strings.language != edit.language ||
      strings.codePage != edit.codePage || ManifestLevel(&tree) != level) {
    *why = "its resources do not read back as written";
    return false;
  }
  for (const auto& change : edit.strings) {
    auto stored = strings.strings.find(change.first);
    bool present = stored != strings.strings.end();
    if (present != change.second.has_value() || (present && stored->second != *change.second)) {
      *why = "its version strings do not read back as written";
      return false;
    }
  }
  return true;
}

void PrintVersion(const VersionStrings& strings, std::ostream& out) {
  const UninstallerLanguage* language = FindLanguage(static_cast<WORD>(strings.language));
  out << "version resource: language 0x" << Hex4(strings.language);
  if (language) out << " (" << language->tag << ")";
  out << ", code page " << strings.codePage << "\n";
  for (const char16_t* name : {u"FileDescription", u"CompanyName", u"ProductName", u"ProductVersion"}) {
    auto found = strings.strings.find(name);
    if (found != strings.strings.end()) out << "  " << Utf8(name) << ": " << Utf8(found->second) << "\n";
  }
}

// A configuration as the exe reads it: the product's ParseConfiguration over
// a copy of the stored bytes (aligned as a resource is), with this tool's
// binding of the list of operations converting names to the code page.
class ParsedConfiguration {
 public:
  ParsedConfiguration(const ParsedConfiguration&) = delete;
  ParsedConfiguration& operator=(const ParsedConfiguration&) = delete;
  ParsedConfiguration(const CodePage& codePage, const std::string& stored, WORD uiLanguage) {
    words_.assign(stored.size() / 2 + 1, 0);
    std::memcpy(words_.data(), stored.data(), stored.size());
    LogMachine machine;
    machine.codePage = &codePage;
    WindowsOps os = BindLogOperations(&machine);
    read_ = stored.size() <= kConfigSizeMax &&
            ParseConfiguration(os, reinterpret_cast<const BYTE*>(words_.data()),
                               static_cast<DWORD>(stored.size()), uiLanguage, &config_);
  }

  bool read() const { return read_; }
  const Configuration& config() const { return config_; }

  std::u16string Text(int index) const {
    std::u16string text;
    for (const WCHAR* unit = config_.texts[index]; unit && *unit; ++unit) {
      text.push_back(static_cast<char16_t>(*unit));
    }
    return text;
  }

 private:
  std::vector<WCHAR> words_;
  Configuration config_ = {};
  bool read_ = false;
};

// The language IDs of a configuration the exe reads, in their order.
std::vector<WORD> LanguageIds(const std::string& stored) {
  std::vector<WORD> ids;
  for (std::size_t at = kConfigHeaderSize; at + kConfigRecordHeaderSize <= stored.size();) {
    std::size_t length = static_cast<std::size_t>(ReadLe(stored, at + 2, 2));
    if (ReadLe(stored, at, 2) == kRecordLanguage) {
      ids.push_back(static_cast<WORD>(ReadLe(stored, at + kConfigRecordHeaderSize, 2)));
    }
    at += kConfigRecordHeaderSize + length;
  }
  return ids;
}

// The first name of stored (key name, settings key, settings value) that
// codePage cannot hold exactly, and the characters it lacks, for a message;
// empty when every name has its exact form there.
std::string LackingName(const CodePage& codePage, const std::string& stored) {
  for (const ConfiguredName& name : ConfiguredNames(stored)) {
    const char* what = name.tag == kRecordKeyName         ? "key name"
                       : name.tag == kRecordSettingsValue ? "settings value"
                                                          : "settings key";
    std::string missing = MissingCharacters(codePage, name.text);
    if (!missing.empty()) {
      return "the " + std::string(what) + " " + Quoted(Utf8(name.text)) + ", whose " + missing +
             " code page " + std::to_string(codePage.number()) + " cannot hold exactly";
    }
  }
  return std::string();
}

bool SameAnsi(const CodePage& codePage, const char* ansi, const std::string& utf8) {
  std::optional<std::string> exact = codePage.Encode(utf8);
  return ansi && exact && *exact == ansi;
}

// Whether the exe reads stored as built, for each of its languages' users.
bool ReadsAsBuilt(const CodePage& codePage, const std::string& stored, const Expected& expected,
                  std::string* why) {
  std::vector<WORD> users;
  for (const LanguageTexts& language : expected.languages) users.push_back(language.language->id);
  if (users.empty()) users.push_back(DefaultLanguage().id);
  for (std::size_t u = 0; u < users.size(); ++u) {
    ParsedConfiguration parsed(codePage, stored, users[u]);
    if (!parsed.read()) {
      *why = "ParseConfiguration refuses it";
      return false;
    }
    const Configuration& config = parsed.config();
    bool names = (expected.keyName ? SameAnsi(codePage, config.keyName, *expected.keyName)
                                   : config.keyName == nullptr) &&
                 SameAnsi(codePage, config.settingsParent,
                          expected.settingsParent ? *expected.settingsParent : kSettingsParent) &&
                 (expected.settingsPath ? SameAnsi(codePage, config.settingsPath, *expected.settingsPath)
                                        : config.settingsPath == nullptr);
    std::vector<std::string> values(kSettingsValues, kSettingsValues + kSettingsValueCount);
    if (expected.settingsValues) values = *expected.settingsValues;
    bool ownKey = expected.settingsParent || expected.settingsPath;
    if (ownKey && !expected.settingsValues) values.clear();
    names = names && config.settingsValueCount == static_cast<int>(values.size());
    for (std::size_t i = 0; names && i < values.size(); ++i) {
      names = SameAnsi(codePage, config.settingsValues[i], values[i]);
    }
    bool texts = true;
    for (int t = 0; t < kConfigTextCount; ++t) {
      texts = texts && (expected.languages.empty()
                            ? config.texts[t] == nullptr
                            : parsed.Text(t) == expected.languages[u].texts[t]);
    }
    // A configuration that sets nothing reads as none, and only that one.
    bool setsSomething = SetsSomething(expected.flags, static_cast<DWORD>(stored.size()));
    if (config.present != setsSomething || config.flags != expected.flags || !names || !texts) {
      *why = "ParseConfiguration reads other flags, names or texts than were given";
      return false;
    }
  }
  return true;
}

std::string FromAnsi(const CodePage& codePage, const char* ansi) {
  std::optional<std::string> utf8 = ansi ? codePage.Decode(ansi) : std::nullopt;
  return utf8 ? *utf8 : std::string("?");
}

// The configure options that give flags, as --show names them.
std::string FlagsText(WORD configFlags) {
  std::string flags;
  if (configFlags & kConfigRemoveEmptyFolders) flags += " --remove-empty-folders";
  if (configFlags & kConfigQuietSilent) flags += " --quiet-silent";
  if (configFlags & kConfigExitCodes) flags += " --exit-codes";
  if (configFlags & kConfigNoSettingsKey) flags += " --no-settings-key";
  if (configFlags & kConfigPerUser) flags += " --per-user";
  if (configFlags & kConfigSettingsTree) flags += " --settings-tree";
  if (configFlags & kConfigLeftoversExitCode) flags += " --exit-code-leftovers";
  return flags.empty() ? " none" : flags;
}

// The key name, the settings key and values, and where the uninstall entry is.
void PrintKeys(const CodePage& codePage, const Configuration& config, std::ostream& out) {
  std::string name = config.keyName ? FromAnsi(codePage, config.keyName) : "<program name>";
  out << "  key name: " << (config.keyName ? Quoted(name) : "the program name") << "\n";
  if (config.flags & kConfigNoSettingsKey) {
    out << "  settings key: none\n";
  } else {
    out << "  settings key: HKEY_CURRENT_USER\\"
        << (config.settingsPath ? FromAnsi(codePage, config.settingsPath)
                                : FromAnsi(codePage, config.settingsParent) + "\\" + name)
        << ((config.flags & kConfigSettingsTree) ? ", with its subkeys" : "") << "\n";
    out << "  settings values:";
    if (config.settingsValueCount == 0) out << " none";
    for (int i = 0; i < config.settingsValueCount; ++i) {
      out << " " << Quoted(FromAnsi(codePage, config.settingsValues[i]));
    }
    out << "\n";
  }
  out << "  entry: " << EntryText(UninstallerModel::Of(config).keys.front(), name) << "\n";
}

// Each language's texts, a text worded with --text marked as such.
void PrintLanguages(const CodePage& codePage, const std::string& stored, bool tenTexts,
                    std::ostream& out) {
  std::vector<WORD> languages = LanguageIds(stored);
  if (languages.empty()) out << "  languages: none (the French ANSI texts)\n";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const UninstallerLanguage* language = FindLanguage(languages[i]);
    std::string tag = language ? language->tag : "0x" + Hex4(languages[i]);
    out << "  language " << tag << " (0x" << Hex4(languages[i]) << ")"
        << (i == 0 ? ", the fallback" : "") << ":\n";
    ParsedConfiguration chosen(codePage, stored, languages[i]);
    for (int t = 0; t < (tenTexts ? kInUseFormatId : kConfigTextCount); ++t) {
      // A text that is not the built-in one was worded with --text.
      bool replaced = language && chosen.Text(t) != language->texts[t];
      out << "    " << kTextLabels[t] << ": " << Utf8(chosen.Text(t))
          << (replaced ? "  [--text " + std::string(language->tag) + ":" + kTextNames[t] + "]" : "")
          << "\n";
    }
  }
}

// The configuration as the exe reads it for codePage, or false when the exe
// refuses it.
bool PrintConfiguration(const CodePage& codePage, const std::string& given, std::ostream& out,
                        std::string* why) {
  // An earlier exe's configuration, read with the files-in-use texts added.
  bool tenTexts = given.size() >= kConfigHeaderSize && ReadLe(given, 4, 2) == kConfigVersionTenTexts;
  std::string stored = WithInUseTexts(given);
  ParsedConfiguration fallback(codePage, stored, 0);
  if (!fallback.read()) {
    std::string lacking = LackingName(codePage, stored);
    *why = (lacking.empty() ? "its configuration is damaged, names what code page " +
                                  std::to_string(codePage.number()) +
                                  " cannot hold, or puts the settings key where Windows or "
                                  "other programs keep theirs"
                            : "its configuration holds " + lacking) +
           ": the exe shows the error box and changes nothing";
    return false;
  }
  const Configuration& config = fallback.config();
  out << "configuration: " << given.size() << " bytes, version "
      << (tenTexts ? kConfigVersionTenTexts : kConfigVersion)
      << (tenTexts ? " (an earlier exe's, without the files-in-use texts: this release's exe "
                     "refuses it; configure the exe of this release)"
                   : "")
      << "\n";
  out << "  flags:" << FlagsText(config.flags) << "\n";
  PrintKeys(codePage, config, out);
  PrintLanguages(codePage, stored, tenTexts, out);
  return true;
}

}  // namespace

std::string BuildConfiguration(const CodePage& codePage, const ConfigureOptions& options,
                               std::vector<std::string>* refusals) {
  Checker check(codePage, refusals);
  Expected expected;
  std::string records;
  if (options.keyName) {
    std::optional<std::u16string> name =
        check.Name("--key-name", *options.keyName, true, false, "other keys");
    if (name) {
      std::string data;
      PutString(&data, *name);
      PutRecord(&records, kRecordKeyName, data);
    }
    expected.keyName = options.keyName;
  }
  records += SettingsRecords(options, &check, &expected);
  for (const UninstallerLanguage* language : ChooseLanguages(options, &check)) {
    expected.languages.push_back(BuiltInTexts(*language));
  }
  ReplaceTexts(options.texts, &expected.languages, refusals);
  for (const LanguageTexts& language : expected.languages) {
    std::string data;
    PutWord(&data, language.language->id);
    for (const std::u16string& text : language.texts) PutString(&data, text);
    PutRecord(&records, kRecordLanguage, data);
  }

  WORD flags = 0;
  if (options.removeEmptyFolders) flags |= kConfigRemoveEmptyFolders;
  if (options.quietSilent) flags |= kConfigQuietSilent | kConfigExitCodes;
  if (options.exitCodes) flags |= kConfigExitCodes;
  if (options.noSettingsKey) flags |= kConfigNoSettingsKey;
  if (options.perUser) flags |= kConfigPerUser;
  if (options.settingsTree) flags |= kConfigSettingsTree;
  if (options.leftoversExitCode) flags |= kConfigLeftoversExitCode;
  expected.flags = flags;

  std::string configuration(kConfigMagic, sizeof kConfigMagic);
  PutWord(&configuration, kConfigVersion);
  PutWord(&configuration, flags);
  std::size_t size = kConfigHeaderSize + records.size();
  PutWord(&configuration, static_cast<unsigned>(size & 0xFFFF));
  PutWord(&configuration, static_cast<unsigned>(size >> 16));
  configuration += records;
  if (size > kConfigSizeMax) {
    check.Refuse("the configuration takes " + std::to_string(size) + " bytes, more than " +
                 std::to_string(kConfigSizeMax));
  }
  std::string why;
  if (refusals->empty() && !ReadsAsBuilt(codePage, configuration, expected, &why)) {
    check.Refuse("the exe would not read this configuration as given: " + why);
  }
  return configuration;
}

ConfiguredImage ConfigureUninstaller(const CodePage& codePage, const std::string& exe,
                                     const ConfigureOptions& options) {
  ConfiguredImage result;
  result.configuration = BuildConfiguration(codePage, options, &result.refusals);
  Checker check(codePage, &result.refusals);
  VersionEdit edit = ChooseVersionEdit(options, &check);

  PeImage image;
  ResourceTree tree;
  Resource* version = nullptr;
  VersionStrings strings;
  std::string why;
  if (!ReadPeImage(exe, &image, &why) || !CheckEditable(image, &why) ||
      !ReadUninstallerResources(image, &tree, &version, &strings, &why) ||
      !EditVersionResource(version->data, edit, &version->data, &why) ||
      !SetManifestLevel(&tree, LevelFor(options), &why)) {
    result.refusals.push_back("the exe cannot be configured: " + why);
  } else if (std::none_of(tree.resources.begin(), tree.resources.end(), IsConfiguration)) {
    result.refusals.push_back(kPlainExe);
  }
  if (!result.refusals.empty()) return result;

  version->language = edit.language;
  tree.resources.erase(std::remove_if(tree.resources.begin(), tree.resources.end(), IsConfiguration),
                       tree.resources.end());
  Resource configuration;
  configuration.type = ResourceKey::Number(kConfigResourceType);
  configuration.name = ResourceKey::Number(kConfigResourceId);
  configuration.language = 0;  // neutral
  configuration.data = result.configuration;
  tree.resources.push_back(configuration);
  SortResources(&tree);
  std::uint32_t rva = image.sections[image.resourceSection].virtualAddress;
  result.image = ReplaceResourceSection(image, WriteResourceSection(tree, rva));

  if (!ReadBack(result, edit, LevelFor(options), &why)) {
    result.refusals.push_back("the configured exe does not read back (" + why +
                              "); nothing is written");
    result.image.clear();
  }
  return result;
}

namespace {

// The configuration an Uninstall.exe carries, found as the exe finds it:
// FindConfigurationResource over the image laid out as the loader maps it
// (*stored holds its bytes when it is found), and its version strings. A
// damaged configuration is told as such, whatever else its resources hold.
// False, with why, for any other file.
bool FindConfiguration(const std::string& exe, ResourceSearch* search, std::string* stored,
                       VersionStrings* strings, bool* isSigned, std::string* why,
                       std::optional<std::string>* level = nullptr) {
  PeImage image;
  MappedImage mapped;
  if (!ReadPeImage(exe, &image, why) || !MapImage(image, &mapped, why)) return false;
  const BYTE* data = nullptr;
  DWORD size = 0;
  *search = FindConfigurationResource(mapped.base(), &data, &size);
  if (*search == kResourceDamaged) return true;
  if (*search == kResourceFound) stored->assign(reinterpret_cast<const char*>(data), size);
  ResourceTree tree;
  Resource* version = nullptr;
  *isSigned = image.isSigned;
  if (!ReadUninstallerResources(image, &tree, &version, strings, why)) return false;
  if (level) *level = ManifestLevel(&tree);
  return true;
}

// Why the exe refuses a configuration that FindConfigurationResource finds damaged.
constexpr char kDamagedResource[] =
    "its configuration resource (RT_RCDATA 1) is damaged: another copy of it (in another "
    "language, or a second one), or a part of it outside the resource section; the exe shows "
    "the error box and changes nothing";

}  // namespace

ShowOutcome ShowConfiguration(const CodePage& codePage, const std::string& exe, std::ostream& out,
                              std::string* why) {
  ResourceSearch search = kResourceNone;
  std::string stored;
  VersionStrings strings;
  bool isSigned = false;
  std::optional<std::string> level;
  if (!FindConfiguration(exe, &search, &stored, &strings, &isSigned, why, &level)) {
    return ShowOutcome::kNotReadable;
  }
  if (search == kResourceDamaged) {
    *why = kDamagedResource;
    return ShowOutcome::kDamaged;
  }
  // The configurable image's own configuration sets nothing: the defaults.
  ParsedConfiguration parsed(codePage, stored, 0);
  if (search == kResourceNone || (parsed.read() && !parsed.config().present)) {
    out << "configuration: none, the defaults\n";
    out << "  entry: " << EntryText(UninstallerModel::Unconfigured().keys.front(), "<program name>")
        << "\n";
  } else if (!PrintConfiguration(codePage, stored, out, why)) {
    return ShowOutcome::kDamaged;
  }
  PrintVersion(strings, out);
  out << "manifest: requestedExecutionLevel " << (level ? *level : "none that reads") << "\n";
  if (isSigned) out << "signed: yes\n";
  return ShowOutcome::kShown;
}

bool ReadUninstallerModel(const CodePage& codePage, const std::string& exe, UninstallerModel* model) {
  *model = UninstallerModel::Unconfigured();
  ResourceSearch search = kResourceNone;
  std::string stored;
  VersionStrings strings;
  bool isSigned = false;
  std::string why;
  if (!FindConfiguration(exe, &search, &stored, &strings, &isSigned, &why)) {
    model->refused = "is no Uninstall.exe (" + why + ")";
    return false;
  }
  if (search == kResourceDamaged) {
    model->refused = std::string("carries a configuration the exe refuses: ") + kDamagedResource;
    return false;
  }
  return search == kResourceNone || ReadConfigurationModel(codePage, stored, model);
}

bool ReadConfigurationModel(const CodePage& codePage, const std::string& stored,
                            UninstallerModel* model) {
  *model = UninstallerModel::Unconfigured();
  // The texts the user's language picks change no prediction.
  ParsedConfiguration parsed(codePage, stored, 0);
  if (!parsed.read()) {
    std::string lacking = LackingName(codePage, stored);
    model->refused = lacking.empty()
                         ? "carries a configuration that is damaged, names what code page " +
                               std::to_string(codePage.number()) +
                               " cannot hold, or puts the settings key where Windows or other "
                               "programs keep theirs"
                         : "carries a configuration that holds " + lacking;
    return false;
  }
  *model = UninstallerModel::Of(parsed.config());
  return true;
}

std::vector<ConfiguredName> ConfiguredNames(const std::string& stored) {
  std::vector<ConfiguredName> names;
  for (std::size_t at = kConfigHeaderSize; at + kConfigRecordHeaderSize <= stored.size();) {
    WORD tag = static_cast<WORD>(ReadLe(stored, at, 2));
    std::size_t length = static_cast<std::size_t>(ReadLe(stored, at + 2, 2));
    std::size_t start = at + kConfigRecordHeaderSize;
    if (length > stored.size() - start) break;
    at = start + length;
    if (tag != kRecordKeyName && tag != kRecordSettingsKey && tag != kRecordSettingsValue &&
        tag != kRecordSettingsKeyPath) {
      continue;
    }
    ConfiguredName name{tag, {}};
    for (std::size_t unit = start; unit + 1 < start + length; unit += 2) {
      char16_t character = static_cast<char16_t>(ReadLe(stored, unit, 2));
      if (character == 0) break;
      name.text.push_back(character);
    }
    names.push_back(name);
  }
  return names;
}

bool ReadConfiguredNames(const std::string& exe, std::vector<ConfiguredName>* names,
                         std::string* why) {
  ResourceSearch search = kResourceNone;
  std::string stored;
  VersionStrings strings;
  bool isSigned = false;
  names->clear();
  if (!FindConfiguration(exe, &search, &stored, &strings, &isSigned, why)) return false;
  if (search == kResourceDamaged) {
    *why = kDamagedResource;
    return false;
  }
  *names = ConfiguredNames(stored);
  return true;
}
