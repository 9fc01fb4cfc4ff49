// A reference model of the install log and the command line, written from
// their rules and independent of the product code, for the invariant checker
// and the fuzz targets to compare the product's answers with.
#ifndef TESTS_SUPPORT_LOG_ORACLE_H
#define TESTS_SUPPORT_LOG_ORACLE_H

#include <string>
#include <vector>

namespace oracle {

constexpr int kLineBuffer = 260;  // MAX_PATH: at most 259 bytes and a zero

struct LogLine {
  std::string text;  // at most 259 bytes: the whole line, or its cut prefix
  bool truncated;    // the line had 260 bytes or more (bufferSize or more)
};

// Control bytes 0x00-0x1F and 0x7F separate lines; runs of them count once.
bool IsControlByte(unsigned char byte);

// The lines a reader gives, in order, for a log of these bytes.
// failedReads holds 0-based indexes of the read calls that fail once (the
// file position stays; the failed call returns nothing): a failure before a
// line's first byte ends the reading, inside a line it ends that line.
// bufferSize is the reader's buffer: a line of bufferSize bytes or more is cut
// to bufferSize - 1.
std::vector<LogLine> SplitLog(const std::string& content,
                              const std::vector<long>& failedReads = {},
                              int bufferSize = kLineBuffer);

// Lead bytes of the double-byte characters of an ANSI code page (932, 936;
// none for the single-byte ones).
bool IsLeadByte(unsigned codePage, unsigned char byte);
bool IsLeadByte932(unsigned char byte);

// The characters of a text in a code page, one string each. A lead byte with
// nothing after it is no character: the text ends before it.
std::vector<std::string> Characters(const std::string& text, unsigned codePage);

// The program name of a first line, or false: no dot, no backslash before
// the last dot, or an empty name. Dots and backslashes are characters, not
// the second byte of a double-byte one.
bool DeriveName(const std::string& firstLine, std::string* name, unsigned codePage = 1252);

// The program name the run takes from a log of these bytes, or false when
// stage 3 ends with the error box (no line, a cut first line, no name).
bool ProgramNameOfLog(const std::string& content, std::string* name,
                      const std::vector<long>& failedReads = {}, unsigned codePage = 1252);

// Whether the characters of a text reach its end (its first zero): no lead
// byte stands alone before it.
bool IsWhole(const std::string& text, unsigned codePage);

// Whether a log line names its file by a full path: drive letter, colon and
// backslash, or \\server\share (not \\.\ or \\?\), and is whole.
bool IsFullPath(const std::string& path, unsigned codePage = 1252);

// The argument text of a command line: what follows the program's name and
// the blanks and control bytes after it. Offset into commandLine.
size_t ArgumentTextOffset(const std::string& commandLine, unsigned ansiCodePage);

// true for Silent: the first "/" (or, without one, the first "-") is followed by S or s.
bool IsSilentSwitch(const std::string& argumentText);

// The install folder of an own path: everything before its last backslash
// character. false when there is none.
bool InstallFolder(const std::string& ownPath, std::string* folder, unsigned codePage = 1252);

}  // namespace oracle

#endif  // TESTS_SUPPORT_LOG_ORACLE_H
