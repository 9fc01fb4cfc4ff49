// The NSIS defines file: every value comes from the exe's own headers, so
// that the include and the exe cannot spell a name, a limit or a code
// differently.
#include "tools/install-log/nsis_defines.h"

#include "platform/codepage.h"
#include "uninstall/configuration.h"
#include "uninstall/install_log.h"
#include "uninstall/installer_ours.h"
#include "uninstall/registry_keys.h"

std::vector<NsisDefine> SharedNsisDefines() {
  auto number = [](long value) { return std::to_string(value); };
  return {
      {"UNINSTALLER_LOG_NAME", kInstallLogName, true},
      {"UNINSTALLER_EXE_NAME", kUninstallerFileName, true},
      {"UNINSTALLER_ENTRY_PARENT", kUninstallParent, true},
      {"UNINSTALLER_DEFAULT_SETTINGS_PARENT", kSettingsParent, true},
      {"UNINSTALLER_LINE_MAX", number(kLogLineMax), false},
      {"UNINSTALLER_CONFIG_REMOVES_FOLDERS", number(kConfigRemoveEmptyFolders), false},
      {"UNINSTALLER_CONFIG_QUIET_SILENT", number(kConfigQuietSilent), false},
      {"UNINSTALLER_EXIT_REMOVED", number(kExitRemoved), false},
      {"UNINSTALLER_EXIT_LEFTOVERS", number(kExitLeftovers), false},
      {"UNINSTALLER_EXIT_ANSWERED_NO", number(kExitAnsweredNo), false},
      {"UNINSTALLER_EXIT_CANNOT_RUN", number(kExitCannotRun), false},
      {"UNINSTALLER_EXIT_RIGHTS_REFUSED", number(kExitRightsRefused), false},
      {"UNINSTALLER_EXIT_FILES_IN_USE", number(kExitFilesInUse), false},
      // What the plugin's OurUninstaller gives besides a configuration's flags.
      {"UNINSTALLER_NOT_OURS", number(kNotOurs), false},
      {"UNINSTALLER_OURS_UNCONFIGURED", number(kOursUnconfigured), false},
  };
}

std::string NsisQuoted(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '$') {
      out += "$$";
    } else if (c == '"') {
      out += "$\\\"";
    } else if (c == '\t') {
      out += "$\\t";
    } else if (c == '\r') {
      out += "$\\r";
    } else if (c == '\n') {
      out += "$\\n";
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      out += c;
    }
  }
  return out;
}

std::string NsisConstantsFile() {
  std::string out =
      "\xEF\xBB\xBF"
      "; Written by install-log nsis-defines when makensis compiled the script: the\n"
      "; constants that installer/nsis shares with Uninstall.exe, taken from its C++\n"
      "; headers (uninstall/). Never edited by hand.\n";
  for (const NsisDefine& define : SharedNsisDefines()) {
    out += "!define " + std::string(define.name) + " " +
           (define.text ? "\"" + NsisQuoted(define.value) + "\"" : define.value) + "\n";
  }
  return out;
}

std::string NsisNamesFile(const std::vector<ConfiguredName>& names) {
  std::string out =
      "\xEF\xBB\xBF"
      "; Written by install-log nsis-defines --names when makensis compiled the script:\n"
      "; the names the configured Uninstall.exe converts to the ANSI code page, from\n"
      "; its configuration. Never edited by hand.\n"
      "!macro _UninstallerConvertedNames DO\n";
  for (const ConfiguredName& name : names) {
    const char* what = name.tag == kRecordKeyName        ? "key name"
                       : name.tag == kRecordSettingsKey ? "settings key"
                                                        : "settings value name";
    out += "  !insertmacro ${DO} \"" + std::string(what) + "\" \"" +
           NsisQuoted(Utf8(name.text)) + "\"\n";
  }
  out += "!macroend\n";
  // The settings key's parent as configure stored it (an HKCU\ prefix
  // taken off): the key the include creates is the one the exe removes.
  for (const ConfiguredName& name : names) {
    if (name.tag == kRecordSettingsKey) {
      out += "!define UNINSTALLER_STORED_SETTINGS_PARENT \"" + NsisQuoted(Utf8(name.text)) +
             "\"\n";
    }
  }
  return out;
}
