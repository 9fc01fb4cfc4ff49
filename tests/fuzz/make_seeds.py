#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (tests/fuzz/corpus/).

Run it again after changing a target's input layout; the files it writes are
the ones in the tree.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

MAIN = b"C:\\Apps\\Demo\\Demo.exe"
DATA = b"C:\\Apps\\Demo\\data\\level1.dat"
README = b"C:\\Apps\\Demo\\readme.txt"
# "表" in code page 932 is 0x95 0x5C: its second byte is a backslash.
DBCS = b"C:\\Apps\\\x95\x5C\\\x95\x5C.exe"
FOLDER = b"C:\\Apps\\Demo\\" 


def long_line(n):
    stem = b"C:\\Apps\\Demo\\"
    return stem + b"a" * (n - len(stem) - 4) + b".txt"


LOGS = {
    "crlf": MAIN + b"\r\n" + DATA + b"\r\n" + README + b"\r\n",
    "lf": MAIN + b"\n" + DATA + b"\n" + README,
    "cr": MAIN + b"\r" + DATA + b"\r" + README + b"\r",
    "separators": b"\r\n\t\x00" + MAIN + b"\x00\x00" + DATA + b"\x7f" + README + b"\t\x1f",
    "blank_and_spaces": b"\r\n\r\n" + MAIN + b"\r\n   \r\n  " + README + b"  \r\n",
    "line259": long_line(259) + b"\r\n" + README,
    "line260": MAIN + b"\r\n" + long_line(260) + b"\r\n" + README,
    "line1000": MAIN + b"\r\n" + long_line(1000) + b"\r\n" + README,
    "first_line_long": long_line(300) + b"\r\n" + README,
    "bom": b"\xef\xbb\xbf" + MAIN + b"\r\n" + README,
    "utf16": b"\xff\xfe" + (MAIN + b"\r\n" + README).decode("latin-1").encode("utf-16-le"),
    "dbcs": DBCS + b"\r\nC:\\Apps\\\x95\x5C\\\x83\x5C\x83t\x83g.dat\r\n",
    "accents": b"C:\\Program Files\\Caf\xe9\\Caf\xe9.Lite.exe\r\nC:\\Program Files\\Caf\xe9\\\xe9t\xe9.txt",
    "empty_name": b"C:\\Apps\\Demo\\.exe\r\n" + README,
    "no_dot": b"C:\\Apps\\Demo\\Demo\r\n" + README,
    "no_backslash": b"Demo.exe\r\n" + README,
    "dot_in_folder": b"C:\\Apps\\Demo.1\\readme\r\n" + README,
    "folder_and_log": MAIN + b"\r\n" + FOLDER + b"\r\nC:\\Apps\\Demo\r\nC:\\Apps\\Demo\\INSTALL.LOG\r\n"
                      b"C:\\Apps\\Demo\\Uninstall.exe\r\n",
    "registry_parents": b"C:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall.x\r\n",
    "only_controls": b"\r\n\r\n\t\x00\x7f",
    "empty": b"",
    # In GBK (936) sei is 0xD5 0x5C.
    "dbcs936": b"C:\\Apps\\\xd5\x5C\\\xd5\x5C.exe\r\nC:\\Apps\\\xd5\x5C\\data.dat\r\n",
    "relative": MAIN + b"\r\na.txt\r\n..\\b.txt\r\n\\c.txt\r\nC:d.txt\r\n\\\\.\\C:\\e.txt\r\n"
                b"\\\\server\\share\\f.txt\r\n" + README,
}


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def log_reader_seeds():
    # flags, size byte, 16-bit index of a failing read (flag 0x04), then the log.
    for name, log in LOGS.items():
        write("log_reader", name, bytes([0, 0, 0, 0]) + log)
    write("log_reader", "small_buffer", bytes([2, 7, 0, 0]) + LOGS["crlf"])
    write("log_reader", "buffer_edges", bytes([3, 5, 0, 0]) + LOGS["line260"])
    write("log_reader", "failed_read_in_line", bytes([4, 0]) + struct.pack("<H", 5) + LOGS["crlf"])
    write("log_reader", "failed_read_first", bytes([4, 0]) + struct.pack("<H", 0) + LOGS["crlf"])
    # Flags 0x08 and 0x10 choose code page 932 and 936.
    write("log_reader", "dbcs_932", bytes([0x08, 0, 0, 0]) + LOGS["dbcs"])
    write("log_reader", "dbcs_936", bytes([0x10, 0, 0, 0]) + LOGS["dbcs936"])


