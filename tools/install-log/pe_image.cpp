// Reading a PE image's layout, checking that the resource section can be
// replaced without touching anything else, and writing the edited image.
#include "tools/install-log/pe_image.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x010B;
constexpr std::uint16_t kMagicPe32Plus = 0x020B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kInitializedData = 0x00000040;  // IMAGE_SCN_CNT_INITIALIZED_DATA
constexpr int kFixupAbsolute = 0;  // padding
constexpr int kFixupHighLow = 3;   // a 32-bit address
constexpr int kFixupDir64 = 10;    // a 64-bit address

std::uint32_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
  return static_cast<std::uint32_t>((value + alignment - 1) / alignment * alignment);
}

bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string Hex(std::uint64_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

// The index of the section whose addresses hold [rva, rva + size), or -1.
int SectionHolding(const PeImage& image, std::uint64_t rva, std::uint64_t size) {
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    const PeSection& section = image.sections[i];
    std::uint64_t extent = std::max(section.virtualSize, section.rawSize);
    if (rva >= section.virtualAddress && rva + size <= section.virtualAddress + extent) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The file offset of rva inside a section's raw data, when width bytes there
// are in the file.
bool FileOffset(const PeImage& image, std::uint32_t rva, std::uint32_t width, std::size_t* offset) {
  for (const PeSection& section : image.sections) {
    if (rva >= section.virtualAddress &&
        std::uint64_t{rva} + width <= std::uint64_t{section.virtualAddress} + section.rawSize &&
        std::uint64_t{rva} + width <= std::uint64_t{section.virtualAddress} + section.virtualSize) {
      *offset = section.rawOffset + (rva - section.virtualAddress);
      return true;
    }
  }
  return false;
}

bool ReadSections(PeImage* image, std::uint16_t count, std::uint32_t sizeOfHeaders, std::string* why) {
  const std::string& bytes = image->bytes;
  std::size_t tableEnd = image->sectionTable + count * kSectionHeaderSize;
  if (count == 0 || tableEnd > sizeOfHeaders || sizeOfHeaders > bytes.size()) {
    *why = "its section table does not fit in its headers";
    return false;
  }
  // The headers are mapped first, at address 0.
  std::uint32_t nextAddress = AlignUp(sizeOfHeaders, image->sectionAlignment);
  std::uint64_t nextRaw = sizeOfHeaders;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t at = image->sectionTable + i * kSectionHeaderSize;
    PeSection section;
    section.name = bytes.substr(at, 8);
    section.name.resize(section.name.find('\0') == std::string::npos ? section.name.size()
                                                                      : section.name.find('\0'));
    section.virtualSize = static_cast<std::uint32_t>(ReadLe(bytes, at + 8, 4));
    section.virtualAddress = static_cast<std::uint32_t>(ReadLe(bytes, at + 12, 4));
    section.rawSize = static_cast<std::uint32_t>(ReadLe(bytes, at + 16, 4));
    section.rawOffset = static_cast<std::uint32_t>(ReadLe(bytes, at + 20, 4));
    section.characteristics = static_cast<std::uint32_t>(ReadLe(bytes, at + 36, 4));
    if (ReadLe(bytes, at + 24, 4) != 0 || ReadLe(bytes, at + 32, 2) != 0) {
      *why = "section " + section.name + " carries object-file relocations";
      return false;
    }
    if (section.virtualAddress % image->sectionAlignment != 0 ||
        section.virtualAddress < nextAddress) {
      *why = "section " + section.name + " is not in address order at its alignment";
      return false;
    }
    if (section.rawSize != 0 &&
        (section.rawOffset % image->fileAlignment != 0 || section.rawOffset != nextRaw ||
         section.rawSize % image->fileAlignment != 0)) {
      *why = "section " + section.name + " does not follow the one before it in the file";
      return false;
    }
    nextAddress = AlignUp(std::uint64_t{section.virtualAddress} +
                              std::max(section.virtualSize, section.rawSize),
                          image->sectionAlignment);
    if (section.rawSize != 0) nextRaw = std::uint64_t{section.rawOffset} + section.rawSize;
    image->sections.push_back(section);
  }
  image->sectionsEnd = nextRaw;
  if (nextRaw > bytes.size()) {
    *why = "it is cut short: its sections end past the end of the file";
    return false;
  }
  return true;
}

// What moves is the resource section's contents and every section after it:
// no fixup may lie there, nor point there.
bool CheckFixups(const PeImage& image, std::string* why) {
  std::uint32_t rva = image.DirectoryRva(kPeRelocationDirectory);
  std::uint32_t size = image.DirectorySize(kPeRelocationDirectory);
  std::size_t at = 0;
  if (size == 0) return true;
  if (!FileOffset(image, rva, size, &at)) {
    *why = "its base relocations are not in the file";
    return false;
  }
  std::uint32_t moving = image.sections[image.resourceSection].virtualAddress;
  std::size_t end = at + size;
  while (at < end) {
    std::uint32_t page = static_cast<std::uint32_t>(ReadLe(image.bytes, at, 4));
    std::uint32_t blockSize = static_cast<std::uint32_t>(ReadLe(image.bytes, at + 4, 4));
    if (blockSize < 8 || blockSize % 2 != 0 || at + blockSize > end) {
      *why = "its base relocations are damaged";
      return false;
    }
    for (std::size_t entry = at + 8; entry < at + blockSize; entry += 2) {
      std::uint32_t word = static_cast<std::uint32_t>(ReadLe(image.bytes, entry, 2));
      int type = static_cast<int>(word >> 12);
      std::uint32_t location = page + (word & 0xFFF);
      if (type == kFixupAbsolute) continue;
      int width = image.pe32Plus ? 8 : 4;
      if (type != (image.pe32Plus ? kFixupDir64 : kFixupHighLow)) {
        *why = "it has a base relocation of type " + std::to_string(type);
        return false;
      }
      std::size_t offset = 0;
      if (location >= moving) {
        *why = "a base relocation at " + Hex(location) + " lies in what would move";
        return false;
      }
      if (!FileOffset(image, location, static_cast<std::uint32_t>(width), &offset)) {
        *why = "a base relocation at " + Hex(location) + " lies outside the sections' data";
        return false;
      }
      std::uint64_t address = ReadLe(image.bytes, offset, width);
      if (address < image.imageBase || address - image.imageBase >= moving) {
        *why = "the address at " + Hex(location) + " points into or past the resources";
        return false;
      }
    }
    at += blockSize;
  }
  return true;
}

bool CheckDirectories(const PeImage& image, std::string* why) {
  const PeSection& resources = image.sections[image.resourceSection];
  if (image.DirectoryRva(kPeResourceDirectory) != resources.virtualAddress ||
      image.DirectorySize(kPeResourceDirectory) > resources.virtualSize ||
      resources.rawSize == 0) {
    *why = "its resource directory does not fill the start of section " + resources.name;
    return false;
  }
  if (image.DirectorySize(kPeDebugDirectory) != 0 || image.DirectoryRva(kPeDebugDirectory) != 0) {
    *why = "it carries a debug directory, whose file offsets would go wrong";
    return false;
  }
  // After the resources: the base relocations alone, which move as a block.
  for (std::size_t i = image.resourceSection + 1; i < image.sections.size(); ++i) {
    const PeSection& section = image.sections[i];
    if (section.name != ".reloc" || section.rawSize == 0 ||
        image.DirectoryRva(kPeRelocationDirectory) != section.virtualAddress ||
        image.DirectorySize(kPeRelocationDirectory) > section.virtualSize ||
        i != image.sections.size() - 1) {
      *why = "section " + section.name + " after the resources is not the base relocations";
      return false;
    }
  }
  std::uint32_t moving = resources.virtualAddress;
  for (int row = 0; row < static_cast<int>(image.DirectoryCount()); ++row) {
    std::uint32_t rva = image.DirectoryRva(row);
    std::uint32_t size = image.DirectorySize(row);
    if (row == kPeResourceDirectory || row == kPeRelocationDirectory || (rva == 0 && size == 0)) {
      continue;
    }
    int holder = SectionHolding(image, rva, size);
    if (holder < 0 || rva >= moving) {
      *why = "data directory " + std::to_string(row) + " lies in what would move";
      return false;
    }
  }
  std::uint32_t entry = static_cast<std::uint32_t>(ReadLe(image.bytes, image.optionalHeader + 16, 4));
  if (entry >= moving) {
    *why = "its entry point lies in what would move";
    return false;
  }
  return CheckFixups(image, why);
}

}  // namespace

