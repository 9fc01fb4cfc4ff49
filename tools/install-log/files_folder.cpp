// The files folder's index. An installer that copies two names differing
// only in case onto Windows writes the first, then opens it again by the
// second name and writes over it: the file keeps the first name and takes
// the other's content. Installers copy a folder's files in the order of
// their names (install-log make lists them in byte order), so the name
// Windows holds is the one first in byte order.
#include "tools/install-log/files_folder.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/names.h"
#include "tools/install-log/path_table.h"

namespace fs = std::filesystem;

namespace {

bool WalkFolder(const fs::path& root, const fs::path& folder, int depth,
                const std::function<bool(const StagingEntry&)>& visit, fs::path* where,
                std::error_code* error) {
  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(folder, *error);
  for (fs::directory_iterator end; !*error && it != end; it.increment(*error)) entries.push_back(*it);
  if (*error) {
    *where = folder;
    return false;
  }
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  StagingEntry entry;
  entry.depth = depth;
  for (const fs::directory_entry& found : entries) {
    entry.path = found.path();
    entry.relative = entry.path.lexically_relative(root);
    std::error_code kind;
    entry.folder = found.is_directory(kind);
    if (visit(entry) && entry.folder &&
        !WalkFolder(root, entry.path, depth + 1, visit, where, error)) {
      return false;
    }
  }
  return true;
}

bool NoOneMayWrite(const fs::path& path) {
  std::error_code unknown;
  fs::perms perms = fs::status(path, unknown).permissions();
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return !unknown && (perms & write) == fs::perms::none;
}

}  // namespace

bool WalkStaging(const fs::path& root, const std::function<bool(const StagingEntry&)>& visit,
                 fs::path* where, std::error_code* error) {
  return WalkFolder(root, root, 0, visit, where, error);
}

LocalEntry* FilesFolder::Find(std::uint64_t hash) {
  auto found = entries_.find(hash);
  return found == entries_.end() ? nullptr : &found->second;
}

void FilesFolder::Index(const std::string& root, const std::u16string& installFolder,
                        const std::function<void(const IndexedEntry&)>& visit) {
  // An entry that cannot be listed ends the index where it is.
  fs::path where;
  std::error_code error;
  WalkStaging(fs::u8path(root), [&](const StagingEntry& entry) {
    std::u16string key = installFolder;
    std::size_t parentEnd = 0;
    std::string relative;
    bool readable = true;
    for (const fs::path& part : entry.relative) {
      std::optional<std::u16string> wide = Utf8ToUtf16(part.u8string());
      if (!wide) readable = false;
      if (key.back() != u'\\') key += u'\\';
      parentEnd = key.size() - 1;
      key += names::Folded(wide ? *wide : u"\uFFFD");
      relative += (relative.empty() ? "" : "\\") + part.u8string();
    }
    std::u16string_view parentKey = std::u16string_view(key).substr(0, parentEnd);
    std::string name = entry.path.filename().u8string();
    const std::string* path = &relative;
    if (readable) {
      auto [at, fresh] = entries_.try_emplace(HashPath(key));
      LocalEntry& local = at->second;
      local.readOnly = local.readOnly || (!entry.folder && NoOneMayWrite(entry.path));
      if (!fresh) {
        twins_.push_back({local.path, relative, local.folder});
        return true;
      }
      const LocalEntry* parent = entry.depth == 0 ? nullptr : Find(HashPath(parentKey));
      local.folder = entry.folder;
      local.path = entry.depth == 0 ? name : parent ? parent->path + "\\" + name : relative;
      path = &local.path;
    }
    visit({entry.depth, parentKey, key, readable && entry.folder, path});
    if (entry.depth == 0) {
      std::optional<std::u16string> wide = Utf8ToUtf16(name);
      top_.push_back({name, wide ? *wide : u"\uFFFD", HashPath(key), entry.folder});
    }
    return true;
  }, &where, &error);
  std::stable_sort(top_.begin(), top_.end(), [](const TopEntry& a, const TopEntry& b) {
    return names::ListsBefore(a.wide, b.wide);
  });
}
