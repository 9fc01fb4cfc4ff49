// The conformance cases. Plain checks, no test framework: this file is also
// built into a Windows console exe. Each failed check prints one line with
// the case, what was checked and the value seen.
#include "tests/conformance/conformance_suite.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/restart_manager.h"
#include "platform/sim/oem_tables.h"
#include "uninstall/resource_directory.h"

namespace conformance {

namespace {

// Holds an operations table, the real one or a simulated one, to the results and error codes its
// callers rely on. RunConformanceSuite walks a fixed list of case functions and gives each a
// Fixture with a folder of its own. A case builds its starting state through Setup, calls the
// operation through the table and passes what it saw to the Reporter, which counts into one
// Outcome and prints the failures. Before a call whose error matters, the last error is set to a
// canary, so an error the call did not set shows up as that value. Cases branch on the ANSI code
// page and on RealSystem where the expected answer depends on them.
const DWORD kCanary = 0xDEADBEEFu;
// Fills text buffers before a call. A position past the size handed to the call that still holds
// this byte shows that nothing was written there.
const char kCanaryByte = '#';
// An open with this sharing objects to no other handle, so a sharing violation it meets comes from
// what the other holder refuses to share.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Stands for success in the helpers that return an error. It differs from the canary, so a call
// that fails without setting an error is not taken for one that succeeded.
const DWORD kErrorNone = 0;

// Counts into an Outcome it does not own, which has to outlive it. The case name is kept as a bare
// pointer, so callers pass string literals.
class Reporter {
 public:
  explicit Reporter(Outcome* outcome) : outcome_(outcome) {}
  void Case(const char* name) { case_ = name; }
  // Returns the condition it was given, so that a case can skip steps that depend on it, such as
  // reading from a handle that did not open, with the failure already counted.
  bool Check(bool ok, const std::string& what) {
    if (ok) {
      ++outcome_->passed;
    } else {
      ++outcome_->failed;
      std::printf("FAIL %s: %s\n", case_, what.c_str());
    }
    return ok;
  }
  // Both sides widen to long long, so a DWORD such as 0xDEADBEEF prints as 3735928559 and not as a
  // negative number. A BOOL compared with TRUE must be exactly 1; another nonzero value fails.
  bool Equal(long long got, long long want, const std::string& what) {
    char detail[96];
    std::snprintf(detail, sizeof(detail), " (got %lld, want %lld)", got, want);
    return Check(got == want, what + detail);
  }
  bool SameText(const std::string& got, const std::string& want, const std::string& what) {
    return Check(got == want, what + " (got \"" + Escaped(got) + "\", want \"" + Escaped(want) + "\")");
  }

  static std::string Escaped(const std::string& text) {
    std::string out;
    // The bytes are taken as unsigned: a signed 0xE9 would be widened to a negative int and print
    // as \xFFFFFFE9. Escaping keeps the log plain ASCII, whatever code page the console uses.
    for (unsigned char c : text) {
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\x%02X", c);
        out += hex;
      }
    }
    // The cut shortens the printed text alone; SameText compares the full strings. It counts
    // characters after escaping, so a text of 40 non-ASCII bytes already fills the 120.
    return out.size() > 120 ? out.substr(0, 120) + "..." : out;
  }

  Outcome* outcome_;
  const char* case_ = "";
};

// Both failure values count as invalid: CreateFileA gives INVALID_HANDLE_VALUE, while a process
// handle that was never filled in is null.
bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }

// What a case gets to work with, borrowed for the length of that case. The suite builds it with a
// brace list in the order of these members, so a change of their order has to be made there too.
struct Fixture {
  const WindowsOps& os;
  Setup& setup;
  Reporter& report;
  std::string dir;  // this run's scratch folder

  std::string Path(const std::string& name) const { return dir + "\\" + name; }
  // The same path relative to the current directory, and to the drive's root.
  std::string Relative(const std::string& name) {
    // Cuts the current directory and the backslash after it. With "C:\w" as current directory,
    // "C:\w\scratch-1\case02\f" loses five characters and leaves "scratch-1\case02\f". The scratch
    // folder must therefore lie below the current directory, and that path must come without a
    // trailing backslash.
    return Path(name).substr(setup.CurrentDirectory().size() + 1);
  }
  // Drops the two characters of the drive, "C:", and keeps the backslash after them. This needs a
  // path with a drive letter, not a UNC path.
  std::string FromRoot(const std::string& name) const { return Path(name).substr(2); }

  // CreateFileA, with the last error it left (preset to a canary).
  HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition,
              DWORD* error) {
    // The error is handed back after a success as well, because CREATE_ALWAYS reports an existing
    // file that way. Nothing may come between the call and the reading of the error, since another
    // system call could replace it.
    setup.SetLastError(kCanary);
    HANDLE h = os.CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    *error = setup.LastError();
    return h;
  }
  // Without a share argument the handle shares nothing, so until the case closes it, other opens
  // and a deletion of the file are refused. The error is dropped; callers test the handle.
  HANDLE OpenRead(const std::string& path, DWORD share = 0) {
    DWORD error;
    return Open(path, GENERIC_READ, share, OPEN_EXISTING, &error);
  }
  // Reads byte by byte until a read fails or gives nothing, so a failing read ends the text just
  // as the end of the file does. The position stays at the end.
  std::string ReadAll(HANDLE h) {
    std::string text;
    char c;
    DWORD n = 0;
    while (os.ReadFile(h, &c, 1, &n, nullptr) && n == 1) text += c;
    return text;
  }
  std::string Content(const std::string& path) {
    HANDLE h = OpenRead(path, kShareAll);
    // The text returned here matches none of the contents the cases write, so a file that cannot
    // be opened shows as a plain mismatch in SameText.
    if (!Valid(h)) return "<cannot open>";
    std::string text = ReadAll(h);
    os.CloseHandle(h);
    return text;
  }
  // The error a failing call left, or kErrorNone when it succeeded.
  DWORD OpenError(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    DWORD error;
    HANDLE h = Open(path, access, share, disposition, &error);
    // A successful open returns kErrorNone whatever last error it left, and its handle is closed
    // at once so that it does not affect the sharing checks that follow.
    if (!Valid(h)) return error;
    os.CloseHandle(h);
    return kErrorNone;
  }
  DWORD DeleteError(const std::string& path) {
    setup.SetLastError(kCanary);
    if (os.DeleteFileA(path.c_str())) return kErrorNone;
    return setup.LastError();
  }
};

struct Listed {
  std::string name;
  DWORD attributes;
};
// Declared ahead because the cases about names list folders too, before the section on listing
// defines these two functions.
std::vector<Listed> List(Fixture& f, const std::string& pattern, DWORD* firstError,
                         DWORD* endError);
std::string Joined(const std::vector<Listed>& names);

// --- Names and paths.

void CaseInsensitiveNames(Fixture& f) {
  f.report.Case("case-insensitive names");
  f.setup.MakeFile(f.Path("Mixed.Txt"), "abc");
  HANDLE h = f.OpenRead(f.Path("mIXED.tXT"));
  if (f.report.Check(Valid(h), "open with other case")) {
    f.report.SameText(f.ReadAll(h), "abc", "content");
    f.os.CloseHandle(h);
  }
  // The handle from above has to be closed by now: it shares nothing, so this deletion would
  // otherwise meet a sharing violation instead of testing the name.
  f.report.Equal(f.DeleteError(f.Path("MIXED.TXT")), kErrorNone, "delete with other case");
  f.report.Check(!f.setup.Exists(f.Path("Mixed.Txt")), "gone after delete");
}

// The forms are names for one file, Sub\f.txt, or for something that must not be found. The opens
// only read, so the file stays the same and the rows do not depend on their order. The last row
// needs a current directory below the drive's root: from "C:\w" it looks for the scratch folder
// directly under "C:\", where it is not.
void PathForms(Fixture& f) {
  f.report.Case("path forms");
  f.setup.MakeFolder(f.Path("Sub"));
  f.setup.MakeFile(f.Path("Sub\\f.txt"), "x");
  struct Form {
    std::string path;
    DWORD error;
    const char* what;
  };
  const Form forms[] = {
      {f.Path("Sub\\f.txt."), kErrorNone, "trailing dot dropped"},
      {f.Path("Sub\\f.txt . "), kErrorNone, "trailing dots and spaces dropped"},
      {f.Path("Sub.\\f.txt"), kErrorNone, "a folder loses one trailing dot"},
      {f.Path("Sub..\\f.txt"), ERROR_PATH_NOT_FOUND, "a folder keeps its second dot"},
      {f.Path("Sub \\f.txt"), ERROR_PATH_NOT_FOUND, "a folder keeps a trailing space"},
      {f.dir + "/Sub/f.txt", kErrorNone, "slashes are backslashes"},
      {f.Path("Sub\\.\\..\\Sub\\f.txt"), kErrorNone, ". and .. resolved"},
      {f.Path("Nope\\..\\Sub\\f.txt"), kErrorNone, ".. resolved before the lookup"},
      {f.dir + "\\\\Sub\\\\f.txt", kErrorNone, "doubled backslashes collapse"},
      {f.Relative("Sub\\f.txt"), kErrorNone, "relative to the current directory"},
      {".\\" + f.Relative("Sub\\f.txt"), kErrorNone, "relative, from ."},
      {f.FromRoot("Sub\\f.txt"), kErrorNone, "from the current drive's root"},
      {"\\" + f.Relative("Sub\\f.txt"), ERROR_PATH_NOT_FOUND, "a relative path taken from the root"},
  };
  for (const Form& form : forms) {
    f.report.Equal(f.OpenError(form.path, GENERIC_READ, kShareAll, OPEN_EXISTING), form.error,
                   std::string(form.what) + ": " + form.path);
  }
}

