// Findings counted by kind, and the notes for those left out.
#include "tools/install-log/check_findings.h"

namespace {

// What a summary calls the findings of a kind.
const char* Described(FindingKind kind) {
  switch (kind) {
    case FindingKind::Separator: return "control bytes that split a line";
    case FindingKind::Cut: return "lines too long to be read whole";
    case FindingKind::NotFullPath: return "lines that are no full path";
    case FindingKind::InvalidBytes: return "bytes that are no character of the code page";
    case FindingKind::LooksUtf8: return "lines that look like UTF-8";
    case FindingKind::Dropped: return "trailing dots or spaces that Windows drops";
    case FindingKind::Folder: return "lines that name a folder";
    case FindingKind::ReadAs: return "paths the system reads otherwise";
    case FindingKind::Device: return "device names";
    case FindingKind::Refused: return "names Windows refuses";
    case FindingKind::Stream: return "names of streams";
    case FindingKind::Duplicate: return "files named twice";
    case FindingKind::Outside: return "paths outside the install folder";
    case FindingKind::NoEntry: return "paths that name no entry of the files folder";
    case FindingKind::FolderEntry: return "folders of the files folder";
    case FindingKind::ReadOnly: return "read-only files";
    case FindingKind::CaseTwins: return "names of the files folder that differ only in case";
    case FindingKind::MadeEntry: return "folders and keys the installer made";
    default: return "findings of this kind";
  }
}

const char* SeverityPlural(Severity severity) {
  switch (severity) {
    case Severity::Error: return "errors";
    case Severity::Warning: return "warnings";
    case Severity::Note: return "notes";
  }
  return "findings";
}

}  // namespace

void FindingLog::LeaveOut(FindingKind kind, Severity severity, std::uint64_t line) {
  LeftOut& left = leftOut_[Index(kind)];
  if (left.count++ == 0) left.firstLine = line;
  left.severity = severity;
}

void FindingLog::AddLeftOutNotes(std::vector<Finding>* to) const {
  for (int kind = 0; kind < Index(FindingKind::Count); ++kind) {
    const LeftOut& left = leftOut_[kind];
    if (left.count == 0) continue;
    to->push_back({Severity::Note, 0,
                   Number(left.count) + " more " + SeverityPlural(left.severity) +
                       " of this kind, from line " + Number(left.firstLine) +
                       " on, are left out of this report (" +
                       Described(static_cast<FindingKind>(kind)) + ")"});
  }
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

std::string HexByte(unsigned char octet) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{'<', digits[octet >> 4], digits[octet & 0xF], '>'};
}
