// The check's two reports: one for people, one tab-separated for scripts.
#ifndef TOOLS_INSTALL_LOG_LOG_PRINT_H
#define TOOLS_INSTALL_LOG_LOG_PRINT_H

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "tools/install-log/check_report.h"

// Bytes for a message: ASCII as it is, every other byte as <XX>, then the
// text in quotes when the code page reads it and it is not plain ASCII.
std::string ShowBytes(const CodePage& codePage, std::string_view bytes);

// The report for people, and the same for scripts, tab-separated: "line N
// FATE removes|nothing HEX LENGTH" for each line, "error|warning|note LINE
// TEXT" for each finding, "key removed|stays ROOT HEX" for each key,
// "leftover yes|no", "uninstaller removed|stays" and "folder removed|stays"
// unless the error box comes, "gone HEX" for each file of the files folder
// the run deletes (its path below it, UTF-8), "emptied HEX" for each folder
// an exe that removes emptied folders removes (its path below the install
// folder, UTF-8), "exit N" and "result error-box|runs".
std::unique_ptr<CheckSink> TextReport(const CodePage& codePage, std::ostream& out);
std::unique_ptr<CheckSink> TabSeparatedReport(std::ostream& out);

void PrintReport(const CodePage& codePage, const CheckReport& report, std::ostream& out);
void PrintVerdicts(const CheckReport& report, std::ostream& out);

#endif  // TOOLS_INSTALL_LOG_LOG_PRINT_H
