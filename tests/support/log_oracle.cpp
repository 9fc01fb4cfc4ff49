// The reference model of the install log and the command line.
#include "tests/support/log_oracle.h"

#include <algorithm>

namespace oracle {

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

namespace {

const char kControlBytes[] =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F";

// The log as the lines are cut from it when reads fail. Every read takes one
// byte, so the failed read of call k strikes before the byte at position k
// less the failed reads before it. Inside a line it ends the line, as a line
// break would; anywhere else (before the first line, between lines, right
// after another failure) it ends the reading, as the end of the file would.
std::string AsRead(const std::string& content, std::vector<long> failedReads) {
  std::sort(failedReads.begin(), failedReads.end());
  failedReads.erase(std::unique(failedReads.begin(), failedReads.end()), failedReads.end());
  std::string text;
  size_t nextFailure = 0;
  for (size_t position = 0; position <= content.size(); ++position) {
    while (nextFailure < failedReads.size() &&
           failedReads[nextFailure] - static_cast<long>(nextFailure) == static_cast<long>(position)) {
      bool inLine = !text.empty() && !IsControlByte(static_cast<unsigned char>(text.back()));
      if (!inLine) return text;
      text += '\n';
      ++nextFailure;
    }
    if (position < content.size()) text += content[position];
  }
  return text;
}

}  // namespace

std::vector<LogLine> SplitLog(const std::string& content, const std::vector<long>& failedReads,
                              int bufferSize) {
  // Lines are the runs of bytes between runs of control bytes.
  std::string text = AsRead(content, failedReads);
  const std::string controls(kControlBytes, sizeof kControlBytes - 1);
  const std::string separators = controls + std::string(1, '\0');
  std::vector<LogLine> lines;
  size_t start = text.find_first_not_of(separators);
  while (start != std::string::npos) {
    size_t end = text.find_first_of(separators, start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool truncated = line.size() >= static_cast<size_t>(bufferSize);
    if (truncated) line.resize(static_cast<size_t>(bufferSize - 1));
    lines.push_back({line, truncated});
    start = end == std::string::npos ? end : text.find_first_not_of(separators, end);
  }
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
  std::vector<LogLine> lines = SplitLog(content, failedReads);
  if (lines.empty() || lines[0].truncated) return false;
  return DeriveName(lines[0].text, name, codePage);
}

bool IsWhole(const std::string& text, unsigned codePage) {
  std::string bytes = text.substr(0, text.find('\0'));
  return Join(Characters(bytes, codePage)) == bytes;
}

bool IsFullPath(const std::string& path, unsigned codePage) {
  if (!IsWhole(path, codePage)) return false;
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
