#!/usr/bin/env python3
"""What makes the real Uninstall.exe a Windows product, read under Wine the
way the system reads it: its version resource (version.dll) and application
manifest (activation contexts), through the resource_info helper; and its
start-up, which limits the DLL search to the system folder before anything
else, with SetDefaultDllDirectories looked up at run time in kernel32."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402
import helper_exes  # noqa: E402

from expected import ERROR_TITLE  # noqa: E402
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
ACTCTX_RUN_LEVEL_HIGHEST_AVAILABLE = 2
WINDOWS_7_TO_11 = [
    b"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    b"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    b"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
]


def project_version():
    """The version in CMakeLists.txt's project(), as four numbers."""
    with open(os.path.join(winetest.SOURCE_DIR, "CMakeLists.txt")) as f:
        found = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", f.read())
    numbers = found.group(1).split(".")
    return ".".join((numbers + ["0", "0", "0"])[:4]).encode()


class Resources(winetest.WineTestCase):
    def test_version_resource_and_manifest_as_the_system_reads_them(self):
        demo = self.install()
        found = helper_exes.resources(self.wine, demo.uninstaller)

        version = project_version()
        self.assertEqual(found[b"file_version"], [version])
        self.assertEqual(found[b"product_version"], [version])
        self.assertEqual(found[b"FileVersion"], [version])
        self.assertEqual(found[b"ProductVersion"], [version])
        # French (France), Windows-1252, and the strings in that block.
        self.assertEqual(found[b"translation"], [b"040c 1252"])
        self.assertEqual(found[b"FileDescription"], [b"D\xe9sinstallation du programme"])
        self.assertEqual(found[b"OriginalFilename"], [b"Uninstall.exe"])

        self.assertEqual(found[b"run_level"],
                         [b"%d ui_access=0" % ACTCTX_RUN_LEVEL_HIGHEST_AVAILABLE])
        self.assertEqual(found[b"supported_os"], WINDOWS_7_TO_11)
        self.assertEqual(found[b"dpiAware"], [b"true/pm"])
        self.assertEqual(found[b"dpiAwareness"], [b"PerMonitorV2, PerMonitor"])


class DllSearch(winetest.WineTestCase):
    TRACED = ["kernel32.GetModuleHandleA", "kernel32.GetProcAddress",
              "kernel32.SetDefaultDllDirectories", "kernel32.GetModuleFileNameA",
              "kernel32.CreateFileA", "user32.MessageBoxA"]

    def test_search_is_limited_to_the_system_folder_before_the_run(self):
        # Without a log the run is short: its first calls, then the error box.
        demo = self.install(with_log=False)
        result = demo.run(b"/S", boxes=[Answer(ERROR_TITLE)], relay=self.TRACED,
                          label="dll-search")
        self.assertEqual(result.exit_code, 0)
        calls = result.calls()
        names = [call.name for call in calls]
        self.assertIn("SetDefaultDllDirectories", names, names)
        first_of_run = min(names.index(name) for name in ("GetModuleFileNameA", "MessageBoxA"))
        setting = names.index("SetDefaultDllDirectories")
        self.assertLess(setting, first_of_run, names)

        # Looked up by name in kernel32, not imported.
        lookup = calls[names.index("GetProcAddress")]
        self.assertEqual(lookup.args[1].text, b"SetDefaultDllDirectories")
        module = calls[names.index("GetModuleHandleA")]
        self.assertEqual(module.args[0].text.lower(), b"kernel32.dll")
        self.assertEqual(lookup.args[0].value, module.retval)

        call = calls[setting]
        self.assertEqual([a.value for a in call.args], [LOAD_LIBRARY_SEARCH_SYSTEM32])
        self.assertNotEqual(call.retval, 0)


if __name__ == "__main__":
    winetest.main()