std::uint64_t ReadLe(const std::string& bytes, std::size_t offset, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    std::size_t at = offset + static_cast<std::size_t>(i);
    value = value << 8 | (at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u);
  }
  return value;
}

void WriteLe(std::string* bytes, std::size_t offset, int size, std::uint64_t value) {
  for (int i = 0; i < size; ++i) {
    (*bytes)[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

std::uint32_t PeImage::DirectoryCount() const {
  std::uint32_t count =
      static_cast<std::uint32_t>(ReadLe(bytes, optionalHeader + (pe32Plus ? 108 : 92), 4));
  return std::min<std::uint32_t>(count, 16);
}

std::uint32_t PeImage::DirectoryRva(int row) const {
  if (static_cast<std::uint32_t>(row) >= DirectoryCount()) return 0;
  std::size_t table = optionalHeader + (pe32Plus ? 112 : 96);
  return static_cast<std::uint32_t>(ReadLe(bytes, table + 8 * static_cast<std::size_t>(row), 4));
}

std::uint32_t PeImage::DirectorySize(int row) const {
  if (static_cast<std::uint32_t>(row) >= DirectoryCount()) return 0;
  std::size_t table = optionalHeader + (pe32Plus ? 112 : 96);
  return static_cast<std::uint32_t>(ReadLe(bytes, table + 8 * static_cast<std::size_t>(row) + 4, 4));
}

bool ReadPeImage(std::string bytes, PeImage* image, std::string* why) {
  *image = PeImage();
  image->bytes = std::move(bytes);
  const std::string& data = image->bytes;
  if (data.size() < 0x40 || data.compare(0, 2, "MZ") != 0) {
    *why = "it is not a Windows program (no MZ header)";
    return false;
  }
  std::size_t pe = static_cast<std::size_t>(ReadLe(data, 0x3C, 4));
  if (pe + 24 > data.size() || data.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    *why = "it is not a PE image (no PE signature)";
    return false;
  }
  std::uint16_t machine = static_cast<std::uint16_t>(ReadLe(data, pe + 4, 2));
  std::uint16_t count = static_cast<std::uint16_t>(ReadLe(data, pe + 6, 2));
  std::uint16_t optionalSize = static_cast<std::uint16_t>(ReadLe(data, pe + 20, 2));
  image->optionalHeader = pe + 24;
  image->sectionTable = image->optionalHeader + optionalSize;
  std::uint16_t magic = static_cast<std::uint16_t>(ReadLe(data, image->optionalHeader, 2));
  if (!(machine == kMachineI386 && magic == kMagicPe32) &&
      !(machine == kMachineAmd64 && magic == kMagicPe32Plus)) {
    *why = "it is neither a 32-bit x86 (PE32) nor a 64-bit x64 (PE32+) image";
    return false;
  }
  image->pe32Plus = magic == kMagicPe32Plus;
  std::size_t directories = image->pe32Plus ? 112 : 96;
  if (optionalSize < directories || image->sectionTable > data.size()) {
    *why = "its optional header is cut short";
    return false;
  }
  std::uint32_t directoryCount =
      static_cast<std::uint32_t>(ReadLe(data, image->optionalHeader + directories - 4, 4));
  if (directoryCount < 7 || directoryCount > 16 || directories + 8 * directoryCount > optionalSize) {
    *why = "its optional header does not hold the data directories it needs";
    return false;
  }
  image->isSigned = image->DirectoryRva(kPeCertificateDirectory) != 0 ||
                    image->DirectorySize(kPeCertificateDirectory) != 0;
  image->hasSymbols = ReadLe(data, pe + 12, 4) != 0 || ReadLe(data, pe + 16, 4) != 0;
  image->imageBase = image->pe32Plus ? ReadLe(data, image->optionalHeader + 24, 8)
                                     : ReadLe(data, image->optionalHeader + 28, 4);
  image->sectionAlignment = static_cast<std::uint32_t>(ReadLe(data, image->optionalHeader + 32, 4));
  image->fileAlignment = static_cast<std::uint32_t>(ReadLe(data, image->optionalHeader + 36, 4));
  if (!IsPowerOfTwo(image->fileAlignment) || image->fileAlignment < 512 ||
      image->fileAlignment > 65536 || !IsPowerOfTwo(image->sectionAlignment) ||
      image->sectionAlignment < image->fileAlignment) {
    *why = "its file or section alignment is not one Windows loads";
    return false;
  }
  std::uint32_t sizeOfHeaders = static_cast<std::uint32_t>(ReadLe(data, image->optionalHeader + 60, 4));
  if (!ReadSections(image, count, sizeOfHeaders, why)) return false;

  std::uint32_t resources = image->DirectoryRva(kPeResourceDirectory);
  int holder = resources == 0 ? -1 : SectionHolding(*image, resources, 1);
  if (holder < 0 || image->sections[static_cast<std::size_t>(holder)].name != ".rsrc") {
    *why = "it has no resource section (.rsrc)";
    return false;
  }
  image->resourceSection = static_cast<std::size_t>(holder);
  return true;
}

bool CheckEditable(const PeImage& image, std::string* why) {
  if (image.isSigned) {
    *why = "it is signed (it has a certificate table): configure the unsigned exe, then sign";
    return false;
  }
  if (image.sectionsEnd < image.bytes.size()) {
    *why = "it has " + std::to_string(image.bytes.size() - image.sectionsEnd) +
           " bytes after its last section (an overlay)";
    return false;
  }
  if (image.hasSymbols) {
    *why = "it carries a COFF symbol table";
    return false;
  }
  return CheckDirectories(image, why);
}

bool MapImage(const PeImage& image, MappedImage* mapped, std::string* why) {
  constexpr std::uint64_t kLargest = 64u << 20;
  std::uint64_t size = ReadLe(image.bytes, image.optionalHeader + 56, 4);
  std::uint64_t headers = ReadLe(image.bytes, image.optionalHeader + 60, 4);
  if (size > kLargest || headers > size) {
    *why = "its SizeOfImage does not hold its headers, or is over 64 MiB";
    return false;
  }
  mapped->words.assign(static_cast<std::size_t>(size + 7) / 8, 0);
  char* base = reinterpret_cast<char*>(mapped->words.data());
  std::copy_n(image.bytes.data(), static_cast<std::size_t>(headers), base);
  for (const PeSection& section : image.sections) {
    if (std::uint64_t{section.virtualAddress} + section.virtualSize > size) {
      *why = "section " + section.name + " lies past its SizeOfImage";
      return false;
    }
    std::uint32_t copied = std::min(section.rawSize, section.virtualSize);
    std::copy_n(image.bytes.data() + section.rawOffset, copied, base + section.virtualAddress);
  }
  return true;
}

std::string ResourceSectionBytes(const PeImage& image) {
  const PeSection& section = image.sections[image.resourceSection];
  std::string bytes = image.bytes.substr(section.rawOffset,
                                         std::min(section.rawSize, section.virtualSize));
  bytes.resize(section.virtualSize, '\0');
  return bytes;
}

std::string ReplaceResourceSection(const PeImage& image, const std::string& resources) {
  std::vector<PeSection> sections = image.sections;
  PeSection& replaced = sections[image.resourceSection];
  std::uint32_t oldRaw = replaced.rawSize;
  replaced.virtualSize = static_cast<std::uint32_t>(resources.size());
  replaced.rawSize = AlignUp(resources.size(), image.fileAlignment);

  std::string out = image.bytes.substr(0, replaced.rawOffset);
  out += resources;
  out.resize(std::size_t{replaced.rawOffset} + replaced.rawSize, '\0');
  std::uint32_t relocationShift = 0;
  for (std::size_t i = image.resourceSection + 1; i < sections.size(); ++i) {
    const PeSection& before = sections[i - 1];
    PeSection& moved = sections[i];
    std::uint32_t address = AlignUp(std::uint64_t{before.virtualAddress} + before.virtualSize,
                                    image.sectionAlignment);
    relocationShift = address - moved.virtualAddress;
    out += image.bytes.substr(moved.rawOffset, moved.rawSize);
    moved.virtualAddress = address;
    moved.rawOffset = before.rawOffset + before.rawSize;
  }

  for (std::size_t i = image.resourceSection; i < sections.size(); ++i) {
    std::size_t at = image.sectionTable + i * kSectionHeaderSize;
    WriteLe(&out, at + 8, 4, sections[i].virtualSize);
    WriteLe(&out, at + 12, 4, sections[i].virtualAddress);
    WriteLe(&out, at + 16, 4, sections[i].rawSize);
    WriteLe(&out, at + 20, 4, sections[i].rawOffset);
  }
  std::size_t table = image.optionalHeader + (image.pe32Plus ? 112 : 96);
  WriteLe(&out, table + 8 * kPeResourceDirectory + 4, 4, resources.size());
  if (image.DirectorySize(kPeRelocationDirectory) != 0 &&
      image.DirectoryRva(kPeRelocationDirectory) > replaced.virtualAddress) {
    WriteLe(&out, table + 8 * kPeRelocationDirectory, 4,
            image.DirectoryRva(kPeRelocationDirectory) + relocationShift);
  }
  const PeSection& last = sections.back();
  WriteLe(&out, image.optionalHeader + 56, 4,
          AlignUp(std::uint64_t{last.virtualAddress} + last.virtualSize, image.sectionAlignment));
  if (replaced.characteristics & kInitializedData) {
    std::uint64_t initialized = ReadLe(out, image.optionalHeader + 8, 4);
    WriteLe(&out, image.optionalHeader + 8, 4, initialized - oldRaw + replaced.rawSize);
  }
  WriteLe(&out, image.ChecksumOffset(), 4, PeChecksum(out, image.ChecksumOffset()));
  return out;
}

std::uint32_t PeChecksum(const std::string& bytes, std::size_t checksumOffset) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 2 && i + k < bytes.size(); ++k) {
      bool inField = i + k >= checksumOffset && i + k < checksumOffset + 4;
      std::uint32_t octet = inField ? 0u : static_cast<unsigned char>(bytes[i + k]);
      word |= octet << (8 * k);
    }
    sum += word;
    if (sum >= 0x10000) sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<std::uint32_t>(sum + bytes.size());
}
