// Fuzz target: ParseConfiguration on arbitrary bytes, as the exe reads its
// configuration resource. Input: a settings byte (bits 0-1: the ANSI code
// page, 1252, 932, 936 or 1252; bits 2-4: the user's interface language;
// bit 5: the bytes are a resource section instead), then the configuration's
// bytes, copied to a buffer of their exact size (aligned as the loader maps a
// resource) so that a read past them is caught. A refused configuration must
// leave the default one; an accepted one must keep every rule it is
// checked for. A resource section is walked by FindConfigurationResource in
// an image that holds it as its last section, so that a read past it is a
// read past the image: what it finds must lie inside the section.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "uninstall/configuration.h"
#include "uninstall/resource_directory.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_configuration: %s\n", what);
  std::abort();
}

// Whether text lies inside data[size], with its zero.
int TextInside(const WCHAR* text, const BYTE* data, size_t size) {
  const BYTE* at = reinterpret_cast<const BYTE*>(text);
  if (at < data || at >= data + size) Fail("a text points outside the configuration");
  size_t units = (data + size - at) / 2;
  for (size_t i = 0; i < units; ++i) {
    if (text[i] == 0) return static_cast<int>(i);
    if (text[i] < 0x20) Fail("a control character in an accepted text");
  }
  Fail("a text without its zero inside the configuration");
}

int Placeholders(const WCHAR* text) {
  int count = 0;
  for (int i = 0; text[i] != 0; ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] != 's') Fail("a % other than %s in an accepted text");
    ++count;
  }
  return count;
}

void CheckAccepted(const Configuration& config, const BYTE* data, size_t size) {
  // Only a configuration that sets nothing (flags 0, the header alone) reads as none.
  if (config.present != (config.flags != 0 || size > kConfigHeaderSize)) {
    Fail("accepted, present when it sets nothing or not when it sets something");
  }
  if ((config.flags & ~kConfigKnownFlags) != 0) Fail("an unknown flag accepted");
  if ((config.flags & kConfigQuietSilent) && !(config.flags & kConfigExitCodes)) {
    Fail("quiet /S without exit codes");
  }
  if (config.texts[0] != nullptr) {
    for (int i = 0; i < kConfigTextCount; ++i) {
      int length = TextInside(config.texts[i], data, size);
      if (length < 1 || length > kConfigTextMax) Fail("an accepted text's length");
      bool isFormat = IsFormatText(i);
      if (Placeholders(config.texts[i]) != (isFormat ? 1 : 0)) Fail("a text's placeholders");
    }
  }
  if (config.settingsValueCount < 0 || config.settingsValueCount > kSettingsValuesMax) {
    Fail("the number of values");
  }
  const char* names[3 + kSettingsValuesMax] = {config.keyName, config.settingsParent,
                                               config.settingsPath};
  for (int i = 0; i < config.settingsValueCount; ++i) names[3 + i] = config.settingsValues[i];
  for (const char* name : names) {
    if (name == nullptr) continue;
    if (name[0] == '\0') Fail("an empty name accepted");
    if (std::strlen(name) > 2 * static_cast<size_t>(kSettingsValuesTotalMax)) Fail("a long name");
  }
  if ((config.flags & kConfigNoSettingsKey) &&
      (config.settingsPath != nullptr || (config.flags & kConfigSettingsTree))) {
    Fail("a settings key's path or tree with no settings key");
  }
  // The whole path has at least three names: two backslashes (a
  // double-byte character's second byte may be 0x5C, so this is a floor).
  if (config.settingsPath != nullptr) {
    int separators = 0;
    for (const char* p = config.settingsPath; *p != '\0'; ++p) separators += *p == '\\';
    if (separators < 2) Fail("a settings key's whole path of fewer than three names");
  }
  // (A double-byte character's second byte may be 0x5C; its first never is.)
  if (config.keyName != nullptr && config.keyName[0] == '\\') Fail("a key name with a backslash");
}

void Put32(std::vector<BYTE>* bytes, size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// The simulated exe's headers (an image without resources) with section
// bytes as its resource section, at 0x1000, and the image ending with them.
void WalkSection(const sim::Machine& machine, const BYTE* section, size_t size) {
  std::string headers = machine.Image().substr(0, 0x1000);
  std::vector<BYTE> image(headers.begin(), headers.end());
  image.insert(image.end(), section, section + size);
  const size_t pe = 0x40, optional = pe + 24, table = optional + 224;
  Put32(&image, optional + 56, static_cast<DWORD>(image.size()));
  Put32(&image, optional + 96 + 16, 0x1000);
  Put32(&image, optional + 96 + 20, static_cast<DWORD>(size));
  Put32(&image, table + 8, static_cast<DWORD>(size));
  const BYTE* data = nullptr;
  DWORD found = 0;
  if (FindConfigurationResource(image.data(), &data, &found) != kResourceFound) return;
  const BYTE* start = image.data() + 0x1000;
  if (data < start || found > size || data - start > static_cast<ptrdiff_t>(size - found)) {
    Fail("found data outside its section");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1) return 0;
  static const UINT kAnsi[] = {1252, 932, 936, 1252};
  static const UINT kOem[] = {850, 932, 936, 437};
  static const WORD kLanguages[] = {0x0409, 0x040C, 0x0407, 0x0411, 0x0804, 0x0416, 0x0C07, 0x0001};
  sim::Machine machine;
  machine.SetCodePages(kAnsi[input[0] & 3], kOem[input[0] & 3]);
  WORD language = kLanguages[(input[0] >> 2) & 7];

  // The exact size: a read past the bytes given is a read past what the
  // resource holds. The heap aligns them at least as a resource's data is.
  std::vector<BYTE> exact(input + 1, input + size);
  static const uint16_t kNoBytes = 0;
  const BYTE* bytes = exact.empty() ? reinterpret_cast<const BYTE*>(&kNoBytes) : exact.data();
  if ((reinterpret_cast<uintptr_t>(bytes) & 1) != 0) return 0;

  if (input[0] & 0x20) {
    WalkSection(machine, bytes, size - 1);
    return 0;
  }
  Configuration config;
  bool accepted = ParseConfiguration(sim::Machine::Ops(), bytes, static_cast<DWORD>(size - 1),
                                     language, &config);
  if (accepted) {
    CheckAccepted(config, bytes, size - 1);
  } else if (config.present || config.flags != 0 || config.texts[0] != nullptr ||
             config.keyName != nullptr || config.settingsValueCount != 3) {
    Fail("refused, but not the default configuration");
  }
  return 0;
}
