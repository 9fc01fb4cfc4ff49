// Our own executable's image in the simulated machine, for GetModuleHandleA:
// the headers of a PE32 image with one section, .rsrc, at 0x1000, whose
// resource directory holds the resources that tests set, laid out as
// linkers lay it out: the tables (the root, each type's, each ID's), then
// the data entries, then the data at 8-byte boundaries. Or, for the tests of
// damaged directories, whatever bytes a test gives as the image.
#include <algorithm>
#include <tuple>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

constexpr DWORD kSectionRva = 0x1000;
constexpr DWORD kHeaders = 0x200;
constexpr DWORD kPe = 0x40;
constexpr DWORD kOptional = kPe + 24;
constexpr DWORD kOptionalSize = 224;  // PE32, 16 data directories
constexpr DWORD kSectionTable = kOptional + kOptionalSize;

void Put(std::string* bytes, size_t at, int size, DWORD value) {
  if (bytes->size() < at + static_cast<size_t>(size)) bytes->resize(at + static_cast<size_t>(size), '\0');
  for (int i = 0; i < size; ++i) (*bytes)[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

DWORD AlignUp(DWORD value, DWORD alignment) { return (value + alignment - 1) / alignment * alignment; }

using Resource = Machine::State::Resource;

// The entries of one table: its numbers, and for each the resources below it.
struct Table {
  std::vector<std::pair<WORD, std::vector<size_t>>> entries;
};

// The tables of level (0: by type, 1: by ID) over the sorted resources in members.
Table Group(const std::vector<Resource>& list, const std::vector<size_t>& members, int level) {
  Table table;
  for (size_t i : members) {
    WORD number = level == 0 ? list[i].type : level == 1 ? list[i].id : list[i].language;
    if (table.entries.empty() || table.entries.back().first != number) table.entries.push_back({number, {}});
    table.entries.back().second.push_back(i);
  }
  return table;
}

std::string ResourceSection(std::vector<Resource> list) {
  std::sort(list.begin(), list.end(), [](const Resource& a, const Resource& b) {
    return std::tie(a.type, a.id, a.language) < std::tie(b.type, b.id, b.language);
  });
  std::vector<size_t> all(list.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  Table root = Group(list, all, 0);
  std::vector<Table> types, ids;
  for (const auto& type : root.entries) types.push_back(Group(list, type.second, 1));
  for (const Table& type : types) {
    for (const auto& id : type.entries) ids.push_back(Group(list, id.second, 2));
  }
  auto size = [](const Table& t) { return static_cast<DWORD>(16 + 8 * t.entries.size()); };
  DWORD at = size(root);
  std::vector<DWORD> typeAt, idAt;
  for (const Table& t : types) typeAt.push_back(at), at += size(t);
  for (const Table& t : ids) idAt.push_back(at), at += size(t);
  DWORD dataEntries = at;
  at += 16 * static_cast<DWORD>(list.size());

  std::string out;
  auto putTable = [&](DWORD offset, const Table& t, const std::vector<DWORD>& below, size_t first) {
    Put(&out, offset + 14, 2, static_cast<DWORD>(t.entries.size()));
    for (size_t e = 0; e < t.entries.size(); ++e) {
      DWORD entry = offset + 16 + 8 * static_cast<DWORD>(e);
      Put(&out, entry, 4, t.entries[e].first);
      // Below a table of IDs come the data entries, in the resources' order.
      DWORD target = below.empty() ? dataEntries + 16 * static_cast<DWORD>(t.entries[e].second[0])
                                   : 0x80000000u | below[first + e];
      Put(&out, entry + 4, 4, target);
    }
  };
  putTable(0, root, typeAt, 0);
  size_t next = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    putTable(typeAt[t], types[t], idAt, next);
    next += types[t].entries.size();
  }
  for (size_t i = 0; i < ids.size(); ++i) putTable(idAt[i], ids[i], {}, 0);
  for (size_t i = 0; i < list.size(); ++i) {
    at = AlignUp(at, 8);
    Put(&out, dataEntries + 16 * i, 4, kSectionRva + at);
    Put(&out, dataEntries + 16 * i + 4, 4, static_cast<DWORD>(list[i].data.size()));
    out.resize(at);
    out += list[i].data;
    at += static_cast<DWORD>(list[i].data.size());
  }
  return out;
}

}  // namespace

std::string BuildImage(const std::vector<Machine::State::Resource>& resources) {
  std::string section = ResourceSection(resources);
  DWORD sizeOfImage = kSectionRva + AlignUp(std::max<DWORD>(static_cast<DWORD>(section.size()), 1), 0x1000);
  std::string image(sizeOfImage, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put(&image, 0x3C, 4, kPe);
  image.replace(kPe, 4, std::string("PE\0\0", 4));
  Put(&image, kPe + 4, 2, 0x014C);  // i386
  Put(&image, kPe + 6, 2, 1);       // one section
  Put(&image, kPe + 20, 2, kOptionalSize);
  Put(&image, kOptional, 2, 0x010B);  // PE32
  Put(&image, kOptional + 32, 4, 0x1000);
  Put(&image, kOptional + 36, 4, 0x200);
  Put(&image, kOptional + 56, 4, sizeOfImage);
  Put(&image, kOptional + 60, 4, kHeaders);
  Put(&image, kOptional + 92, 4, 16);
  if (!resources.empty()) {
    Put(&image, kOptional + 96 + 16, 4, kSectionRva);
    Put(&image, kOptional + 96 + 20, 4, static_cast<DWORD>(section.size()));
  }
  image.replace(kSectionTable, 5, ".rsrc");
  Put(&image, kSectionTable + 8, 4, static_cast<DWORD>(section.size()));
  Put(&image, kSectionTable + 12, 4, kSectionRva);
  Put(&image, kSectionTable + 16, 4, AlignUp(static_cast<DWORD>(section.size()), 0x200));
  Put(&image, kSectionTable + 20, 4, kHeaders);
  Put(&image, kSectionTable + 36, 4, 0x40000040u);  // initialized data, readable
  image.replace(kSectionRva, section.size(), section);
  return image;
}

void Machine::SetResource(WORD type, WORD id, const std::string& data, WORD language) {
  std::vector<State::Resource>& list = state_->resources;
  auto same = [&](const State::Resource& r) {
    return r.type == type && r.id == id && r.language == language;
  };
  list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
  list.push_back({type, id, language, data});
  SetImage(BuildImage(list));
}

void Machine::SetImage(const std::string& image) {
  state_->image.assign(image.size() / 8 + 1, 0);
  std::copy(image.begin(), image.end(), reinterpret_cast<char*>(state_->image.data()));
  state_->imageSize = image.size();
}

std::string Machine::Image() const {
  return std::string(reinterpret_cast<const char*>(state_->image.data()), state_->imageSize);
}

std::string Machine::ImageFile(const std::vector<ImageResource>& resources) {
  std::vector<State::Resource> list;
  for (const ImageResource& r : resources) list.push_back({r.type, r.id, r.language, r.data});
  // The mapped image holds the headers at 0 and the section at kSectionRva;
  // in the file the section's raw data follows the headers.
  std::string image = BuildImage(list);
  DWORD raw = static_cast<DWORD>(image[kSectionTable + 16] & 0xFF) |
              static_cast<DWORD>(image[kSectionTable + 17] & 0xFF) << 8 |
              static_cast<DWORD>(image[kSectionTable + 18] & 0xFF) << 16;
  return image.substr(0, kHeaders) + image.substr(kSectionRva, raw);
}

namespace {

DWORD Read(const std::string& bytes, size_t at, int size) {
  DWORD value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

// The image of an exe file as the loader maps it (the headers, each
// section's raw data at its virtual address, zeros elsewhere), or false for
// bytes the loader refuses: no MZ or PE header, a section or the headers
// outside the file or outside SizeOfImage, an image of over 64 MiB.
bool MapImageFile(const std::string& file, std::vector<uint64_t>* image) {
  if (file.size() < 0x40 || file.compare(0, 2, "MZ") != 0) return false;
  size_t pe = Read(file, 0x3C, 4);
  if (pe + 24 > file.size() || file.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
  size_t optional = pe + 24;
  size_t sections = optional + Read(file, pe + 20, 2);
  DWORD count = Read(file, pe + 6, 2);
  if (optional + 64 > file.size() || sections + 40 * count > file.size()) return false;
  DWORD sizeOfImage = Read(file, optional + 56, 4);
  DWORD headers = Read(file, optional + 60, 4);
  if (sizeOfImage > (64u << 20) || headers > sizeOfImage || headers > file.size()) return false;
  image->assign(sizeOfImage / 8 + 1, 0);
  char* base = reinterpret_cast<char*>(image->data());
  std::copy(file.begin(), file.begin() + headers, base);
  for (DWORD i = 0; i < count; ++i) {
    size_t entry = sections + 40 * i;
    DWORD virtualSize = Read(file, entry + 8, 4);
    DWORD address = Read(file, entry + 12, 4);
    DWORD rawSize = std::min(Read(file, entry + 16, 4), virtualSize);
    DWORD rawAt = Read(file, entry + 20, 4);
    if (address > sizeOfImage || virtualSize > sizeOfImage - address ||
        rawAt > file.size() || rawSize > file.size() - rawAt) {
      return false;
    }
    std::copy(file.begin() + rawAt, file.begin() + rawAt + rawSize, base + address);
  }
  return true;
}

}  // namespace

HMODULE WINAPI SimLoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags) {
  Machine::State& state = ActiveState();
  CallScope call(state, "LoadLibraryExA", {Text(path), HexHandle(file), Hex(flags)});
  if (call.Failing()) return call.Return(static_cast<HMODULE>(nullptr));
  // The machine runs no other module's code than the Restart Manager's:
  // anything else is mapped as a resource image only.
  if (flags == 0 && file == nullptr) {
    return call.Return(LoadSystemLibrary(state, path));
  }
  if (!(flags & LOAD_LIBRARY_AS_IMAGE_RESOURCE) || file != nullptr) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(static_cast<HMODULE>(nullptr));
  }
  std::shared_ptr<Node> node = FileToRead(state, path);
  if (!node) return call.Return(static_cast<HMODULE>(nullptr));
  std::vector<uint64_t> image;
  if (!MapImageFile(node->content, &image)) {
    state.lastError = ERROR_BAD_EXE_FORMAT;
    return call.Return(static_cast<HMODULE>(nullptr));
  }
  uintptr_t base = reinterpret_cast<uintptr_t>(image.data());
  state.resourceImages[base] = std::move(image);
  state.lastError = 0;
  // Windows marks a resource image's handle by setting its bit 1.
  return call.Return(reinterpret_cast<HMODULE>(base | 2));
}

BOOL WINAPI SimFreeLibrary(HMODULE module) {
  Machine::State& state = ActiveState();
  CallScope call(state, "FreeLibrary", {HexHandle(module)});
  if (call.Failing()) return call.Return(FALSE);
  if (IsRestartManager(module)) return call.Return(FreeRestartManager(state));
  uintptr_t value = reinterpret_cast<uintptr_t>(module);
  auto found = state.resourceImages.find(value & ~static_cast<uintptr_t>(3));
  if ((value & 3) != 2 || found == state.resourceImages.end()) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  state.resourceImages.erase(found);
  return call.Return(TRUE);
}

HMODULE WINAPI SimGetModuleHandleA(LPCSTR name) {
  Machine::State& state = ActiveState();
  // The machine runs one module, our executable.
  HMODULE ours = name == nullptr ? static_cast<HMODULE>(state.image.data()) : nullptr;
  CallScope call(state, "GetModuleHandleA", {Text(name)});
  if (call.Failing()) return call.Return(static_cast<HMODULE>(nullptr));
  if (ours == nullptr) state.lastError = kErrorModNotFound;
  return call.Return(ours);
}

}  // namespace sim
