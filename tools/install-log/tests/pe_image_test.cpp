// The PE rewrite on the built exes: an unchanged resource tree gives the
// same file back, a larger or smaller one moves .reloc with the headers and
// checksum made right, and every image the rewrite would leave wrong is
// refused with its reason.
#include "tools/install-log/pe_image.h"

#include <gtest/gtest.h>

#include "tools/install-log/resource_section.h"
#include "tools/install-log/tests/built_images.h"

namespace {

// Runs the rewrite of the resource section on real executables and on trees built by hand, then
// compares the result with the input or with sizes worked out anew. Read parses an image and also
// requires it to be editable, so using it on a rewritten file checks that the output could be
// rewritten again. From there resources go into a tree, the tree into section bytes for a given
// virtual address, and those bytes into a new file. The refusal tests change single fields of a
// good image or section and look for the reason. A tree must be sorted before it is written, and
// read back at the address it was written for.
PeImage Read(const std::string& bytes) {
  PeImage image;
  std::string why;
  EXPECT_TRUE(ReadPeImage(bytes, &image, &why)) << why;
  EXPECT_TRUE(CheckEditable(image, &why)) << why;
  return image;
}

ResourceTree Tree(const PeImage& image) { return ResourcesOf(image.bytes); }

// Reads four bytes at an offset within the optional header. The offsets used here, 4, 8 and 56,
// mean the same in PE32 and PE32+, so callers need not tell the two apart.
std::uint32_t Field(const PeImage& image, std::size_t offset) {
  return static_cast<std::uint32_t>(ReadLe(image.bytes, image.optionalHeader + offset, 4));
}

void ExpectSameFileBack(const std::string& exe) {
  PeImage image = Read(exe);
  ResourceTree tree = Tree(image);
  const PeSection& resources = image.sections[image.resourceSection];
  // The section's own address is passed because resource data entries hold virtual addresses, not
  // offsets into the section; another base would change their bytes.
  std::string section = WriteResourceSection(tree, resources.virtualAddress);
  // Compared before the whole file, so a failure tells a difference in the section's layout from
  // one in the headers.
  EXPECT_EQ(section, ResourceSectionBytes(image));
  EXPECT_EQ(ReplaceResourceSection(image, section), exe);
  // Checks the checksum stored in the built file against the computed one. Without this, a wrong
  // algorithm would show only as a difference somewhere in the rewritten file.
  EXPECT_EQ(ReadLe(exe, image.ChecksumOffset(), 4), PeChecksum(exe, image.ChecksumOffset()));
}

// Grows or shrinks the resources by delta bytes of one RCDATA resource and
// checks every header field the move touches.
void ExpectMovedAndFixed(const std::string& exe, std::size_t extra) {
  PeImage before = Read(exe);
  ResourceTree tree = Tree(before);
  Resource added;
  added.type = ResourceKey::Number(10);
  added.name = ResourceKey::Number(7);
  added.data.assign(extra, 'x');
  // An extra of 0 does not add an empty resource; it takes one away, which tests the shrinking
  // case.
  if (extra == 0) {
    tree.resources.pop_back();  // the last one, the manifest: a smaller section
  } else {
    tree.resources.push_back(added);
  }
  // The added resource was put at the end, but type 10 belongs before the manifest's type 24.
  // Resource directories are searched in order, so entries out of place may not be found.
  SortResources(&tree);
  const PeSection& oldResources = before.sections[before.resourceSection];
  const PeSection& oldRelocations = before.sections.back();
  std::string section = WriteResourceSection(tree, oldResources.virtualAddress);

  // Read also runs CheckEditable on the result, so a rewrite that left a stale address or an
  // overlay behind fails here.
  PeImage after = Read(ReplaceResourceSection(before, section));
  ASSERT_EQ(after.sections.size(), before.sections.size());
  const PeSection& resources = after.sections[after.resourceSection];
  const PeSection& relocations = after.sections.back();
  std::uint32_t fileAlign = before.fileAlignment;
  std::uint32_t sectionAlign = before.sectionAlignment;
  EXPECT_EQ(resources.virtualAddress, oldResources.virtualAddress);
  EXPECT_EQ(resources.virtualSize, section.size());
  // Rounds up to a multiple of the file alignment: with 512, a size of 512 stays 512 and 513
  // becomes 1024.
  EXPECT_EQ(resources.rawSize, (section.size() + fileAlign - 1) / fileAlign * fileAlign);
  EXPECT_EQ(relocations.name, ".reloc");
  EXPECT_EQ(relocations.rawOffset, resources.rawOffset + resources.rawSize);
  // The relocations start at the first section boundary past the resources. With an alignment of
  // 0x1000, resources at 0x6000 of size 0x1388 end at 0x7388, so .reloc goes to 0x8000.
  EXPECT_EQ(relocations.virtualAddress,
            (resources.virtualAddress + resources.virtualSize + sectionAlign - 1) / sectionAlign *
                sectionAlign);
  // The relocation bytes are carried over unchanged: they name pages in the sections before the
  // resources, and those do not move.
  EXPECT_EQ(after.bytes.substr(relocations.rawOffset, relocations.rawSize),
            exe.substr(oldRelocations.rawOffset, oldRelocations.rawSize));
  EXPECT_EQ(after.bytes.size(), std::size_t{relocations.rawOffset} + relocations.rawSize);
  for (std::size_t i = 0; i < before.resourceSection; ++i) {
    EXPECT_EQ(after.sections[i].virtualAddress, before.sections[i].virtualAddress);
  }
  EXPECT_EQ(after.DirectoryRva(kPeResourceDirectory), resources.virtualAddress);
  EXPECT_EQ(after.DirectorySize(kPeResourceDirectory), section.size());
  EXPECT_EQ(after.DirectoryRva(kPeRelocationDirectory), relocations.virtualAddress);
  EXPECT_EQ(after.DirectorySize(kPeRelocationDirectory), before.DirectorySize(kPeRelocationDirectory));
  EXPECT_EQ(Field(after, 56),  // SizeOfImage
            (relocations.virtualAddress + relocations.virtualSize + sectionAlign - 1) / sectionAlign *
                sectionAlign);
  // SizeOfInitializedData counts raw sizes, and of the sections only the resources change theirs.
  // For example 0x5000 with resources going from 0x600 to 0x1A00 gives 0x6400.
  EXPECT_EQ(Field(after, 8), Field(before, 8) - oldResources.rawSize + resources.rawSize);
  EXPECT_EQ(Field(after, 4), Field(before, 4));  // SizeOfCode
  EXPECT_EQ(ReadLe(after.bytes, after.ChecksumOffset(), 4),
            PeChecksum(after.bytes, after.ChecksumOffset()));
  // Everything before the resources is as it was, but for the fields above.
  std::string headers = after.bytes.substr(0, oldResources.rawOffset);
  std::string original = exe.substr(0, oldResources.rawOffset);
  // The data directories begin 96 bytes into a PE32 optional header and 112 into a PE32+ one,
  // whose address fields are wider.
  std::size_t directories = before.optionalHeader + (before.pe32Plus ? 112 : 96);
  std::size_t resourceHeader = before.sectionTable + 40 * before.resourceSection;
  std::size_t relocationHeader = before.sectionTable + 40 * (before.sections.size() - 1);
  // Zeroes in both copies the fields that may differ, so that a change to any other byte before
  // the resources fails the comparison. Of the resource directory only the size is masked, since
  // its address stays, and of the relocation directory only the address, since its size stays. In
  // the 40-byte section headers, 8 is the virtual size, 12 the virtual address, 16 the raw size
  // and 20 the raw offset.
  for (std::size_t field : {before.optionalHeader + 8, before.optionalHeader + 56,
                            before.ChecksumOffset(), directories + 8 * kPeResourceDirectory + 4,
                            directories + 8 * kPeRelocationDirectory, resourceHeader + 8,
                            resourceHeader + 16, relocationHeader + 12, relocationHeader + 20}) {
    WriteLe(&headers, field, 4, 0);
    WriteLe(&original, field, 4, 0);
  }
  EXPECT_EQ(headers, original);
  ResourceTree back = Tree(after);
  EXPECT_EQ(back.resources.size(), tree.resources.size());
}

// The exe of this fixture has to be PE32: the tests below take its data directories at offset 96,
// and its fixups as 32-bit addresses.
class PeRewrite : public BuiltImage {};
class PeRewrite64 : public BuiltImage64 {};

TEST_F(PeRewrite, UnchangedResourcesGiveTheSameFileBack) { ExpectSameFileBack(exe); }
TEST_F(PeRewrite64, UnchangedResourcesGiveTheSameFileBack) { ExpectSameFileBack(exe); }

TEST_F(PeRewrite, MoreOrFewerResourcesMoveTheRelocationsAndFixTheHeaders) {
  // 5000 is more than one page of 4096 bytes and 70000 is more than 65536, so the relocations are
  // moved by different distances; 0 makes the section smaller.
  for (std::size_t extra : {std::size_t{1}, std::size_t{5000}, std::size_t{70000}, std::size_t{0}}) {
    SCOPED_TRACE(extra);
    ExpectMovedAndFixed(exe, extra);
  }
}

TEST_F(PeRewrite64, MoreResourcesMoveTheRelocationsAndFixTheHeaders) {
  ExpectMovedAndFixed(exe, 5000);
}

TEST_F(PeRewrite, TheLinkersChecksumIsTheOneComputed) {
  PeImage image = Read(exe);
  std::string zeroed = exe;
  WriteLe(&zeroed, image.ChecksumOffset(), 4, 0);
  // The checksum must leave out its own field. Otherwise the stored value would feed into the sum,
  // and a file could not be checked against it.
  EXPECT_EQ(PeChecksum(zeroed, image.ChecksumOffset()), PeChecksum(exe, image.ChecksumOffset()));
  // Two bytes keep the file in whole 16-bit words. They must count although they lie past the last
  // section.
  EXPECT_NE(PeChecksum(exe + std::string(2, '\1'), image.ChecksumOffset()),
            PeChecksum(exe, image.ChecksumOffset()));
}

// Damages of the built image, each refused with its reason.
TEST_F(PeRewrite, ImagesTheRewriteWouldLeaveWrongAreRefused) {
  PeImage image = Read(exe);
  // The four bytes at 0x3C of the DOS header give the offset of the PE signature. The COFF header
  // follows it, so pe + 4 is the machine and pe + 12 the symbol table's offset.
  std::size_t pe = static_cast<std::size_t>(ReadLe(exe, 0x3C, 4));
  std::size_t directories = image.optionalHeader + 96;
  const PeSection& resources = image.sections[image.resourceSection];
  std::size_t relocationHeader = image.sectionTable + 40 * (image.sections.size() - 1);
  // A relocation block is a page address, a block size and then 16-bit entries from byte 8 on,
  // with the type in the top 4 bits and the offset in the page in the low 12. Page 0x1000 with
  // entry 0x3024 is type 3 at address 0x1024.
  std::size_t firstFixupBlock = image.sections.back().rawOffset;
  std::uint32_t firstFixupPage = static_cast<std::uint32_t>(ReadLe(exe, firstFixupBlock, 4));
  std::uint32_t firstFixup = firstFixupPage + (ReadLe(exe, firstFixupBlock + 8, 2) & 0xFFF);
  std::size_t firstFixupAt = 0;
  for (const PeSection& section : image.sections) {
    // Turns the fixup's virtual address into a file offset by way of the section that holds it.
    // The raw size is the bound because only those bytes are in the file.
    if (firstFixup >= section.virtualAddress && firstFixup < section.virtualAddress + section.rawSize) {
      firstFixupAt = section.rawOffset + (firstFixup - section.virtualAddress);
    }
  }
  // 0 can serve as the mark for not found, since offset 0 is the MZ header and no section's data.
  // Without this check the last two cases would overwrite that header and be refused for another
  // reason.
  ASSERT_NE(firstFixupAt, 0u);

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Each case starts from a fresh copy of the good file with one field changed, so the refusal can
  // be traced to that field.
  auto with = [&](std::size_t offset, int size, std::uint64_t value) {
    std::string bytes = exe;
    WriteLe(&bytes, offset, size, value);
    return bytes;
  };
  std::string renamedRelocations = exe;
  // The new name is as long as .reloc, 6 bytes, so the replacement shifts nothing in the headers.
  renamedRelocations.replace(relocationHeader, 6, ".data2");
  // The later cases cover addresses that a move would leave wrong: the entry point, a directory, a
  // fixup's own place, and a stored pointer into either moving section. The pointer cases write
  // image base plus virtual address, because that is what a fixed-up location holds on disk. The
  // case of another type keeps the entry's low 12 bits, so only the type changes.
  std::vector<Case> cases = {
      {"not a program", "plain text, no header at all, long enough to be read as one......",
       "no MZ header"},
      {"no PE signature", with(pe, 4, 0x00004550 + 1), "no PE signature"},
      {"cut short", exe.substr(0, exe.size() - 512), "cut short"},
      {"another machine", with(pe + 4, 2, 0xAA64), "neither"},
      {"signed", with(directories + 8 * kPeCertificateDirectory, 4, 0x3000), "signed"},
      {"an overlay", exe + std::string(16, '\0'), "overlay"},
      {"a symbol table", with(pe + 12, 4, 0x1000), "symbol table"},
      {"a debug directory", with(directories + 8 * kPeDebugDirectory + 4, 4, 28), "debug directory"},
      {"a section after the relocations", renamedRelocations, "is not the base relocations"},
      {"resources off the section's start", with(directories + 8 * kPeResourceDirectory, 4,
                                                 resources.virtualAddress + 16),
       "resource"},
      {"an entry point in the resources", with(image.optionalHeader + 16, 4, resources.virtualAddress),
       "entry point"},
      {"an import table in the resources", with(directories + 8 * 1, 4, resources.virtualAddress),
       "data directory 1"},
      {"a fixup in the resources", with(firstFixupBlock, 4, resources.virtualAddress),
       "lies in what would move"},
      {"a fixup of another type", with(firstFixupBlock + 8, 2, 0x1000 | (ReadLe(exe, firstFixupBlock + 8, 2) & 0xFFF)),
       "type 1"},
      {"an address into the resources",
       with(firstFixupAt, 4, image.imageBase + resources.virtualAddress + 8), "points into"},
      {"an address into the relocations",
       with(firstFixupAt, 4, image.imageBase + image.sections.back().virtualAddress), "points into"},
  };
  for (const Case& c : cases) {
    PeImage damaged;
    std::string why;
    // Either step may refuse. CheckEditable runs only if the image could be read, so why holds the
    // reason of the step that failed.
    bool editable = ReadPeImage(c.bytes, &damaged, &why) && CheckEditable(damaged, &why);
    EXPECT_FALSE(editable) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

TEST_F(PeRewrite, ASignedImageIsReadableButNotEditable) {
  PeImage image = Read(exe);
  std::string signedBytes = exe + std::string(0x300, '\x30');
  // The certificate directory holds a file offset, unlike the other directories, which hold
  // virtual addresses. It points at the old end of the file, where the 0x300 bytes were added, so
  // those bytes count as a signature and not as an overlay.
  WriteLe(&signedBytes, image.optionalHeader + 96 + 8 * kPeCertificateDirectory, 4, exe.size());
  WriteLe(&signedBytes, image.optionalHeader + 96 + 8 * kPeCertificateDirectory + 4, 4, 0x300);
  PeImage signedImage;
  std::string why;
  ASSERT_TRUE(ReadPeImage(signedBytes, &signedImage, &why)) << why;
  EXPECT_TRUE(signedImage.isSigned);
  // Reading has to work on a signed exe, so that its resources can still be inspected; only a
  // rewrite is refused.
  EXPECT_EQ(ResourceSectionBytes(signedImage), ResourceSectionBytes(image));
  EXPECT_FALSE(CheckEditable(signedImage, &why));
  EXPECT_NE(why.find("configure the unsigned exe, then sign"), std::string::npos) << why;
}

// The image as the loader maps it: each section's data at its address, the
// rest zeros, SizeOfImage bytes; a section past SizeOfImage is refused.
TEST_F(PeRewrite, TheImageIsLaidOutAsTheLoaderMapsIt) {
  PeImage image = Read(exe);
  MappedImage mapped;
  std::string why;
  ASSERT_TRUE(MapImage(image, &mapped, &why)) << why;
  std::uint32_t size = Field(image, 56);
  ASSERT_GE(mapped.words.size() * 8, size);
  const char* base = reinterpret_cast<const char*>(mapped.base());
  EXPECT_EQ(std::string(base, 2), "MZ");
  for (const PeSection& section : image.sections) {
    std::uint32_t raw = std::min(section.rawSize, section.virtualSize);
    EXPECT_EQ(std::string(base + section.virtualAddress, raw), exe.substr(section.rawOffset, raw))
        << section.name;
    EXPECT_EQ(std::string(base + section.virtualAddress + raw, section.virtualSize - raw),
              std::string(section.virtualSize - raw, '\0'))
        << section.name;
  }
  std::string shrunk = exe;
  WriteLe(&shrunk, image.optionalHeader + 56, 4, image.sections.back().virtualAddress);
  EXPECT_FALSE(MapImage(Read(shrunk), &mapped, &why));
  EXPECT_NE(why.find("past its SizeOfImage"), std::string::npos) << why;
  std::string huge = exe;
  WriteLe(&huge, image.optionalHeader + 56, 4, 0x40000000u);
  EXPECT_FALSE(MapImage(Read(huge), &mapped, &why));
}

TEST(ResourceSection, NamedResourcesComeFirstAndReadBack) {
  ResourceTree tree;
  auto add = [&](ResourceKey type, ResourceKey name, std::uint16_t language, std::string data) {
    Resource resource;
    resource.type = type;
    resource.name = name;
    resource.language = language;
    resource.data = data;
    tree.resources.push_back(resource);
  };
  // Added out of order on purpose. Sorting must put named types before numbered ones, then go by
  // type, name and language: ZED, type 3, then type 10 with name 1 in languages 0 and 0x40C, then
  // name 2.
  add(ResourceKey::Number(10), ResourceKey::Number(2), 0x409, "two");
  add(ResourceKey{true, 0, u"ZED"}, ResourceKey{true, 0, u"ALPHA"}, 0, "named");
  add(ResourceKey::Number(10), ResourceKey::Number(1), 0x40C, "one, French");
  add(ResourceKey::Number(10), ResourceKey::Number(1), 0, "one, neutral");
  // Nine bytes are no multiple of 8, so the data after this one is aligned only if the writer
  // pads.
  add(ResourceKey::Number(3), ResourceKey{true, 0, u"ICON"}, 0, std::string(9, 'i'));
  SortResources(&tree);
  std::string section = WriteResourceSection(tree, 0x6000);
  ResourceTree back;
  std::string why;
  ASSERT_TRUE(ReadResourceTree(section, 0x6000, &back, &why)) << why;
  std::vector<std::string> order;
  for (const Resource& resource : back.resources) order.push_back(resource.data);
  EXPECT_EQ(order, (std::vector<std::string>{"named", std::string(9, 'i'), "one, neutral",
                                             "one, French", "two"}));
  EXPECT_EQ(WriteResourceSection(back, 0x6000), section);
  // Each data block at an 8-byte boundary.
  for (std::size_t i = 0; i < back.resources.size(); ++i) {
    // Works because no data text occurs earlier in the section: the names are stored as UTF-16 and
    // cannot match these single-byte strings. Data that is missing fails as well, since npos
    // leaves 7 when divided by 8.
    EXPECT_EQ(section.find(back.resources[i].data) % 8, 0u) << back.resources[i].data;
  }
}

TEST(ResourceSection, DamagedTreesAreRefused) {
  ResourceTree tree;
  Resource resource;
  resource.type = ResourceKey::Number(10);
  resource.name = ResourceKey::Number(1);
  resource.data = "data";
  tree.resources.push_back(resource);
  // Same type and name with another language, so the two share their upper tables and part only at
  // the language level.
  resource.language = 1;
  tree.resources.push_back(resource);
  // A table takes 16 bytes and each of its entries 8, which gives 24 for the root and 24 for the
  // type table. The name table has two entries and so ends at 48 + 16 + 16 = 80, where the 16-byte
  // data entries begin.
  std::string good = WriteResourceSection(tree, 0x6000);
  // An entry is an identifier and, 4 bytes on, an offset whose top bit means a further table. So
  // 20 is the root entry's offset, and 72 written there without that bit makes a leaf too early.
  // In the identifier the top bit marks a name, as in the case at 16. The data entry at 80 begins
  // with an address, and 0x5000 lies below the section's 0x6000; its size is at 84. Writing 0 at
  // 72 gives the second language the first one's number.
  auto with = [&](std::size_t offset, std::uint64_t value) {
    std::string bytes = good;
    WriteLe(&bytes, offset, 4, value);
    return bytes;
  };
  // Root table at 0, its entry at 16; type table at 24, its entry at 40;
  // name table at 48, its entries at 64 and 72; the data entries at 80, 96.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"a table out of the section", with(20, 0x80000000u | 0x10000), "outside the section"},
      {"a leaf at the type level", with(20, 72), "three levels"},
      {"a table at the language level", with(68, 0x80000000u | 24), "three levels"},
      {"data out of the section", with(80, 0x5000), "outside the resource section"},
      {"data running past the section", with(84, 0x10000), "outside the resource section"},
      {"a name out of the section", with(16, 0x80000000u | 0x9000), "outside the section"},
      {"one resource twice", with(72, 0), "twice"},
  };
  for (const Case& c : cases) {
    ResourceTree damaged;
    std::string why;
    EXPECT_FALSE(ReadResourceTree(c.bytes, 0x6000, &damaged, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
