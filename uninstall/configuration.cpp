// Reading the configuration. Its bytes come from the exe's own file, which
// anyone who packages it may have changed: every count, length, character
// and name is checked before the run uses any of it, and a name is used only
// when the ANSI code page holds it exactly. The data is read as WORDs, which
// resources are aligned for, in the byte order of every Windows machine.
#include "uninstall/configuration.h"

#include "uninstall/characters.h"
#include "uninstall/registry_keys.h"
#include "uninstall/resource_directory.h"
#include "uninstall/text.h"

namespace {

// The first name of a settings key's parent, then the keys right below it
// that Windows and every program share: a settings key in them would be
// theirs.
constexpr char kVendorKeyRule[] =
    "Software\0Microsoft\0Classes\0Policies\0Wow6432Node\0Clients\0RegisteredApplications\0"
    "AppDataLow\0ODBC\0";

// Whether name[length] is the ASCII name, compared as the registry compares
// key names.
bool IsKeyName(const WindowsOps& os, const WCHAR* name, int length, const char* ascii) {
  WCHAR wide[sizeof "RegisteredApplications"];  // the longest
  WidenAscii(wide, ascii);
  return os.CompareStringOrdinal(name, length, wide, -1, TRUE) == CSTR_EQUAL;
}

// The zero-terminated UTF-16 string at the start of text[units]: its length,
// or -1 when it has no terminator there, is empty, is longer than maxLength,
// or holds a control character.
int StringAt(const WCHAR* text, DWORD units, int maxLength) {
  for (DWORD i = 0; i < units && static_cast<int>(i) <= maxLength; ++i) {
    if (text[i] == 0) return i > 0 ? static_cast<int>(i) : -1;
    if (text[i] < 0x20) return -1;
  }
  return -1;
}

// The number of names in a key path (names separated by one backslash, none
// at either end, none of them "." or ".."), or 0 when it is no such path.
int KeyPathNames(const WCHAR* text) {
  int names = 0;
  int start = 0;
  for (int i = 0;; ++i) {
    if (text[i] != 0 && text[i] != '\\') continue;
    int length = i - start;
    bool dots = text[start] == '.' && (length == 1 || (length == 2 && text[start + 1] == '.'));
    if (length == 0 || dots) return 0;
    ++names;
    if (text[i] == 0) return names;
    start = i + 1;
  }
}

// How well a language fits the user's: 2 the same, 1 the same primary
// language, 0 another.
int LanguageFit(WORD language, WORD uiLanguage) {
  if (language == uiLanguage) return 2;
  return (language & 0x3FF) == (uiLanguage & 0x3FF) ? 1 : 0;
}

// The names a configuration may give, before they are converted.
enum { kKeyNameSlot, kSettingsKeySlot, kFirstValueSlot, kNameSlots = kFirstValueSlot + kSettingsValuesMax };

// What the records give, as the resource holds it.
struct Records {
  const WCHAR* names[kNameSlots];
  int valueCount;
  int valueUnits;
  int languages;
  int bestFit;  // of the language whose texts config holds; -1 before the first
  bool wholeSettingsPath;  // the settings key's slot holds its whole path
};

// The header: the magic, the version, known flags only, the size it states.
// Sets *flags, with quiet /S implying exit codes.
bool ReadHeader(const WCHAR* words, DWORD size, WORD* flags) {
  *flags = words[3];
  if (words[0] != (kConfigMagic[0] | kConfigMagic[1] << 8) ||
      words[1] != (kConfigMagic[2] | kConfigMagic[3] << 8) || words[2] != kConfigVersion ||
      (*flags & ~kConfigKnownFlags) != 0 || (words[4] | static_cast<DWORD>(words[5]) << 16) != size) {
    return false;
  }
  // Quiet /S tells by the exit code alone.
  if (*flags & kConfigQuietSilent) *flags |= kConfigExitCodes;
  return true;
}

// A language record of record[length] units: the language ID, then every
// text, each keeping the "%" rules, filling the record. The first language
// is the fallback; a better fit for uiLanguage replaces its texts.
bool ReadLanguage(const WCHAR* record, DWORD length, WORD uiLanguage, Records* found,
                  Configuration* config) {
  if (++found->languages > kLanguagesMax || length < 1 || record[0] == 0) return false;
  const WCHAR* texts[kConfigTextCount];
  DWORD next = 1;  // after the language ID
  for (int i = 0; i < kConfigTextCount; ++i) {
    int textLength = StringAt(record + next, length - next, kConfigTextMax);
    if (textLength < 0) return false;
    texts[i] = record + next;
    if (!KeepsPercentRules(texts[i], IsFormatText(i))) return false;
    next += static_cast<DWORD>(textLength) + 1;
  }
  if (next != length) return false;
  int fit = LanguageFit(record[0], uiLanguage);
  if (fit > found->bestFit) {
    found->bestFit = fit;
    for (int i = 0; i < kConfigTextCount; ++i) config->texts[i] = texts[i];
  }
  return true;
}

// A name record of record[length] units: one string that fills it, of the
// form its tag asks for, given once (the values: up to their limits).
bool ReadName(const WindowsOps& os, WORD tag, const WCHAR* record, DWORD length, Records* found) {
  int nameLength = StringAt(record, length, kConfigNameMax);
  if (nameLength < 0 || static_cast<DWORD>(nameLength) + 1 != length) return false;
  int slot;
  if (tag == kRecordKeyName) {
    // One name of a key path, no backslash in it.
    if (KeyPathNames(record) != 1) return false;
    slot = kKeyNameSlot;
  } else if (tag == kRecordSettingsKey || tag == kRecordSettingsKeyPath) {
    // The parent, or the whole key, which has a name of its own below the vendor's.
    int least = tag == kRecordSettingsKey ? 1 : 3;
    if (KeyPathNames(record) < least || !IsVendorKeyPath(os, record)) return false;
    found->wholeSettingsPath = tag == kRecordSettingsKeyPath;
    slot = kSettingsKeySlot;
  } else if (tag == kRecordSettingsValue) {
    found->valueUnits += nameLength;
    if (found->valueCount == kSettingsValuesMax || found->valueUnits > kSettingsValuesTotalMax) {
      return false;
    }
    slot = kFirstValueSlot + found->valueCount++;
  } else {
    return false;
  }
  if (found->names[slot] != nullptr) return false;
  found->names[slot] = record;
  return true;
}

// Every record after the header, each a tag, an even length that the data
// fills and stays within the configuration, and the data.
bool ReadRecords(const WindowsOps& os, const WCHAR* words, DWORD units, WORD uiLanguage,
                 Records* found, Configuration* config) {
  for (DWORD at = kConfigHeaderSize / 2; at < units;) {
    if (units - at < kConfigRecordHeaderSize / 2) return false;
    WORD tag = words[at];
    DWORD length = words[at + 1] / 2u;  // in units
    const WCHAR* record = words + at + kConfigRecordHeaderSize / 2;
    if ((words[at + 1] & 1) != 0 || length > units - at - kConfigRecordHeaderSize / 2) return false;
    at += kConfigRecordHeaderSize / 2 + length;
    bool read = tag == kRecordLanguage ? ReadLanguage(record, length, uiLanguage, found, config)
                                       : ReadName(os, tag, record, length, found);
    if (!read) return false;
  }
  return true;
}

// Every name in the ANSI code page, exactly, into the store, which has room
// for all of them at two bytes a unit; then the names into config, the
// values when the author gave their own settings key or values.
bool ConvertNames(const WindowsOps& os, const Records& found, bool ownSettings,
                  Configuration* config) {
  const char* converted[kNameSlots] = {};
  int used = 0;
  for (int slot = 0; slot < kNameSlots; ++slot) {
    if (found.names[slot] == nullptr) continue;
    int written = ExactAnsi(os, found.names[slot], config->nameStore + used,
                            kConfigNameStoreSize - used);
    if (written <= 0) return false;
    converted[slot] = config->nameStore + used;
    used += written;
  }
  config->keyName = converted[kKeyNameSlot];
  if (found.wholeSettingsPath) {
    config->settingsPath = converted[kSettingsKeySlot];
  } else if (converted[kSettingsKeySlot] != nullptr) {
    config->settingsParent = converted[kSettingsKeySlot];
  }
  // An author's settings key has the author's values, or none.
  if (ownSettings) {
    config->settingsValueCount = found.valueCount;
    for (int i = 0; i < found.valueCount; ++i) {
      config->settingsValues[i] = converted[kFirstValueSlot + i];
    }
  }
  return true;
}

bool Parse(const WindowsOps& os, const BYTE* data, DWORD size, WORD uiLanguage,
           Configuration* config) {
  if (data == nullptr || (reinterpret_cast<ULONG_PTR>(data) & 1) != 0 || (size & 1) != 0 ||
      size < kConfigHeaderSize || size > kConfigSizeMax) {
    return false;
  }
  const WCHAR* words = reinterpret_cast<const WCHAR*>(data);
  WORD flags;
  Records found = {};
  found.bestFit = -1;
  if (!ReadHeader(words, size, &flags) ||
      !ReadRecords(os, words, size / 2, uiLanguage, &found, config)) {
    return false;
  }
  bool ownSettings = found.names[kSettingsKeySlot] != nullptr || found.valueCount > 0;
  if ((flags & kConfigNoSettingsKey) && (ownSettings || (flags & kConfigSettingsTree))) return false;
  if (!ConvertNames(os, found, ownSettings, config)) return false;
  config->flags = flags;
  // One that sets nothing: the unconfigured run, by the same code.
  config->present = SetsSomething(flags, size);
  return true;
}

}  // namespace

