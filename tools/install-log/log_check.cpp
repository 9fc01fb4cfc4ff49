// The check of an install log. The lines, their cut at 259 bytes, the full
// path test, the program name and the uninstaller's own paths all come from
// the uninstaller's code, run over the log as it streams by; what the system
// then does with each path comes from platform/names.h; the check adds what
// an installer author needs to hear about it. This unit reads the log and
// keeps the order: what the run works out first, each line, the end.
#include "tools/install-log/log_check.h"

#include <algorithm>

#include "tools/install-log/check_run.h"
#include "uninstall/install_log.h"

namespace {

std::string ControlName(unsigned char octet) {
  switch (octet) {
    case 0x00: return "NUL";
    case 0x09: return "TAB";
    case 0x0A: return "LF";
    case 0x0D: return "CR";
    case 0x7F: return "DEL";
    default: return "control byte";
  }
}

}  // namespace

CheckRun::CheckRun(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
                 const CheckOptions& options, CheckSink& sink)
    : codePage_(codePage), oemCodePage_(oemCodePage), options_(options), sink_(sink) {
  machine_.codePage = &codePage;
  machine_.oemCodePage = &oemCodePage;
  machine_.source = &source;
  os_ = BindLogOperations(&machine_);
  start_.codePage = codePage.number();
  start_.oemCodePage = oemCodePage.number();
  start_.uninstaller = options.uninstaller;
}

bool CheckRun::Run() {
  // The exe reads its configuration before anything else.
  const UninstallerModel& exe = options_.uninstaller;
  if (!exe.refused.empty()) {
    Error(0, "the uninstaller " + exe.exe + " " + exe.refused + ": it stops at once with the "
             "French error box, exit code " + Number(kExitCannotRun) + ", and changes nothing");
  }
  CheckEncoding();
  LineVerdict first;
  std::vector<Finding> firstFindings;
  bool hasFirst = NextLine(&first, &firstFindings);
  if (machine_.readFailed) return false;
  LocateUninstaller(hasFirst ? &first : nullptr);
  DeriveName(hasFirst ? &first : nullptr);
  IndexFiles();
  start_.errorBox = errorBox_;
  if (!errorBox_) {
    PredictKeys();
    PredictScript();
  }
  sink_.Start(start_);
  if (hasFirst) {
    Judge(first, firstFindings);
    sink_.Line(first, firstFindings);
  }
  LineVerdict line;
  std::vector<Finding> findings;
  while (NextLine(&line, &findings)) {
    Judge(line, findings);
    sink_.Line(line, findings);
  }
  if (machine_.readFailed) return false;
  Finish();
  sink_.End(end_);
  return true;
}

void CheckRun::CheckEncoding() {
  std::string_view head = machine_.Peek();
  bool whole = machine_.atEnd || head.size() < machine_.block.size();
  if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) {
    utf16_ = true;
    findings_.Add(&start_.findings, Severity::Warning, 0, FindingKind::Log, [&] {
      return "the log begins with a UTF-16 byte-order mark (" +
             HexByte(static_cast<unsigned char>(head[0])) +
             HexByte(static_cast<unsigned char>(head[1])) +
             "): it is UTF-16, which the uninstaller reads as bytes; save it in code page " +
             Number(codePage_.number());
    });
    return;
  }
  std::size_t zeros = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\0'));
  if (head.size() >= 4 && zeros * 4 >= head.size()) {
    utf16_ = true;
    findings_.Add(&start_.findings, Severity::Warning, 0, FindingKind::Log, [&] {
      return "zero bytes between the letters (" + Number(zeros) + " of " +
             (whole ? "" : "its first ") + Number(head.size()) + " bytes): the log looks like "
             "UTF-16, and every zero byte ends a line; save it in code page " +
             Number(codePage_.number());
    });
  }
}

// The next line by the uninstaller's own reading, with where its bytes
// were; false at the end of the log (or when it could not be read).
bool CheckRun::NextLine(LineVerdict* verdict, std::vector<Finding>* findings) {
  findings->clear();
  machine_.capture.Reset();
  char line[kLogLineMax + 1];
  LogLineResult result = ReadLogLine(os_, LogHandle(), line, sizeof line);
  if (result == LogLineEnd || machine_.readFailed) return false;
  const LineCapture& capture = machine_.capture;
  verdict->removesFile = verdict->quiet = false;
  verdict->keptBecause.clear();
  verdict->number = ++end_.lineCount;
  verdict->cut = result == LogLineTruncated;
  verdict->fate = IsLineToDelete(os_, result, line) ? LineFate::Delete : LineFate::Skip;
  verdict->offset = capture.start;
  verdict->length = capture.length;
  if (verdict->cut) {
    // The uninstaller's buffer holds the first 259 bytes, the capture the rest.
    verdict->bytes.assign(line, kLogLineMax);
    verdict->bytes += capture.kept;
  } else {
    verdict->bytes.assign(line, static_cast<std::size_t>(result));
  }
  NoteSeparator(*verdict, findings);
  return true;
}

// Line ends are CR and LF; any other control byte before a line most
// likely split a path in two.
void CheckRun::NoteSeparator(const LineVerdict& verdict, std::vector<Finding>* findings) {
  const LineCapture& capture = machine_.capture;
  bool strange = previousEndStrange_ || capture.strangeSeparator;
  if (strange && !utf16_) {
    unsigned char octet = previousEndStrange_ ? previousEndByte_ : capture.strangeByte;
    std::uint64_t at = previousEndStrange_ ? previousEndAt_ : capture.strangeAt;
    std::uint64_t n = verdict.number;
    findings_.Add(findings, Severity::Warning, n, FindingKind::Separator, [&] {
      std::string where = n == 1 ? "before line 1"
                                 : "between lines " + Number(n - 1) + " and " + Number(n);
      return HexByte(octet) + " (" + ControlName(octet) + ") at byte " + Number(at) + ", " + where +
             ": every control byte ends a line, so a path holding one falls apart";
    });
  }
  previousEndStrange_ = capture.ended && capture.endByte != '\r' && capture.endByte != '\n';
  previousEndByte_ = capture.endByte;
  previousEndAt_ = capture.endAt;
}

void CheckRun::Keep(LineVerdict& line, const std::string& why) {
  if (line.removesFile) line.keptBecause = why;
  line.removesFile = false;
}

unsigned PairedOemCodePage(unsigned ansi) {
  switch (ansi) {
    case 1250: return 852;
    case 1251: return 866;
    case 1252: return 850;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return ansi;  // 874, 932, 936, 949, 950, 1258 are their own OEM code page
  }
}

bool CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
                     const CheckOptions& options, CheckSink& sink) {
  CheckRun run(codePage, oemCodePage, source, options, sink);
  return run.Run();
}

CheckReport CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage,
                            std::string_view log, const CheckOptions& options) {
  CheckReport report;
  GatheredReport gather(&report);
  MemorySource source(log);
  CheckInstallLog(codePage, oemCodePage, source, options, gather);
  return report;
}

CheckReport CheckInstallLog(const CodePage& codePage, std::string_view log,
                            const CheckOptions& options) {
  std::optional<CodePage> oem = CodePage::Open(PairedOemCodePage(codePage.number()));
  return CheckInstallLog(codePage, oem ? *oem : codePage, log, options);
}