// Tells the two kinds of absence apart: a missing last name gives ERROR_FILE_NOT_FOUND, a missing
// folder before it ERROR_PATH_NOT_FOUND. The opens in the table are all expected to fail,
// including those that would create or empty a file, so one folder and one file serve for the
// whole table.
void OpenErrors(Fixture& f) {
  f.report.Case("CreateFileA errors");
  f.setup.MakeFolder(f.Path("Dir"));
  f.setup.MakeFile(f.Path("file.txt"), "x");
  struct Open {
    std::string path;
    DWORD access;
    DWORD disposition;
    DWORD error;
    const char* what;
  };
  const Open opens[] = {
      {f.Path("none.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, "missing file"},
      {f.Path("nodir\\none.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND,
       "missing folder"},
      {f.Path("nodir\\new.txt"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND,
       "create in a missing folder"},
      {f.Path("file.txt\\x"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND,
       "a file used as a folder"},
      {f.Path("file.txt\\"), GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME,
       "a file with a trailing backslash"},
      {f.Path("Dir"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED, "a folder"},
      {f.Path("Dir\\"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED, "a folder, backslash"},
      {f.Path("Dir"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED, "a folder, CREATE_ALWAYS"},
      {f.Path("file.txt"), GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS, "CREATE_NEW, existing"},
      // The name is taken before it is a folder: the removal script moves on.
      {f.Path("Dir"), GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS, "a folder, CREATE_NEW"},
      {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND, "empty path"},
  };
  for (const Open& o : opens) {
    f.report.Equal(f.OpenError(o.path, o.access, 0, o.disposition), o.error,
                   std::string(o.what) + ": " + o.path);
  }
}

// A name's characters, one byte or byte pair each, in the ANSI code page:
// a kanji whose second byte is a backslash's, and a letter in both cases.
struct CodePageNames {
  UINT ansi;
  const char* trailBackslash;  // empty where the code page has no double-byte characters
  const char* lower;
  const char* upper;
};

// The pairs are chosen so that folding single bytes by a fixed distance goes wrong. In the 1252
// row 0xE9 and 0xC9 lie 0x20 apart, but 0xFF and 0x9F lie 0x60 apart. In the double-byte rows the
// first byte stays and the second changes.
const CodePageNames kCodePageNames[] = {
    {1252, "", "caf\xE9\xFF.txt", "CAF\xC9\x9F.TXT"},
    {932, "\x95\x5C", "\x82\x81.txt", "\x82\x60.TXT"},  // hyo; fullwidth a and A
    {936, "\xD5\x5C", "\xA3\xE1.txt", "\xA3\xC1.TXT"},  // sei; fullwidth a and A
};

void NamesByCharacters(Fixture& f) {
  f.report.Case("names read by characters");
  const CodePageNames* names = nullptr;
  for (const CodePageNames& n : kCodePageNames) {
    if (n.ansi == f.setup.AnsiCodePage()) names = &n;
  }
  // Without a row for this code page there are no names to test with, so the case counts one
  // failure and ends rather than passing unnoticed.
  if (!f.report.Check(names != nullptr, "a known ANSI code page")) return;
  // Wine under the C locale keeps file names in ASCII: no other name is
  // listed back, and there is nothing to compare.
  if (f.setup.RealSystem() && !f.setup.HoldsNamesOutsideAscii()) return;

  // Made under one spelling, then read and deleted under the other. The deletion also clears the
  // folder for the listing further down.
  f.setup.MakeFile(f.Path(names->lower), "folded");
  f.report.SameText(f.Content(f.Path(names->upper)), "folded",
                    std::string("the other case: ") + Reporter::Escaped(names->upper));
  f.report.Equal(f.DeleteError(f.Path(names->upper)), kErrorNone, "delete in the other case");

  std::string kanji = names->trailBackslash;
  if (!kanji.empty()) {
    std::string folder = f.Path(kanji);
    f.setup.MakeFolder(folder);
    // The second byte of this name equals a backslash. Code that splits the path at each such byte
    // would look for a folder named by the first byte alone, and would break the file's name in
    // the same way.
    f.setup.MakeFile(folder + "\\" + kanji + ".txt", "k");
    DWORD first, end;
    // The file of the first part has been deleted, so this folder is the sole entry besides the
    // two dots. Had the name been split at its second byte, the listing would show another name.
    f.report.SameText(Joined(List(f, f.Path("*"), &first, &end)), "[.][..][" + kanji + "]",
                      "one folder, its name both bytes");
    f.report.SameText(f.Content(folder + "\\" + kanji + ".txt"), "k", "the file in it");
    f.report.SameText(f.Content(f.Path(kanji + ".\\" + kanji + ".txt.")), "k",
                      "dots after the second byte dropped");
    f.report.Equal(f.DeleteError(folder + "\\" + kanji + ".txt"), kErrorNone, "delete the file");
    f.report.Check(!f.setup.Exists(folder + "\\" + kanji + ".txt"), "gone");
  } else {
    // NTFS order: by the names in UTF-16, folded: not by their bytes.
    std::string folder = f.Path("order");
    f.setup.MakeFolder(folder);
    for (const char* name : {"\x80", "\xE9", "_", "\xDF"}) f.setup.MakeFile(folder + "\\" + name, "");
    DWORD first, end;
    // In upper case the units are 0x005F for the underscore, 0x00C9, 0x00DF and 0x20AC, which is
    // the order expected. Sorted by their bytes, 0x80 would come before 0xDF and 0xE9 would come
    // last.
    f.report.SameText(Joined(List(f, folder + "\\*", &first, &end)), "[.][..][_][\xE9][\xDF][\x80]",
                      "listed by UTF-16, folded");
  }
}

void TrailingDotsAndSpaces(Fixture& f) {
  f.report.Case("trailing dots and spaces");
  f.setup.MakeFolder(f.Path("Sub"));
  struct Deletion {
    const char* path;
    DWORD error;
    const char* what;
  };
  const Deletion deletions[] = {
      {"Sub.\\f.txt", kErrorNone, "a folder's trailing dot dropped"},
      {"Sub\\f.txt\\ ", ERROR_INVALID_NAME, "a backslash and a space: a file named as a folder"},
      {"Sub\\f.txt\\.", kErrorNone, "a final . goes with its backslash"},
      {"Sub\\f.txt . .", kErrorNone, "all trailing dots and spaces dropped"},
  };
  for (const Deletion& d : deletions) {
    std::string file = f.Path("Sub\\f.txt");
    // Made anew for each row, because a deletion that succeeds takes the file away and the next
    // row needs it again.
    f.setup.MakeFile(file, "f");
    f.report.Equal(f.DeleteError(f.Path(d.path)), d.error, std::string(d.what) + ": " + d.path);
    // Checks the effect against the error: after kErrorNone the file must be gone, after an error
    // it must still be there. Exists gives a bool, which compares as 0 or 1 with the condition.
    f.report.Equal(f.setup.Exists(file), d.error != kErrorNone, std::string(d.what) + ": the file");
    if (f.setup.Exists(file)) f.os.DeleteFileA(file.c_str());
  }
}

void DeviceNames(Fixture& f) {
  f.report.Case("device names");
  std::string folder = f.Path("dev");
  f.setup.MakeFolder(folder);
  // The error depends on the device (Wine: 87 for NUL, 6 for CON, 2 for a
  // port it lacks); none is a file. Its attributes are the device's: it is
  // there, in any folder that is.
  for (const char* name : {"NUL.txt", "con", "COM1", "nul .txt", "aux.", "CONIN$", "lpt1.log",
                           "Prn.x.y"}) {
    f.report.Check(f.DeleteError(folder + "\\" + name) != kErrorNone,
                   std::string("DeleteFileA of a device: ") + name);
    f.report.Equal(f.os.GetFileAttributesA((folder + "\\" + name).c_str()),
                   FILE_ATTRIBUTE_ARCHIVE, std::string("GetFileAttributesA of a device: ") + name);
  }
  DWORD error;
  // CREATE_NEW would fail on an existing file, yet it has to succeed here, because the name leads
  // to the device in spite of its folder and extension, and no file is created.
  HANDLE nul = f.Open(folder + "\\nul.txt", GENERIC_WRITE, 0, CREATE_NEW, &error);
  if (f.report.Check(Valid(nul), "nul.txt opens the null device")) {
    // The count starts as the canary, so the 3 checked below must have been written by the call.
    DWORD written = kCanary;
    f.report.Equal(f.os.WriteFile(nul, "abc", 3, &written, nullptr), TRUE, "write to it");
    f.report.Equal(written, 3, "all taken");
    f.os.CloseHandle(nul);
  }
  // The byte 0xA0 is a no-break space in 1252 but something else in the double-byte pages, and the
  // system must be able to keep such a name at all. Both the making of the file and the expected
  // listing depend on this flag.
  bool nbsp = f.setup.AnsiCodePage() == 1252 && f.setup.HoldsNamesOutsideAscii();
  for (const char* name : {"COM0.txt", "LPT10", "nul\xA0"}) {
    // Each name in the list has at least four characters, so index 3 exists. Only the last one has
    // a byte of 0x80 or more there, and it is left out where it cannot be tested. The cast is
    // needed because a plain char may be signed.
    if (static_cast<unsigned char>(name[3]) >= 0x80 && !nbsp) continue;
    f.setup.MakeFile(folder + "\\" + name, "x");
  }
  DWORD first, end;
  std::string listedNbsp = nbsp ? "[nul\xA0]" : "";
  f.report.SameText(Joined(List(f, folder + "\\*", &first, &end)), "[.][..][COM0.txt][LPT10]" + listedNbsp,
                    "no device made a file; names like them are files");
  f.report.Equal(f.DeleteError(folder + "\\COM0.txt"), kErrorNone, "COM0.txt is a file");
}

void RefusedNames(Fixture& f) {
  f.report.Case("refused names");
  // Gives a wildcard something to hit: if the deletion expanded a*.txt, this file would vanish and
  // the check after the loop would fail.
  f.setup.MakeFile(f.Path("a.txt"), "a");
  for (const char* name : {"a*.txt", "a?.txt", "a|b", "a<b", "a>b", "a\"b", "x*\\a.txt"}) {
    // A bad character in a folder's name, as in the last entry, gives the same error as one in the
    // file's name, and not ERROR_PATH_NOT_FOUND, although no such folder exists.
    f.report.Equal(f.DeleteError(f.Path(name)), ERROR_INVALID_NAME, std::string("delete ") + name);
    f.report.Equal(f.OpenError(f.Path(name), GENERIC_WRITE, 0, CREATE_NEW), ERROR_INVALID_NAME,
                   std::string("create ") + name);
  }
  f.report.Check(f.setup.Exists(f.Path("a.txt")), "no wildcard deleted a.txt");
}

// --- Sharing.

void ShareModes(Fixture& f) {
  f.report.Case("share modes");
  std::string path = f.Path("shared.txt");
  f.setup.MakeFile(path, "s");
  // An open succeeds when the earlier handles share the access it wants and it shares the access
  // they already have. This first handle shares nothing, so it fails the others on the first half
  // of that rule.
  HANDLE first = f.OpenRead(path, 0);
  f.report.Check(Valid(first), "first open, share 0");
  f.report.Equal(f.OpenError(path, GENERIC_READ, kShareAll, OPEN_EXISTING), ERROR_SHARING_VIOLATION,
                 "second open while share 0");
  f.report.Equal(f.DeleteError(path), ERROR_SHARING_VIOLATION, "delete while share 0");
  f.report.Equal(f.os.CloseHandle(first), TRUE, "close");
  f.report.Equal(f.OpenError(path, GENERIC_READ, 0, OPEN_EXISTING), kErrorNone, "open after close");

  first = f.OpenRead(path, FILE_SHARE_READ);
  f.report.Equal(f.OpenError(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), kErrorNone,
                 "second reader when both share reading");
  // The second half of the rule: the first handle shares reading, but the new one does not share
  // it back while the first is reading.
  f.report.Equal(f.OpenError(path, GENERIC_READ, 0, OPEN_EXISTING), ERROR_SHARING_VIOLATION,
                 "second reader sharing nothing");
  // The newcomer shares everything here, so the refusal can come only from the first handle, which
  // does not share writing.
  f.report.Equal(f.OpenError(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING), ERROR_SHARING_VIOLATION,
                 "writer while a reader shares reading only");
  f.os.CloseHandle(first);

  std::string held = f.Path("held.txt");
  f.setup.MakeFile(held, "h");
  // The holder is opened by the set-up and not through the table, so the table is tested against a
  // handle it did not hand out.
  f.setup.HoldOpen(held);
  f.report.Equal(f.OpenError(held, GENERIC_READ, kShareAll, OPEN_EXISTING), ERROR_SHARING_VIOLATION,
                 "open of a file another holder keeps");
  f.report.Equal(f.DeleteError(held), ERROR_SHARING_VIOLATION, "delete of a file another holder keeps");
  f.setup.Release(held);
  f.report.Equal(f.DeleteError(held), kErrorNone, "delete once released");
}

// --- Creating, reading, writing.

void CreateAlways(Fixture& f) {
  f.report.Case("CREATE_ALWAYS");
  std::string path = f.Path("trunc.txt");
  f.setup.MakeFile(path, "hello");
  DWORD error;
  HANDLE h = f.Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS, &error);
  if (f.report.Check(Valid(h), "opens an existing file")) {
    // The open succeeds and still leaves an error code, the sign by which a caller can tell that a
    // file was already there. For a new file the code must be 0, so the call has to overwrite the
    // canary then too.
    f.report.Equal(error, ERROR_ALREADY_EXISTS, "last error for an existing file");
    f.os.CloseHandle(h);
  }
  f.report.SameText(f.Content(path), "", "existing file emptied");

  std::string fresh = f.Path("fresh.txt");
  h = f.Open(fresh, GENERIC_WRITE, 0, CREATE_ALWAYS, &error);
  if (f.report.Check(Valid(h), "creates a missing file")) {
    f.report.Equal(error, kErrorNone, "last error for a new file");
    DWORD written = kCanary;
    f.report.Equal(f.os.WriteFile(h, "xyz", 3, &written, nullptr), TRUE, "write");
    f.report.Equal(written, 3, "bytes written");
    f.os.CloseHandle(h);
  }
  f.report.SameText(f.Content(fresh), "xyz", "new file's content");
  // The file holds "xyz" at this point. If the open kept the old bytes, writing "q" would leave
  // "qyz"; the check below expects "q" alone.
  h = f.Open(fresh, GENERIC_WRITE, 0, CREATE_ALWAYS, &error);
  DWORD written = 0;
  f.os.WriteFile(h, "q", 1, &written, nullptr);
  f.os.CloseHandle(h);
  f.report.SameText(f.Content(fresh), "q", "rewritten shorter, nothing of the old content left");

  // Written again by a name in another case, as an installer copies two
  // names that only a Linux folder tells apart: one file, the first name.
  std::string twins = f.Path("twins");
  // A folder of its own, so that the listing shows whether one file or two came out of the two
  // spellings.
  f.setup.MakeFolder(twins);
  f.setup.MakeFile(twins + "\\Read.txt", "first");
  h = f.Open(twins + "\\READ.TXT", GENERIC_WRITE, 0, CREATE_ALWAYS, &error);
  f.os.WriteFile(h, "second", 6, &written, nullptr);
  f.os.CloseHandle(h);
  DWORD listed, end;
  f.report.SameText(Joined(List(f, twins + "\\*", &listed, &end)), "[.][..][Read.txt]",
                    "written by another case: the first name stays");
  f.report.SameText(f.Content(twins + "\\Read.txt"), "second", "with the second content");
}

void ReadAndWrite(Fixture& f) {
  f.report.Case("ReadFile and WriteFile");
  std::string path = f.Path("two.txt");
  f.setup.MakeFile(path, "ab");
  HANDLE h = f.OpenRead(path);
  char c = 0;
  DWORD n = kCanary;
  // The same one-byte read is repeated through the end of the two-byte file: 'a', 'b', then twice
  // a success with 0 bytes. The end is thus told by the count and not by a failure, and asking
  // again changes nothing.
  f.report.Equal(f.os.ReadFile(h, &c, 1, &n, nullptr), TRUE, "first byte");
  f.report.Check(n == 1 && c == 'a', "first byte is 'a'");
  f.os.ReadFile(h, &c, 1, &n, nullptr);
  f.report.Check(n == 1 && c == 'b', "second byte is 'b'");
  for (int i = 0; i < 2; ++i) {
    n = kCanary;
    f.report.Equal(f.os.ReadFile(h, &c, 1, &n, nullptr), TRUE, "read at the end succeeds");
    f.report.Equal(n, 0, "read at the end gives 0 bytes");
  }
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.WriteFile(h, "z", 1, &n, nullptr), FALSE, "write on a read handle");
  f.report.Equal(f.setup.LastError(), ERROR_ACCESS_DENIED, "write on a read handle: error");
  f.report.Equal(f.os.CloseHandle(h), TRUE, "close");
  // The calls that follow use the handle's value after its close. No file may be opened between,
  // because the system may give the same value to a new handle and the calls would then reach that
  // file.
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.ReadFile(h, &c, 1, &n, nullptr), FALSE, "read on a closed handle");
  f.report.Equal(f.setup.LastError(), ERROR_INVALID_HANDLE, "read on a closed handle: error");
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.CloseHandle(h), FALSE, "second close");
  f.report.Equal(f.setup.LastError(), ERROR_INVALID_HANDLE, "second close: error");

  DWORD error;
  h = f.Open(path, GENERIC_WRITE, 0, OPEN_EXISTING, &error);
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.ReadFile(h, &c, 1, &n, nullptr), FALSE, "read on a write handle");
  f.report.Equal(f.setup.LastError(), ERROR_ACCESS_DENIED, "read on a write handle: error");
  // The refused read has not moved the position, so the byte goes to offset 0 and turns "ab" into
  // "Xb". OPEN_EXISTING does not shorten the file, so the second byte stays.
  f.os.WriteFile(h, "X", 1, &n, nullptr);
  f.os.CloseHandle(h);
  f.report.SameText(f.Content(path), "Xb", "OPEN_EXISTING writes over the start, keeps the rest");
}

// --- Deleting.

void DeleteErrors(Fixture& f) {
  f.report.Case("DeleteFileA");
  f.setup.MakeFolder(f.Path("Dir"));
  f.report.Equal(f.DeleteError(f.Path("Dir")), ERROR_ACCESS_DENIED, "a folder");
  f.report.Equal(f.DeleteError(f.Path("Dir\\")), ERROR_ACCESS_DENIED, "a folder, backslash");
  f.report.Check(f.setup.Exists(f.Path("Dir")), "the folder stays");

  std::string ro = f.Path("ro.txt");
  f.setup.MakeFile(ro, "r");
  f.setup.SetAttributes(ro, FILE_ATTRIBUTE_READONLY);
  f.report.Equal(f.DeleteError(ro), ERROR_ACCESS_DENIED, "a read-only file");
  f.report.Check(f.setup.Exists(ro), "the read-only file stays");
  // The same path is deleted again after the attribute is cleared, which shows that the attribute,
  // and nothing else about the file, caused the refusal.
  f.setup.SetAttributes(ro, FILE_ATTRIBUTE_NORMAL);
  f.report.Equal(f.DeleteError(ro), kErrorNone, "the same file, writable again");
  f.report.Check(!f.setup.Exists(ro), "gone");

  f.report.Equal(f.DeleteError(f.Path("none.txt")), ERROR_FILE_NOT_FOUND, "a missing file");
  f.report.Equal(f.DeleteError(f.Path("nodir\\none.txt")), ERROR_PATH_NOT_FOUND,
                 "a file in a missing folder");
  f.report.Equal(f.DeleteError(""), ERROR_PATH_NOT_FOUND, "an empty path");

  std::string dotted = f.Path("dot.txt");
  f.setup.MakeFile(dotted, "d");
  f.report.Equal(f.DeleteError(dotted + "."), kErrorNone, "trailing dot names the file");
  f.report.Check(!f.setup.Exists(dotted), "the file without the dot is gone");
}

// Only an empty folder goes; one that holds something tells
// ERROR_DIR_NOT_EMPTY, which is how a folder the installer made and
// something else now keeps is told from one the system refuses.
void RemoveFolders(Fixture& f) {
  f.report.Case("RemoveDirectoryA");
  std::string full = f.Path("Full");
  f.setup.MakeFolder(full);
  f.setup.MakeFile(full + "\\mine.lnk", "x");
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.RemoveDirectoryA(full.c_str()), FALSE, "a folder that holds a file");
  f.report.Equal(f.setup.LastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), "its error");
  // A refused removal must not have taken away part of the content first.
  f.report.Check(f.setup.Exists(full + "\\mine.lnk"), "the file stays");
  std::string empty = f.Path("Empty");
  f.setup.MakeFolder(empty);
  f.report.Equal(f.os.RemoveDirectoryA(empty.c_str()), TRUE, "an empty folder");
  f.report.Check(!f.setup.Exists(empty), "gone");
}

void RunningImage(Fixture& f) {
  f.report.Case("running executable");
  std::string own = f.setup.OwnPath();
  // The running image answers in three ways: deletion gives ERROR_ACCESS_DENIED, an open to write
  // ERROR_SHARING_VIOLATION, and an open to read succeeds even with sharing 0. A caller therefore
  // cannot tell a running program from the deletion error alone, which a folder or a read-only
  // file gives as well.
  f.report.Equal(f.DeleteError(own), ERROR_ACCESS_DENIED, "delete");
  f.report.Check(f.setup.Exists(own), "still there");
  f.report.Equal(f.OpenError(own, GENERIC_READ, 0, OPEN_EXISTING), kErrorNone, "open to read");
  f.report.Equal(f.OpenError(own, GENERIC_WRITE, 0, OPEN_EXISTING), ERROR_SHARING_VIOLATION,
                 "open to write");
}

// --- Listing.

// Every entry of a listing, or the error of FindFirstFileA.
std::vector<Listed> List(Fixture& f, const std::string& pattern, DWORD* firstError,
                         DWORD* endError) {
  std::vector<Listed> names;
  WIN32_FIND_DATAA entry;
  // Filled beforehand, so that a name or attribute the call leaves unset shows up as canary bytes
  // and not as a harmless zero.
  std::memset(&entry, kCanaryByte, sizeof(entry));
  f.setup.SetLastError(kCanary);
  HANDLE find = f.os.FindFirstFileA(pattern.c_str(), &entry);
  *firstError = find == INVALID_HANDLE_VALUE ? f.setup.LastError() : kErrorNone;
  *endError = kErrorNone;
  // No listing was opened, so there is no handle to close. The caller tells this from the first
  // error; the end error stays kErrorNone.
  if (find == INVALID_HANDLE_VALUE) return names;
  // The error is preset after the entry is stored, directly before the next call, so what remains
  // at the end belongs to the FindNextFileA that stopped the loop. With 64 names stored the loop
  // ends without another call, and the end error is then the canary. The limit keeps a long
  // folder, such as a drive's root, short.
  do {
    names.push_back({entry.cFileName, entry.dwFileAttributes});
    f.setup.SetLastError(kCanary);
  } while (names.size() < 64 && f.os.FindNextFileA(find, &entry));
  *endError = f.setup.LastError();
  f.report.Equal(f.os.FindClose(find), TRUE, "FindClose");
  return names;
}

std::string Joined(const std::vector<Listed>& names) {
  std::string text;
  // The brackets mark where a name begins and ends, so two names cannot be mistaken for one. The
  // text also fixes the order of the entries.
  for (const Listed& n : names) text += "[" + n.name + "]";
  return text;
}

void Listing(Fixture& f) {
  f.report.Case("listing");
  std::string folder = f.Path("list");
  f.setup.MakeFolder(folder);
  f.setup.MakeFile(folder + "\\b", "1");
  f.setup.MakeFile(folder + "\\A", "22");
  f.setup.SetAttributes(folder + "\\A", FILE_ATTRIBUTE_HIDDEN);
  f.setup.MakeFile(folder + "\\_c", "");
  f.setup.MakeFolder(folder + "\\Dir");
  f.setup.MakeFile(folder + "\\a2.txt", "");

  for (const char* pattern : {"\\*.*", "\\*"}) {
    DWORD first, end;
    // Both patterns must give the same names, although most of these have no dot. The underscore
    // is 0x5F, above the capitals and below the small letters: folding to lower case would put it
    // first, and comparing raw bytes would put Dir before a2.txt.
    std::vector<Listed> all = List(f, folder + pattern, &first, &end);
    f.report.Equal(first, kErrorNone, std::string("FindFirstFileA ") + pattern);
    // NTFS order: by name with letters folded to upper case, so '_' after the letters.
    f.report.SameText(Joined(all), "[.][..][A][a2.txt][b][Dir][_c]",
                      std::string("entries of ") + pattern);
    f.report.Equal(end, ERROR_NO_MORE_FILES, "end of the listing");
    // Guards the indexes below. A listing of another length has already failed the text
    // comparison, so nothing goes unreported when this part is skipped.
    if (all.size() == 7) {
      f.report.Check((all[0].attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, ". is a folder");
      f.report.Check((all[1].attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, ".. is a folder");
      f.report.Check((all[2].attributes & FILE_ATTRIBUTE_HIDDEN) != 0, "hidden file listed as hidden");
      f.report.Check((all[4].attributes & FILE_ATTRIBUTE_DIRECTORY) == 0, "a file is no folder");
      f.report.Check((all[5].attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, "a folder is a folder");
    }
  }
  DWORD first, end;
  f.report.SameText(Joined(List(f, folder + "\\a*", &first, &end)), "[A][a2.txt]", "pattern a*");
  f.report.SameText(Joined(List(f, folder + "\\*.txt", &first, &end)), "[a2.txt]", "pattern *.txt");
  List(f, folder + "\\zz*", &first, &end);
  f.report.Equal(first, ERROR_FILE_NOT_FOUND, "no match");
  List(f, f.Path("nodir\\*"), &first, &end);
  f.report.Equal(first, ERROR_PATH_NOT_FOUND, "a missing folder");
  // Nothing follows the backslash, so there is no name to match. The error is that of a search
  // without a match, not that of a missing folder.
  List(f, folder + "\\", &first, &end);
  f.report.Equal(first, ERROR_FILE_NOT_FOUND, "a folder with a trailing backslash");

  // The first three characters are the drive's root, "C:\" for instance. An empty result would
  // hold no dots either, so the check below also asks for at least one entry.
  std::vector<Listed> root = List(f, f.dir.substr(0, 3) + "*", &first, &end);
  f.report.Equal(first, kErrorNone, "the drive root");
  bool dots = false;
  for (const Listed& n : root) dots = dots || n.name == "." || n.name == "..";
  f.report.Check(!dots && !root.empty(), "a drive root lists no . and ..: " + Joined(root));
}

// --- Code pages.

void CodePages(Fixture& f) {
  f.report.Case("code pages");
  UINT ansi = f.setup.AnsiCodePage();
  UINT oem = f.setup.OemCodePage();
  char line[32];
  std::snprintf(line, sizeof(line), " (%u/%u)", ansi, oem);
  std::string pages = line;

  if (ansi == 1252) {
    char text[] = "caf\xE9.bat";
    // The same array is source and target, as the contract allows. The conversion keeps the
    // length, so the zero stays in its place.
    f.report.Equal(f.os.CharToOemA(text, text), TRUE, "CharToOemA in place" + pages);
    f.report.SameText(text, "caf\x82.bat", "\xE9 in place" + pages);
    const unsigned char* table = oem == 437 ? oem_tables::kAnsi1252ToOem437
                                            : oem == 850 ? oem_tables::kAnsi1252ToOem850 : nullptr;
    // For another OEM page there is no table to compare with. That counts as a failure here, so
    // the run cannot pass with the conversion left unchecked.
    f.report.Check(table != nullptr, "OEM page 850 or 437" + pages);
    // The simulation converts with these very tables: only the real system
    // can confirm them.
    if (table != nullptr && f.setup.RealSystem()) {
      for (int c = 0x80; c <= 0xFF; ++c) {
        // A one-character string with its zero. The table begins at 0x80, so the result for 0xE9
        // is compared with entry 0x69.
        char one[2] = {static_cast<char>(c), 0};
        char out[2] = {kCanaryByte, kCanaryByte};
        f.os.CharToOemA(one, out);
        char what[48];
        std::snprintf(what, sizeof(what), "CharToOemA 0x%02X%s", c, pages.c_str());
        f.report.Equal(static_cast<unsigned char>(out[0]), table[c - 0x80], what);
      }
    }
    char ascii[] = "C:\\Apps\\Demo~1\\x.bat";
    f.os.CharToOemA(ascii, ascii);
    f.report.SameText(ascii, "C:\\Apps\\Demo~1\\x.bat", "ASCII unchanged" + pages);
    int leads = 0;
    for (int c = 0; c <= 0xFF; ++c) leads += f.os.IsDBCSLeadByte(static_cast<BYTE>(c)) ? 1 : 0;
    f.report.Equal(leads, 0, "no lead bytes" + pages);
  } else if (ansi == 932 || ansi == 936) {
    // The second byte of the pair is a backslash's and is followed by an ordinary extension. The
    // ANSI and OEM pages are the same here, so the text has to come back byte for byte.
    char text[] = "C:\\Apps\\\x95\x5C.exe";
    f.os.CharToOemA(text, text);
    f.report.SameText(text, "C:\\Apps\\\x95\x5C.exe", "unchanged to the same OEM page" + pages);
    // Goes through all 256 byte values. The pages differ in the middle: 0xB1 begins a pair in 936
    // but is a character by itself in 932, whose second range starts at 0xE0.
    for (int c = 0; c <= 0xFF; ++c) {
      bool lead = ansi == 936 ? c >= 0x81 && c <= 0xFE
                              : (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      char what[40];
      std::snprintf(what, sizeof(what), "IsDBCSLeadByte 0x%02X", c);
      f.report.Equal(f.os.IsDBCSLeadByte(static_cast<BYTE>(c)) ? 1 : 0, lead ? 1 : 0, what);
    }
  } else {
    f.report.Check(false, "ANSI page 1252, 932 or 936" + pages);
  }
}

// --- Conversion to UTF-16, and our own path in it.

// text of a code page in UTF-16, or false with the error of a failed call.
bool Widen(Fixture& f, UINT codePage, const char* text, std::vector<WCHAR>* wide, DWORD* error) {
  WCHAR out[64];
  f.setup.SetLastError(kCanary);
  // The size -1 makes the call convert the terminating zero and count it, so "ab" gives 3 and the
  // vector ends with the zero. A text that needs more than 64 units fails, and the function
  // returns false.
  int n = f.os.MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, out, 64);
  *error = f.setup.LastError();
  if (n <= 0) return false;
  wide->assign(out, out + n);
  return true;
}

struct WideCase {
  UINT ansi;  // the case runs under this ANSI code page only (0: any)
  UINT codePage;
  const char* text;
  std::vector<WCHAR> wide;  // the zero included; empty: no translation
};

void WideText(Fixture& f) {
  f.report.Case("MultiByteToWideChar, GetModuleFileNameW");
  UINT ansi = f.setup.AnsiCodePage();
  // The 1252 letters that 850 and 437 lack, and bytes 1252 leaves unassigned.
  const WideCase cases[] = {
      {1252, CP_ACP, "\x80\x85\x8C\xE9", {0x20AC, 0x2026, 0x0152, 0x00E9, 0}},
      {1252, CP_ACP, "\x81\x8D\x8F\x90\x9D", {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0}},
      {1252, CP_OEMCP, "\x82O.?", {0x00E9, 'O', '.', '?', 0}},
      // Hyo kei san: the first kanji's second byte is a backslash's.
      {932, CP_ACP, "\x95\x5C\x8C\x76\x8E\x5A", {0x8868, 0x8A08, 0x7B97, 0}},
      {932, CP_OEMCP, "C:\\\x95\x5C", {'C', ':', '\\', 0x8868, 0}},
      {932, CP_ACP, "C:\\\x95", {}},  // a lead byte and nothing after it
      {936, CP_ACP, "\xD5\x5C\xC6\xB7", {0x8AA0, 0x54C1, 0}},
      {936, CP_ACP, "\xFE", {}},
  };
  for (const WideCase& c : cases) {
    // A row for another code page is passed over without being counted, so the number of checks
    // differs between systems.
    if (c.ansi != 0 && c.ansi != ansi) continue;
    std::vector<WCHAR> wide;
    DWORD error = kErrorNone;
    bool ok = Widen(f, c.codePage, c.text, &wide, &error);
    std::string what = std::string("\"") + Reporter::Escaped(c.text) + "\" in " +
                       (c.codePage == CP_ACP ? "ANSI" : "OEM");
    // An empty expected result stands for a refusal. An empty text could not be confused with it,
    // since its result would still hold the zero.
    if (c.wide.empty()) {
      f.report.Check(!ok, what + ": refused");
      f.report.Equal(error, ERROR_NO_UNICODE_TRANSLATION, what + ": its error");
    } else {
      f.report.Check(ok && wide == c.wide, what + ": UTF-16");
    }
  }

  // The size it needs, and a buffer too small.
  WCHAR small[2] = {0xBEEF, 0xBEEF};
  // With no buffer and size 0 the call reports the room it needs: three letters and the zero make
  // 4. The two units offered next are therefore too few.
  f.report.Equal(f.os.MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4, "size needed");
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0, "too small");
  f.report.Equal(f.setup.LastError(), ERROR_INSUFFICIENT_BUFFER, "too small: its error");

  // Our own path: the same in UTF-16 as the ANSI form read in the ANSI code page.
  std::string own = f.setup.OwnPath();
  WCHAR path[MAX_PATH + 8];
  DWORD n = f.os.GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::vector<WCHAR> wideOwn;
  DWORD error = kErrorNone;
  // Widen has room for 64 units, so a path of 64 bytes or more may fail to convert. That is
  // accepted, and the comparison inside is then skipped.
  if (f.report.Check(Widen(f, CP_ACP, own.c_str(), &wideOwn, &error) || own.size() >= 64,
                     "own path converts")) {
    if (own.size() < 64) {
      // The vector counts the terminating zero while the call's result does not, hence the 1 taken
      // off.
      f.report.Equal(n, static_cast<long long>(wideOwn.size() - 1), "GetModuleFileNameW: length");
      f.report.Check(std::equal(wideOwn.begin(), wideOwn.end(), path), "GetModuleFileNameW: the path");
    }
  }
  for (WCHAR& w : path) w = 0xBEEF;
  f.setup.SetLastError(kCanary);
  // Eight units are offered for a longer path. The result equals the size given, which is how a
  // caller recognizes a cut path, and path[8] is the first unit that must stay untouched.
  n = f.os.GetModuleFileNameW(nullptr, path, 8);
  f.report.Equal(n, 8, "GetModuleFileNameW cut: the size");
  f.report.Equal(f.setup.LastError(), ERROR_INSUFFICIENT_BUFFER, "GetModuleFileNameW cut: its error");
  f.report.Check(path[8] == 0xBEEF, "GetModuleFileNameW cut: nothing past the buffer");

  // GetLastError reads what a failing call left.
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.GetLastError(), kCanary, "GetLastError");
}

// UTF-16 to a code page exactly: the ANSI one with WC_NO_BEST_FIT_CHARS and
// the used-default report; UTF-8 with WC_ERR_INVALID_CHARS and no report,
// failing on a lone surrogate alone. Windows refuses the report and that
// flag for UTF-8 (ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS, as its
// documentation states and the simulation does); Wine accepts both, so no
// case here holds either against Wine.
struct NarrowCase {
  UINT ansi;  // the case runs under this ANSI code page only (0: any)
  UINT codePage;
  DWORD flags;
  bool report;  // a usedDefault pointer is given
  std::vector<WCHAR> wide;
  const char* bytes;  // null: the call fails, with error
  DWORD error;
  BOOL usedDefault;
};

void NarrowText(Fixture& f) {
  f.report.Case("WideCharToMultiByte");
  UINT ansi = f.setup.AnsiCodePage();
  // The character 0xFF24 looks like a plain D, and a best-fit conversion could turn it into one.
  // With the flag it must become '?' and be reported, or a name that differs from the original
  // would pass as exact.
  const NarrowCase cases[] = {
      {1252, CP_ACP, WC_NO_BEST_FIT_CHARS, true, {'C', 0x00E9, 0}, "C\xE9", 0, FALSE},
      {1252, CP_ACP, WC_NO_BEST_FIT_CHARS, true, {0x03A9, 0}, "?", 0, TRUE},
      {1252, CP_ACP, WC_NO_BEST_FIT_CHARS, true, {0xFF24, 0}, "?", 0, TRUE},
      {0, CP_UTF8, WC_ERR_INVALID_CHARS, false, {'C', 0x00E9, 0x03A9, 0}, "C\xC3\xA9\xCE\xA9", 0,
       FALSE},
      {0, CP_UTF8, WC_ERR_INVALID_CHARS, false, {'C', 0xD800, 0}, nullptr,
       ERROR_NO_UNICODE_TRANSLATION, FALSE},
  };
  for (const NarrowCase& c : cases) {
    if (c.ansi != 0 && c.ansi != ansi) continue;
    char out[16];
    std::memset(out, kCanaryByte, sizeof out);
    // Starts as neither TRUE nor FALSE, so the comparison below fails if the call leaves it unset.
    BOOL used = 2;
    f.setup.SetLastError(kCanary);
    int n = f.os.WideCharToMultiByte(c.codePage, c.flags, c.wide.data(), -1, out, sizeof out,
                                     nullptr, c.report ? &used : nullptr);
    DWORD error = f.setup.LastError();
    char what[48];
    // The loop variable is a reference into the array, so the difference of the addresses is the
    // row's index, counted from 0.
    std::snprintf(what, sizeof(what), "case %d, flags 0x%lX", static_cast<int>(&c - cases),
                  static_cast<unsigned long>(c.flags));
    if (c.bytes == nullptr) {
      f.report.Equal(n, 0, std::string(what) + ": refused");
      f.report.Equal(error, c.error, std::string(what) + ": its error");
    } else {
      // The size includes the zero: the UTF-8 row has five bytes of text and must return 6.
      f.report.Equal(n, static_cast<long long>(std::strlen(c.bytes)) + 1, std::string(what) + ": size");
      f.report.SameText(n > 0 ? std::string(out) : "", c.bytes, what);
      if (c.report) f.report.Equal(used, c.usedDefault, std::string(what) + ": used the default");
    }
  }
}

// --- Strings and formatting.

void Strings(Fixture& f) {
  f.report.Case("wsprintfA");

  // Larger than the 1024 bytes the call may fill, so that a write past that limit lands in this
  // array, where the check at the end can see it.
  char out[1100];
  int n = f.os.wsprintfA(out, "%d|%u|%x|%X|%c|%%|%s", -5, 4000000000u, 0xABCu, 0xABCu, 'q', "str");
  f.report.SameText(out, "-5|4000000000|abc|ABC|q|%|str", "types");
  f.report.Equal(n, 29, "types: length");
  // The less common forms: %.2s cuts "xyz" to "xy", %#x adds the 0x, and %05d puts the zeros after
  // the minus sign, so -5 gives "-0005".
  n = f.os.wsprintfA(out, "%5d|%-3s|%03d|%ld|%lu|%.2s|%#x|%05d", 7, "a", 4, -9, 9u, "xyz", 255u, -5);
  f.report.SameText(out, "    7|a  |004|-9|9|xy|0xff|-0005", "widths, flags, sizes");
  n = f.os.wsprintfA(out, "[%s]", static_cast<const char*>(nullptr));
  f.report.SameText(out, "[(null)]", "null string");
  // An unknown type prints as its own characters without the percent sign, and a percent sign at
  // the very end prints nothing. So "%q|%+d|%" gives "q|+d|", and the argument is not used.
  n = f.os.wsprintfA(out, "%q|%+d|%", 1);
  f.report.SameText(out, "q|+d|", "unknown types print as text");

  std::string big(2000, 'x');
  struct Limit {
    size_t length;
    const char* prefix;
    int result;
    const char* what;
  };
  // The result 1024 is the sign of a cut, but a text of exactly 1023 bytes gives it as well,
  // although all of it is written. A caller that takes 1024 for a failure thus has room for 1022
  // bytes. In the last row the limit applies to the whole output: 2 bytes of format and 1022 of
  // argument make 1024, of which 1023 are written.
  const Limit limits[] = {
      {1022, "", 1022, "1022 bytes fit"},
      {1023, "", 1024, "1023 bytes fill the buffer"},
      {1024, "", 1024, "1024 bytes are cut"},
      {2000, "", 1024, "2000 bytes are cut"},
      {1022, "ab", 1024, "text and argument cut"},
  };
  for (const Limit& l : limits) {
    std::memset(out, kCanaryByte, sizeof(out));
    std::string arg = big.substr(0, l.length);
    std::string format = std::string(l.prefix) + "%s";
    n = f.os.wsprintfA(out, format.c_str(), arg.c_str());
    size_t expected = std::min<size_t>(std::strlen(l.prefix) + l.length, 1023);
    f.report.Equal(n, l.result, std::string(l.what) + ": result");
    f.report.Equal(static_cast<long long>(std::strlen(out)), static_cast<long long>(expected),
                   std::string(l.what) + ": length written");
    f.report.Check(out[1024] == kCanaryByte, std::string(l.what) + ": nothing past 1024 bytes");
  }
}

// --- Registry.

struct KeyResult {
  LONG error;
  HKEY key;
  DWORD disposition;
};

// Asks for full access, so that a key whose access list refuses it fails here. On success the
// caller owns the handle and closes it. The disposition starts as the canary, so it must have been
// set by the call if it reads as created or opened.
KeyResult Create(Fixture& f, HKEY root, const std::string& path) {
  KeyResult r = {0, nullptr, kCanary};
  char keyClass[] = "";
  r.error = f.os.RegCreateKeyExA(root, path.c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &r.key, &r.disposition);
  return r;
}

// The error of opening or creating the key, its handle closed at once.
LONG CreateAndClose(Fixture& f, const std::string& path, DWORD* disposition = nullptr) {
  KeyResult r = Create(f, HKEY_CURRENT_USER, path);
  if (r.error == ERROR_SUCCESS) f.os.RegCloseKey(r.key);
  // Copied after a failure as well, when it need not hold a meaningful value, so callers look at
  // it only after checking the error.
  if (disposition != nullptr) *disposition = r.disposition;
  return r.error;
}

void Registry(Fixture& f) {
  f.report.Case("registry");
  std::string base = f.setup.ScratchKey();
  DWORD disposition = 0;
  // The steps of this case build on one another: the keys made here are opened under other
  // spellings, filled, deleted while open and finally looked for again. Moving a step changes what
  // the later ones find.
  f.report.Equal(CreateAndClose(f, base + "\\A\\B", &disposition), ERROR_SUCCESS,
                 "create with missing parents");
  f.report.Equal(disposition, REG_CREATED_NEW_KEY, "created");
  f.report.Equal(CreateAndClose(f, base + "\\a\\b", &disposition), ERROR_SUCCESS, "open, other case");
  f.report.Equal(disposition, REG_OPENED_EXISTING_KEY, "opened");
  f.report.Equal(CreateAndClose(f, base + "\\A\\B\\", &disposition), ERROR_SUCCESS,
                 "trailing backslash");
  f.report.Equal(disposition, REG_OPENED_EXISTING_KEY, "trailing backslash opens the key itself");
  f.report.Equal(CreateAndClose(f, base + "\\A\\\\B\\\\", &disposition), ERROR_SUCCESS,
                 "doubled backslashes");
  f.report.Equal(disposition, REG_OPENED_EXISTING_KEY, "doubled backslashes name the same key");
  f.report.Equal(CreateAndClose(f, "\\" + base), ERROR_BAD_PATHNAME, "leading backslash");
  // The ANSI path is converted into a buffer of 260 characters and a zero;
  // a double-byte character is one of them.
  std::string kanji;
  if (f.setup.AnsiCodePage() == 932) kanji = "\x95\x5C";
  if (f.setup.AnsiCodePage() == 936) kanji = "\xD5\x5C";
  std::string longPath = base + "\\L" + kanji;
  // Counts characters and not bytes: the two-byte kanji has 1 taken off, so the loop ends at 260
  // characters in either case. A backslash goes in wherever the length reaches a multiple of 100,
  // because a single key name may not be longer than 255 characters.
  while (longPath.size() - kanji.size() / 2 < MAX_PATH) {
    longPath += longPath.size() % 100 == 0 ? '\\' : 'k';
  }
  f.report.Equal(CreateAndClose(f, longPath), ERROR_SUCCESS, "a key path of 260 characters");
  // One character more than fits. Both creating and deleting have to refuse it with
  // ERROR_MORE_DATA, and not work on a shortened path that names another key.
  f.report.Equal(CreateAndClose(f, longPath + "k"), ERROR_MORE_DATA, "a key path of 261 characters");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (longPath + "k").c_str()), ERROR_MORE_DATA,
                 "delete by a key path of 261 characters");
  if (!kanji.empty()) {
    f.report.Equal(CreateAndClose(f, base + "\\" + kanji + "\\x"), ERROR_SUCCESS,
                   "a key named by a kanji whose second byte is a backslash's");
    // Had the path been split at the kanji's second byte, there would now be a key named by the
    // first byte alone. The subkey is deleted before the key itself, since a key with subkeys
    // cannot be deleted.
    f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\" + kanji.substr(0, 1)).c_str()),
                   ERROR_FILE_NOT_FOUND, "no key named by its first byte");
    f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\" + kanji + "\\x").c_str()),
                   ERROR_SUCCESS, "its subkey");
    f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\" + kanji).c_str()),
                   ERROR_SUCCESS, "the key itself");
  }

  KeyResult self = Create(f, HKEY_CURRENT_USER, "");
  f.report.Equal(self.error, ERROR_SUCCESS, "empty path");
  // The empty path names the root itself, but the caller gets a handle of its own, which it has to
  // close. The disposition says "created" although the key existed, so it proves nothing for an
  // empty path.
  f.report.Check(self.key != nullptr && self.key != HKEY_CURRENT_USER, "empty path: a new handle");
  f.report.Equal(self.disposition, REG_CREATED_NEW_KEY, "empty path: reported as created");
  f.report.Equal(f.os.RegCloseKey(self.key), ERROR_SUCCESS, "empty path: close");

  // The subkey B still exists, so the deletion is refused and A stays for the steps below.
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\A").c_str()), ERROR_ACCESS_DENIED,
                 "delete a key with a subkey");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\A\\Nope").c_str()),
                 ERROR_FILE_NOT_FOUND, "delete a missing key");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\Nope\\B").c_str()),
                 ERROR_FILE_NOT_FOUND, "delete below a missing key");

  // This handle stays open while its key is deleted, which is the situation the next checks are
  // about.
  KeyResult open = Create(f, HKEY_CURRENT_USER, base + "\\A\\B");
  f.setup.SetValue(base + "\\A\\B", "Value", "v");
  f.report.Equal(f.os.RegDeleteValueA(open.key, "VALUE"), ERROR_SUCCESS, "delete a value, other case");
  f.report.Equal(f.os.RegDeleteValueA(open.key, "Value"), ERROR_FILE_NOT_FOUND, "delete it again");
  f.setup.SetValue(base + "\\A\\B", "Other", "o");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\A\\B\\").c_str()), ERROR_SUCCESS,
                 "delete a key with a value, open, trailing backslash");
  // Between the deletion and the close the handle is still valid, but its key is gone: the error
  // is ERROR_KEY_DELETED. After the close the same value gives ERROR_INVALID_HANDLE.
  f.report.Equal(f.os.RegDeleteValueA(open.key, "Other"), ERROR_KEY_DELETED,
                 "value of a deleted key through its handle");
  KeyResult below = Create(f, open.key, "C");
  f.report.Equal(below.error, ERROR_KEY_DELETED, "create below a deleted key");
  f.report.Equal(f.os.RegCloseKey(open.key), ERROR_SUCCESS, "close the deleted key's handle");
  f.report.Equal(f.os.RegCloseKey(open.key), ERROR_INVALID_HANDLE, "close it again");
  f.report.Equal(f.os.RegDeleteValueA(open.key, "Other"), ERROR_INVALID_HANDLE,
                 "use of a closed handle");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\A\\B").c_str()),
                 ERROR_FILE_NOT_FOUND, "the deleted key is gone");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\A").c_str()), ERROR_SUCCESS,
                 "its parent, now without subkeys");

  // The subkey has to exist before its parent is refused, as creating it afterwards is something
  // the systems answer differently.
  f.report.Equal(CreateAndClose(f, base + "\\Denied\\Sub"), ERROR_SUCCESS, "create a key to refuse");
  f.setup.DenyKey(base + "\\Denied");
  f.report.Equal(CreateAndClose(f, base + "\\Denied"), ERROR_ACCESS_DENIED, "open a refused key");
  f.report.Equal(CreateAndClose(f, base + "\\denied\\"), ERROR_ACCESS_DENIED,
                 "open a refused key, other spelling");
  // Access is judged on the key that is opened and not on those above it, so the refused parent
  // does not stand in the way of its subkey.
  f.report.Equal(CreateAndClose(f, base + "\\Denied\\Sub", &disposition), ERROR_SUCCESS,
                 "open an existing subkey of a refused key");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\Denied\\Sub").c_str()),
                 ERROR_SUCCESS, "delete that subkey");
  // Not checked, as Wine and Windows differ: deleting the refused key itself
  // (Windows: ERROR_ACCESS_DENIED, Wine 8 deletes it) and creating a new
  // subkey below it (Windows: ERROR_ACCESS_DENIED, Wine 8 creates it).
}

