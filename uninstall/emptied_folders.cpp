// Removing the folders that the deletions left empty. RemoveDirectoryA
// removes only an empty folder, and a junction as the link itself: the
// attributes of every folder on the way are looked at first, so that no
// removal reaches through a link into another folder.
#include "uninstall/emptied_folders.h"

#include "uninstall/characters.h"
#include "uninstall/paths.h"
#include "uninstall/text.h"

int FoldersBelow(const WindowsOps& os, const char* line, const char* installFolder, int* ends) {
  // Byte for byte: installFolder ends with a whole character, so the line's
  // characters begin where its do.
  int i = 0;
  for (; installFolder[i] != '\0'; ++i) {
    if (line[i] != installFolder[i]) return -1;
  }
  // A drive's or a share's root holds every program's folders.
  if (line[i] != '\\' || IsRootFolder(os, installFolder)) return -1;

  // No "/" or ":" after it, and whole: each search then ends at the zero.
  const char* names = line + i + 1;
  if (*FindCharacter(os, names, '/') != '\0' || *FindCharacter(os, names, ':') != '\0') return -1;
  int count = 0;
  for (int start = i + 1;;) {
    int end = static_cast<int>(FindCharacter(os, line + start, '\\') - line);
    // Empty, ".", ".." or ending in a dot or a space.
    if (end == start || line[end - 1] == '.' || line[end - 1] == ' ') return -1;
    if (line[end] == '\0') return count;
    ends[count++] = end;
    start = end + 1;
  }
}

void RemoveEmptiedFolders(const WindowsOps& os, const char* line, const char* installFolder) {
  int ends[kFoldersMax];
  int count = FoldersBelow(os, line, installFolder, ends);
  char path[MAX_PATH];
  if (count <= 0 || !CopyText(path, sizeof path, line)) return;

  // Every folder on the way, from the outermost, must be a plain folder.
  for (int k = 0; k < count; ++k) {
    path[ends[k]] = '\0';
    DWORD attributes = os.GetFileAttributesA(path);
    path[ends[k]] = '\\';
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return;
    }
  }
  while (count-- > 0) {
    path[ends[count]] = '\0';
    if (!os.RemoveDirectoryA(path)) return;
  }
}
