// install-log: makes and checks the install log that Uninstall.exe reads.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/install-log/cli.h"

// Memory that runs out (a log with more distinct paths than the machine can
// hold the hashes of) ends the tool like a file it cannot read.
static int Run(const std::vector<std::string>& arguments) {
  try {
    return RunInstallLog(arguments, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "install-log: out of memory\n";
    return kExitUsage;
  }
}

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The arguments as the system holds them (UTF-16), not their ANSI stand-ins.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    arguments.push_back(text);
  }
  // The log goes out as it is, without CR LF translation; the reports are UTF-8.
  _setmode(_fileno(stdout), _O_BINARY);
  UINT consolePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  int code = Run(arguments);
  std::cout.flush();
  SetConsoleOutputCP(consolePage);
  return code;
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return Run(arguments);
}
#endif
