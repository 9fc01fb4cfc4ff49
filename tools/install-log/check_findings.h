// The check's findings, counted by kind: each kind is given a number of
// times, then only counted, so that a log of millions of lines gives a
// report one can read.
#ifndef TOOLS_INSTALL_LOG_CHECK_FINDINGS_H
#define TOOLS_INSTALL_LOG_CHECK_FINDINGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/install-log/check_report.h"

// Findings of one kind given one by one; the rest are counted.
constexpr int kShownPerKind = 50;

class FindingLog {
 public:
  // Whether a finding of kind would still be given.
  bool Shown(FindingKind kind) const { return shown_[Index(kind)] < kShownPerKind; }

  // Counts a finding and, while its kind is shown (the kind Log always is),
  // adds it to *to; text() is called only for a finding that is given.
  template <typename Text>
  void Add(std::vector<Finding>* to, Severity severity, std::uint64_t line, FindingKind kind,
           const Text& text) {
    if (severity == Severity::Error) ++errors_;
    if (severity == Severity::Warning) ++warnings_;
    int& count = shown_[Index(kind)];
    if (kind != FindingKind::Log && count >= kShownPerKind) {
      LeaveOut(kind, severity, line);
      return;
    }
    ++count;
    to->push_back({severity, line, text(), kind});
  }

  // The notes that count, kind by kind, the findings left out.
  void AddLeftOutNotes(std::vector<Finding>* to) const;

  int errors() const { return errors_; }
  int warnings() const { return warnings_; }

 private:
  struct LeftOut {
    std::uint64_t count = 0;
    std::uint64_t firstLine = 0;
    Severity severity = Severity::Warning;
  };
  static int Index(FindingKind kind) { return static_cast<int>(kind); }
  void LeaveOut(FindingKind kind, Severity severity, std::uint64_t line);

  int shown_[static_cast<int>(FindingKind::Count)] = {};
  LeftOut leftOut_[static_cast<int>(FindingKind::Count)];
  int errors_ = 0;
  int warnings_ = 0;
};

// Texts the findings are made of.
std::string Number(std::uint64_t value);
std::string HexByte(unsigned char octet);  // <XX>

#endif  // TOOLS_INSTALL_LOG_CHECK_FINDINGS_H
