// A PE image (PE32 or PE32+) as install-log configure edits it: its resource
// section replaced, the sections after it moved up or down, the headers and
// the checksum made right again. An image holding anything that such an edit
// would leave wrong (a signature, an overlay, a debug directory, a section
// after the resources other than the base relocations, a fixup that points
// into what moves) is refused with the reason, never guessed at.
#ifndef TOOLS_INSTALL_LOG_PE_IMAGE_H
#define TOOLS_INSTALL_LOG_PE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PeSection {
  std::string name;
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t characteristics = 0;
};

// Data directory rows.
constexpr int kPeCertificateDirectory = 4;
constexpr int kPeResourceDirectory = 2;
constexpr int kPeRelocationDirectory = 5;
constexpr int kPeDebugDirectory = 6;

struct PeImage {
  std::string bytes;
  bool pe32Plus = false;
  std::size_t optionalHeader = 0;   // file offset of the optional header
  std::size_t sectionTable = 0;     // file offset of the first section header
  std::uint32_t fileAlignment = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint64_t imageBase = 0;
  std::vector<PeSection> sections;  // in address order, which is also file order
  std::size_t resourceSection = 0;  // index into sections
  std::uint64_t sectionsEnd = 0;    // where the last section's data ends in the file
  bool isSigned = false;            // it has a certificate table
  bool hasSymbols = false;          // it has a COFF symbol table

  std::uint32_t DirectoryCount() const;
  std::uint32_t DirectoryRva(int row) const;
  std::uint32_t DirectorySize(int row) const;
  // File offset of the optional header's CheckSum field.
  std::size_t ChecksumOffset() const { return optionalHeader + 64; }
};

// Reads the headers, the section table and where the resources are. False,
// with the reason in *why, for anything that is no PE32 or PE32+ image with
// a resource section.
bool ReadPeImage(std::string bytes, PeImage* image, std::string* why);

// The image as the loader maps it, for the exe's own reading of its
// resources: SizeOfImage bytes, 8-byte aligned, the headers at 0, each
// section's raw data (no more than its virtual size) at its virtual address,
// zeros elsewhere.
struct MappedImage {
  std::vector<std::uint64_t> words;
  const unsigned char* base() const { return reinterpret_cast<const unsigned char*>(words.data()); }
};
// False, with the reason in *why, when the headers or a section's virtual
// extent lie outside SizeOfImage, or SizeOfImage is over 64 MiB (no
// Uninstall.exe is).
bool MapImage(const PeImage& image, MappedImage* mapped, std::string* why);

// Whether the image's resource section can be replaced with nothing else
// going wrong; else false with the reason. A signed image is refused: the
// signature covers the bytes that change.
bool CheckEditable(const PeImage& image, std::string* why);

// The resource section's bytes as the loader maps them (its virtual size:
// the raw data, then zeros).
std::string ResourceSectionBytes(const PeImage& image);

// The image with its resource section holding resources (laid out for the
// section's address, which stays): the sections after it follow at their
// new places, the section table, the resource and relocation directories,
// SizeOfImage, SizeOfInitializedData and the checksum are updated.
std::string ReplaceResourceSection(const PeImage& image, const std::string& resources);

// The checksum as Windows' imagehlp computes it (scripts/pe-checksum.sh):
// the 16-bit little-endian sum with the field itself counted as zero, carries
// folded back, plus the file's length.
std::uint32_t PeChecksum(const std::string& bytes, std::size_t checksumOffset);

// Little-endian numbers of size bytes inside a byte string; bytes past its
// end read as 0 (callers check the bounds first).
std::uint64_t ReadLe(const std::string& bytes, std::size_t offset, int size);
void WriteLe(std::string* bytes, std::size_t offset, int size, std::uint64_t value);

#endif  // TOOLS_INSTALL_LOG_PE_IMAGE_H
