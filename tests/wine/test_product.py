#!/usr/bin/env python3
"""Start-up of the real Uninstall.exe under Wine: before anything else it
limits the DLL search to the system folder, with SetDefaultDllDirectories
looked up at run time in kernel32."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
from winetest import Answer  # noqa: E402

ERROR_TITLE = b"Erreur !!!"
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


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
