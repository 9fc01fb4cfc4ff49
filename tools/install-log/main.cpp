// install-log: makes and checks the install log that Uninstall.exe reads.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/install-log/cli.h"

// Memory that runs out (a log with more distinct paths than the machine can
// hold the hashes of) ends the tool like a file it cannot read. So does any
// other exception, as a last resort: the tool reports its errors itself, and
// none may end it with an abort.
static int Run(const std::vector<std::string>& arguments) {
  try {
    return RunInstallLog(arguments, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "install-log: out of memory\n";
  } catch (const std::exception& exception) {
    std::cout.flush();
    std::cerr << "install-log: " << exception.what() << "\n";
  } catch (...) {
    std::cout.flush();
    std::cerr << "install-log: an unexpected error\n";
  }
  return kExitUsage;
}

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The arguments as the system holds them (UTF-16), not their ANSI stand-ins.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> wide;
  for (int i = 1; i < argc; ++i) {
    std::wstring argument(argv[i]);
    wide.emplace_back(argument.begin(), argument.end());
  }
  // The log goes out as it is, without CR LF translation; the reports are UTF-8.
  _setmode(_fileno(stdout), _O_BINARY);
  UINT consolePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  int code = ArgumentsFromUtf16(wide, &arguments, std::cerr) ? Run(arguments) : kExitUsage;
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
