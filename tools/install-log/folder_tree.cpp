// The folders below the install folder, for an exe that removes those its
// deletions empty.
#include "tools/install-log/folder_tree.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/names.h"
#include "tools/install-log/check_findings.h"
#include "tools/install-log/path_table.h"

std::uint32_t FolderTree::Append(Folder folder, std::uint64_t key) {
  auto index = static_cast<std::uint32_t>(folders_.size());
  folders_.push_back(std::move(folder));
  index_[key] = index;
  return index;
}

std::uint32_t FolderTree::FolderOf(const SystemPath& path, std::size_t below, std::size_t last,
                                   bool create) {
  std::uint64_t key = HashPath(FoldedThrough(path, last));
  auto found = index_.find(key);
  if (found != index_.end()) return found->second;
  std::u16string_view name = NameAt(path, last);
  if (!create || names::CheckName(name) != names::NameProblem::None || names::IsDeviceName(name)) {
    return kNoFolder;
  }
  Folder folder;
  folder.parent = last == below ? kNoFolder : FolderOf(path, below, last - 1, true);
  if (last != below && folder.parent == kNoFolder) return kNoFolder;
  const Folder* parent = folder.parent == kNoFolder ? nullptr : &folders_[folder.parent];
  folder.depth = parent ? parent->depth + 1 : 0;
  folder.path = (parent ? parent->path + "\\" : std::string()) + Utf8(name);
  return Append(std::move(folder), key);
}

void FolderTree::Add(const IndexedEntry& entry) {
  std::uint32_t parent = kNoFolder;
  if (entry.depth > 0) {
    auto found = index_.find(HashPath(entry.parentKey));
    if (found == index_.end()) return;  // below a folder Windows cannot name
    parent = found->second;
  }
  if (!entry.folder) {
    if (parent != kNoFolder) ++folders_[parent].filesLeft;
    return;
  }
  Folder folder;
  folder.parent = parent;
  folder.depth = static_cast<std::uint32_t>(entry.depth);
  folder.path = *entry.path;
  Append(std::move(folder), HashPath(entry.key));
}

void FolderTree::Named(std::uint32_t top, std::uint64_t n) {
  if (folders_[top].firstLine == 0) folders_[top].firstLine = n;
}

void FolderTree::Deleted(std::uint32_t index, std::uint64_t n, bool plain, bool counted) {
  Folder& folder = folders_[index];
  folder.lastFile = n;
  folder.walkAfter = plain ? n : 0;
  if (counted) --folder.filesLeft;
}

void FolderTree::MayHold(std::uint32_t index, std::uint64_t file) {
  mayBeThere_.push_back({file, index});
}

// Deepest first: a folder comes after those above it.
void FolderTree::Settle(const std::function<bool(std::uint64_t)>& deleted) {
  for (const MayBeThere& file : mayBeThere_) {
    if (Holds(file.file)) continue;  // a folder, named as one
    if (!deleted(file.file)) folders_[file.folder].lastFile = kNever;
  }
  for (std::size_t i = folders_.size(); i-- > 0;) {
    Folder& folder = folders_[i];
    if (folder.filesLeft > 0) folder.lastFile = kNever;
    if (folder.lastFile == kNever || folder.latestChild == kNever) {
      folder.removedAt = kNever;
    } else if (folder.latestChild > folder.lastFile) {
      // The walk that removed its last subfolder goes on to it.
      folder.removedAt = folder.latestChild;
    } else {
      folder.removedAt = folder.walkAfter != 0 ? folder.walkAfter : kNever;
    }
    if (folder.parent == kNoFolder) continue;
    Folder& parent = folders_[folder.parent];
    parent.latestChild = std::max(parent.latestChild, folder.removedAt);
    if (folder.removedAt == kNever && parent.keptBy == kNoFolder) {
      parent.keptBy = static_cast<std::uint32_t>(i);
    }
  }
}

std::vector<std::string> FolderTree::RemovedInOrder() const {
  std::vector<const Folder*> removed;
  for (const Folder& folder : folders_) {
    if (folder.removedAt != kNever) removed.push_back(&folder);
  }
  std::sort(removed.begin(), removed.end(), [](const Folder* a, const Folder* b) {
    return a->removedAt != b->removedAt ? a->removedAt < b->removedAt : a->depth > b->depth;
  });
  std::vector<std::string> paths;
  paths.reserve(removed.size());
  for (const Folder* folder : removed) paths.push_back(folder->path);
  return paths;
}

std::vector<std::uint32_t> FolderTree::TopFoldersThatStay() const {
  std::vector<std::uint32_t> stay;
  for (std::uint32_t i = 0; i < folders_.size(); ++i) {
    if (folders_[i].parent == kNoFolder && folders_[i].removedAt == kNever) stay.push_back(i);
  }
  std::stable_sort(stay.begin(), stay.end(), [this](std::uint32_t a, std::uint32_t b) {
    return folders_[a].firstLine < folders_[b].firstLine;
  });
  return stay;
}

std::string FolderTree::WhyStays(std::uint32_t index, const std::string& installFolder) const {
  while (folders_[index].lastFile != kNever && folders_[index].keptBy != kNoFolder) {
    index = folders_[index].keptBy;
  }
  const Folder& folder = folders_[index];
  if (folder.lastFile == kNever) return "a file in " + folder.path + " stays";
  if (folder.lastFile == 0) {
    return folder.path + " is empty already, and the uninstaller removes only the folders its "
           "deletions empty";
  }
  return "line " + Number(folder.lastFile) + " empties " + folder.path + ", but it is no plain "
         "path, and only right after deleting a file by one does the uninstaller remove the "
         "folders that this empties: the install folder as the uninstaller's own path spells "
         "it (" + installFolder + "), single backslashes, no name that ends in a dot or a space, "
         "no / or :";
}
