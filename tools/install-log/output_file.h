// The files install-log writes (configure's exe, make's log and .reg file),
// and which file a path names, so that no output is one of the command's
// inputs or another of its outputs.
#ifndef TOOLS_INSTALL_LOG_OUTPUT_FILE_H
#define TOOLS_INSTALL_LOG_OUTPUT_FILE_H

#include <functional>
#include <string>

// Writes bytes to path (UTF-8): first to a new file in path's own folder,
// created exclusively under a name no one can foresee (a link planted there
// or under any other name is never written through), flushed to the disk,
// then renamed over path, which replaces whatever holds that name (a link
// included) and never follows it. False, with *why, on any failure: the new
// file is then removed and path is left as it was.
bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string* why);
// The same with the new file's names (in path's folder) drawn from newName,
// which the tests give names they planted links at.
bool WriteOutputFile(const std::string& path, const std::string& bytes,
                     const std::function<std::string()>& newName, std::string* why);

// Whether writing output, which replaces what holds its name (a link itself,
// not what the link points to), would replace the file other names: an
// input (links followed) or, when otherIsOutput, another output (a link
// itself). By identity (device and inode, or volume and file index) when
// both exist, else by the same name in the same folder (compared as the
// system compares names).
bool WouldReplace(const std::string& output, const std::string& other, bool otherIsOutput);

// Whether path (which need not exist) is folder or lies anywhere below it,
// links on its way followed.
bool InsideFolder(const std::string& path, const std::string& folder);

#endif  // TOOLS_INSTALL_LOG_OUTPUT_FILE_H