def command_line_seeds():
    # code page byte (odd: 932), then the command line.
    lines = {
        "quoted_silent": (0, b"\"C:\\Program Files\\Demo\\Uninstall.exe\" /S"),
        "quoted_only": (0, b"\"C:\\Program Files\\Demo-S\\Uninstall.exe\""),
        "unquoted_blank_in_path": (0, b"C:\\Program Files\\Demo-Setup\\Uninst.exe"),
        "slash_decides": (0, b"Uninstall.exe /x -S"),
        "dash_when_no_slash": (0, b"Uninstall.exe abc-sdef"),
        "slash_last": (0, b"Uninstall.exe -S /"),
        "tabs_and_controls": (0, b"Uninstall.exe\t\x01\x02 /s"),
        "unclosed_quote": (0, b"\"C:\\Apps\\Demo /S"),
        "dbcs_quote": (1, b"\"C:\\Apps\\\x95\"\\Uninstall.exe\" /S"),
        "dbcs_lead_at_end": (1, b"\"C:\\Apps\\\x95"),
        "dbcs_in_1252": (0, b"\"C:\\Apps\\\x95\"\\Uninstall.exe\" /S"),
        "high_bytes_name": (0, b"C:\\\xe9\xff\x80.exe -s"),
        "empty": (0, b""),
    }
    for name, (cp, line) in lines.items():
        write("command_line", name, bytes([cp]) + line)


def run_seed(flags, log, command=b"\"C:\\Apps\\Demo\\Uninstall.exe\"", own=b"", settings=0):
    # flags, machine settings (code pages, a best-fit own path, scripts already
    # there, a short write), own path (empty: the default), NUL, command line,
    # NUL, the log.
    return (bytes([flags & 0xff, (flags >> 8) & 0xff, settings]) + own + b"\x00" + command +
            b"\x00" + log)


def run_seeds():
    write("run", "interactive", run_seed(0, LOGS["crlf"]))
    write("run", "silent", run_seed(0, LOGS["crlf"], b"\"C:\\Apps\\Demo\\Uninstall.exe\" /S"))
    write("run", "answer_no", run_seed(0x0002, LOGS["crlf"]))
    write("run", "box_fails", run_seed(0x0004, LOGS["crlf"]))
    write("run", "rights_refused", run_seed(0x0008, LOGS["crlf"]))
    write("run", "log_held_open", run_seed(0x0010, LOGS["crlf"]))
    write("run", "no_log", run_seed(0x0020, LOGS["crlf"]))
    write("run", "leftover", run_seed(0x0040, LOGS["crlf"]))
    write("run", "dbcs_932", run_seed(0, LOGS["dbcs"], b"\"C:\\Apps\\\x95\x5C\\Uninstall.exe\" -s",
                                      b"C:\\Apps\\\x95\x5C\\Uninstall.exe", settings=2))
    write("run", "dbcs_936", run_seed(0, LOGS["dbcs936"], b"x", b"C:\\Apps\\\xd5\x5C\\Uninstall.exe",
                                      settings=3))
    write("run", "oem_437", run_seed(0, LOGS["accents"], b"x",
                                     b"C:\\Program Files\\Caf\xe9\\Uninstall.exe", settings=1))
    write("run", "oem_best_fit", run_seed(0, b"C:\\Apps\\\x8cuvre\\Demo.exe\r\n", b"x",
                                          b"C:\\Apps\\\x8cuvre\\Uninstall.exe"))
    write("run", "own_path_best_fit", run_seed(0, LOGS["crlf"], settings=4))
    write("run", "scripts_taken", run_seed(0, LOGS["crlf"], settings=3 << 3))
    write("run", "short_write", run_seed(0, LOGS["crlf"], settings=0x20))
    write("run", "relative_lines", run_seed(0, LOGS["relative"]))
    write("run", "own_path_root", run_seed(0, b"C:\\Demo.exe\r\nC:\\readme.txt", b"C:\\Uninstall.exe",
                                           b"C:\\Uninstall.exe"))
    write("run", "own_path_no_backslash", run_seed(0, LOGS["crlf"], b"Uninstall.exe", b"Uninstall.exe"))
    write("run", "own_path_long", run_seed(0, LOGS["crlf"], b"x", b"C:\\" + b"d" * 244 + b"\\U.exe"))
    write("run", "program_keys", run_seed(0x0100, LOGS["crlf"]))
    write("run", "read_only_files", run_seed(0x0200, LOGS["crlf"]))
    write("run", "files_missing_no_shared_keys", run_seed(0x0401, LOGS["crlf"]))
    # A failing call: bits 13-15 choose it, bits 11-12 its index (1 to 4).
    faults = ("delete", "regopen", "findfirst", "findnext", "close", "box", "read")
    for index, fault in enumerate(faults, start=1):
        write("run", "fault_" + fault, run_seed((index << 13) | (1 << 11), LOGS["crlf"]))
    # Bit 7 chooses the second list of calls.
    more = ("widepath", "widen", "oem", "write", "create", "process", "format", "ownpath")
    for index, fault in enumerate(more):
        write("run", "fault_" + fault, run_seed(0x0080 | (index << 13) | (1 << 11), LOGS["crlf"]))
    # Percent signs, doubled in the script: the longest own path the run accepts.
    percents = b"C:\\" + b"%" * 230 + b"\\"
    write("run", "own_path_percents", run_seed(0, percents + b"Demo.exe\r\n", b"x",
                                               percents + b"Uninstall.exe"))
    # The executable itself named INSTALL.LOG: the run reads its own image.
    write("run", "own_exe_is_the_log", run_seed(0x0040, LOGS["crlf"], b"x",
                                                b"C:\\Apps\\Demo\\INSTALL.LOG"))
    # Found by the fuzzer: under 932 a program name whose last byte is 0x5C,
    # the second of a kanji's, beside keys that the simulated registry once
    # split at that byte.
    write("run", "dbcs_key_trail_byte", bytes.fromhex(
        "006502433a5c7300433a5c417070735c955c5c30955c2e6578650d0a433a5c41707073ff"
        "ffffffff0070735cc4656d5c955c5c835c83745c417070735c955c5c30955c2e6578650d"
        "0a433a5c41707073ffffffffff0070735cc4656d5c955c5c835c837483672e2b17618cef"
        "0000005c5c835c837483672e2b17618cef0000000000650d0a433a5c417073000a83672e"
        "2b17618cef0000005c5c835c837483672e2b17618cef0000000000650d0a433a5c417073"
        "000a433a6e7089437265617465506572000000000000000000636f7373740d0a"))
    for name in ("line259", "line260", "line1000", "bom", "utf16", "empty_name",
                 "folder_and_log", "separators", "first_line_long", "accents"):
        write("run", name, run_seed(0, LOGS[name]))