// A key's subkeys by index, as the settings tree is deleted: the name and its
// length, a name that does not fit, the end, and the subkeys after a deleted
// one moving down an index.
void SubkeysByIndex(Fixture& f) {
  f.report.Case("RegEnumKeyExA");
  std::string base = f.setup.ScratchKey() + "\\E";
  // Three subkeys result, at indexes 0 to 2, because Gamma comes into being as the missing parent
  // of Deep. Index 3 is therefore the first one past the end.
  for (const char* name : {"\\Alpha", "\\Beta", "\\Gamma\\Deep"}) {
    f.report.Equal(CreateAndClose(f, base + name), ERROR_SUCCESS, std::string("create ") + name);
  }
  HKEY key = nullptr;
  f.report.Equal(f.os.RegOpenKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key),
                 ERROR_SUCCESS, "open to enumerate");
  char name[16] = {};
  DWORD size = sizeof name;
  f.report.Equal(f.os.RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
                 ERROR_SUCCESS, "the first subkey");
  f.report.SameText(name, "Alpha", "its name");
  f.report.Equal(size, 5, "its length, without the zero");
  // The size goes in as room and comes back as length, so it is set again before each call. "Beta"
  // has four letters and needs 5 with its zero, so 4 is one too few.
  size = 4;
  f.report.Equal(f.os.RegEnumKeyExA(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
                 ERROR_MORE_DATA, "a name that does not fit with its zero");
  size = sizeof name;
  f.report.Equal(f.os.RegEnumKeyExA(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr),
                 ERROR_NO_MORE_ITEMS, "past the last subkey");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\Alpha").c_str()), ERROR_SUCCESS,
                 "delete the first");
  size = sizeof name;
  // Index 0 is asked for again and gives the next name. A loop that deletes subkeys has to stay at
  // index 0; moving on after each deletion would skip every second one.
  f.report.Equal(f.os.RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
                 ERROR_SUCCESS, "the first after the deletion");
  f.report.SameText(name, "Beta", "the next moved down");
  size = sizeof name;
  f.report.Equal(f.os.RegEnumKeyExA(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr),
                 ERROR_NO_MORE_ITEMS, "one fewer");
  f.report.Equal(f.os.RegCloseKey(key), ERROR_SUCCESS, "close");
  // Deep goes before Gamma, and the common parent last, since a key that still has subkeys is not
  // deleted.
  for (const char* name2 : {"\\Beta", "\\Gamma\\Deep", "\\Gamma", ""}) {
    f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (base + name2).c_str());
  }
}

