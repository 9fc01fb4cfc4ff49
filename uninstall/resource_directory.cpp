// The resource directory: tables of 16 bytes (the counts of named and of
// numbered entries in the two WORDs at 12), each followed by its 8-byte
// entries, a name or number and the offset of a table (high bit set) or of a
// data entry (the data's address and size). Offsets count from the
// directory's start. Linkers align every table and data entry to 4 bytes; an
// offset that is not is refused, so that each is read as aligned DWORDs.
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
// An id that FindEntry takes to match any entry: no number or name is it.
constexpr DWORD kAnyId = 0xFFFFFFFFu;

const DWORD* Dwords(const BYTE* base, DWORD offset) {
  return reinterpret_cast<const DWORD*>(base + offset);
}

// Whether size bytes at offset, a multiple of 4, lie within room.
bool Fits(DWORD offset, DWORD size, DWORD room) {
  return (offset & 3) == 0 && offset <= room && room - offset >= size;
}

// The offset that the one entry numbered id of the table at offset table
// points at: a table (kind kTableBit), or a data entry (kind 0), which must
// then be the table's only entry. kMissing when no entry has that number;
// kBroken when the table lies outside room, two entries have the number, one
// points at the wrong kind, or a data entry has others beside it. A named
// entry's name has the high bit set: no number matches it (kAnyId matches
// every entry).
DWORD FindEntry(const BYTE* dir, DWORD room, DWORD table, DWORD id, DWORD kind) {
  if (!Fits(table, kTableSize, room)) return kBroken;
  const DWORD* at = Dwords(dir, table);
  DWORD count = (at[3] & 0xFFFF) + (at[3] >> 16);
  if (count > (room - table - kTableSize) / kEntrySize || (kind == 0 && count != 1)) return kBroken;
  DWORD found = kMissing;
  for (const DWORD* entry = at + 4; entry < at + 4 + 2 * count; entry += 2) {
    if (entry[0] != id && id != kAnyId) continue;
    if (found != kMissing || (entry[1] & kTableBit) != kind) return kBroken;
    found = entry[1] & ~kTableBit;
  }
  return found;
}

// The one resource of type and id, in language (kAnyId: whichever single one).
ResourceSearch FindOnlyResource(const BYTE* image, DWORD type, DWORD id, DWORD language,
                                const BYTE** data, DWORD* size) {
  // Without its image (GetModuleHandleA failed) the exe finds no
  // configuration, as it found none when FindResourceA failed.
  if (image == nullptr) return kResourceNone;
  // The PE headers, which the loader checked before it mapped the image:
  // the file header, then the optional header, PE32 or PE32+, whose data
  // directories (the resources' is the third) follow its first 96 or 112
  // bytes, then the section table.
  DWORD pe = *Dwords(image, 0x3C);
  if ((pe & 3) != 0) return kResourceDamaged;
  const WORD* file = reinterpret_cast<const WORD*>(image + pe + 4);
  const DWORD* optional = Dwords(image, pe + 24);
  const DWORD* directories = optional + ((optional[0] & 0xFFFF) == 0x20B ? 28 : 24);
  DWORD rva = directories[4];
  if (directories[-1] < 3 || rva == 0) return kResourceNone;
  if (((rva | file[8]) & 3) != 0) return kResourceDamaged;

  // The section that holds the directory, by its virtual extent, which the
  // loader mapped within SizeOfImage (install-log's MapImage refuses an
  // image where a section is not): what lies inside it lies in the image.
  const DWORD* section = Dwords(image, pe + 24 + file[8]);
  for (DWORD left = file[1];; section += 10) {
    if (left-- == 0) return kResourceDamaged;
    if (rva - section[3] < section[2]) break;
  }
  DWORD start = section[3];
  DWORD length = section[2];

  const BYTE* dir = image + rva;
  DWORD room = start + length - rva;
  // Type, then ID, then language: below the ID one language alone.
  DWORD entry = FindEntry(dir, room, 0, type, kTableBit);
  if (entry < kBroken) entry = FindEntry(dir, room, entry, id, kTableBit);
  if (entry == kMissing) return kResourceNone;
  if (entry < kBroken) entry = FindEntry(dir, room, entry, language, 0);
  if (entry >= kBroken || !Fits(entry, kDataEntrySize, room)) return kResourceDamaged;
  DWORD address = Dwords(dir, entry)[0];
  DWORD bytes = Dwords(dir, entry)[1];
  // Wholly inside the section (an address below it wraps to beyond it).
  if (address - start > length || bytes > length - (address - start)) return kResourceDamaged;
  *data = image + address;
  *size = bytes;
  return kResourceFound;
}

}  // namespace

ResourceSearch FindConfigurationResource(const BYTE* image, const BYTE** data, DWORD* size) {
  // The neutral language alone: a copy in another language would be the one
  // that FindResource gives some users.
  return FindOnlyResource(image, kConfigResourceType, kConfigResourceId, 0, data, size);
}

ResourceSearch FindSingleResource(const BYTE* image, WORD type, WORD id, const BYTE** data,
                                  DWORD* size) {
  return FindOnlyResource(image, type, id, kAnyId, data, size);
}
