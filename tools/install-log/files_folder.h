// A folder here that holds the install folder's entries as they will be (a
// staging folder, a test install), indexed by the folded Windows path each
// entry will have below the install folder. A Linux folder can hold names
// that differ only in case, which Windows holds as one: the index keeps one
// entry for them, under the name first in byte order, and tells of the
// other.
#ifndef TOOLS_INSTALL_LOG_FILES_FOLDER_H
#define TOOLS_INSTALL_LOG_FILES_FOLDER_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

// An entry below a staging folder (or a files folder) as an installer copies
// it: a link to a folder is that folder, walked into; a link to a file is
// that file.
struct StagingEntry {
  std::filesystem::path path;      // as walked
  std::filesystem::path relative;  // below the root
  int depth = 0;                   // 0 for an entry of the root itself
  bool folder = false;
};
// Walks every entry below root, each folder's entries in the byte order of
// their names, right after it; visit returns false to keep out of a folder.
// A folder that cannot be listed ends the walk: false, with *where (that
// folder) and *error.
bool WalkStaging(const std::filesystem::path& root,
                 const std::function<bool(const StagingEntry&)>& visit,
                 std::filesystem::path* where, std::error_code* error);

struct LocalEntry {
  bool folder = false;
  // No write permission for anyone: Wine shows such a file as read-only, as
  // Windows does a file with that attribute.
  bool readOnly = false;
  bool removed = false;
  std::string path;  // below the files folder as Windows holds it, UTF-8, backslashes
};

// An entry of the files folder itself (depth 0).
struct TopEntry {
  std::string name;  // UTF-8
  std::u16string wide;
  std::uint64_t key = 0;
  bool folder = false;
};

// Two names of the files folder that differ only in case: paths below it,
// UTF-8, backslashes.
struct CaseTwins {
  std::string kept;   // the name Windows holds, first in byte order
  std::string other;  // written over it
  bool folder = false;
};

// An entry as the index gives it to the folder tree, once for each Windows
// name: keys are folded paths below the install folder.
struct IndexedEntry {
  int depth = 0;
  std::u16string_view parentKey;
  std::u16string_view key;
  bool folder = false;  // a folder whose name reads as text
  const std::string* path = nullptr;
};

class FilesFolder {
 public:
  // Indexes every entry below root (UTF-8), each keyed by installFolder
  // (folded) and its names folded, and gives each to visit.
  void Index(const std::string& root, const std::u16string& installFolder,
             const std::function<void(const IndexedEntry&)>& visit);
  // The entry of a key's hash, or null.
  LocalEntry* Find(std::uint64_t hash);
  // The entries of the folder itself, in the order Windows lists them.
  const std::vector<TopEntry>& top() const { return top_; }
  const std::vector<CaseTwins>& twins() const { return twins_; }

 private:
  std::unordered_map<std::uint64_t, LocalEntry> entries_;
  std::vector<TopEntry> top_;
  std::vector<CaseTwins> twins_;
};

#endif  // TOOLS_INSTALL_LOG_FILES_FOLDER_H