// The current directory, which the process holds open: its folder cannot be
// removed meanwhile.
void CurrentDirectory(Fixture& f) {
  f.report.Case("SetCurrentDirectoryA");
  std::string folder = f.Path("Held");
  f.setup.MakeFolder(folder);
  f.setup.MakeFile(f.Path("file.txt"), "x");
  f.report.Check(f.os.SetCurrentDirectoryA(folder.c_str()) != FALSE, "a folder");
  char current[MAX_PATH] = {};
  f.os.GetCurrentDirectoryA(MAX_PATH, current);
  f.report.SameText(current, folder, "it is the current directory");
  // The process holds its current directory open, so the removal fails although the folder is
  // empty. The same call succeeds at the end of the case, once the directory has changed.
  f.report.Check(!f.os.RemoveDirectoryA(folder.c_str()), "the current directory is not removed");
  f.setup.SetLastError(kCanary);
  f.report.Check(!f.os.SetCurrentDirectoryA(f.Path("file.txt").c_str()), "a file");
  f.report.Equal(f.setup.LastError(), ERROR_DIRECTORY, "a file: ERROR_DIRECTORY");
  f.setup.SetLastError(kCanary);
  f.report.Check(!f.os.SetCurrentDirectoryA(f.Path("Missing").c_str()), "a missing folder");
  f.report.Equal(f.setup.LastError(), ERROR_FILE_NOT_FOUND, "a missing folder: ERROR_FILE_NOT_FOUND");
  f.os.GetCurrentDirectoryA(MAX_PATH, current);
  f.report.SameText(current, folder, "a failure leaves it where it was");
  // The current directory belongs to the whole process, so it is put back before the case ends. It
  // must also be left before the removal below can work.
  f.report.Check(f.os.SetCurrentDirectoryA(f.setup.CurrentDirectory().c_str()) != FALSE,
                 "back where the cases started");
  f.report.Check(f.os.RemoveDirectoryA(folder.c_str()) != FALSE, "no longer current: removed");
}

