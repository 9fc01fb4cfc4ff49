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

bool IsLeadByte932(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsLeadByte(unsigned codePage, unsigned char byte) {
  if (codePage == 932) return IsLeadByte932(byte);
  if (codePage == 936) return byte >= 0x81 && byte <= 0xFE;
  return false;
}

std::vector<std::string> Characters(const std::string& text, unsigned codePage) {
  std::vector<std::string> characters;
  std::string rest = text.substr(0, text.find('\0'));
  while (!rest.empty()) {
    size_t length = IsLeadByte(codePage, static_cast<unsigned char>(rest[0])) ? 2 : 1;
    if (length > rest.size()) break;
    characters.push_back(rest.substr(0, length));
    rest.erase(0, length);
  }
  return characters;
}

namespace {

// The characters before the last one equal to c, or false when there is none.
bool BeforeLast(const std::vector<std::string>& characters, const char* c,
                std::vector<std::string>* before) {
  for (size_t i = characters.size(); i-- > 0;) {
    if (characters[i] == c) {
      before->assign(characters.begin(), characters.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

std::string Join(const std::vector<std::string>& characters, size_t from = 0) {
  std::string text;
  for (size_t i = from; i < characters.size(); ++i) text += characters[i];
  return text;
}

}  // namespace

bool DeriveName(const std::string& firstLine, std::string* name, unsigned codePage) {
  std::vector<std::string> stem, folder;
  if (!BeforeLast(Characters(firstLine, codePage), ".", &stem)) return false;
  if (!BeforeLast(stem, "\\", &folder)) return false;
  *name = Join(stem, folder.size() + 1);
  return !name->empty();
}

bool ProgramNameOfLog(const std::string& content, std::string* name,
                      const std::vector<long>& failedReads, unsigned codePage) {
  ByteSource source(content, failedReads);
  LogLine first;
  if (!NextLine(source, &first) || first.truncated) return false;
  return DeriveName(first.text, name, codePage);
}

bool IsFullPath(const std::string& path, unsigned codePage) {
  std::vector<std::string> c = Characters(path, codePage);
  auto letter = [](const std::string& s) {
    return s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  };
  if (c.size() >= 3 && letter(c[0]) && c[1] == ":" && c[2] == "\\") return true;
  if (c.size() < 2 || c[0] != "\\" || c[1] != "\\") return false;
  // \\server\share: the server's characters up to the next backslash.
  size_t end = 2;
  while (end < c.size() && c[end] != "\\") ++end;
  std::string server = Join(std::vector<std::string>(c.begin() + 2, c.begin() + static_cast<long>(end)));
  if (server.empty() || server == "." || server == "?") return false;
  return end + 1 < c.size() && c[end + 1] != "\\";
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

bool InstallFolder(const std::string& ownPath, std::string* folder, unsigned codePage) {
  std::vector<std::string> before;
  if (!BeforeLast(Characters(ownPath, codePage), "\\", &before)) return false;
  *folder = Join(before);
  return true;
}

}  // namespace oracle
