// Resource directory tables: 16 bytes of fields and counts, then 8-byte
// entries (a name or number, and the offset of a table or of a data entry,
// both relative to the section). Data entries give the data's address (RVA),
// size and code page.
#include "tools/install-log/resource_section.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "tools/install-log/pe_image.h"

namespace {

constexpr std::uint32_t kSubdirectory = 0x80000000u;  // the entry points at a table
constexpr std::uint32_t kNamed = 0x80000000u;         // the entry's name is a string
constexpr std::size_t kTableSize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr int kLevels = 3;  // type, name, language

std::size_t AlignUp(std::size_t value, std::size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

class TreeReader {
 public:
  TreeReader(const std::string& section, std::uint32_t sectionRva, ResourceTree* tree)
      : section_(section), sectionRva_(sectionRva), tree_(tree) {}

  bool Read(std::string* why) {
    Resource path;
    if (!ReadTable(0, 0, &path, &tree_->root)) {
      *why = why_;
      return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }

  bool Fits(std::size_t offset, std::size_t size) const {
    return offset <= section_.size() && size <= section_.size() - offset;
  }

  bool ReadKey(std::uint32_t field, ResourceKey* key) {
    if (!(field & kNamed)) {
      if (field > 0xFFFF) return Fail("a resource number is out of range");
      *key = ResourceKey::Number(static_cast<std::uint16_t>(field));
      return true;
    }
    std::size_t at = field & ~kNamed;
    if (!Fits(at, 2)) return Fail("a resource name lies outside the section");
    std::size_t length = static_cast<std::size_t>(ReadLe(section_, at, 2));
    if (!Fits(at + 2, 2 * length)) return Fail("a resource name lies outside the section");
    key->isString = true;
    key->id = 0;
    key->text.clear();
    for (std::size_t i = 0; i < length; ++i) {
      key->text.push_back(static_cast<char16_t>(ReadLe(section_, at + 2 + 2 * i, 2)));
    }
    return true;
  }

  bool ReadTable(std::size_t at, int level, Resource* path, ResourceDirectoryFields* fields) {
    if (!Fits(at, kTableSize)) return Fail("a resource directory lies outside the section");
    fields->characteristics = static_cast<std::uint32_t>(ReadLe(section_, at, 4));
    fields->timeDateStamp = static_cast<std::uint32_t>(ReadLe(section_, at + 4, 4));
    fields->majorVersion = static_cast<std::uint16_t>(ReadLe(section_, at + 8, 2));
    fields->minorVersion = static_cast<std::uint16_t>(ReadLe(section_, at + 10, 2));
    std::size_t count = static_cast<std::size_t>(ReadLe(section_, at + 12, 2) + ReadLe(section_, at + 14, 2));
    if (!Fits(at + kTableSize, count * kEntrySize)) {
      return Fail("a resource directory's entries lie outside the section");
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t entry = at + kTableSize + i * kEntrySize;
      std::uint32_t name = static_cast<std::uint32_t>(ReadLe(section_, entry, 4));
      std::uint32_t target = static_cast<std::uint32_t>(ReadLe(section_, entry + 4, 4));
      bool table = (target & kSubdirectory) != 0;
      if (table != (level < kLevels - 1)) {
        return Fail("the resource tree does not have the three levels type, name and language");
      }
      if (level == 0 && !ReadKey(name, &path->type)) return false;
      if (level == 1 && !ReadKey(name, &path->name)) return false;
      if (table) {
        ResourceDirectoryFields* below = level == 0 ? &path->typeDirectory : &path->nameDirectory;
        if (!ReadTable(target & ~kSubdirectory, level + 1, path, below)) return false;
        continue;
      }
      if (name & kNamed) return Fail("a resource language is a string");
      path->language = static_cast<std::uint16_t>(name);
      if (!ReadData(target, path)) return false;
      tree_->resources.push_back(*path);
    }
    return true;
  }

  bool ReadData(std::size_t at, Resource* resource) {
    if (!Fits(at, kDataEntrySize)) return Fail("a resource data entry lies outside the section");
    std::uint32_t rva = static_cast<std::uint32_t>(ReadLe(section_, at, 4));
    std::uint32_t size = static_cast<std::uint32_t>(ReadLe(section_, at + 4, 4));
    resource->codePage = static_cast<std::uint32_t>(ReadLe(section_, at + 8, 4));
    if (rva < sectionRva_ || !Fits(rva - sectionRva_, size)) {
      return Fail("a resource's data lies outside the resource section");
    }
    resource->data = section_.substr(rva - sectionRva_, size);
    return true;
  }

  const std::string& section_;
  std::uint32_t sectionRva_;
  ResourceTree* tree_;
  std::string why_;
};

auto Order(const Resource& resource) {
  return std::tie(resource.type, resource.name, resource.language);
}

void PutTable(std::string* out, std::size_t at, const ResourceDirectoryFields& fields,
              std::size_t named, std::size_t numbered) {
  WriteLe(out, at, 4, fields.characteristics);
  WriteLe(out, at + 4, 4, fields.timeDateStamp);
  WriteLe(out, at + 8, 2, fields.majorVersion);
  WriteLe(out, at + 10, 2, fields.minorVersion);
  WriteLe(out, at + 12, 2, named);
  WriteLe(out, at + 14, 2, numbered);
}

// One directory table while the section is laid out: its fields, and for
// each entry its key (null at the language level), the resources below it
// and, once placed, the table it points at.
struct Table {
  std::size_t offset = 0;
  const ResourceDirectoryFields* fields = nullptr;
  struct Entry {
    const ResourceKey* key;
    std::vector<std::size_t> members;
    std::size_t below;
  };
  std::vector<Entry> entries;
};

// The entries of one table over resources[members], grouped by the key of
// the given level (0: type, 1: name, 2: language, one resource each).
Table Group(const ResourceTree& tree, const std::vector<std::size_t>& members, int level) {
  Table table;
  for (std::size_t index : members) {
    const Resource& resource = tree.resources[index];
    const ResourceKey* key = level == 0 ? &resource.type : level == 1 ? &resource.name : nullptr;
    if (!key || table.entries.empty() || !(*table.entries.back().key == *key)) {
      table.entries.push_back({key, {}, 0});
    }
    table.entries.back().members.push_back(index);
  }
  return table;
}

// Lays out the table of level over members and, depth first as GNU ld and
// windres do, the tables below each of its entries; returns its index.
std::size_t PlaceTables(const ResourceTree& tree, const std::vector<std::size_t>& members,
                        int level, const ResourceDirectoryFields* fields, std::vector<Table>* tables,
                        std::size_t* offset) {
  std::size_t index = tables->size();
  tables->push_back(Group(tree, members, level));
  (*tables)[index].fields = fields;
  (*tables)[index].offset = *offset;
  *offset += kTableSize + kEntrySize * (*tables)[index].entries.size();
  if (level == kLevels - 1) return index;
  for (std::size_t e = 0; e < (*tables)[index].entries.size(); ++e) {
    std::vector<std::size_t> below = (*tables)[index].entries[e].members;
    const Resource& first = tree.resources[below[0]];
    const ResourceDirectoryFields* belowFields = level == 0 ? &first.typeDirectory : &first.nameDirectory;
    std::size_t placed = PlaceTables(tree, below, level + 1, belowFields, tables, offset);
    (*tables)[index].entries[e].below = placed;
  }
  return index;
}

}  // namespace

bool ResourceKey::operator<(const ResourceKey& other) const {
  if (isString != other.isString) return isString;
  return isString ? text < other.text : id < other.id;
}

bool ResourceKey::operator==(const ResourceKey& other) const {
  return isString == other.isString && (isString ? text == other.text : id == other.id);
}

bool ReadResourceTree(const std::string& section, std::uint32_t sectionRva, ResourceTree* tree,
                      std::string* why) {
  *tree = ResourceTree();
  if (!TreeReader(section, sectionRva, tree).Read(why)) return false;
  std::vector<const Resource*> sorted;
  for (const Resource& resource : tree->resources) sorted.push_back(&resource);
  std::sort(sorted.begin(), sorted.end(),
            [](const Resource* a, const Resource* b) { return Order(*a) < Order(*b); });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (!(Order(*sorted[i - 1]) < Order(*sorted[i]))) {
      *why = "the resource tree names one resource twice";
      return false;
    }
  }
  return true;
}

void SortResources(ResourceTree* tree) {
  std::stable_sort(tree->resources.begin(), tree->resources.end(),
                   [](const Resource& a, const Resource& b) { return Order(a) < Order(b); });
}

std::string WriteResourceSection(const ResourceTree& tree, std::uint32_t sectionRva) {
  std::vector<std::size_t> all(tree.resources.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<Table> tables;
  std::size_t offset = 0;
  PlaceTables(tree, all, 0, &tree.root, &tables, &offset);

  std::map<const ResourceKey*, std::size_t> stringOffsets;
  for (const Table& table : tables) {
    for (const Table::Entry& entry : table.entries) {
      if (!entry.key || !entry.key->isString) continue;
      stringOffsets[entry.key] = offset;
      offset += 2 + 2 * entry.key->text.size();
    }
  }
  std::size_t dataEntries = AlignUp(offset, 4);
  std::vector<std::size_t> dataOffsets;
  offset = dataEntries + kDataEntrySize * tree.resources.size();
  for (const Resource& resource : tree.resources) {
    offset = AlignUp(offset, 8);
    dataOffsets.push_back(offset);
    offset += resource.data.size();
  }

  std::string out(AlignUp(offset, 8), '\0');
  for (const Table& table : tables) {
    std::size_t named = static_cast<std::size_t>(
        std::count_if(table.entries.begin(), table.entries.end(),
                      [](const Table::Entry& entry) { return entry.key && entry.key->isString; }));
    PutTable(&out, table.offset, *table.fields, named, table.entries.size() - named);
    for (std::size_t e = 0; e < table.entries.size(); ++e) {
      const Table::Entry& entry = table.entries[e];
      std::size_t at = table.offset + kTableSize + e * kEntrySize;
      if (entry.key) {
        WriteLe(&out, at, 4, entry.key->isString ? kNamed | stringOffsets[entry.key] : entry.key->id);
        WriteLe(&out, at + 4, 4, kSubdirectory | tables[entry.below].offset);
      } else {
        std::size_t index = entry.members[0];
        WriteLe(&out, at, 4, tree.resources[index].language);
        WriteLe(&out, at + 4, 4, dataEntries + kDataEntrySize * index);
      }
    }
  }
  for (const auto& placed : stringOffsets) {
    const std::u16string& text = placed.first->text;
    WriteLe(&out, placed.second, 2, text.size());
    for (std::size_t i = 0; i < text.size(); ++i) WriteLe(&out, placed.second + 2 + 2 * i, 2, text[i]);
  }
  for (std::size_t i = 0; i < tree.resources.size(); ++i) {
    const Resource& resource = tree.resources[i];
    std::size_t at = dataEntries + kDataEntrySize * i;
    WriteLe(&out, at, 4, sectionRva + dataOffsets[i]);
    WriteLe(&out, at + 4, 4, resource.data.size());
    WriteLe(&out, at + 8, 4, resource.codePage);
    std::copy(resource.data.begin(), resource.data.end(),
              out.begin() + static_cast<std::ptrdiff_t>(dataOffsets[i]));
  }
  return out;
}
