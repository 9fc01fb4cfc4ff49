// The version resource (VS_VERSIONINFO) as a tree of blocks, read and
// written back byte for byte, and the edits install-log configure makes to
// it: the language of its string table and translation, the strings
// FileDescription, CompanyName, ProductName and ProductVersion, and the
// numeric product version.
#ifndef TOOLS_INSTALL_LOG_VERSION_RESOURCE_H
#define TOOLS_INSTALL_LOG_VERSION_RESOURCE_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One block: a WORD length (of the block with its children), a WORD length
// of the value (UTF-16 units for text, bytes otherwise), a WORD type, the
// key (zero-terminated UTF-16), the value and the children, each of the
// last three at a 4-byte boundary.
struct VersionBlock {
  std::u16string key;
  std::uint16_t type = 1;  // 1: text, 0: binary
  std::uint16_t valueLength = 0;
  std::string value;
  std::vector<VersionBlock> children;
};

bool ReadVersionBlock(const std::string& data, VersionBlock* root, std::string* why);
std::string WriteVersionBlock(const VersionBlock& root);

// What the version resource's single string table says.
struct VersionStrings {
  std::u16string tableKey;  // e.g. u"040C04E4": language and code page in hex
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::map<std::u16string, std::u16string> strings;
};

// False, with the reason, unless the resource has one string table and one
// translation.
bool ReadVersionStrings(const std::string& data, VersionStrings* strings, std::string* why);

// The edited resource: the string table and translation set to language and
// code page, and each string given set (a value) or removed (none). A string
// the table lacks is added in name order, where the resource compilers put it.
// With productVersion, the fixed part's numeric product version (its file
// version stays) is set to those four numbers.
struct VersionEdit {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::map<std::u16string, std::optional<std::u16string>> strings;
  std::optional<std::array<std::uint16_t, 4>> productVersion;
};
bool EditVersionResource(const std::string& data, const VersionEdit& edit, std::string* edited,
                         std::string* why);

#endif  // TOOLS_INSTALL_LOG_VERSION_RESOURCE_H
