// The resource directory: tables of 16 bytes (the counts of named and of
// numbered entries at 12 and 14), each followed by its 8-byte entries, a
// name or number and the offset of a table (high bit set) or of a data
// entry (the data's address and size). Offsets count from the directory's
// start. Numbers are read byte by byte: a hostile offset need not be aligned.
#include "uninstall/resource_directory.h"

#include "uninstall/configuration.h"

namespace {

constexpr DWORD kTableBit = 0x80000000u;
constexpr DWORD kTableSize = 16;
constexpr DWORD kEntrySize = 8;
constexpr DWORD kDataEntrySize = 16;
// FindEntry's answers besides an offset, which never has the high bit set.
constexpr DWORD kMissing = 0xFFFFFFFFu;
constexpr DWORD kBroken = 0xFFFFFFFEu;

DWORD Read16(const BYTE* at) { return at[0] | static_cast<DWORD>(at[1]) << 8; }
DWORD Read32(const BYTE* at) { return Read16(at) | Read16(at + 2) << 16; }

// The directory's bytes: room of them from base lie inside its section.
struct Directory {
  const BYTE* base;
  DWORD room;
};

// The offset that the one entry numbered id of the table at offset table
// points at, which must be a table when isTable says so and a data entry
// otherwise; kMissing when no entry has that number; kBroken when the table
// lies outside the section, or two entries have the number, or one points
// at the wrong kind. A named entry's name has the high bit set: no number
// matches it. *count: the table's entries.
DWORD FindEntry(const Directory& dir, DWORD table, DWORD id, bool isTable, DWORD* count) {
  if (table > dir.room || dir.room - table < kTableSize) return kBroken;
  const BYTE* at = dir.base + table;
  *count = Read16(at + 12) + Read16(at + 14);
  if (*count > (dir.room - table - kTableSize) / kEntrySize) return kBroken;
  DWORD found = kMissing;
  for (DWORD i = 0; i < *count; ++i) {
    const BYTE* entry = at + kTableSize + i * kEntrySize;
    if (Read32(entry) != id) continue;
    DWORD target = Read32(entry + 4);
    if (found != kMissing || ((target & kTableBit) != 0) != isTable) return kBroken;
    found = target & ~kTableBit;
  }
  return found;
}

}  // namespace

ResourceSearch FindConfigurationResource(const BYTE* image, const BYTE** data, DWORD* size) {
  // Without its image (GetModuleHandleA failed) the exe finds no
  // configuration, as it found none when FindResourceA failed.
  if (image == nullptr) return kResourceNone;
  // The PE headers, which the loader checked before it mapped the image:
  // the file header, then the optional header, PE32 or PE32+, whose data
  // directories (the resources' is the third) follow its first 96 or 112
  // bytes, then the section table.
  const BYTE* pe = image + Read32(image + 0x3C);
  const BYTE* optional = pe + 24;
  DWORD directories = Read16(optional) == 0x20B ? 112 : 96;
  DWORD imageSize = Read32(optional + 56);
  DWORD rva = Read32(optional + directories + 16);
  if (Read32(optional + directories - 4) < 3 || rva == 0) return kResourceNone;

  const BYTE* section = optional + Read16(pe + 20);
  DWORD sections = Read16(pe + 6);
  DWORD start = 0;
  DWORD length = 0;
  for (; sections > 0; --sections, section += 40) {
    start = Read32(section + 12);
    length = Read32(section + 8);
    if (rva - start < length) break;
  }
  if (sections == 0 || start > imageSize || length > imageSize - start) return kResourceDamaged;

  Directory dir = {image + rva, start + length - rva};
  DWORD count = 0;
  DWORD names = FindEntry(dir, 0, kConfigResourceType, true, &count);
  DWORD languages = names < kBroken ? FindEntry(dir, names, kConfigResourceId, true, &count) : names;
  if (languages == kMissing) return kResourceNone;
  // Below the ID, one language alone, the neutral one: a copy in another
  // language would be the one that FindResource gives some users.
  DWORD entry = languages < kBroken ? FindEntry(dir, languages, 0, false, &count) : kBroken;
  if (entry >= kBroken || count != 1 || entry > dir.room || dir.room - entry < kDataEntrySize) {
    return kResourceDamaged;
  }
  DWORD address = Read32(dir.base + entry);
  DWORD bytes = Read32(dir.base + entry + 4);
  // Wholly inside the section (an address below it wraps to beyond it).
  if (address - start > length || bytes > length - (address - start)) return kResourceDamaged;
  *data = image + address;
  *size = bytes;
  return kResourceFound;
}
