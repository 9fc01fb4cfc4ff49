// Reading, writing and editing VS_VERSIONINFO blocks.
#include "tools/install-log/version_resource.h"

#include <algorithm>

#include "tools/install-log/pe_image.h"

namespace {

constexpr std::size_t kBlockHeaderSize = 6;
constexpr int kMaxDepth = 8;

std::size_t AlignUp(std::size_t value) { return (value + 3) / 4 * 4; }

bool ReadBlock(const std::string& data, std::size_t at, std::size_t limit, int depth,
               VersionBlock* block, std::size_t* end) {
  if (depth > kMaxDepth || at + kBlockHeaderSize > limit) return false;
  std::size_t length = static_cast<std::size_t>(ReadLe(data, at, 2));
  if (length < kBlockHeaderSize || at + length > limit) return false;
  std::size_t blockEnd = at + length;
  block->valueLength = static_cast<std::uint16_t>(ReadLe(data, at + 2, 2));
  block->type = static_cast<std::uint16_t>(ReadLe(data, at + 4, 2));
  if (block->type > 1) return false;
  std::size_t cursor = at + kBlockHeaderSize;
  block->key.clear();
  for (;;) {
    if (cursor + 2 > blockEnd) return false;
    char16_t unit = static_cast<char16_t>(ReadLe(data, cursor, 2));
    cursor += 2;
    if (unit == 0) break;
    block->key.push_back(unit);
  }
  cursor = std::min(AlignUp(cursor), blockEnd);
  std::size_t valueSize = block->type == 1 ? 2u * block->valueLength : block->valueLength;
  if (cursor + valueSize > blockEnd) return false;
  block->value = data.substr(cursor, valueSize);
  cursor += valueSize;
  block->children.clear();
  while (AlignUp(cursor) < blockEnd) {
    VersionBlock child;
    if (!ReadBlock(data, AlignUp(cursor), blockEnd, depth + 1, &child, &cursor)) return false;
    block->children.push_back(child);
  }
  *end = blockEnd;
  return true;
}

void AppendBlock(const VersionBlock& block, std::string* out) {
  std::size_t start = out->size();
  out->append(kBlockHeaderSize, '\0');
  for (char16_t unit : block.key) {
    out->push_back(static_cast<char>(unit & 0xFF));
    out->push_back(static_cast<char>(unit >> 8));
  }
  out->append(2, '\0');
  if (!block.value.empty() || !block.children.empty()) out->resize(start + AlignUp(out->size() - start), '\0');
  *out += block.value;
  for (const VersionBlock& child : block.children) {
    out->resize(start + AlignUp(out->size() - start), '\0');
    AppendBlock(child, out);
  }
  WriteLe(out, start, 2, out->size() - start);
  WriteLe(out, start + 2, 2, block.valueLength);
  WriteLe(out, start + 4, 2, block.type);
}

VersionBlock* Child(VersionBlock* block, const std::u16string& key) {
  for (VersionBlock& child : block->children) {
    if (child.key == key) return &child;
  }
  return nullptr;
}

std::u16string TextValue(const VersionBlock& block) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < block.value.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(ReadLe(block.value, i, 2));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string HexKey(std::uint16_t language, std::uint16_t codePage) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string key;
  std::uint32_t both = std::uint32_t{language} << 16 | codePage;
  for (int shift = 28; shift >= 0; shift -= 4) key.push_back(digits[both >> shift & 0xF]);
  return key;
}

// The single string table and the translation value, or the reason.
struct VersionParts {
  VersionBlock* table = nullptr;
  VersionBlock* translation = nullptr;
};

bool FindParts(VersionBlock* root, VersionParts* parts, std::string* why) {
  VersionBlock* stringInfo = Child(root, u"StringFileInfo");
  VersionBlock* varInfo = Child(root, u"VarFileInfo");
  if (root->key != u"VS_VERSION_INFO" || !stringInfo || !varInfo) {
    *why = "its version resource has no string or translation block";
    return false;
  }
  VersionBlock* translation = Child(varInfo, u"Translation");
  if (stringInfo->children.size() != 1 || !translation || translation->value.size() != 4) {
    *why = "its version resource has other than one string table and one translation";
    return false;
  }
  parts->table = &stringInfo->children[0];
  parts->translation = translation;
  return true;
}

}  // namespace

bool ReadVersionBlock(const std::string& data, VersionBlock* root, std::string* why) {
  std::size_t end = 0;
  if (!ReadBlock(data, 0, data.size(), 0, root, &end)) {
    *why = "its version resource is damaged";
    return false;
  }
  return true;
}

std::string WriteVersionBlock(const VersionBlock& root) {
  std::string out;
  AppendBlock(root, &out);
  return out;
}

bool ReadVersionStrings(const std::string& data, VersionStrings* strings, std::string* why) {
  VersionBlock root;
  VersionParts parts;
  if (!ReadVersionBlock(data, &root, why) || !FindParts(&root, &parts, why)) return false;
  strings->tableKey = parts.table->key;
  strings->language = static_cast<std::uint16_t>(ReadLe(parts.translation->value, 0, 2));
  strings->codePage = static_cast<std::uint16_t>(ReadLe(parts.translation->value, 2, 2));
  strings->strings.clear();
  for (const VersionBlock& child : parts.table->children) strings->strings[child.key] = TextValue(child);
  return true;
}

bool EditVersionResource(const std::string& data, const VersionEdit& edit, std::string* edited,
                         std::string* why) {
  VersionBlock root;
  VersionParts parts;
  if (!ReadVersionBlock(data, &root, why) || !FindParts(&root, &parts, why)) return false;
  if (edit.productVersion) {
    // VS_FIXEDFILEINFO: its signature, then at 16 and 20 the product
    // version's high and low DWORDs.
    if (root.value.size() < 24 || ReadLe(root.value, 0, 4) != 0xFEEF04BD) {
      *why = "its version resource has no fixed version part";
      return false;
    }
    const std::array<std::uint16_t, 4>& v = *edit.productVersion;
    WriteLe(&root.value, 16, 4, static_cast<std::uint32_t>(v[0]) << 16 | v[1]);
    WriteLe(&root.value, 20, 4, static_cast<std::uint32_t>(v[2]) << 16 | v[3]);
  }
  parts.table->key = HexKey(edit.language, edit.codePage);
  WriteLe(&parts.translation->value, 0, 2, edit.language);
  WriteLe(&parts.translation->value, 2, 2, edit.codePage);
  std::vector<VersionBlock>& strings = parts.table->children;
  for (const auto& change : edit.strings) {
    auto found = std::find_if(strings.begin(), strings.end(),
                              [&](const VersionBlock& block) { return block.key == change.first; });
    if (!change.second) {
      if (found != strings.end()) strings.erase(found);
      continue;
    }
    if (found == strings.end()) {
      found = std::find_if(strings.begin(), strings.end(),
                           [&](const VersionBlock& block) { return change.first < block.key; });
      VersionBlock added;
      added.key = change.first;
      found = strings.insert(found, added);
    }
    found->type = 1;
    found->valueLength = static_cast<std::uint16_t>(change.second->size() + 1);
    found->value.clear();
    for (char16_t unit : *change.second) {
      found->value.push_back(static_cast<char>(unit & 0xFF));
      found->value.push_back(static_cast<char>(unit >> 8));
    }
    found->value.append(2, '\0');
  }
  *edited = WriteVersionBlock(root);
  return true;
}
