// The version resource (VS_VERSIONINFO) is a tree of blocks, each a WORD
// length (of the block with its children), a WORD length of the value (in
// UTF-16 units for text, in bytes otherwise), a WORD type (1: text), its
// key (zero-terminated UTF-16), then the value and the children, each at a
// 4-byte boundary from the resource's start. A key is looked up as
// VerQueryValue does, case ignored; every length is checked against the
// block that holds it.
#include "uninstall/installer_ours.h"

#include "uninstall/configuration.h"
#include "uninstall/resource_directory.h"
#include "uninstall/text.h"
#include "uninstall/version_strings.h"

namespace {

constexpr WORD kVersionType = 16;  // RT_VERSION
constexpr WORD kVersionId = 1;

struct VersionBlock {
  const BYTE* start;     // the whole resource, which alignment counts from
  DWORD at;              // where the block begins
  DWORD end;             // where it ends, children included
  const WCHAR* key;
  DWORD keyUnits;        // without the zero
  DWORD value;           // where its value begins
  DWORD valueBytes;
  DWORD children;        // where its first child begins
};

DWORD Align4(DWORD offset) { return (offset + 3) & ~3u; }

WORD Word(const BYTE* start, DWORD at) {
  return static_cast<WORD>(start[at] | start[at + 1] << 8);
}

// The block at offset at, which must lie within end. False for one whose
// lengths or key do not fit there.
bool ReadBlock(const BYTE* start, DWORD at, DWORD end, VersionBlock* block) {
  if (at > end || end - at < 6) return false;
  DWORD length = Word(start, at);
  if (length < 6 || length > end - at) return false;
  block->start = start;
  block->at = at;
  block->end = at + length;
  block->key = reinterpret_cast<const WCHAR*>(start + at + 6);
  DWORD units = 0;
  while (at + 6 + 2 * units + 2 <= block->end && block->key[units] != 0) ++units;
  if (at + 6 + 2 * units + 2 > block->end) return false;
  block->keyUnits = units;
  block->value = Align4(at + 6 + 2 * units + 2);
  block->valueBytes = Word(start, at + 2) * (Word(start, at + 4) == 1 ? 2u : 1u);
  if (block->value > block->end || block->valueBytes > block->end - block->value) {
    block->value = block->end;
    block->valueBytes = 0;
  }
  block->children = Align4(block->value + block->valueBytes);
  return true;
}

// The child of parent whose key is key (ASCII; UTF-16 text of keyUnits
// units when key is null), case ignored.
bool FindChild(const WindowsOps& os, const VersionBlock& parent, const char* key,
               const WCHAR* wideKey, DWORD keyUnits, VersionBlock* child) {
  WCHAR asciiKey[32];
  if (key != nullptr) {
    WidenAscii(asciiKey, key);
    wideKey = asciiKey;
    keyUnits = static_cast<DWORD>(TextLength(key));
  }
  for (DWORD at = parent.children; ReadBlock(parent.start, at, parent.end, child);
       at = Align4(child->end)) {
    if (os.CompareStringOrdinal(child->key, static_cast<int>(child->keyUnits), wideKey,
                                static_cast<int>(keyUnits), TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

// Whether the text value of block, read in code page 1252 exactly, is text.
bool ValueIs(const WindowsOps& os, const VersionBlock& block, const char* text) {
  const WCHAR* value = reinterpret_cast<const WCHAR*>(block.start + block.value);
  int units = 0;
  while (static_cast<DWORD>(2 * units + 2) <= block.valueBytes && value[units] != 0) ++units;
  char bytes[2 * MAX_PATH];
  BOOL usedDefault = FALSE;
  int written = units == 0 ? 0
                           : os.WideCharToMultiByte(UNINSTALL_RELEASED_CODEPAGE,
                                                    WC_NO_BEST_FIT_CHARS, value, units, bytes,
                                                    static_cast<int>(sizeof bytes) - 1, nullptr,
                                                    &usedDefault);
  if (written < 0 || usedDefault || (units > 0 && written == 0)) return false;
  bytes[written] = '\0';
  return SameText(bytes, text);
}

// The string table that the first translation names: its key, the language
// and the code page in hexadecimal ("040C04E4").
bool FindStringTable(const WindowsOps& os, const VersionBlock& root, VersionBlock* table) {
  VersionBlock files;
  VersionBlock translation;
  if (!FindChild(os, root, "VarFileInfo", nullptr, 0, &files) ||
      !FindChild(os, files, "Translation", nullptr, 0, &translation) ||
      translation.valueBytes < 4) {
    return false;
  }
  DWORD pair = static_cast<DWORD>(Word(root.start, translation.value)) << 16 |
               Word(root.start, translation.value + 2);
  WCHAR key[8];
  for (int i = 7; i >= 0; --i, pair >>= 4) {
    DWORD digit = pair & 15;
    key[i] = static_cast<WCHAR>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  }
  VersionBlock strings;
  return FindChild(os, root, "StringFileInfo", nullptr, 0, &strings) &&
         FindChild(os, strings, nullptr, key, 8, table);
}

bool StringIs(const WindowsOps& os, const VersionBlock& table, const char* name, const char* text) {
  VersionBlock value;
  return FindChild(os, table, name, nullptr, 0, &value) && ValueIs(os, value, text);
}

// Whether the version resource is ours: both names, and for an exe without
// a configuration the released table whole.
bool VersionIsOurs(const WindowsOps& os, const BYTE* resource, DWORD size, bool configured) {
  VersionBlock root;
  VersionBlock table;
  if (!ReadBlock(resource, 0, size, &root) || !FindStringTable(os, root, &table) ||
      !StringIs(os, table, "InternalName", UNINSTALL_INTERNAL_NAME) ||
      !StringIs(os, table, "OriginalFilename", UNINSTALL_ORIGINAL_FILENAME)) {
    return false;
  }
  if (configured) return true;
  WCHAR released[16];
  WidenAscii(released, UNINSTALL_RELEASED_TABLE);
  return os.CompareStringOrdinal(table.key, static_cast<int>(table.keyUnits), released, -1,
                                 TRUE) == CSTR_EQUAL &&
         StringIs(os, table, "FileDescription", UNINSTALL_RELEASED_DESCRIPTION) &&
         StringIs(os, table, "ProductName", UNINSTALL_RELEASED_PRODUCT);
}

// What the mapped image is (OurUninstallerFlags).
int ImageIsOurs(const WindowsOps& os, const BYTE* image) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  ResourceSearch search = FindConfigurationResource(image, &data, &size);
  if (search == kResourceDamaged) return kNotOurs;
  bool configured = search == kResourceFound && size >= kConfigHeaderSize &&
                    data[0] == kConfigMagic[0] && data[1] == kConfigMagic[1] &&
                    data[2] == kConfigMagic[2] && data[3] == kConfigMagic[3];
  const BYTE* version = nullptr;
  DWORD versionSize = 0;
  if (FindSingleResource(image, kVersionType, kVersionId, &version, &versionSize) !=
          kResourceFound ||
      !VersionIsOurs(os, version, versionSize, configured)) {
    return kNotOurs;
  }
  // The header's flags follow the magic and the version. A configuration
  // that sets nothing (the configurable exe's as released, or one that
  // changed the version strings alone) counts as none.
  return configured && SetsSomething(Word(data, 6), size) ? Word(data, 6) : kOursUnconfigured;
}

}  // namespace

int OurUninstallerFlags(const WindowsOps& os, const char* path) {
  HMODULE module =
      os.LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return kNotOurs;
  // A resource image's handle is its base with bit 1 set.
  const BYTE* image =
      reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module) & ~static_cast<ULONG_PTR>(3));
  int result = ImageIsOurs(os, image);
  os.FreeLibrary(module);
  return result;
}
