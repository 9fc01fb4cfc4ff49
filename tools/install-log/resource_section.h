// The resources of a PE image as a list (type, name, language, data), read
// from a resource section and written back as one. The writer lays the
// section out as GNU ld does: the directory tables depth first (each type's
// table followed by its names' language tables), then the name strings, the
// data entries, and the data at 8-byte boundaries; a section it wrote reads
// and writes back as the same bytes.
#ifndef TOOLS_INSTALL_LOG_RESOURCE_SECTION_H
#define TOOLS_INSTALL_LOG_RESOURCE_SECTION_H

#include <cstdint>
#include <string>
#include <vector>

// A type or a name: a number, or a string (stored as the compilers store it).
struct ResourceKey {
  bool isString = false;
  std::uint16_t id = 0;
  std::u16string text;

  static ResourceKey Number(std::uint16_t id) { return {false, id, {}}; }
  // The order of a directory's entries: strings first, then numbers, each
  // ascending.
  bool operator<(const ResourceKey& other) const;
  bool operator==(const ResourceKey& other) const;
};

// The fields of a directory table that carry no structure, kept as read.
struct ResourceDirectoryFields {
  std::uint32_t characteristics = 0;
  std::uint32_t timeDateStamp = 0;
  std::uint16_t majorVersion = 0;
  std::uint16_t minorVersion = 0;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = 0;
  std::string data;
  std::uint32_t codePage = 0;  // of the data entry
  ResourceDirectoryFields typeDirectory;
  ResourceDirectoryFields nameDirectory;
};

struct ResourceTree {
  ResourceDirectoryFields root;
  std::vector<Resource> resources;  // in directory order
};

// Reads a resource section's bytes, mapped at sectionRva. False, with the
// reason, for a damaged tree: entries out of the section, levels other than
// type, name and language, one resource twice.
bool ReadResourceTree(const std::string& section, std::uint32_t sectionRva, ResourceTree* tree,
                      std::string* why);

// Puts resources in directory order (by type, name, language).
void SortResources(ResourceTree* tree);

// The section's bytes for a tree in directory order, mapped at sectionRva.
std::string WriteResourceSection(const ResourceTree& tree, std::uint32_t sectionRva);

#endif  // TOOLS_INSTALL_LOG_RESOURCE_SECTION_H
