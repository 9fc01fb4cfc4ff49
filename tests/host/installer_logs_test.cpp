// The logs of an install by the NSIS include, as its plugin reads them: the
// earlier install's lines carried into the new log exactly as the
// uninstaller will read them, a stopped install's files deleted again, the
// size of an install, the paths to protect in their order, and the set of
// lines these compare by.
#include "uninstall/installer_logs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace {

// Has no trailing backslash; In() puts one between the folder and the name.
constexpr char kFolder[] = "C:\\Apps\\Demo";
constexpr char kNewLog[] = "C:\\Apps\\Demo\\INSTALL.LOG";
constexpr char kEarlierLog[] = "C:\\Temp\\previous.log";
constexpr char kDesktop[] = "C:\\Users\\Public\\Desktop";
// Built by count, because a NUL inside a plain literal would end the text when it is joined to a
// std::string.
const std::string kNul(1, '\0');

std::string In(const std::string& name) { return std::string(kFolder) + "\\" + name; }

// The file must have been added to the machine first, since OPEN_EXISTING creates nothing. The
// caller closes the handle; several tests check at the end that none is left open.
HANDLE Open(const char* path, bool write = false) {
  return sim::Machine::Ops().CreateFileA(path, GENERIC_READ | (write ? GENERIC_WRITE : 0), 0,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A set with room for lines of the logs here.
struct SetRoom {
  // Declared before the set, which is started on this storage, so the SetRoom has to live as long
  // as its set is used.
  std::vector<WCHAR> room = std::vector<WCHAR>(1 << 16);
  LineSet set;
  // A smaller count makes the set run full early while the vector keeps its size. A count above 1
  // << 16 would promise room that is not there.
  explicit SetRoom(DWORD units = 1 << 16) { StartLineSet(&set, room.data(), units); }
};

// Case is folded by character in the machine's code page, not by byte: the fullwidth pair differs
// in its second bytes, 0x81 and 0x60, which no folding of ASCII letters would join. Nothing is
// trimmed, so a trailing blank makes another line.
TEST(LineSet, HoldsALineInAnyCaseAsWindowsComparesNames) {
  struct {
    UINT codePage;
    std::string added;
    std::string asked;
    bool held;
  } cases[] = {
      {1252, "C:\\Apps\\Demo\\a.txt", "c:\\APPS\\demo\\A.TXT", true},
      {1252, "C:\\Caf\xE9\\a.txt", "C:\\CAF\xC9\\A.TXT", true},  // é, É
      {1252, "C:\\Apps\\Demo\\a.txt", "C:\\Apps\\Demo\\a.txt ", false},
      {1252, "C:\\Apps\\Demo\\a.txt", "C:\\Apps\\Demo\\b.txt", false},
      // Fullwidth a and A (0x82 0x81, 0x82 0x60): one name for the system.
      {932, "C:\\\x82\x81.txt", "C:\\\x82\x60.txt", true},
      {932, "C:\\\x95\x5C.txt", "C:\\\x95\x5D.txt", false},
  };
  for (const auto& c : cases) {
    sim::Machine machine;
    machine.SetCodePages(c.codePage, c.codePage == 1252 ? 850 : c.codePage);
    SetRoom room;
    // Another line goes in first, so that the lookup has to get past it to reach the one asked
    // for.
    ASSERT_TRUE(AddToLineSet(sim::Machine::Ops(), &room.set, "C:\\Other\\x.txt"));
    ASSERT_TRUE(AddToLineSet(sim::Machine::Ops(), &room.set, c.added.c_str()));
    EXPECT_EQ(LineSetHolds(sim::Machine::Ops(), room.set, c.asked.c_str()), c.held) << c.asked;
  }
}

// The first path takes 18 characters of the 40. The second has 46 and would not fit even an empty
// room. A refusal must leave no part of the line behind, or later lookups would compare against a
// broken entry.
TEST(LineSet, AFullRoomRefusesTheLineAndKeepsTheOthers) {
  sim::Machine machine;
  const WindowsOps& os = sim::Machine::Ops();
  SetRoom room(40);
  ASSERT_TRUE(AddToLineSet(os, &room.set, "C:\\Apps\\Demo\\a.txt"));
  EXPECT_FALSE(AddToLineSet(os, &room.set, "C:\\Apps\\Demo\\a long name that does not fit.txt"));
  EXPECT_TRUE(LineSetHolds(os, room.set, "C:\\Apps\\Demo\\a.txt"));
  EXPECT_FALSE(LineSetHolds(os, room.set, "C:\\Apps\\Demo\\a long name that does not fit.txt"));
}

TEST(ReadBoundedLogLine, TellsTheControlBytesBesideEachLine) {
  sim::Machine machine;
  // The literal is split after \x7F because a hex escape would otherwise take the f as another
  // digit.
  machine.AddFile(kNewLog, "a\r\nb\tc" + kNul + "d\r\n\t\r\ne\x7F" "f");
  const WindowsOps& os = sim::Machine::Ops();
  HANDLE log = Open(kNewLog);
  std::vector<std::pair<std::string, std::string>> seen;
  char line[MAX_PATH];
  LogLineBounds bounds = {0, 0};
  // The empty stretches between the LF, TAB, CR and LF after d give no lines, so the loop sees six
  // lines and never an empty one.
  while (ReadBoundedLogLine(os, log, line, sizeof line, &bounds) != LogLineEnd) {
    // Made from two characters rather than from a C string, so that a bound of 0 is kept as a byte
    // and the pair is always two long.
    seen.push_back({line, std::string{static_cast<char>(bounds.before),
                                      static_cast<char>(bounds.after)}});
  }
  os.CloseHandle(log);
  // A bound of 0 has two meanings: the start or end of the file, as before a and after f, or a
  // real NUL in the log, as between c and d. A caller cannot tell the two apart from the bounds
  // alone.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", std::string("\0\r", 2)}, {"b", "\n\t"},     {"c", "\t" + kNul},
      {"d", kNul + "\r"},            {"e", "\n\x7F"}, {"f", "\x7F" + kNul},
  };
  EXPECT_EQ(seen, expected);
}

// The earlier install's log and the new one, carried into the new log.
class Carry : public ::testing::Test {
 protected:
  // The folder that CarryInto names for shortcuts exists before any carry starts.
  void SetUp() override { machine.AddFolder(kDesktop); }

  // Replaces both logs, runs one carry and closes its handles, so a test can read the new log's
  // content afterwards. The earlier log is opened for reading only; the new one also for writing,
  // because the carry reads its lines and then adds to it.
  CarryOutcome CarryInto(const std::string& earlier, const std::string& written,
                         DWORD roomUnits = 1 << 16) {
    machine.AddFile(kEarlierLog, earlier);
    machine.AddFile(kNewLog, written);
    EarlierPlaces places = {kFolder, {kDesktop}, 1};
    HANDLE earlierLog = Open(kEarlierLog);
    HANDLE newLog = Open(kNewLog, true);
    SetRoom room(roomUnits);
    CarryOutcome outcome = CarryEarlierLines(sim::Machine::Ops(), earlierLog, newLog, places,
                                             &room.set, Report, this);
    sim::Machine::Ops().CloseHandle(earlierLog);
    sim::Machine::Ops().CloseHandle(newLog);
    return outcome;
  }

  // Static, since the carry takes a plain function and a context pointer, here the fixture. The
  // line is copied into a string at once, so it need not stay valid after the call.
  static void Report(void* context, PathVerdict why, const char* line) {
    static_cast<Carry*>(context)->leftOut.push_back({why, line});
  }

  sim::Machine machine;
  // Not cleared by CarryInto: a test that carries twice would find the lines of both runs here, in
  // order.
  std::vector<std::pair<PathVerdict, std::string>> leftOut;
};

// An earlier line can be carried, reported as left out, or dropped in silence because the set
// already holds it. README.TXT is dropped since the new log names readme.txt, and the second
// "after" since the first was carried. Neither appears in leftOut.
TEST_F(Carry, TheEarlierLinesGoOnAsTheUninstallerWillReadThem) {
  const std::string written = In("Demo.exe") + "\r\n" + In("readme.txt") + "\r\n";
  const std::string link = std::string(kDesktop) + "\\Demo.lnk";
  const std::string earlier =
      In("Demo.exe") + "\r\n" +
      In("a\x81" "b.txt") + "\r\n" +                        // a byte no 1252 letter has
      In("README.TXT") + "\r\n" +                           // this install's, in capitals
      In("nul") + kNul + In("after") + "\n" +               // NUL and LF end lines
      "relative.txt\t" + In("tab.txt") + "\r\n" +           // two paths on one text line
      In(std::string(300, 'z')) + "\r\n" +                  // over 259 bytes
      "C:\\Other\\x.txt\r\n" +                              // outside
      link + "\r\n" + std::string(kDesktop) + "\\Sub\\Other.lnk\r\n" +
      std::string(kDesktop) + "\\Site.URL\r\n" +            // a shortcut, in capitals
      std::string(kDesktop) + "\\notes.txt\r\n" +           // no shortcut
      std::string(kDesktop) + "\\Demo.lnk.exe\r\n" +
      In("data.\\x.txt") + "\r\n" +                          // no plain path
      In("Uninstall.exe") + "\r\n" + In("a*.txt") + "\r\n" +
      In("after") + "\r\n" +                                 // carried once only
      In("last");                                           // no line end
  // Lines left out do not change the outcome; the carry still counts as done.
  ASSERT_EQ(CarryInto(earlier, written), kCarryDone);
  // The new log's own text stays in front untouched, and each carried line is written with CR LF
  // whatever ended it before: NUL after "nul", LF after "after", the end of the file after "last".
  EXPECT_EQ(machine.Content(kNewLog),
            written + In("a\x81" "b.txt") + "\r\n" + In("nul") + "\r\n" + In("after") + "\r\n" +
                link + "\r\n" + kDesktop + "\\Site.URL\r\n" + In("last") + "\r\n");
  // A TAB beside a line makes it not whole, so both halves of that text line are refused, while
  // NUL is accepted as an end. The long path has 313 bytes: its first 259 are reported once, and
  // the other 54 do not come back as a line of their own.
  const std::vector<std::pair<PathVerdict, std::string>> expected = {
      {kPathNotWhole, "relative.txt"},
      {kPathNotWhole, In("tab.txt")},
      {kPathTooLong, In(std::string(300, 'z')).substr(0, 259)},
      {kPathNotBelow, "C:\\Other\\x.txt"},
      {kPathNotBelow, std::string(kDesktop) + "\\Sub\\Other.lnk"},
      {kPathNotShortcut, std::string(kDesktop) + "\\notes.txt"},
      {kPathNotShortcut, std::string(kDesktop) + "\\Demo.lnk.exe"},
      {kPathNotBelow, In("data.\\x.txt")},
      {kPathIsUninstaller, In("Uninstall.exe")},
      {kPathHoldsWildcard, In("a*.txt")},
  };
  EXPECT_EQ(leftOut, expected);
}

// The folders and keys the earlier install made, which this one finds and
// so does not log, go on: the last uninstall removes them. A line that only
// looks like one (a name Win32 reads as another, a key outside a vendor's
// own) is left out as any path outside the install folder is.
TEST_F(Carry, TheFoldersAndKeysTheEarlierInstallMadeGoOn) {
  const std::string written = In("Demo.exe") + "\r\n";
  // Each of these ends in a backslash, unlike the file lines. The outer folder stands before the
  // inner one, and the carry has to keep that order.
  const std::string made = "C:\\ProgramData\\Lumen\\\r\nC:\\ProgramData\\Lumen\\Codec\\\r\n"
                           "HKEY_CURRENT_USER\\Software\\Lumen\\\r\n"
                           "HKEY_LOCAL_MACHINE\\Software\\Lumen\\Demo\\\r\n";
  const std::string earlier = In("Demo.exe") + "\r\n" + made + "C:\\ProgramData\\Lumen.\\\r\n" +
                              "HKEY_CURRENT_USER\\Software\\Microsoft\\\r\n";
  ASSERT_EQ(CarryInto(earlier, written), kCarryDone);
  // Demo.exe is in both logs and is not repeated.
  EXPECT_EQ(machine.Content(kNewLog), written + made);
  EXPECT_EQ(leftOut, (std::vector<std::pair<PathVerdict, std::string>>{
                         {kPathNotBelow, "C:\\ProgramData\\Lumen.\\"},
                         {kPathNotBelow, "HKEY_CURRENT_USER\\Software\\Microsoft\\"}}));
}

// Whether a byte is acceptable depends on the code page. The byte 0x81 was carried under 1252 in
// the test above; under 932 it begins a double-byte character and here has no second byte.
TEST_F(Carry, ALineThatReadsAsAnotherTextIsLeftOut) {
  machine.SetCodePages(932, 932);
  // A lead byte without its second byte, and a kanji whose second byte is
  // 0x5C, which stays below the folder.
  const std::string kanji = In("\x95\x5C.txt");
  ASSERT_EQ(CarryInto(In("a\x81") + "\r\n" + kanji + "\r\n", In("Demo.exe") + "\r\n"), kCarryDone);
  // The CR after the lone lead byte still ends the line and is not taken as its second byte, so
  // the kanji line behind it is read in full.
  EXPECT_EQ(machine.Content(kNewLog), In("Demo.exe") + "\r\n" + kanji + "\r\n");
  EXPECT_EQ(leftOut, (std::vector<std::pair<PathVerdict, std::string>>{
                         {kPathNotAsWritten, In("a\x81")}}));
}

TEST_F(Carry, AWriteThatFailsOrARoomTooSmallEndsTheCarry) {
  // The first write to the new log fails, which has to surface as an outcome of its own and not as
  // a finished carry.
  machine.FailCall("WriteFile", 1, ERROR_DISK_FULL);
  EXPECT_EQ(CarryInto(In("old.txt") + "\r\n", In("Demo.exe") + "\r\n"), kCarryWriteFailed);
  sim::Machine other;
  other.AddFolder(kDesktop);
  // Ops() is static and acts on the active machine, while CarryInto fills the fixture's. The two
  // must be the same again before the next carry.
  machine.Activate();
  // The new log's lines go into the set before anything is carried. The path of Demo.exe has 21
  // characters and the room 20, so it is full at the first of them.
  EXPECT_EQ(CarryInto(In("old.txt") + "\r\n", In("Demo.exe") + "\r\n" + In("readme.txt") + "\r\n",
                      20),
            kCarryRoomFull);
}

// Folders go only if they end up empty and lie below the install folder: data\maps goes with
// north.map, data stays because of kept.dat, and C:\Apps\Other stays although its one file is
// deleted.
TEST(RollBack, TheFilesGoButThoseOfTheEarlierInstallAndTheFoldersTheyEmptied) {
  sim::Machine machine;
  const WindowsOps& os = sim::Machine::Ops();
  machine.AddFolder("C:\\Apps\\Other");
  for (const char* name : {"Demo.exe", "data\\maps\\north.map", "data\\kept.dat", "ro.txt"}) {
    machine.AddFile(In(name), "x");
  }
  // Windows refuses to delete a file while it is read-only, so the roll-back has to clear the
  // attribute first.
  machine.SetAttributes(In("ro.txt"), FILE_ATTRIBUTE_READONLY);
  machine.AddFile("C:\\Apps\\Other\\Demo.lnk", "x");
  machine.AddFile(kNewLog, In("Demo.exe") + "\r\n" + In("data\\maps\\north.map") + "\r\n" +
                               In("data\\kept.dat") + "\r\n" + In("ro.txt") + "\r\n" +
                               In("gone\\never.txt") + "\r\nC:\\Apps\\Other\\Demo.lnk\r\n");
  // The log names a file in this folder that was never written. The missing file must not stop the
  // roll-back, and the empty folder still goes.
  machine.AddFolder(In("gone"));
  // The earlier install had the file the new one overwrote, spelt otherwise.
  machine.AddFile(kEarlierLog, In("DATA\\KEPT.DAT") + "\r\n");
  HANDLE log = Open(kNewLog);
  HANDLE earlier = Open(kEarlierLog);
  SetRoom room;
  EXPECT_TRUE(RollBackLoggedFiles(os, log, earlier, kFolder, &room.set));
  os.CloseHandle(log);
  os.CloseHandle(earlier);
  // The log itself stays: it is not among its own lines, and it is still being read during the
  // roll-back.
  EXPECT_EQ(machine.List(kFolder), (std::vector<std::string>{"data", "INSTALL.LOG"}));
  EXPECT_EQ(machine.List(In("data")), (std::vector<std::string>{"kept.dat"}));
  EXPECT_EQ(machine.List("C:\\Apps\\Other"), (std::vector<std::string>{}));
  EXPECT_TRUE(machine.IsFolder("C:\\Apps\\Other"));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

// Each earlier path has 20 characters, so the room of 30 takes one.txt and refuses two.txt. With a
// set that is not complete the roll-back cannot tell which files were there before, so it has to
// give up before the first deletion.
TEST(RollBack, AnEarlierLogTooLargeForTheRoomKeepsEveryFile) {
  sim::Machine machine;
  const WindowsOps& os = sim::Machine::Ops();
  machine.AddFile(In("Demo.exe"), "x");
  machine.AddFile(kNewLog, In("Demo.exe") + "\r\n");
  machine.AddFile(kEarlierLog, In("one.txt") + "\r\n" + In("two.txt") + "\r\n");
  HANDLE log = Open(kNewLog);
  HANDLE earlier = Open(kEarlierLog);
  SetRoom room(30);
  EXPECT_FALSE(RollBackLoggedFiles(os, log, earlier, kFolder, &room.set));
  EXPECT_TRUE(machine.Exists(In("Demo.exe")));
  // Without an earlier log every file goes.
  os.CloseHandle(earlier);
  os.CloseHandle(log);
  // A new handle reads from the start of the log; the closed one had its own position in it.
  log = Open(kNewLog);
  // INVALID_HANDLE_VALUE stands for no earlier log. Nothing then has to fit into the small room,
  // and the same call succeeds.
  EXPECT_TRUE(RollBackLoggedFiles(os, log, INVALID_HANDLE_VALUE, kFolder, &room.set));
  os.CloseHandle(log);
  EXPECT_FALSE(machine.Exists(In("Demo.exe")));
}

// An upgrade's earlier version: what its log names and the new log does not
// (case ignored), the lines the uninstaller would never use left out; then
// which of those files stay.
TEST(EarlierOnly, TheEarlierLinesTheNewLogDoesNotNameInTheirOrder) {
  sim::Machine machine;
  const WindowsOps& os = sim::Machine::Ops();
  constexpr char kOnly[] = "C:\\Temp\\earlier-only.log";
  machine.AddFile(kNewLog, In("Demo.exe") + "\r\n" + In("readme.txt") + "\r\n" + kDesktop +
                               "\\Demo.lnk\r\n");
  machine.AddFile(kEarlierLog, In("Demo.exe") + "\r\n" + In("old.dll") + "\r\nrelative.txt\r\n" +
                                   In("README.TXT") + "\r\n" + kDesktop + "\\Demo.lnk\r\n" +
                                   In("data\\old.map") + "\r\n" + In(std::string(300, 'x')) +
                                   "\r\n");
  // The output file already has content, which must not remain in front of the lines written.
  machine.AddFile(kOnly, "stale");
  HANDLE earlier = Open(kEarlierLog);
  HANDLE log = Open(kNewLog);
  HANDLE out = Open(kOnly, true);
  SetRoom room;
  // Returns the number of lines written: old.dll and data\old.map. README.TXT counts as named by
  // the new log, while the relative path and the one of 313 bytes are left out as unusable.
  EXPECT_EQ(WriteEarlierOnlyLines(os, earlier, log, out, &room.set), 2);
  for (HANDLE h : {earlier, log, out}) os.CloseHandle(h);
  EXPECT_EQ(machine.Content(kOnly), In("old.dll") + "\r\n" + In("data\\old.map") + "\r\n");

  // None of them there, then the second one held by the user.
  char left[MAX_PATH] = "unchanged";
  // The file is opened anew for each search, because a search reads on from the handle's position.
  HANDLE only = Open(kOnly);
  EXPECT_FALSE(FindLoggedFileLeft(os, only, left, sizeof left));
  os.CloseHandle(only);
  machine.AddFile(In("data\\old.map"), "m");
  only = Open(kOnly);
  // old.dll is still missing, so the search has to go past the first line and give the path of the
  // first file that exists.
  EXPECT_TRUE(FindLoggedFileLeft(os, only, left, sizeof left));
  os.CloseHandle(only);
  EXPECT_EQ(std::string(left), In("data\\old.map"));
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

// The answer is -1 and not 0, since 0 would read as an earlier version that left nothing of its
// own.
TEST(EarlierOnly, ARoomTooSmallOrAWriteThatFailsIsAFailure) {
  sim::Machine machine;
  const WindowsOps& os = sim::Machine::Ops();
  machine.AddFile(kNewLog, In("Demo.exe") + "\r\n" + In("readme.txt") + "\r\n");
  machine.AddFile(kEarlierLog, In("old.txt") + "\r\n");
  machine.AddFile("C:\\Temp\\out.log");
  for (DWORD units : {DWORD{20}, DWORD{1 << 16}}) {
    // The write is made to fail only in the second pass, with ample room. In the first, the 21
    // characters of Demo.exe already exceed the room of 20, so each pass has a single cause.
    if (units > 20) machine.FailCall("WriteFile", 1, ERROR_DISK_FULL);
    HANDLE earlier = Open(kEarlierLog);
    HANDLE log = Open(kNewLog);
    HANDLE out = Open("C:\\Temp\\out.log", true);
    SetRoom room(units);
    EXPECT_EQ(WriteEarlierOnlyLines(os, earlier, log, out, &room.set), -1) << units;
    for (HANDLE h : {earlier, log, out}) os.CloseHandle(h);
  }
}

TEST(EstimatedSize, EachFileCountsItsKibibytesRoundedUp) {
  sim::Machine machine;
  machine.AddFile(In("Uninstall.exe"), std::string(15360, 'u'));
  machine.AddFile(In("empty.txt"));
  machine.AddFile(In("one.txt"), "1");
  machine.AddFile(In("kib.bin"), std::string(1024, 'k'));
  // One byte over a KiB counts as 2. The rounding is done for each file and not on the sum.
  machine.AddFile(In("more.bin"), std::string(1025, 'm'));
  // The missing file and the relative path add nothing and do not end the count. The log has 127
  // bytes, hence its 1.
  const std::string log = In("empty.txt") + "\r\n" + In("one.txt") + "\r\n" + In("kib.bin") +
                          "\r\n" + In("more.bin") + "\r\n" + In("missing.txt") + "\r\nrelative\r\n";
  machine.AddFile(kNewLog, log);
  HANDLE file = Open(kNewLog);
  // 15 for the exe, 0 + 1 + 1 + 2 for the files, 1 for the log itself.
  EXPECT_EQ(EstimatedSizeKiB(sim::Machine::Ops(), file, kNewLog, In("Uninstall.exe").c_str()), 20u);
  sim::Machine::Ops().CloseHandle(file);
  EXPECT_EQ(machine.OpenHandleCount(), 0);
}

struct Visits {
  std::vector<std::string> paths;
  // The number of paths after which Visit asks to stop. 0 acts like 1, because the path is
  // recorded before the count is compared.
  size_t stopAfter;
};

// Copies the path, then returns false once enough have come. The walk has to obey that at once,
// without another call.
bool Visit(void* context, const char* path) {
  auto* visits = static_cast<Visits*>(context);
  visits->paths.push_back(path);
  return visits->paths.size() < visits->stopAfter;
}

// Folders are repeated, not remembered: data comes again before data\maps\a.map and before
// data\z.dat, as their folder differs from that of the file before. b.map lies beside a.map and
// brings none. A visitor must therefore bear seeing the same folder more than once.
TEST(WrittenPaths, EachFolderComesBeforeWhatIsInItAndNothingOutsideComes) {
  sim::Machine machine;
  machine.AddFile(kNewLog, In("Demo.exe") + "\r\n" + In("data\\level.dat") + "\r\n" +
                               In("data\\maps\\a.map") + "\r\n" + In("data\\maps\\b.map") +
                               "\r\nC:\\Other\\x.txt\r\n" + In("data.\\y.txt") + "\r\n" +
                               In("data\\z.dat") + "\r\n");
  const std::vector<std::string> all = {
      In("Demo.exe"),          In("data"),       In("data\\level.dat"), In("data"),
      In("data\\maps"),        In("data\\maps\\a.map"), In("data\\maps\\b.map"), In("data"),
      In("data\\z.dat")};
  // The nine paths never reach a limit of ten, so that pass walks the whole log; the limit of
  // three ends the other one after data\level.dat.
  for (size_t stop : {all.size() + 1, size_t{3}}) {
    Visits visits = {{}, stop};
    HANDLE log = Open(kNewLog);
    ForEachWrittenPath(sim::Machine::Ops(), log, kFolder, Visit, &visits);
    sim::Machine::Ops().CloseHandle(log);
    EXPECT_EQ(visits.paths, std::vector<std::string>(all.begin(), all.begin() + std::min(stop, all.size())));
  }
}

}  // namespace
