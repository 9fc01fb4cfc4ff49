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