// The counts of an open key's subkeys and values: what tells an empty key
// that the installer made from one another program shares.
void KeyCountsOf(Fixture& f, HKEY key, DWORD wantSubkeys, DWORD wantValues, const char* what) {
  // The counts start as the canary, so a count that the call leaves unset cannot pass for an
  // expected 0 or 1.
  DWORD subkeys = kCanary;
  DWORD values = kCanary;
  f.report.Equal(f.os.RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                       &values, nullptr, nullptr, nullptr, nullptr),
                 ERROR_SUCCESS, what);
  f.report.Equal(subkeys, wantSubkeys, what);
  f.report.Equal(values, wantValues, what);
}

// A REG_DWORD value, the way a shared file's count is kept: set, read
// back, replaced whatever its type and the case of its name.
void CountedValues(Fixture& f) {
  f.report.Case("counted values");
  std::string path = f.setup.ScratchKey() + "\\Counts";
  KeyResult open = Create(f, HKEY_CURRENT_USER, path);
  KeyCountsOf(f, open.key, 0, 0, "a new key: nothing");
  // A full path as the name of a value. In a value's name a backslash is an ordinary character,
  // while in a key's path it would separate keys.
  const char name[] = "C:\\Program Files\\Common Files\\Lumen\\codec.dll";
  DWORD count = 2;
  f.report.Equal(f.os.RegSetValueExA(open.key, name, 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&count), sizeof count),
                 ERROR_SUCCESS, "set a count");
  KeyCountsOf(f, open.key, 0, 1, "one value");
  count = 1;
  // The name differs in case alone, so it has to replace the first value. A second value would
  // raise the count checked next to 2 and leave the old number in place.
  f.report.Equal(f.os.RegSetValueExA(open.key, "c:\\PROGRAM FILES\\Common Files\\Lumen\\CODEC.DLL", 0,
                                     REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                                     sizeof count),
                 ERROR_SUCCESS, "set it through another case");
  KeyCountsOf(f, open.key, 0, 1, "the same value");
  DWORD type = 0;
  DWORD read = kCanary;
  DWORD size = sizeof read;
  f.report.Equal(f.os.RegQueryValueExA(open.key, name, nullptr, &type,
                                       reinterpret_cast<LPBYTE>(&read), &size),
                 ERROR_SUCCESS, "read the count");
  f.report.Equal(type, static_cast<DWORD>(REG_DWORD), "its type");
  f.report.Equal(size, static_cast<DWORD>(sizeof read), "its size");
  f.report.Equal(read, 1u, "the count last set");
  const BYTE text[] = "2";
  // The number is replaced by a string of two bytes, "2" and its zero. The type is stored with
  // each write, so a reader that expects a number has to check it first.
  f.report.Equal(f.os.RegSetValueExA(open.key, name, 0, REG_SZ, text, sizeof text), ERROR_SUCCESS,
                 "replace it by a string");
  size = sizeof read;
  // With no data buffer the call tells just the type and the size, and succeeds without copying
  // anything.
  f.report.Equal(f.os.RegQueryValueExA(open.key, name, nullptr, &type, nullptr, &size),
                 ERROR_SUCCESS, "read its type");
  f.report.Equal(type, static_cast<DWORD>(REG_SZ), "now a string");
  f.report.Equal(CreateAndClose(f, path + "\\Sub"), ERROR_SUCCESS, "a subkey");
  KeyCountsOf(f, open.key, 1, 1, "a subkey and a value");
  // The subkey has to go before the key can be deleted at the end of the case.
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, (path + "\\Sub").c_str()), ERROR_SUCCESS,
                 "delete the subkey");
  f.report.Equal(f.os.RegDeleteValueA(open.key, name), ERROR_SUCCESS, "delete the value");
  KeyCountsOf(f, open.key, 0, 0, "empty again");
  f.report.Equal(f.os.RegCloseKey(open.key), ERROR_SUCCESS, "close");
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS, "delete it");
}

