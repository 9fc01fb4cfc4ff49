// The folders an exe configured to remove emptied folders removes.
//
// Right after each line whose file DeleteFileA deleted, the exe walks up
// from the line's folder when the line is a plain path (FoldersBelow),
// removing empty folders until one stays: only folders this run emptied
// go. The log streams by, and whether a folder is empty at a line depends
// on the lines after it, so each folder keeps what decides its fate, and
// the end works it out, deepest folders first (Settle): a folder goes at
// the line that removes its last subfolder when that comes after its last
// file, and else at the line that deleted its last file, when that line is
// plain.
#ifndef TOOLS_INSTALL_LOG_FOLDER_TREE_H
#define TOOLS_INSTALL_LOG_FOLDER_TREE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/install-log/files_folder.h"
#include "tools/install-log/system_path.h"

class FolderTree {
 public:
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  static constexpr std::uint32_t kNoFolder = ~std::uint32_t{0};

  struct Folder {
    std::uint32_t parent = kNoFolder;  // kNoFolder: in the install folder itself
    std::uint32_t depth = 0;           // 0: in the install folder itself
    std::uint64_t firstLine = 0;       // the first line that names a path in it
    // The line that deleted the last of its own files so far; kNever when
    // one of them stays.
    std::uint64_t lastFile = 0;
    std::uint64_t walkAfter = 0;       // lastFile when that line is plain; 0: none
    std::uint32_t filesLeft = 0;       // with a files folder: its entries that are no folder, still there
    std::uint64_t latestChild = 0;     // the line that removes its last subfolder; kNever: one stays
    std::uint32_t keptBy = kNoFolder;  // a subfolder that stays
    std::uint64_t removedAt = kNever;  // the line after which it is removed
    std::string path;                  // below the install folder, UTF-8
  };

  // The folder of path's names from below to last, by the key the files
  // folder's entries have too; with create (no files folder), it is made,
  // with the folders above it, the first time a line names it, unless
  // Windows cannot hold a folder of its name: no installer made that one.
  std::uint32_t FolderOf(const SystemPath& path, std::size_t below, std::size_t last, bool create);
  // An entry of the files folder: a folder of its own, or one more entry
  // that keeps its folder until a line deletes it.
  void Add(const IndexedEntry& entry);
  // Whether a folder has this key's hash.
  bool Holds(std::uint64_t key) const { return index_.count(key) != 0; }

  // Line n names a path in folder index, whose top folder is top.
  void Named(std::uint32_t top, std::uint64_t n);
  // Line n deleted a file of folder index; plain: the exe then walks up.
  // counted: a file the files folder holds.
  void Deleted(std::uint32_t index, std::uint64_t n, bool plain, bool counted);
  // A line named a file of folder index that it did not delete: it may be
  // there, and keeps its folder unless a line deletes it.
  void MayHold(std::uint32_t index, std::uint64_t file);

  // When each folder goes; deleted tells whether a line deleted a file.
  void Settle(const std::function<bool(std::uint64_t)>& deleted);
  // The folders removed, in the order the exe removes them.
  std::vector<std::string> RemovedInOrder() const;
  // The folders of the install folder itself that stay, by their first line.
  std::vector<std::uint32_t> TopFoldersThatStay() const;
  const Folder& operator[](std::uint32_t index) const { return folders_[index]; }
  // Why a folder that stays does, by the deepest folder that keeps it;
  // installFolder as the uninstaller's own path spells it.
  std::string WhyStays(std::uint32_t index, const std::string& installFolder) const;

 private:
  struct MayBeThere {
    std::uint64_t file;
    std::uint32_t folder;
  };

  std::uint32_t Append(Folder folder, std::uint64_t key);

  std::vector<Folder> folders_;  // a folder after the folders above it
  std::unordered_map<std::uint64_t, std::uint32_t> index_;
  std::vector<MayBeThere> mayBeThere_;
};

#endif  // TOOLS_INSTALL_LOG_FOLDER_TREE_H
