// The strings of the uninstaller's version resource that tell this
// uninstaller from another vendor's Uninstall.exe: platform/uninstall.rc
// writes them, the NSIS include's plugin reads them back from an exe
// (uninstall/installer_ours.h), and install-log passes them on to the
// include. Macros only, so that the resource compiler reads this file too.
// configure changes neither name; an exe that nobody configured has the
// released string table whole: French (France), code page 1252, these
// texts (in Windows-1252 bytes).
#ifndef UNINSTALL_VERSION_STRINGS_H
#define UNINSTALL_VERSION_STRINGS_H

#define UNINSTALL_INTERNAL_NAME "Uninstall"
#define UNINSTALL_ORIGINAL_FILENAME "Uninstall.exe"
#define UNINSTALL_RELEASED_LANGUAGE 0x040C
#define UNINSTALL_RELEASED_CODEPAGE 1252
// The string table's key: the language and the code page in hexadecimal.
#define UNINSTALL_RELEASED_TABLE "040C04E4"
#define UNINSTALL_RELEASED_DESCRIPTION "D\xE9sinstallation du programme"
#define UNINSTALL_RELEASED_PRODUCT "D\xE9sinstallation"

#endif  // UNINSTALL_VERSION_STRINGS_H