// --- Names compared as the system compares them; strings in UTF-16.

std::vector<WCHAR> Units(const char16_t* text) {
  std::vector<WCHAR> units;
  // The loop tests after storing, so the terminating zero is copied too and the result can be
  // passed with a count of -1. WCHAR need not be the same type as char16_t, hence the copy unit by
  // unit.
  do {
    units.push_back(static_cast<WCHAR>(*text));
  } while (*text++ != 0);
  return units;
}

struct OrdinalCase {
  const char16_t* a;
  const char16_t* b;
  BOOL ignoreCase;
  int want;
};

void NamesAndStrings(Fixture& f) {
  f.report.Case("CompareStringOrdinal, RegQueryValueExW");
  // Each unit in upper case, as file, key and value names compare: no
  // locale, no expansion, no letter outside ASCII that becomes an ASCII one.
  const OrdinalCase cases[] = {
      {u"Software", u"SOFTWARE", TRUE, CSTR_EQUAL},
      {u"Software", u"SOFTWARE", FALSE, CSTR_GREATER_THAN},
      {u"Caf\u00e9", u"CAF\u00c9", TRUE, CSTR_EQUAL},
      {u"Stra\u00dfe", u"STRASSE", TRUE, CSTR_GREATER_THAN},
      {u"\uff24emo", u"DEMO", TRUE, CSTR_GREATER_THAN},
      {u"M\u0131crosoft", u"MICROSOFT", TRUE, CSTR_GREATER_THAN},
      {u"Cla\u017Fses", u"CLASSES", TRUE, CSTR_GREATER_THAN},
      {u"\uff44emo", u"\uff24EMO", TRUE, CSTR_EQUAL},
      {u"Demo", u"demo 2", TRUE, CSTR_LESS_THAN},
      {u"apple", u"APRICOT", TRUE, CSTR_LESS_THAN},
  };
  // The first unit that differs decides. In "Straße" against "STRASSE" that is 0x00DF against
  // 0x0053, so the first is greater; ß is not expanded to SS. "apple" is less than "APRICOT"
  // because P comes before R, and "Demo" is less than "demo 2" because it ends first.
  for (const OrdinalCase& c : cases) {
    std::vector<WCHAR> a = Units(c.a), b = Units(c.b);
    f.report.Equal(f.os.CompareStringOrdinal(a.data(), -1, b.data(), -1, c.ignoreCase), c.want,
                   "compare case " + std::to_string(&c - cases));
  }
  std::vector<WCHAR> left = Units(u"Microsoft\\Windows"), right = Units(u"MICROSOFT");
  // The count limits the first text to its first nine units, "Microsoft", so one part of a path
  // can be compared without being copied out. The two counts are independent of each other.
  f.report.Equal(f.os.CompareStringOrdinal(left.data(), 9, right.data(), -1, TRUE), CSTR_EQUAL,
                 "a count of units, then a zero-terminated text");

  // The registry keeps strings in UTF-16: an ANSI value reads back in it,
  // with the zero it was written with.
  std::string base = f.setup.ScratchKey() + "\\Strings";
  f.report.Equal(CreateAndClose(f, base), ERROR_SUCCESS, "create the key");
  UINT ansi = f.setup.AnsiCodePage();
  // A drive, a backslash and one character beyond ASCII.
  const char* text = ansi == 932 ? "C:\\\x95\x5C" : ansi == 936 ? "C:\\\xD5\x5C" : "C:\\\xE9";
  WCHAR last = ansi == 932 ? 0x8868 : ansi == 936 ? 0x8AA0 : 0x00E9;
  f.setup.SetValue(base, "InstallLocation", text);
  HKEY key = nullptr;
  if (!f.report.Equal(f.os.RegOpenKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, KEY_QUERY_VALUE, &key),
                      ERROR_SUCCESS, "open it")) {
    // The remaining steps need the handle, so the case ends here with the failure counted.
    return;
  }
  std::vector<WCHAR> name = Units(u"INSTALLLOCATION");
  WCHAR data[16] = {};
  DWORD type = 0;
  DWORD size = sizeof data;
  f.report.Equal(f.os.RegQueryValueExW(key, name.data(), nullptr, &type,
                                       reinterpret_cast<LPBYTE>(data), &size),
                 ERROR_SUCCESS, "read in UTF-16, the name in another case");
  f.report.Equal(type, REG_SZ, "its type");
  // Sizes are in bytes even for the UTF-16 call: drive letter, colon, backslash, one character and
  // the zero make 5 units. The character beyond ASCII is one unit, although it takes two bytes in
  // the double-byte pages.
  f.report.Equal(size, 5 * sizeof(WCHAR), "its size, the zero included");
  f.report.Check(data[0] == 'C' && data[2] == '\\' && data[3] == last && data[4] == 0,
                 "its units");
  // Two bytes are too few. The call fails but replaces the size with the one it needs, so a caller
  // can allocate and ask again.
  size = 2;
  f.report.Equal(f.os.RegQueryValueExW(key, name.data(), nullptr, &type,
                                       reinterpret_cast<LPBYTE>(data), &size),
                 ERROR_MORE_DATA, "into too small a buffer");
  f.report.Equal(size, 5 * sizeof(WCHAR), "the size it needs");
  std::vector<WCHAR> missing = Units(u"UninstallString");
  size = sizeof data;
  f.report.Equal(f.os.RegQueryValueExW(key, missing.data(), nullptr, &type,
                                       reinterpret_cast<LPBYTE>(data), &size),
                 ERROR_FILE_NOT_FOUND, "a missing value");
  f.os.RegCloseKey(key);
  f.report.Equal(f.os.RegDeleteKeyA(HKEY_CURRENT_USER, base.c_str()), ERROR_SUCCESS, "delete it");
}

// Our own image as the loader mapped it, which the exe reads its
// configuration from: the headers at its base, a resource directory that
// holds no configuration (this program carries none).
void OwnImage(Fixture& f) {
  f.report.Case("GetModuleHandleA");
  const BYTE* image = reinterpret_cast<const BYTE*>(f.os.GetModuleHandleA(nullptr));
  if (!f.report.Check(image != nullptr, "our own image")) return;
  f.report.Check(image[0] == 'M' && image[1] == 'Z', "begins with the MZ header");
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The walk through the resources has to end with the answer for "none", and not with one for a
  // damaged image. The same function is used on a mapped file in the next case.
  f.report.Equal(FindConfigurationResource(image, &data, &size), kResourceNone,
                 "no configuration in it");
  f.setup.SetLastError(kCanary);
  f.report.Check(f.os.GetModuleHandleA("no-such-module-here.dll") == nullptr, "a module not loaded");
  f.report.Equal(f.setup.LastError(), 126, "its error (ERROR_MOD_NOT_FOUND)");
}

// A file's first bytes, at most size of them, through the list of operations.
std::string FileStart(Fixture& f, const std::string& path, DWORD size) {
  HANDLE h = f.os.CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string bytes(size, '\0');
  DWORD read = 0;
  // A file that does not open or does not read counts as zero bytes, and the string is cut to what
  // was read. Failure thus gives an empty string, not a block of zeros.
  if (!Valid(h) || !f.os.ReadFile(h, &bytes[0], size, &read, nullptr)) read = 0;
  if (Valid(h)) f.os.CloseHandle(h);
  bytes.resize(read);
  return bytes;
}