bool KeepsPercentRules(const WCHAR* text, bool isFormat) {
  int placeholders = 0;
  for (int i = 0; text[i] != 0; ++i) {
    if (text[i] != '%') continue;
    if (!isFormat || text[i + 1] != 's') return false;
    ++placeholders;
    ++i;
  }
  return placeholders == (isFormat ? 1 : 0);
}

void UseDefaultConfiguration(Configuration* config) {
  config->present = false;
  config->flags = 0;
  for (int i = 0; i < kConfigTextCount; ++i) config->texts[i] = nullptr;
  config->keyName = nullptr;
  config->settingsParent = kSettingsParent;
  config->settingsPath = nullptr;
  for (int i = 0; i < kSettingsValueCount; ++i) config->settingsValues[i] = kSettingsValues[i];
  config->settingsValueCount = kSettingsValueCount;
}

bool ParseConfiguration(const WindowsOps& os, const BYTE* data, DWORD size, WORD uiLanguage,
                        Configuration* config) {
  UseDefaultConfiguration(config);
  if (Parse(os, data, size, uiLanguage, config)) return true;
  UseDefaultConfiguration(config);
  return false;
}

bool IsVendorKeyPath(const WindowsOps& os, const WCHAR* path) {
  int first = 0;
  while (path[first] != '\\') {
    if (path[first] == 0) return false;
    ++first;
  }
  const WCHAR* vendor = path + first + 1;
  int length = 0;
  while (vendor[length] != 0 && vendor[length] != '\\') ++length;
  const char* name = kVendorKeyRule;
  if (!IsKeyName(os, path, first, name)) return false;
  while (*(name += TextLength(name) + 1) != '\0') {
    if (IsKeyName(os, vendor, length, name)) return false;
  }
  return true;
}

bool LoadConfiguration(const WindowsOps& os, Configuration* config) {
  UseDefaultConfiguration(config);
  const BYTE* data = nullptr;
  DWORD size = 0;
  const BYTE* image = reinterpret_cast<const BYTE*>(os.GetModuleHandleA(nullptr));
  ResourceSearch found = FindConfigurationResource(image, &data, &size);
  if (found == kResourceNone) return true;
  return found == kResourceFound &&
         ParseConfiguration(os, data, size, os.GetUserDefaultUILanguage(), config);
}