def configuration(flags, records):
    """A configuration's bytes: the header, then (tag, data) records."""
    body = b"".join(tag.to_bytes(2, "little") + len(data).to_bytes(2, "little") + data
                    for tag, data in records)
    size = 12 + len(body)
    return b"UNCF" + (2).to_bytes(2, "little") + flags.to_bytes(2, "little") + \
        size.to_bytes(4, "little") + body


def utf16(text):
    return text.encode("utf-16-le") + b"\x00\x00"


ENGLISH = ["The program was not removed.", "Error",
           "Are you sure you want to completely remove %s and all of its components?",
           "Confirm Uninstall", "This program was installed from an administrator account.",
           "Error", "Some files could not be removed. Check the folder \"%s\".",
           "Not All Files Were Removed", "The program has been removed.", "Program Removed",
           "Some files of this program are in use. Close %s, then click Retry.", "Files in Use"]


def language(language_id, texts):
    return (4, language_id.to_bytes(2, "little") + b"".join(utf16(t) for t in texts))


def configuration_seeds():
    # The first byte: bits 0-1 the code page, bits 2-4 the user's language.
    write("configuration", "empty", b"\x00" + configuration(0, []))
    write("configuration", "flags", b"\x00" + configuration(0x000F & ~0x0008, []))
    write("configuration", "names", b"\x00" + configuration(0x0003, [
        (1, utf16("{6B29FC40-CA47-1067-B31D-00DD010662DA}")), (2, utf16("Software\\Acme\\Demo")),
        (3, utf16("Volume")), (3, utf16("Fen\u00eatre"))]))
    write("configuration", "no_settings", b"\x00" + configuration(0x0008, []))
    write("configuration", "settings_tree", b"\x00" + configuration(0x00C6, [
        (5, utf16("Software\\Lumenhaus\\Atelier Photo")), (3, utf16("Theme"))]))
    write("configuration", "english", b"\x00" + configuration(0x0006, [language(0x0409, ENGLISH)]))
    write("configuration", "two_languages", b"\x0c" + configuration(0, [
        language(0x0409, ENGLISH), language(0x0411, ["\u30a8\u30e9\u30fc %s" if "%s" in t else
                                                     "\u30a8\u30e9\u30fc" for t in ENGLISH])]))
    write("configuration", "kanji_name_932", b"\x01" + configuration(0, [
        (1, utf16("\u8868\u8a08\u7b97"))]))
    # Bit 5: a resource section holding the configuration as linkers lay it
    # out: the root, the type's and the ID's tables, the data entry, the data.
    data = configuration(0x0004, [(1, utf16("Demo"))])
    table = lambda number, target: (b"\0" * 14 + (1).to_bytes(2, "little") +
                                    number.to_bytes(4, "little") + target.to_bytes(4, "little"))
    section = (table(10, 0x80000018) + table(1, 0x80000030) + table(0, 0x48) +
               (0x1000 + 0x58).to_bytes(4, "little") + len(data).to_bytes(4, "little") +
               b"\0" * 8 + data)
    write("configuration", "resource_section", b"\x20" + section)


if __name__ == "__main__":
    log_reader_seeds()
    command_line_seeds()
    run_seeds()
    configuration_seeds()