DWORD FileNumber(const std::string& bytes, size_t at, int size) {
  DWORD value = 0;
  // The number is stored with its lowest byte first, so the loop starts at the highest one: the
  // bytes 34 12 give 0x1234. If the number's last byte lies past the end of the data, the loop
  // does not run and the result is 0.
  for (int i = size - 1; i >= 0 && at + static_cast<size_t>(i) < bytes.size(); --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

// An exe file mapped as the loader maps an image, read as data (the NSIS
// include's plugin reads another Uninstall.exe's resources so): the
// handle's bit 1, the headers at the base and each section at the virtual
// address the file's section table gives; the errors for a missing file
// and for one that is no image.
void ResourceImage(Fixture& f) {
  f.report.Case("LoadLibraryExA");
  f.report.Equal(f.os.GetACP(), f.setup.AnsiCodePage(), "GetACP");
  // A copy, which no process has loaded: for a module already loaded as an
  // image, the system hands back that module instead.
  std::string file = FileStart(f, f.setup.ImageFile(), 4 << 20);
  std::string path = f.Path("image.exe");
  f.setup.MakeFile(path, file);
  const DWORD flags = LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE;
  HMODULE module = f.os.LoadLibraryExA(path.c_str(), nullptr, flags);
  if (!f.report.Check(module != nullptr, "maps an exe")) return;
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(module);
  f.report.Equal(static_cast<long long>(value & 3), 2, "the handle of a resource image");
  // The two low bits are flags and not part of the address: a handle 0x400002 stands for a base of
  // 0x400000. Reading from the handle itself would be off by two bytes.
  const BYTE* base = reinterpret_cast<const BYTE*>(value & ~static_cast<ULONG_PTR>(3));
  f.report.Check(std::memcmp(base, file.data(), 0x40) == 0, "the headers at its base");
  DWORD pe = FileNumber(file, 0x3C, 4);
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header, whose size is stored at pe + 20. With pe = 128 and an optional header of 240 bytes it
  // begins at 392.
  DWORD table = pe + 24 + FileNumber(file, pe + 20, 2);
  for (DWORD i = 0; i < FileNumber(file, pe + 6, 2); ++i) {
    size_t at = table + 40 * i;
    // Each table entry has 40 bytes: the size in memory at 8, the virtual address at 12, the size
    // in the file at 16 and the file offset at 20. The smaller of the two sizes limits the
    // comparison, because beyond it the bytes exist on one side only. A section without data in
    // the file compares zero bytes.
    DWORD count = std::min<DWORD>(64, std::min(FileNumber(file, at + 8, 4), FileNumber(file, at + 16, 4)));
    DWORD raw = FileNumber(file, at + 20, 4);
    if (raw + count > file.size()) continue;
    f.report.Check(std::memcmp(base + FileNumber(file, at + 12, 4), file.data() + raw, count) == 0,
                   "a section at its virtual address");
  }
  const BYTE* data = nullptr;
  DWORD size = 0;
  f.report.Equal(FindConfigurationResource(base, &data, &size), kResourceNone,
                 "the resource walk reads the mapped image");
  // The handle is given back as it was received, flag bits included, and not as the cleaned base
  // address. After this the pointers into the image are no longer valid.
  f.report.Equal(f.os.FreeLibrary(module), TRUE, "unmaps it");

  // Begins with the two letters of a real header and holds nothing else of one, so a loader that
  // looks at those alone would accept it.
  f.setup.MakeFile(f.Path("text.exe"), "MZ, and then text");
  const struct {
    std::string path;
    DWORD error;
  } refused[] = {{f.Path("missing.exe"), ERROR_FILE_NOT_FOUND},
                 {f.Path("text.exe"), ERROR_BAD_EXE_FORMAT}};
  for (const auto& r : refused) {
    f.setup.SetLastError(kCanary);
    module = f.os.LoadLibraryExA(r.path.c_str(), nullptr, flags);
    f.report.Check(module == nullptr, "no image: " + r.path);
    f.report.Equal(f.setup.LastError(), r.error, "its error: " + r.path);
    if (module != nullptr) f.os.FreeLibrary(module);
  }
}

// --- Module path, handles, processes.

void ModulePath(Fixture& f) {
  f.report.Case("GetModuleFileNameA");
  std::string own = f.setup.OwnPath();
  char buffer[MAX_PATH + 8];
  std::memset(buffer, kCanaryByte, sizeof(buffer));
  DWORD n = f.os.GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  f.report.Equal(n, static_cast<long long>(own.size()), "length");
  f.report.SameText(buffer, own, "path");
  DWORD length = static_cast<DWORD>(own.size());

  // A cut path: the result is the size and the error ERROR_INSUFFICIENT_BUFFER. Windows
  // since Vista writes a zero in the last byte, XP and Wine a byte of the path.
  const DWORD sizes[] = {8, length};
  // Two cut sizes: one far too small, and one that holds the path but not its zero. The second
  // still counts as cut, so a result equal to the size means a cut path and a smaller one a whole
  // path.
  for (DWORD size : sizes) {
    std::memset(buffer, kCanaryByte, sizeof(buffer));
    f.setup.SetLastError(kCanary);
    n = f.os.GetModuleFileNameA(nullptr, buffer, size);
    char what[40];
    std::snprintf(what, sizeof(what), "buffer of %lu", static_cast<unsigned long>(size));
    f.report.Equal(n, size, std::string(what) + ": result");
    f.report.Equal(f.setup.LastError(), ERROR_INSUFFICIENT_BUFFER, std::string(what) + ": error");
    // The last byte is left out of the comparison, as it is the one on which the systems differ.
    f.report.Check(std::memcmp(buffer, own.data(), size - 1) == 0, std::string(what) + ": start of the path");
    f.report.Check(buffer[size] == kCanaryByte, std::string(what) + ": nothing past the buffer");
  }
  std::memset(buffer, kCanaryByte, sizeof(buffer));
  // One byte more than before, for the zero: now the result is smaller than the size, and the path
  // is whole and terminated.
  n = f.os.GetModuleFileNameA(nullptr, buffer, length + 1);
  f.report.Equal(n, length, "buffer of length + 1: whole path");
  f.report.Check(buffer[length] == 0, "buffer of length + 1: terminated");
}

void Processes(Fixture& f) {
  f.report.Case("processes and priorities");
  // The pseudo handles (HANDLE)-1 and (HANDLE)-2 stand for our own process
  // and thread.
  f.report.Equal(f.os.SetPriorityClass(CurrentProcessHandle(), 0x20), TRUE, "own priority class");
  f.report.Equal(f.os.SetThreadPriority(CurrentThreadHandle(), 0), TRUE, "own thread priority");
  // Our own ID, the same on every call; the performance counter moves on.
  DWORD id = f.os.GetCurrentProcessId();
  f.report.Check(id != 0 && id == f.os.GetCurrentProcessId(), "own process ID");
  LARGE_INTEGER first;
  LARGE_INTEGER second;
  // Both readings start at -1, so a call that reports success without writing a value fails the
  // check for a value of at least 0.
  first.QuadPart = -1;
  second.QuadPart = -1;
  f.report.Equal(f.os.QueryPerformanceCounter(&first), TRUE, "performance counter");
  f.report.Equal(f.os.QueryPerformanceCounter(&second), TRUE, "performance counter again");
  f.report.Check(first.QuadPart >= 0 && second.QuadPart > first.QuadPart,
                 "the performance counter moves on between two readings");

  std::string script = f.Path("run.bat");
  f.setup.MakeFile(script, "@exit\r\n");
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof(process));
  // The command line must be writable, so the path is copied into an array rather than passed as a
  // constant string.
  char line[MAX_PATH * 2];
  std::snprintf(line, sizeof(line), "%s", script.c_str());
  // No application is named, so the command line alone says what to start. The process begins
  // suspended, which leaves time to set its thread's priority before it runs anything.
  BOOL started = f.os.CreateProcessA(nullptr, line, nullptr, nullptr, FALSE,
                                     CREATE_SUSPENDED | IDLE_PRIORITY_CLASS, nullptr, nullptr,
                                     &startup, &process);
  if (f.report.Equal(started, TRUE, "start a batch file suspended")) {
    f.report.Check(Valid(process.hProcess) && Valid(process.hThread), "two handles");
    f.report.Check(process.dwProcessId != 0 && process.dwThreadId != 0, "ids");
    f.report.Equal(f.os.SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE), TRUE,
                   "priority of its thread");
    // The result is the suspend count before the call. It is 1 because the process was suspended
    // once, at its creation, so the thread runs from here on.
    f.report.Equal(f.os.ResumeThread(process.hThread), 1, "resume gives the previous count");
    f.report.Equal(f.os.CloseHandle(process.hThread), TRUE, "close the thread handle");
    // Closing the handles does not end the process; it just gives up this side's hold on it.
    f.report.Equal(f.os.CloseHandle(process.hProcess), TRUE, "close the process handle");
  }
  // A command line from the drive's root, the new process in the root folder.
  std::snprintf(line, sizeof(line), "%s", f.FromRoot("run.bat").c_str());
  started = f.os.CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                "\\", &startup, &process);
  if (f.report.Equal(started, TRUE, "start a batch file named from the root")) {
    f.os.ResumeThread(process.hThread);
    f.os.CloseHandle(process.hThread);
    f.os.CloseHandle(process.hProcess);
  }
  std::snprintf(line, sizeof(line), "%s", f.Path("missing.bat").c_str());
  f.report.Equal(f.os.CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                     nullptr, nullptr, &startup, &process),
                 FALSE, "a missing file does not start");
}

// --- Security descriptors and access lists, built in the caller's buffers.

void Security(Fixture& f) {
  f.report.Case("security descriptors");
  HANDLE token = nullptr;
  if (!f.report.Equal(f.os.OpenProcessToken(CurrentProcessHandle(), TOKEN_QUERY, &token), TRUE,
                      "open our token")) {
    return;
  }
  // The SID is written behind the structure, so the union adds room for the largest one and keeps
  // the alignment that TOKEN_USER needs.
  union {
    TOKEN_USER user;
    BYTE space[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } info;
  DWORD needed = kCanary;
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.GetTokenInformation(token, TokenUser, nullptr, 0, &needed), FALSE,
                 "token user into no buffer");
  f.report.Equal(f.setup.LastError(), ERROR_INSUFFICIENT_BUFFER, "its error");
  // The size has to exceed the bare structure, since the SID is counted in, and has to fit the
  // union, or the second call could not succeed.
  f.report.Check(needed > sizeof(TOKEN_USER) && needed <= sizeof info, "the size it needs");
  bool known = f.report.Equal(
      f.os.GetTokenInformation(token, TokenUser, &info, sizeof info, &needed), TRUE, "token user");
  f.report.Equal(f.os.CloseHandle(token), TRUE, "close the token");
  if (!known) return;
  const BYTE* user = static_cast<const BYTE*>(info.user.User.Sid);
  // A SID takes 8 bytes and 4 more for each of its parts, whose number is in its second byte: five
  // parts make 28. The check is that this whole range lies in the bytes the call reported.
  f.report.Check(user >= info.space && user + 8 + 4 * user[1] <= info.space + needed,
                 "the SID follows the structure in the same buffer");
  f.report.Equal(user[0], 1, "SID revision");

  SECURITY_DESCRIPTOR descriptor;
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.InitializeSecurityDescriptor(&descriptor, 2), FALSE, "descriptor revision 2");
  f.report.Equal(f.setup.LastError(), ERROR_UNKNOWN_REVISION, "its error");
  f.report.Equal(f.os.InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION),
                 TRUE, "descriptor");

  // The access list functions take the SID as a structure with DWORD parts, so the union gives the
  // plain bytes that alignment.
  union Sid {
    DWORD align;
    BYTE bytes[12];
  };
  Sid system = {0};
  const BYTE kSystem[12] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  std::memcpy(system.bytes, kSystem, sizeof kSystem);
  union {
    ACL header;
    DWORD space[32];
  } small, list;
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.InitializeAcl(&small.header, sizeof(ACL) - 1, ACL_REVISION), FALSE,
                 "list smaller than its header");
  f.report.Equal(f.setup.LastError(), ERROR_INSUFFICIENT_BUFFER, "its error");
  // Room for the header and one entry for SYSTEM: 8 + 8 + 12 bytes.
  f.report.Equal(f.os.InitializeAcl(&small.header, 28, ACL_REVISION), TRUE, "list of 28 bytes");
  // The list's header takes 8 bytes and the entry 8 and 12 more, which fills the 28 exactly. The
  // next attempt has to fail and leave the count of entries at 1.
  f.report.Equal(f.os.AddAccessAllowedAce(&small.header, ACL_REVISION, FILE_ALL_ACCESS, &system),
                 TRUE, "one entry");
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.AddAccessAllowedAce(&small.header, ACL_REVISION, FILE_ALL_ACCESS, &system),
                 FALSE, "no room for a second");
  f.report.Equal(f.setup.LastError(), ERROR_ALLOTTED_SPACE_EXCEEDED, "its error");
  f.report.Equal(small.header.AceCount, 1, "entries");

  f.report.Equal(f.os.InitializeAcl(&list.header, sizeof list, ACL_REVISION), TRUE, "list");
  // A copy with just its revision changed, so the refusal can come from nothing but that byte. The
  // list has plenty of room at this point.
  Sid bad = system;
  bad.bytes[0] = 2;
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.AddAccessAllowedAce(&list.header, ACL_REVISION, FILE_ALL_ACCESS, &bad),
                 FALSE, "a SID of revision 2");
  f.report.Equal(f.setup.LastError(), ERROR_INVALID_SID, "its error");
  f.report.Equal(f.os.AddAccessAllowedAce(&list.header, ACL_REVISION, FILE_ALL_ACCESS,
                                          info.user.User.Sid),
                 TRUE, "an entry for our user");
  // The descriptor keeps a pointer to the list and does not copy it. Both are locals of this
  // function and stay in place until the files below have been created.
  f.report.Equal(f.os.SetSecurityDescriptorDacl(&descriptor, TRUE, &list.header, FALSE), TRUE,
                 "the descriptor takes the list");
  f.report.Equal(
      f.os.SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED), TRUE,
      "protect the list");
  f.report.Equal(descriptor.Control & (SE_DACL_PRESENT | SE_DACL_PROTECTED),
                 SE_DACL_PRESENT | SE_DACL_PROTECTED, "present and protected");
  f.setup.SetLastError(kCanary);
  f.report.Equal(f.os.SetSecurityDescriptorControl(&descriptor, SE_DACL_PRESENT, 0), FALSE,
                 "the present bit is not set through the control call");
  f.report.Equal(f.setup.LastError(), ERROR_INVALID_PARAMETER, "its error");

  SECURITY_ATTRIBUTES security = {sizeof security, &descriptor, FALSE};
  std::string path = f.Path("secured.txt");
  // The first round creates the file and closes it. The second finds it there and must be refused,
  // even though the handle is closed and the same descriptor is given.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    f.setup.SetLastError(kCanary);
    HANDLE h = f.os.CreateFileA(path.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = f.setup.LastError();
    if (attempt == 1) {
      if (f.report.Check(Valid(h), "a file created new with the descriptor")) f.os.CloseHandle(h);
    } else {
      f.report.Check(!Valid(h), "CREATE_NEW on it again fails");
      f.report.Equal(error, ERROR_FILE_EXISTS, "its error");
      if (Valid(h)) f.os.CloseHandle(h);
    }
  }
}

