// The uninstall entry as the NSIS include reads it before it writes one or
// runs the uninstaller it names: by the exe's own rule, so that an entry of
// another program that shares the key name is never taken over.
#include "uninstall/installer_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"
#include "tests/support/wide_text.h"

namespace {

// The tests write under this whole key but pass only its last part, Demo, to JudgeEntry and
// FindEntryUninstaller, so both have to put this same path before the name they are given.
constexpr char kEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
const std::u16string kExe = u"C:\\Apps\\Demo\\Uninstall.exe";

// An entry's two values (nullptr: missing), their type, and what the
// include learns of it for kExe.
struct EntryCase {
  const char* what;
  const char16_t* uninstallString;
  const char16_t* installLocation;
  // Applies to both values of the case, so an expandable case has no plain string to fall back on.
  DWORD type;
  // What JudgeEntry answers when it compares the entry with kExe.
  EntryFinding finding;
  // What FindEntryUninstaller answers. It is not given kExe, so an entry can be another program's
  // and still name a usable uninstaller.
  NamedUninstaller uninstaller;
  // The path without its quotation marks and arguments, or empty where the entry gives none that
  // can be read.
  std::u16string named;
};

TEST(InstallerEntry, AnEntryIsOursOnlyWhenItNamesTheUninstallerAsTheExeReadsIt) {
  const EntryCase cases[] = {
      {"quoted, with arguments", u"\"C:\\Apps\\Demo\\Uninstall.exe\" /S", nullptr, REG_SZ,
       kEntryNamesThis, kUninstallerNamed, kExe},
      {"unquoted, whole", u"C:\\apps\\demo\\UNINSTALL.EXE", nullptr, REG_SZ, kEntryNamesThis,
       kUninstallerNamed, u"C:\\apps\\demo\\UNINSTALL.EXE"},
      {"unquoted, with an argument: no such file", u"C:\\Apps\\Demo\\Uninstall.exe /S", nullptr,
       REG_SZ, kEntryNamesOther, kUninstallerNamed, u"C:\\Apps\\Demo\\Uninstall.exe /S"},
      {"the folder, with a trailing backslash", u"\"C:\\Other\\Uninstall.exe\"",
       u"C:\\Apps\\Demo\\", REG_SZ, kEntryNamesThis, kUninstallerElsewhere,
       u"C:\\Other\\Uninstall.exe"},
      {"another vendor's", u"\"C:\\OtherVendor\\Uninstall.exe\"", u"C:\\OtherVendor", REG_SZ,
       kEntryNamesOther, kUninstallerNamed, u"C:\\OtherVendor\\Uninstall.exe"},
      {"another vendor's, expandable", u"%SystemDrive%\\OtherVendor\\Uninstall.exe", nullptr,
       REG_EXPAND_SZ, kEntryNamesOther, kUninstallerUnreadable, u""},
      {"our path, expandable: not read", u"C:\\Apps\\Demo\\Uninstall.exe", nullptr,
       REG_EXPAND_SZ, kEntryNamesOther, kUninstallerUnreadable, u""},
      {"no UninstallString", nullptr, nullptr, REG_SZ, kEntryNamesOther, kUninstallerUnreadable,
       u""},
      {"a quotation mark that does not close", u"\"C:\\Apps\\Demo\\Uninstall.exe", nullptr,
       REG_SZ, kEntryNamesOther, kUninstallerUnreadable, u""},
      {"a prefix of ours", u"\"C:\\Apps\\Demo\\Uninstall.ex\"", u"C:\\Apps\\Dem", REG_SZ,
       kEntryNamesOther, kUninstallerElsewhere, u"C:\\Apps\\Demo\\Uninstall.ex"},
  };
  for (const EntryCase& c : cases) {
    // A new machine for each case keeps a value set by one case from answering for the next, which
    // may leave it out.
    sim::Machine machine;
    machine.AddKey(HKEY_LOCAL_MACHINE, kEntry);
    // The key exists and holds a value even when both strings are missing, which is why that case
    // expects kEntryNamesOther and not kEntryMissing.
    machine.SetValue(HKEY_LOCAL_MACHINE, kEntry, "DisplayName", "Demo");
    if (c.uninstallString != nullptr) {
      machine.SetWideValue(HKEY_LOCAL_MACHINE, kEntry, "UninstallString", c.uninstallString,
                           c.type);
    }
    if (c.installLocation != nullptr) {
      machine.SetWideValue(HKEY_LOCAL_MACHINE, kEntry, "InstallLocation", c.installLocation,
                           c.type);
    }
    const WindowsOps& os = sim::Machine::Ops();
    // The name is passed in lower case while the key is Demo: registry key names ignore case.
    EXPECT_EQ(JudgeEntry(os, HKEY_LOCAL_MACHINE, Wide(u"demo").data(), Wide(kExe).data()),
              c.finding)
        << c.what;
    // Left unset on purpose of the check below: a finding without a path must still write an empty
    // string here.
    WCHAR exe[MAX_PATH];
    EXPECT_EQ(FindEntryUninstaller(os, HKEY_LOCAL_MACHINE, Wide(u"Demo").data(), exe, MAX_PATH),
              c.uninstaller)
        << c.what;
    EXPECT_EQ(Text(exe), c.named) << c.what;
  }
}

TEST(InstallerEntry, NoEntryIsMissingAndOneThatCannotBeReadIsAnothers) {
  sim::Machine machine;
  const WindowsOps& os = sim::Machine::Ops();
  WCHAR exe[MAX_PATH];
  EXPECT_EQ(JudgeEntry(os, HKEY_LOCAL_MACHINE, Wide(u"Demo").data(), Wide(kExe).data()),
            kEntryMissing);
  EXPECT_EQ(FindEntryUninstaller(os, HKEY_LOCAL_MACHINE, Wide(u"Demo").data(), exe, MAX_PATH),
            kUninstallerNone);
  // The same name under the other root is no entry here.
  machine.SetWideValue(HKEY_CURRENT_USER, kEntry, "UninstallString", u"C:\\Other\\Uninstall.exe");
  EXPECT_EQ(JudgeEntry(os, HKEY_LOCAL_MACHINE, Wide(u"Demo").data(), Wide(kExe).data()),
            kEntryMissing);
  EXPECT_EQ(JudgeEntry(os, HKEY_CURRENT_USER, Wide(u"Demo").data(), Wide(kExe).data()),
            kEntryNamesOther);
  // This value alone would make the entry ours, as the unquoted case above shows, so the answers
  // that follow come from the denied access and not from the text.
  machine.SetWideValue(HKEY_LOCAL_MACHINE, kEntry, "UninstallString", kExe);
  machine.DenyKeyAccess(HKEY_LOCAL_MACHINE, kEntry);
  EXPECT_EQ(JudgeEntry(os, HKEY_LOCAL_MACHINE, Wide(u"Demo").data(), Wide(kExe).data()),
            kEntryNamesOther);
  // A denied key must not look like kUninstallerNone, since an entry does exist there.
  EXPECT_EQ(FindEntryUninstaller(os, HKEY_LOCAL_MACHINE, Wide(u"Demo").data(), exe, MAX_PATH),
            kUninstallerUnreadable);
  // A key name without an exact ANSI form names no key the exe could use.
  EXPECT_EQ(JudgeEntry(os, HKEY_LOCAL_MACHINE, Wide(u"D\u0113mo").data(), Wide(kExe).data()),
            kEntryNamesOther);
}

}  // namespace
