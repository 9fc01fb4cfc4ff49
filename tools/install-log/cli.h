// The command line of install-log: check, make and configure.
#ifndef TOOLS_INSTALL_LOG_CLI_H
#define TOOLS_INSTALL_LOG_CLI_H

#include <ostream>
#include <string>
#include <vector>

// Exit codes.
constexpr int kExitOk = 0;
// check: the error box (or, with --strict, a warning); make and configure: refused;
// configure --show: a configuration the exe refuses, or no Uninstall.exe.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;   // a wrong command line, or a file that cannot be read or written

// The arguments after the tool's name as Windows gives them (UTF-16), as
// UTF-8 into *arguments. False, naming its position, for an argument that
// holds a surrogate without its pair: it is no text, and a converter's
// U+FFFD in its place would name another file.
bool ArgumentsFromUtf16(const std::vector<std::u16string>& wide,
                        std::vector<std::string>* arguments, std::ostream& err);

// Runs the tool with the arguments after its name (UTF-8). The log that make
// writes without -o goes to out, as bytes; reports to out, complaints to err.
int RunInstallLog(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

#endif  // TOOLS_INSTALL_LOG_CLI_H