// --- Files in use.

// A deletion asked for on a handle with DELETE access, and withdrawn: the
// file stays; not withdrawn, it goes at the close. The system refuses it
// for a running exe, a loaded module and a read-only file, and a device
// takes none; an open with DELETE access fails while another holder does
// not share deletion.
void Disposition(Fixture& f) {
  f.report.Case("SetFileInformationByHandle");
  // Opens the file and asks for its deletion, or with FALSE for none. *error is that of the open
  // or of the request, whichever failed. The handle goes back to the caller, who tests and closes
  // it, because the close is the moment at which the deletion takes effect.
  auto ask = [&](const std::string& path, BYTE wanted, DWORD* error) {
    HANDLE h = f.os.CreateFileA(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (!Valid(h)) {
      *error = f.setup.LastError();
      return h;
    }
    FileDisposition disposition = {wanted};
    f.setup.SetLastError(kCanary);
    BOOL done = f.os.SetFileInformationByHandle(h, FileDispositionInfo, &disposition,
                                                sizeof disposition);
    *error = done ? kErrorNone : f.setup.LastError();
    return h;
  };
  DWORD error = 0;
  std::string path = f.Path("plain.txt");
  f.setup.MakeFile(path, "p");
  HANDLE h = ask(path, TRUE, &error);
  f.report.Equal(error, kErrorNone, "asked for a plain file");
  FileDisposition withdrawn = {FALSE};
  f.report.Equal(f.os.SetFileInformationByHandle(h, FileDispositionInfo, &withdrawn,
                                                 sizeof withdrawn),
                 TRUE, "withdrawn");
  // Closed before the file is looked for: while the handle is open, a withdrawn deletion could not
  // be told from one that is still to come.
  f.os.CloseHandle(h);
  f.report.Check(f.setup.Exists(path), "a withdrawn deletion leaves the file");
  f.os.CloseHandle(ask(path, TRUE, &error));
  f.report.Check(!f.setup.Exists(path), "a deletion asked for happens at the close");

  std::string module = f.Path("module.dll");
  // A copy of a real image, so that the loader accepts it under this name and holds it the way it
  // holds a library.
  f.setup.MakeFile(module, FileStart(f, f.setup.ImageFile(), 4 << 20));
  f.setup.LoadModule(module);
  std::string readOnly = f.Path("read-only.txt");
  f.setup.MakeFile(readOnly, "r");
  f.setup.SetAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
  const struct {
    std::string path;
    const char* what;
  } refused[] = {{f.setup.OwnPath(), "the running exe"},
                 {module, "a loaded module"},
                 {readOnly, "a read-only file"}};
  for (const auto& r : refused) {
    h = ask(r.path, TRUE, &error);
    // The open itself has to succeed for these files; the refusal comes with the request. So a
    // successful open with DELETE access is no proof that the file can be deleted.
    f.report.Check(Valid(h), std::string("opens with DELETE: ") + r.what);
    f.report.Equal(error, ERROR_ACCESS_DENIED, std::string("refused: ") + r.what);
    if (Valid(h)) f.os.CloseHandle(h);
    f.report.Check(f.setup.Exists(r.path), std::string("still there: ") + r.what);
  }
  // Both obstacles are taken away again once the loop has checked them, so neither file is left
  // loaded or read-only in the scratch folder.
  f.setup.UnloadModule(module);
  f.setup.SetAttributes(readOnly, FILE_ATTRIBUTE_NORMAL);

  // Windows: ERROR_INVALID_FUNCTION, Wine 8: ERROR_INVALID_HANDLE; never
  // the refusal of a file that may not be deleted.
  h = ask(f.Path("NUL.txt"), TRUE, &error);
  f.report.Check(Valid(h) && error != kErrorNone && error != ERROR_ACCESS_DENIED,
                 "a device takes no disposition");
  if (Valid(h)) f.os.CloseHandle(h);

  std::string held = f.Path("held.txt");
  f.setup.MakeFile(held, "h");
  // Shares reading and writing but not deletion, so the open inside the helper already fails and
  // the disposition is never asked for.
  HANDLE reader = f.OpenRead(held, FILE_SHARE_READ | FILE_SHARE_WRITE);
  h = ask(held, TRUE, &error);
  f.report.Equal(error, ERROR_SHARING_VIOLATION, "open with DELETE while a reader does not share it");
  if (Valid(h)) f.os.CloseHandle(h);
  f.os.CloseHandle(reader);
  reader = f.OpenRead(held, kShareAll);
  // FALSE is asked for, so the file survives, but the handle still has DELETE access. That access
  // is what makes the next reader fail, as it does not share deletion.
  h = ask(held, FALSE, &error);
  f.report.Equal(error, kErrorNone, "open with DELETE while a reader shares it");
  f.report.Equal(f.OpenError(held, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
                 ERROR_SHARING_VIOLATION, "a reader that does not share deletion, while it is open");
  if (Valid(h)) f.os.CloseHandle(h);
  f.os.CloseHandle(reader);
}

// The Restart Manager, loaded from the system folder by its full path: its
// four functions, a session with a file registered, and a list (Wine 8's
// names no program; the cases register none that any program holds).
void RestartManager(Fixture& f) {
  f.report.Case("Restart Manager");
  char system[MAX_PATH];
  UINT length = f.os.GetSystemDirectoryA(system, MAX_PATH);
  // The system folder comes without a trailing backslash and nothing is put between, so the
  // library's name has to begin with one. The full path keeps the loader from searching other
  // folders for the library itself.
  std::string path = std::string(system, length) + kRestartManagerLibrary;
  HMODULE library = f.os.LoadLibraryExA(path.c_str(), nullptr, 0);
  if (!f.report.Check(library != nullptr, "loads " + path)) return;
  auto find = [&](const char* name) {
    return reinterpret_cast<void*>(f.os.GetProcAddress(library, name));
  };
  auto start = reinterpret_cast<RmStartSessionFunction>(find("RmStartSession"));
  auto add = reinterpret_cast<RmRegisterResourcesFunction>(find("RmRegisterResources"));
  auto list = reinterpret_cast<RmGetListFunction>(find("RmGetList"));
  auto end = reinterpret_cast<RmEndSessionFunction>(find("RmEndSession"));
  f.setup.SetLastError(kCanary);
  f.report.Check(find("RmNoSuchFunction") == nullptr, "no such function");
  f.report.Equal(f.setup.LastError(), ERROR_PROC_NOT_FOUND, "its error");
  // The calls go through these pointers, so none of them is made unless all four functions were
  // found.
  if (f.report.Check(start && add && list && end, "its four functions")) {
    DWORD session = 0;
    WCHAR key[kRmSessionKeySize];
    f.report.Equal(start(&session, 0, key), kErrorNone, "RmStartSession");
    std::string file = f.Path("registered.txt");
    f.setup.MakeFile(file, "r");
    std::vector<WCHAR> wide(file.begin(), file.end());
    wide.push_back(0);
    LPCWSTR files[1] = {wide.data()};
    f.report.Equal(add(session, 1, files, 0, nullptr, 0, nullptr), kErrorNone, "RmRegisterResources");
    RmProcessInfo info[2];
    UINT needed = 7;
    // Goes in as the number of entries the array can take and comes back as the number filled in,
    // so the 0 checked below is the call's own answer.
    UINT count = 2;
    DWORD reasons = 0;
    f.report.Equal(list(session, &needed, &count, info, &reasons), kErrorNone, "RmGetList");
    f.report.Equal(static_cast<long long>(count), 0, "nobody holds the file");
    // The session is ended before the library is unloaded, since the pointers lead into the
    // library.
    f.report.Equal(end(session), kErrorNone, "RmEndSession");
  }
  f.report.Equal(f.os.FreeLibrary(library), TRUE, "FreeLibrary");
  f.setup.SetLastError(kCanary);
  // The folder exists but holds no such file. Loading to run gives ERROR_MOD_NOT_FOUND here,
  // whereas mapping a missing file as data gave ERROR_FILE_NOT_FOUND in the case on images.
  f.report.Check(f.os.LoadLibraryExA(f.Path("rstrtmgr.dll").c_str(), nullptr,
                                     0) == nullptr,
                 "no library where there is none");
  f.report.Equal(f.setup.LastError(), ERROR_MOD_NOT_FOUND, "its error");
}

}  // namespace

Outcome RunConformanceSuite(const WindowsOps& os, Setup& setup) {
  Outcome outcome;
  Reporter report(&outcome);
  std::string scratch = setup.ScratchFolder();
  // The place in this list decides the folder's number: the first case works in case01. A case put
  // in the middle shifts the numbers after it. The registry cases share one scratch key, so they
  // keep apart by the names of their subkeys.
  void (*const cases[])(Fixture&) = {
      CaseInsensitiveNames, PathForms, NamesByCharacters, TrailingDotsAndSpaces, DeviceNames,
      RefusedNames, OpenErrors, ShareModes, CreateAlways, ReadAndWrite, DeleteErrors, RemoveFolders,
      RunningImage, Listing, CodePages, WideText, NarrowText, Strings, Registry, SubkeysByIndex,
      CountedValues, NamesAndStrings, ModulePath, OwnImage, ResourceImage, Processes, Security,
      CurrentDirectory, Disposition, RestartManager,
  };
  int number = 0;
  for (auto run : cases) {
    // Each case has a folder of its own, so no case sees another's files.
    char name[16];
    std::snprintf(name, sizeof(name), "\\case%02d", ++number);
    // A new fixture for each case, while the table, the set-up and the reporter are shared. The
    // counts therefore add up over the whole run, and the folder is made before the case starts.
    Fixture fixture{os, setup, report, scratch + name};
    setup.MakeFolder(fixture.dir);
    run(fixture);
  }
  std::printf("%d passed, %d failed\n", outcome.passed, outcome.failed);
  return outcome;
}

}  // namespace conformance
