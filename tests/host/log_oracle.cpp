// The reference model of the install log and the command line.
#include "tests/host/log_oracle.h"

#include <algorithm>

namespace oracle {

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

namespace {

// The log file as the reader sees it: one byte per read call.
class ByteSource {
 public:
  ByteSource(const std::string& content, const std::vector<long>& failedReads)
      : content_(content), failed_(failedReads) {}

  // false at the end of the file or on a failed read.
  bool Read(unsigned char* byte) {
    long call = calls_++;
    if (std::find(failed_.begin(), failed_.end(), call) != failed_.end()) return false;
    if (position_ >= content_.size()) return false;
    *byte = static_cast<unsigned char>(content_[position_++]);
    return true;
  }

 private:
  const std::string& content_;
  const std::vector<long>& failed_;
  size_t position_ = 0;
  long calls_ = 0;
};

// One line, or false for the end.
bool NextLine(ByteSource& source, LogLine* line, int bufferSize = kLineBuffer) {
  unsigned char current = 0;
  while (IsControlByte(current)) {
    if (!source.Read(&current)) return false;
  }
  std::string text;
  while (!IsControlByte(current)) {
    text += static_cast<char>(current);
    if (!source.Read(&current)) current = 0;
  }
  line->truncated = text.size() >= static_cast<size_t>(bufferSize);
  if (line->truncated) text.resize(static_cast<size_t>(bufferSize - 1));
  line->text = text;
  return true;
}

}  // namespace

std::vector<LogLine> SplitLog(const std::string& content, const std::vector<long>& failedReads,
                              int bufferSize) {
  ByteSource source(content, failedReads);
  std::vector<LogLine> lines;
  LogLine line;
  while (NextLine(source, &line, bufferSize)) lines.push_back(line);
  return lines;
}

bool DeriveName(const std::string& firstLine, std::string* name) {
  size_t dot = firstLine.rfind('.');
  if (dot == std::string::npos) return false;
  std::string stem = firstLine.substr(0, dot);
  size_t backslash = stem.rfind('\\');
  if (backslash == std::string::npos) return false;
  *name = stem.substr(backslash + 1);
  return !name->empty();
}

bool ProgramNameOfLog(const std::string& content, std::string* name,
                      const std::vector<long>& failedReads) {
  ByteSource source(content, failedReads);
  LogLine first;
  if (!NextLine(source, &first) || first.truncated) return false;
  return DeriveName(first.text, name);
}

bool IsLeadByte932(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

size_t ArgumentTextOffset(const std::string& commandLine, unsigned ansiCodePage) {
  // The text ends at its first zero byte, as a C string does.
  std::string text = commandLine.substr(0, commandLine.find('\0'));
  size_t i = 0;
  if (!text.empty() && text[0] == '"') {
    i = 1;
    while (i < text.size() && text[i] != '"') {
      bool lead = ansiCodePage == 932 && IsLeadByte932(static_cast<unsigned char>(text[i]));
      i += (lead && i + 1 < text.size()) ? 2 : 1;
    }
    if (i < text.size()) ++i;  // the closing quote belongs to the name
  } else {
    while (i < text.size() && static_cast<unsigned char>(text[i]) > 0x20) ++i;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
  return i;
}

bool IsSilentSwitch(const std::string& argumentText) {
  std::string text = argumentText.substr(0, argumentText.find('\0'));
  size_t mark = text.find('/');
  if (mark == std::string::npos) mark = text.find('-');
  if (mark == std::string::npos || mark + 1 >= text.size()) return false;
  return text[mark + 1] == 'S' || text[mark + 1] == 's';
}

bool InstallFolder(const std::string& ownPath, std::string* folder) {
  size_t backslash = ownPath.rfind('\\');
  if (backslash == std::string::npos) return false;
  *folder = ownPath.substr(0, backslash);
  return true;
}

}  // namespace oracle
