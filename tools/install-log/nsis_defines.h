// install-log nsis-defines: the NSIS defines through which the include
// (installer/nsis) takes the constants it shares with Uninstall.exe from
// the C++ headers, written when makensis compiles the script, and (with
// --names) the names a configured exe converts to the ANSI code page, which
// the include checks against the machine's own code page at install time.
#ifndef TOOLS_INSTALL_LOG_NSIS_DEFINES_H
#define TOOLS_INSTALL_LOG_NSIS_DEFINES_H

#include <string>
#include <vector>

#include "tools/install-log/configure.h"

// One define: its name and its value as NSIS reads it (a number, or text
// that NsisDefinesFile quotes).
struct NsisDefine {
  const char* name;
  std::string value;
  bool text;
};

// The constants, each from the header that defines it for the exe.
std::vector<NsisDefine> SharedNsisDefines();

// The files !include reads (UTF-8 with its byte-order mark), each opening
// with a comment that says where it comes from: the shared defines; and
// the macro _UninstallerConvertedNames DO, which inserts the macro DO with
// two arguments for each name a configured exe converts (what it is: "key
// name", "settings key" or "settings value name", then the name), in the
// configuration's order. Two files, as the include needs the first (the
// exe's name) to find the exe it configures.
std::string NsisConstantsFile();
std::string NsisNamesFile(const std::vector<ConfiguredName>& names);

// Text inside an NSIS string in double quotes: $ as $$, " as $\", and the
// control characters (which no name holds) as their $\ escapes or dropped.
std::string NsisQuoted(const std::string& utf8);

#endif  // TOOLS_INSTALL_LOG_NSIS_DEFINES_H
