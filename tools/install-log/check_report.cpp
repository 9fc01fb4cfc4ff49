// The gathered report.
#include "tools/install-log/check_report.h"

int CheckReport::Count(Severity severity) const {
  if (severity == Severity::Error) return errors;
  if (severity == Severity::Warning) return warnings;
  int count = 0;
  for (const Finding& finding : allFindings) count += finding.severity == severity;
  return count;
}

void GatheredReport::Start(const CheckStart& start) {
  static_cast<CheckStart&>(*report_) = start;
  report_->allFindings = start.findings;
}

void GatheredReport::Line(const LineVerdict& line, const std::vector<Finding>& findings) {
  report_->lines.push_back(line);
  report_->allFindings.insert(report_->allFindings.end(), findings.begin(), findings.end());
}

void GatheredReport::End(const CheckEnd& end) {
  static_cast<CheckEnd&>(*report_) = end;
  report_->allFindings.insert(report_->allFindings.end(), end.findings.begin(), end.findings.end());
}

void Replay(const CheckReport& report, CheckSink& sink) {
  const CheckStart& start = report;
  sink.Start(start);
  const CheckEnd& end = report;
  // The start's findings come first, the end's last; a finding of the end
  // may bear the number of the last line, and is the end's all the same.
  std::size_t next = start.findings.size();
  std::size_t linesEnd = report.allFindings.size() - end.findings.size();
  for (const LineVerdict& line : report.lines) {
    std::vector<Finding> findings;
    while (next < linesEnd && report.allFindings[next].line == line.number) {
      findings.push_back(report.allFindings[next++]);
    }
    sink.Line(line, findings);
  }
  sink.End(end);
}
