"""The program name on a double-byte code page, shared by the Wine tests of
code pages 932 and 936: a name whose first character's second byte is 0x5C
is cut by characters, never at that byte, so the run names and removes its
own program and leaves the keys of the program whose name that byte would
have left."""

import programs
import scriptcheck
from winetest import Answer
from expected import CONFIRM_TEXT


def check_program_name(case, name, cut):
    """name: the program name (text); cut: what is left of it after its
    first character's trail byte 0x5C."""
    session = case.wine
    encoded = name.encode(session.codepage)
    case.assertEqual(encoded.find(b"\\"), 1, "the second byte of %r is no 0x5C" % name)
    session.remove_tree("C:\\Apps")
    demo = programs.install(session, "C:\\Apps\\" + name, name)
    programs.register(session, cut)
    others = [programs.key_state(session, key) for key in programs.keys(cut)]

    # The closing box's title is French in 1252 bytes, which these code pages
    # do not read back as they were: it is answered without its title.
    result = demo.run(boxes=[Answer(scriptcheck.CONFIRM_TITLE)], answer_others="Return",
                      label="name")
    case.assertEqual(result.exit_code, 0)
    case.assertEqual([programs.key_state(session, key) for key in programs.keys(cut)], others)
    case.assertEqual(result.boxes[0].text, CONFIRM_TEXT % encoded)
    case.assertEqual(len(result.boxes), 2, result.boxes)
    case.assertEqual([programs.key_state(session, key) for key in programs.keys(name)],
                     [None, None])
    case.assertEqual(scriptcheck.wait_gone(
        session, demo.files + [demo.log_path, demo.uninstaller, demo.folder, scriptcheck.SCRIPT]),
        [])
