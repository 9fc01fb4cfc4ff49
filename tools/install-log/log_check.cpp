// The check of an install log. The lines, their cut at 259 bytes, the full
// path test, the program name and the uninstaller's own paths all come from
// the uninstaller's code, run over the log as it streams by; what the system
// then does with each path comes from platform/names.h; this unit adds what
// an installer author needs to hear about it.
#include "tools/install-log/log_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_map>

#include "platform/names.h"
#include "tools/install-log/log_ops.h"
#include "uninstall/characters.h"
#include "uninstall/emptied_folders.h"
#include "uninstall/install_log.h"
#include "uninstall/paths.h"
#include "uninstall/registry_keys.h"
#include "uninstall/removal_script.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// Findings of one kind the report gives one by one; the rest are counted.
constexpr int kShownPerKind = 50;
// Leftovers and subfolders named one by one; the rest are counted.
constexpr std::size_t kNamedMax = 100;

// The kinds of finding, for the count of those left out, each with what a
// summary calls them.
enum class Kind : unsigned char {
  Log, Separator, Cut, LineMark, NotFullPath, InvalidBytes, LooksUtf8, Dropped, Folder, ReadAs,
  Device, Refused, Stream, InstallFolderLine, TheLog, TheUninstaller, Duplicate, Outside, NoEntry,
  FolderEntry, ReadOnly, DotFolder, Count
};

const char* Described(Kind kind) {
  switch (kind) {
    case Kind::Separator: return "control bytes that split a line";
    case Kind::Cut: return "lines too long to be read whole";
    case Kind::NotFullPath: return "lines that are no full path";
    case Kind::InvalidBytes: return "bytes that are no character of the code page";
    case Kind::LooksUtf8: return "lines that look like UTF-8";
    case Kind::Dropped: return "trailing dots or spaces that Windows drops";
    case Kind::Folder: return "lines that name a folder";
    case Kind::ReadAs: return "paths the system reads otherwise";
    case Kind::Device: return "device names";
    case Kind::Refused: return "names Windows refuses";
    case Kind::Stream: return "names of streams";
    case Kind::Duplicate: return "files named twice";
    case Kind::Outside: return "paths outside the install folder";
    case Kind::NoEntry: return "paths that name no entry of the files folder";
    case Kind::FolderEntry: return "folders of the files folder";
    case Kind::ReadOnly: return "read-only files";
    default: return "findings of this kind";
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Hex(unsigned char octet) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{'<', digits[octet >> 4], digits[octet & 0xF], '>'};
}

std::string ControlName(unsigned char octet) {
  switch (octet) {
    case 0x00: return "NUL";
    case 0x09: return "TAB";
    case 0x0A: return "LF";
    case 0x0D: return "CR";
    case 0x7F: return "DEL";
    default: return "control byte";
  }
}

bool HasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

// A 64-bit hash of a folded path, four units at a time, then mixed: two
// distinct paths share one with a chance of about n * n / 2^65 for n paths.
std::uint64_t Hash(std::u16string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + i, sizeof chunk);
    h = (h ^ chunk) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ text[i]) * 0x100000001b3ull;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h == 0 ? 1 : h;
}

// What happened to each distinct path, by its hash: open addressing, 16
// bytes a path.
class PathTable {
 public:
  enum State : std::uint64_t { None = 0, Removed = 1, Stays = 2, StaysSilently = 3 };
  struct Entry {
    std::uint64_t hash;
    std::uint64_t value;  // the line (56 bits) and the state above it
    State state() const { return static_cast<State>(value >> 56); }
    std::uint64_t line() const { return value & ((1ull << 56) - 1); }
    void Set(State state, std::uint64_t line) { value = static_cast<std::uint64_t>(state) << 56 | line; }
  };

  PathTable() = default;
  PathTable(const PathTable&) = delete;
  PathTable& operator=(const PathTable&) = delete;
  ~PathTable() { Release(slots_, size_); }

  void Prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
    if (size_ != 0) __builtin_prefetch(&slots_[Slot(hash)]);
#endif
  }

  // The entry of hash, a new one (state None) when there was none.
  Entry& Insert(std::uint64_t hash) {
    if ((used_ + 1) * 4 > size_ * 3) Grow();
    std::size_t i = Slot(hash);
    while (slots_[i].hash != hash && slots_[i].hash != 0) i = (i + 1) & (size_ - 1);
    if (slots_[i].hash == 0) {
      slots_[i].hash = hash;
      ++used_;
    }
    return slots_[i];
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (slots_[i].hash != 0) visit(slots_[i]);
    }
  }

 private:
  // By the hash's top bits: a table twice the size puts what slot i held
  // in slots 2i and 2i + 1, so that growing writes the new table in order.
  std::size_t Slot(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

  // Room for count entries, zeroed. A large table is read at random: on
  // Linux it is mapped anew (the system gives it zeroed) and in huge pages
  // where the system has them, which spares a page-table walk on nearly
  // every look-up.
  static Entry* Allocate(std::size_t count) {
#ifdef __linux__
    void* room = mmap(nullptr, count * sizeof(Entry), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) throw std::bad_alloc();
    madvise(room, count * sizeof(Entry), MADV_HUGEPAGE);
#else
    void* room = std::calloc(count, sizeof(Entry));
    if (room == nullptr) throw std::bad_alloc();
#endif
    return static_cast<Entry*>(room);
  }

  static void Release(Entry* slots, std::size_t count) {
    if (slots == nullptr) return;
#ifdef __linux__
    munmap(slots, count * sizeof(Entry));
#else
    static_cast<void>(count);
    std::free(slots);
#endif
  }

  void Grow() {
    Entry* old = slots_;
    std::size_t oldSize = size_;
    size_ = oldSize == 0 ? std::size_t{1} << 16 : oldSize * 2;
    shift_ = 64;
    for (std::size_t n = size_; n > 1; n >>= 1) --shift_;
    slots_ = Allocate(size_);
    for (std::size_t k = 0; k < oldSize; ++k) {
      if (old[k].hash == 0) continue;
      std::size_t i = Slot(old[k].hash);
      while (slots_[i].hash != 0) i = (i + 1) & (size_ - 1);
      slots_[i] = old[k];
    }
    Release(old, oldSize);
  }

  Entry* slots_ = nullptr;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
  std::size_t used_ = 0;
};

// Whether a name in the install folder is the uninstaller's or its log's,
// which the run and its removal script delete whatever the log says.
bool IsUninstallerOrLog(std::u16string_view name) {
  static const std::u16string uninstaller(kUninstallerName,
                                          kUninstallerName + sizeof kUninstallerName - 1);
  static const std::u16string log(kInstallLogName, kInstallLogName + sizeof kInstallLogName - 1);
  return names::SameName(name, uninstaller) || names::SameName(name, log);
}

bool Same(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// A path as the system reads it, in UTF-16: shown (as it would print) and
// folded (to compare), with where each name starts in the folded form.
struct SystemPath {
  names::PathParts parts;
  std::u16string shown;
  std::u16string folded;
  std::vector<std::size_t> nameStarts;  // in folded, after the backslash
};

void ReadSystemPath(std::u16string_view text, SystemPath* path) {
  names::ReadPath(text, &path->parts);
  const names::PathParts& parts = path->parts;
  path->shown.assign(text.substr(parts.root.start, parts.root.length));
  path->nameStarts.clear();
  for (const names::Span& name : parts.names) {
    path->shown += u'\\';
    path->nameStarts.push_back(path->shown.size());
    path->shown += text.substr(name.start, name.length);
  }
  path->folded.assign(path->shown);
  names::Fold(&path->folded);
  if (parts.names.empty() || parts.endsWithSeparator) path->shown += u'\\';
}

// The bytes of a path of the code page as the system normalises it (root
// and names, no trailing backslash).
std::string NormalBytes(const CodePage& page, std::string_view bytes) {
  names::PathParts parts;
  names::ReadPath(page, bytes, &parts);
  std::string normal(bytes.substr(parts.root.start, parts.root.length));
  for (const names::Span& name : parts.names) {
    normal += '\\';
    normal += bytes.substr(name.start, name.length);
  }
  return normal;
}

// Which entries a folder here holds, by the folded Windows path they will
// have below the install folder.
struct LocalEntry {
  bool folder = false;
  // No write permission for anyone: Wine shows such a file as read-only, as
  // Windows does a file with that attribute.
  bool readOnly = false;
  bool removed = false;
  std::string path;  // below the files folder, UTF-8, backslashes
};

struct TopEntry {
  std::string name;  // UTF-8
  std::u16string wide;
  std::uint64_t hash = 0;
  bool folder = false;
};

class Checker {
 public:
  Checker(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
          const CheckOptions& options, CheckSink& sink)
      : codePage_(codePage), oemCodePage_(oemCodePage), options_(options), sink_(sink) {
    machine_.codePage = &codePage;
    machine_.oemCodePage = &oemCodePage;
    machine_.source = &source;
    os_ = BindLogOperations(&machine_);
    start_.codePage = codePage.number();
    start_.oemCodePage = oemCodePage.number();
    start_.uninstaller = options.uninstaller;
  }

  bool Run() {
    // The exe reads its configuration before anything else.
    const UninstallerModel& exe = options_.uninstaller;
    if (!exe.refused.empty()) {
      Error(0, "the uninstaller " + exe.exe + " " + exe.refused + ": it stops at once with the "
               "French error box, exit code " + Number(kExitCannotRun) + ", and changes nothing");
    }
    CheckEncoding();
    LineVerdict first;
    std::vector<Finding> firstFindings;
    bool hasFirst = NextLine(&first, &firstFindings);
    if (machine_.readFailed) return false;
    LocateUninstaller(hasFirst ? &first : nullptr);
    DeriveName(hasFirst ? &first : nullptr);
    IndexFiles();
    start_.errorBox = errorBox_;
    if (!errorBox_) {
      PredictKeys();
      PredictScript();
    }
    sink_.Start(start_);
    if (hasFirst) {
      Judge(first, firstFindings);
      sink_.Line(first, firstFindings);
    }
    LineVerdict line;
    std::vector<Finding> findings;
    while (NextLine(&line, &findings)) {
      Judge(line, findings);
      sink_.Line(line, findings);
    }
    if (machine_.readFailed) return false;
    Finish();
    sink_.End(end_);
    return true;
  }

 private:
  // --- Findings, counted; each kind given at most kShownPerKind times.
  bool Shown(Kind kind) const { return shown_[static_cast<int>(kind)] < kShownPerKind; }

  // text() is called only for a finding that is given.
  template <typename Text>
  void Add(std::vector<Finding>* to, Severity severity, std::uint64_t line, Kind kind,
           const Text& text) {
    if (severity == Severity::Error) ++end_.errors;
    if (severity == Severity::Warning) ++end_.warnings;
    int& count = shown_[static_cast<int>(kind)];
    if (kind != Kind::Log && count >= kShownPerKind) {
      HiddenKind& hidden = hidden_[static_cast<int>(kind)];
      if (hidden.count++ == 0) hidden.firstLine = line;
      hidden.severity = severity;
      return;
    }
    ++count;
    to->push_back({severity, line, text()});
  }

  std::string Show(std::string_view bytes) const { return ShowBytes(codePage_, bytes); }

  // A line handed over that removes no file, and why (the first reason counts).
  static void Keep(LineVerdict& line, const std::string& why) {
    if (line.removesFile) line.keptBecause = why;
    line.removesFile = false;
  }

  // --- Reading.

  void CheckEncoding() {
    std::string_view head = machine_.Peek();
    bool whole = machine_.atEnd || head.size() < machine_.block.size();
    if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF")) {
      utf16_ = true;
      Add(&start_.findings, Severity::Warning, 0, Kind::Log, [&] {
        return "the log begins with a UTF-16 byte-order mark (" +
               Hex(static_cast<unsigned char>(head[0])) + Hex(static_cast<unsigned char>(head[1])) +
               "): it is UTF-16, which the uninstaller reads as bytes; save it in code page " +
               Number(codePage_.number());
      });
      return;
    }
    std::size_t zeros = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\0'));
    if (head.size() >= 4 && zeros * 4 >= head.size()) {
      utf16_ = true;
      Add(&start_.findings, Severity::Warning, 0, Kind::Log, [&] {
        return "zero bytes between the letters (" + Number(zeros) + " of " +
               (whole ? "" : "its first ") + Number(head.size()) + " bytes): the log looks like "
               "UTF-16, and every zero byte ends a line; save it in code page " +
               Number(codePage_.number());
      });
    }
  }

  // The next line by the uninstaller's own reading, with where its bytes
  // were; false at the end of the log (or when it could not be read).
  bool NextLine(LineVerdict* verdict, std::vector<Finding>* findings) {
    findings->clear();
    machine_.capture.Reset();
    char line[kLogLineMax + 1];
    LogLineResult result = ReadLogLine(os_, kLogHandle, line, sizeof line);
    if (result == LogLineEnd || machine_.readFailed) return false;
    const LineCapture& capture = machine_.capture;
    verdict->removesFile = verdict->quiet = false;
    verdict->keptBecause.clear();
    verdict->number = ++end_.lineCount;
    verdict->cut = result == LogLineTruncated;
    verdict->fate = IsLineToDelete(os_, result, line) ? LineFate::Delete : LineFate::Skip;
    verdict->offset = capture.start;
    verdict->length = capture.length;
    if (verdict->cut) {
      // The uninstaller's buffer holds the first 259 bytes, the capture the rest.
      verdict->bytes.assign(line, kLogLineMax);
      verdict->bytes += capture.kept;
    } else {
      verdict->bytes.assign(line, static_cast<std::size_t>(result));
    }

    // Line ends are CR and LF; any other control byte before a line most
    // likely split a path in two.
    bool strange = previousEndStrange_ || capture.strangeSeparator;
    if (strange && !utf16_) {
      unsigned char octet = previousEndStrange_ ? previousEndByte_ : capture.strangeByte;
      std::uint64_t at = previousEndStrange_ ? previousEndAt_ : capture.strangeAt;
      std::uint64_t n = verdict->number;
      Add(findings, Severity::Warning, n, Kind::Separator, [&] {
        std::string where = n == 1 ? "before line 1"
                                   : "between lines " + Number(n - 1) + " and " + Number(n);
        return Hex(octet) + " (" + ControlName(octet) + ") at byte " + Number(at) + ", " + where +
               ": every control byte ends a line, so a path holding one falls apart";
      });
    }
    previousEndStrange_ = capture.ended && capture.endByte != '\r' && capture.endByte != '\n';
    previousEndByte_ = capture.endByte;
    previousEndAt_ = capture.endAt;
    return true;
  }

  // --- What the run works out from line 1 and the install folder.

  void Error(std::uint64_t line, const std::string& text) {
    errorBox_ = true;
    Add(&start_.findings, Severity::Error, line, Kind::Log, [&] { return text; });
  }

  void LocateUninstaller(const LineVerdict* first) {
    std::string folder;
    if (options_.installFolder) {
      std::string given = *options_.installFolder;
      while (given.size() > 1 && (given.back() == '\\' || given.back() == '/')) given.pop_back();
      std::optional<std::string> bytes = codePage_.Encode(given);
      if (!bytes) {
        Error(0, "the install folder " + given + " cannot be written in code page " +
                     Number(codePage_.number()) + " exactly: the uninstaller's own path would be "
                     "a stand-in and the uninstall stops with the error box");
        return;
      }
      if (!IsFullPath(os_, (*bytes + "\\").c_str())) {
        Error(0, "the install folder " + Show(*bytes) + " is not a full path (C:\\... or "
                 "\\\\server\\share\\...)");
        return;
      }
      folder = NormalBytes(codePage_, *bytes + "\\");
      if (folder != *bytes) {
        Add(&start_.findings, Severity::Note, 0, Kind::Log, [&] {
          return "the install folder " + Show(*bytes) + " is " + Show(folder) + " for the system";
        });
      }
    } else {
      if (first == nullptr || first->cut) return;
      std::string line = first->bytes;
      if (StartsWith(line, kUtf8Mark)) line.erase(0, 3);
      int backslash = FindLastCharacter(os_, line.c_str(), '\\');
      if (backslash < 0) return;
      folder = NormalBytes(codePage_, line.substr(0, static_cast<std::size_t>(backslash) + 1));
      start_.installFolderAssumed = true;
    }
    std::u16string wideFolder = names::Widen(codePage_, folder);
    names::PathParts parts;
    names::ReadPath(wideFolder, &parts);
    for (const names::Span& name : parts.names) {
      std::u16string_view piece = std::u16string_view(wideFolder).substr(name.start, name.length);
      if (names::CheckName(piece) != names::NameProblem::None || names::IsDeviceName(piece)) {
        Error(0, "the install folder " + Show(folder) + " holds a name Windows refuses for a "
                 "folder (" + Utf8(piece) + "): no uninstaller can be there");
        return;
      }
    }

    machine_.ownPath = folder + "\\" + kUninstallerName;
    std::optional<std::u16string> wide = codePage_.Widen(machine_.ownPath);
    if (!wide) {
      Error(0, InvalidBytes("the uninstaller's path " + Show(machine_.ownPath), machine_.ownPath) +
                   ": no file has this path for the system, so the uninstaller is never found "
                   "there, and the uninstall stops with the error box");
      return;
    }
    machine_.ownPathWide = *wide;
    InstallPaths paths;
    if (!LocateInstallLog(os_, &paths)) {
      Error(0, "the uninstaller's path " + Show(machine_.ownPath) + " is " +
                   Number(machine_.ownPath.size()) + " bytes (its log's path " +
                   Number(folder.size() + 1 + sizeof kInstallLogName - 1) + "): over " +
                   Number(kLogLineMax) + ": the uninstall stops with the error box");
      return;
    }
    start_.installFolder = paths.installFolder;
    start_.ownPath = paths.ownPath;
    start_.logPath = paths.logPath;
    ReadSystemPath(names::Widen(codePage_, start_.installFolder + "\\"), &folder_);
    haveFolder_ = true;
    ReadSystemPath(names::Widen(codePage_, start_.logPath), &scratch_);
    logKey_ = scratch_.folded;
    ReadSystemPath(names::Widen(codePage_, start_.ownPath), &scratch_);
    ownKey_ = scratch_.folded;
    driveRoot_ = start_.installFolder.size() == 2;
    if (driveRoot_) {
      Add(&start_.findings, Severity::Warning, 0, Kind::Log, [&] {
        return "the install folder is the root of drive " + start_.installFolder +
               ": the leftover check lists the whole drive, and no folder is removed";
      });
    }
  }

  void DeriveName(const LineVerdict* first) {
    if (first == nullptr) {
      Error(0, "the log holds no line: the uninstall stops with the error box");
      return;
    }
    if (first->cut) {
      Error(1, "line 1 is " + Number(first->length) + " bytes: cut at " + Number(kLogLineMax) +
               ", it names no program, and the uninstall stops with the error box");
      return;
    }
    char name[MAX_PATH] = {};
    first->bytes.copy(name, sizeof name - 1);
    int dot = FindLastCharacter(os_, name, '.');
    if (DeriveProgramName(os_, name)) {
      start_.programName = name;
      return;
    }
    std::string why;
    if (dot < 0) {
      why = "has no dot";
    } else {
      std::string stem = first->bytes.substr(0, static_cast<std::size_t>(dot));
      why = FindLastCharacter(os_, stem.c_str(), '\\') < 0 ? "has no backslash before its last dot"
                                                            : "gives an empty program name";
    }
    Error(1, "line 1 " + why + ": it names no program (it must be the main file's full path, "
             "e.g. C:\\Program Files\\Demo\\Demo.exe), and the uninstall stops with the error box");
  }

  // Each key as the ANSI registry functions take its path: converted into a
  // buffer of 260 characters, each name at most 255.
  void PredictKeys() {
    if (!start_.programName) return;
    const std::string& name = options_.uninstaller.keyName ? *options_.uninstaller.keyName
                                                           : *start_.programName;
    for (const KeyRule& rule : options_.uninstaller.keys) {
      KeyVerdict key;
      key.rule = rule;
      key.path = rule.parent + "\\" + name;
      std::u16string wide = names::Widen(codePage_, key.path);
      LONG error = names::KeyPathError(wide);
      if (error != ERROR_SUCCESS) {
        key.removed = false;
        if (error == ERROR_MORE_DATA) {
          key.keptBecause = "RegCreateKeyExA refuses its path of " + Number(wide.size()) +
                            " characters, more than the " + Number(names::kAnsiKeyPathMax) +
                            " the ANSI functions convert (error 234)";
        } else {
          key.keptBecause = "RegCreateKeyExA refuses it (error " + Number(static_cast<DWORD>(error)) +
                            "): a key name holds at most 255 characters";
        }
        bool probe = &rule == &options_.uninstaller.keys.front();
        Add(&start_.findings, Severity::Warning, 0, Kind::Log, [&] {
          return "the key " + rule.rootName + "\\" + Show(key.path) + " stays: " + key.keptBecause +
                 (probe ? "; the rights check that opens it is skipped too" : "");
        });
      }
      start_.keys.push_back(key);
    }
  }

  // The removal script names Uninstall.exe and its folder in the OEM code
  // page, between quotation marks: each must read back exactly.
  void PredictScript() {
    if (start_.ownPath.empty()) return;
    std::string missing;
    for (const std::string* text : {&start_.ownPath, &start_.installFolder}) {
      char oem[MAX_PATH] = {};
      os_.CharToOemA(text->c_str(), oem);
      bool named = CanScriptName(os_, oem, text == &start_.ownPath ? OwnExecutable : OwnFolder);
      std::optional<std::string> utf8 = codePage_.Decode(*text);
      if (!named && missing.empty()) missing = utf8 ? *utf8 : Show(*text);
    }
    start_.scriptWritten = missing.empty();
    if (start_.scriptWritten) return;
    std::string lacking;
    std::optional<std::u16string> wide = Utf8ToUtf16(missing);
    for (const std::u16string& character :
         names::Lacking(oemCodePage_, wide ? *wide : std::u16string())) {
      std::string one = Utf8(character);
      if (lacking.find(one) == std::string::npos) lacking += one;
    }
    Add(&start_.findings, options_.strict ? Severity::Error : Severity::Warning, 0, Kind::Log, [&] {
      return "OEM code page " + Number(oemCodePage_.number()) + ", in which the command "
             "interpreter reads the removal script, cannot name " + missing +
             (lacking.empty() ? "" : " (it lacks " + lacking + ")") +
             ": no script is written, and Uninstall.exe and the folder stay";
    });
  }

  // --- Each line.

  // Where a line's path lies: nothing when it is not below the install
  // folder, else the index of its first name below it.
  std::optional<std::size_t> Below(const SystemPath& path) const {
    if (!haveFolder_) return std::nullopt;
    std::size_t depth = folder_.nameStarts.size();
    const std::u16string& folder = folder_.folded;
    if (path.nameStarts.size() <= depth || path.folded.size() <= folder.size() ||
        path.folded[folder.size()] != u'\\' ||
        !Same(std::u16string_view(path.folded).substr(0, folder.size()), folder)) {
      return std::nullopt;
    }
    return depth;
  }

  std::u16string_view NameAt(const SystemPath& path, std::size_t index) const {
    std::size_t start = path.nameStarts[index];
    std::size_t end = index + 1 < path.nameStarts.size() ? path.nameStarts[index + 1] - 1
                                                         : path.folded.size();
    return std::u16string_view(path.shown).substr(start, end - start);
  }

  void Judge(LineVerdict& line, std::vector<Finding>& findings) {
    std::uint64_t n = line.number;
    // Made only for a finding that is given.
    auto label = [n] { return "line " + Number(n); };
    if (errorBox_) {
      line.fate = LineFate::Untouched;
      line.quiet = untouched_++ >= static_cast<std::uint64_t>(kShownPerKind);
      return;
    }
    if (line.fate == LineFate::Skip) NoteSkippedFile(line);
    if (line.cut) {
      line.quiet = !Shown(Kind::Cut);
      Add(&findings, Severity::Warning, n, Kind::Cut, [&] {
        return label() + " is " + Number(line.length) + " bytes: the uninstaller reads its first " +
               Number(kLogLineMax) + " bytes only and skips it, so its file stays";
      });
      return;
    }
    if (line.fate == LineFate::Skip) {
      if (StartsWith(line.bytes, kUtf8Mark)) {
        Add(&findings, Severity::Warning, n, Kind::LineMark, [&] {
          return label() + " begins with a UTF-8 byte-order mark (<EF><BB><BF>): no full path, so "
                 "it is skipped and its file stays; save the log without the mark";
        });
      } else if (StartsWith(line.bytes, "\xFF\xFE") || StartsWith(line.bytes, "\xFE\xFF")) {
        Add(&findings, Severity::Warning, n, Kind::LineMark, [&] {
          return label() + " begins with a UTF-16 byte-order mark (" + Show(line.bytes.substr(0, 2)) +
                 "): no full path, so it is skipped";
        });
      } else if (!IsWholeText(os_, line.bytes.c_str())) {
        Add(&findings, Severity::Warning, n, Kind::InvalidBytes, [&] {
          return InvalidBytes("line " + Number(n), line.bytes) +
                 ": the system would read another name, so the uninstaller skips it and its file "
                 "stays";
        });
      } else {
        line.quiet = !Shown(Kind::NotFullPath);
        Add(&findings, Severity::Warning, n, Kind::NotFullPath, [&] {
          return label() + " is not a full path (C:\\... or \\\\server\\share\\...): the uninstaller "
                 "skips it";
        });
      }
      return;
    }

    line.removesFile = true;
    // The system converts the line with its defaults: a byte the code page
    // does not define names another file, one nobody logged.
    bool exact = codePage_.Widen(line.bytes, &wide_);
    if (!exact) {
      wide_ = names::Widen(codePage_, line.bytes);
      ReportInvalidBytes(line, findings);
      Keep(line, "another name");
    } else if (codePage_.number() != 65001 && HasHighBytes(line.bytes) && IsUtf8(line.bytes)) {
      Add(&findings, Severity::Warning, n, Kind::LooksUtf8, [&] {
        return label() + " looks like UTF-8: as UTF-8 it reads " + line.bytes + ", in code page " +
               Number(codePage_.number()) + " " + Utf8(wide_) + ", which is the name the "
               "uninstaller deletes; save the log in code page " + Number(codePage_.number());
      });
    }
    ReadSystemPath(wide_, &path_);
    // Its entry is fetched while the names are looked at.
    std::uint64_t hash = Hash(path_.folded);
    paths_.Prefetch(hash);
    const names::PathParts& parts = path_.parts;
    auto shown = [this] { return Utf8(path_.shown); };
    char16_t last = wide_.back();
    bool endsInSeparator = last == u'\\' || last == u'/';
    if (parts.endsWithSeparator && !endsInSeparator) {
      Add(&findings, Severity::Warning, n, Kind::Folder, [&] {
        return label() + " ends in a backslash and " + (last == u' ' ? "spaces" : "dots") +
               ": Windows drops those, not the backslash, so it names " + shown() +
               ", a folder, and DeleteFileA removes files only";
      });
      Keep(line, "a folder");
    } else if (parts.endsWithSeparator) {
      Add(&findings, Severity::Warning, n, Kind::Folder, [&] {
        return label() + " ends in a backslash: it names a folder, and DeleteFileA removes files only";
      });
      Keep(line, "a folder");
    } else if (last == u' ' || last == u'.') {
      Add(&findings, Severity::Warning, n, Kind::Dropped, [&] {
        return label() + " ends in a " + (last == u' ' ? "space" : "dot") + ", which Windows drops: "
               "the uninstaller deletes " + shown();
      });
    } else if (!Same(path_.shown, wide_)) {
      Add(&findings, Severity::Warning, n, Kind::ReadAs,
          [&] { return label() + ": the system reads this path as " + shown(); });
    }
    CheckNames(&line, &findings);

    std::optional<std::size_t> below = Below(path_);
    if (haveFolder_ && Same(path_.folded, folder_.folded)) {
      Add(&findings, Severity::Warning, n, Kind::InstallFolderLine, [&] {
        return label() + " names the install folder: DeleteFileA removes files only (the removal "
               "script removes the folder once it is empty)";
      });
      Keep(line, "a folder");
    } else if (!logKey_.empty() && Same(path_.folded, logKey_)) {
      Add(&findings, Severity::Warning, n, Kind::TheLog, [&] {
        return label() + " names the install log, which is open while the lines are read, so this "
               "deletion fails; the log is deleted last anyway: leave it out";
      });
      Keep(line, "the log, deleted last");
      fileStays_ = true;
    } else if (!ownKey_.empty() && Same(path_.folded, ownKey_)) {
      Add(&findings, Severity::Warning, n, Kind::TheUninstaller, [&] {
        return label() + " names the uninstaller, which is running, so this deletion fails; the "
               "removal script deletes it afterwards: leave it out";
      });
      Keep(line, "running until the removal script");
      fileStays_ = true;
    }

    PathTable::Entry& entry = paths_.Insert(hash);
    if (line.removesFile && entry.state() == PathTable::Removed) {
      std::uint64_t first = entry.line();
      Add(&findings, Severity::Warning, n, Kind::Duplicate, [&] {
        return label() + " names the same file as line " + Number(first) + ": the second deletion "
               "fails, harmlessly; list each file once";
      });
      Keep(line, "deleted by line " + Number(first));
    } else if (!below) {
      if (haveFolder_ && !Same(path_.folded, folder_.folded)) {
        // A shortcut or a file in a shared folder: deleted as the line says,
        // which is what its installer meant, so a note and no warning.
        Add(&findings, Severity::Note, n, Kind::Outside, [&] {
          return label() + " is outside the install folder " + Utf8(folder_.shown.substr(
                     0, folder_.shown.size() - 1)) + ": the uninstaller deletes it all the same";
        });
      }
      if (line.removesFile) entry.Set(PathTable::Removed, n);
    } else {
      JudgeBelow(line, findings, entry, *below);
    }
    if (below && options_.uninstaller.removesEmptiedFolders) FollowFolders(line, *below, hash, exact);
  }

  // A line handed over whose path lies below the install folder.
  void JudgeBelow(LineVerdict& line, std::vector<Finding>& findings, PathTable::Entry& entry,
                  std::size_t below) {
    std::uint64_t n = line.number;
    auto label = [n] { return "line " + Number(n); };
    std::u16string_view top = NameAt(path_, below);
    bool inSubfolder = path_.nameStarts.size() > below + 1;
    // An exe that removes emptied folders tells at the end which stay.
    if (inSubfolder && !options_.uninstaller.removesEmptiedFolders) NoteSubfolder(top, n, findings);

    if (options_.filesFolder && line.removesFile) {
      auto local = local_.find(entry.hash);
      if (local == local_.end()) {
        Add(&findings, Severity::Warning, n, Kind::NoEntry, [&] {
          return label() + " names no entry of " + *options_.filesFolder + ": nothing to delete";
        });
        Keep(line, "no such entry");
      } else if (local->second.folder) {
        Add(&findings, Severity::Warning, n, Kind::FolderEntry, [&] {
          return label() + " names a folder: DeleteFileA removes files only, so it stays";
        });
        Keep(line, "a folder");
      } else if (local->second.readOnly && !options_.uninstaller.configured) {
        Add(&findings, Severity::Warning, n, Kind::ReadOnly, [&] {
          return label() + " names a read-only file: DeleteFileA refuses it, and it stays (an "
                 "exe configured with install-log configure clears the attribute first)";
        });
        Keep(line, "read-only");
        fileStays_ = true;
      } else {
        local->second.removed = true;
        end_.filesRemoved.push_back(local->second.path);
      }
    }
    if (line.removesFile) {
      entry.Set(PathTable::Removed, n);
    } else if (!inSubfolder && couldExist_ && !options_.filesFolder) {
      NoteCandidate(entry, top, n);
    }
  }

  // --- The folders an exe configured to remove emptied folders removes.
  //
  // Right after each line whose file DeleteFileA deleted, the exe walks up
  // from the line's folder when the line is a plain path (FoldersBelow),
  // removing empty folders until one stays: only folders this run emptied
  // go. The log streams by, and whether a folder is empty at a line depends
  // on the lines after it, so each folder keeps what decides its fate, and
  // the end works it out, deepest folders first (SettleFolders): a folder
  // goes at the line that removes its last subfolder when that comes after
  // its last file, and else at the line that deleted its last file, when
  // that line is plain.

  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  static constexpr std::uint32_t kNoFolder = ~std::uint32_t{0};

  struct Folder {
    std::uint32_t parent = kNoFolder;  // kNoFolder: in the install folder itself
    std::uint32_t depth = 0;           // 0: in the install folder itself
    std::uint64_t firstLine = 0;       // the first line that names a path in it
    // The line that deleted the last of its own files so far; kNever when
    // one of them stays.
    std::uint64_t lastFile = 0;
    std::uint64_t walkAfter = 0;       // lastFile when that line is plain; 0: none
    std::uint32_t filesLeft = 0;       // with a files folder: its entries that are no folder, still there
    std::uint64_t latestChild = 0;     // the line that removes its last subfolder; kNever: one stays
    std::uint32_t keptBy = kNoFolder;  // a subfolder that stays
    std::uint64_t removedAt = kNever;  // the line after which it is removed
    std::string path;                  // below the install folder, UTF-8
  };

  // A file that a line names in a subfolder without deleting it: it may be
  // there, and keeps its folder unless a later line deletes it.
  struct Candidate {
    std::uint64_t hash;
    std::uint32_t folder;
  };

  // The folder of path_ made of its names from below to last, by the key
  // the files folder's entries have too; without a files folder it is made
  // (with the folders above it) the first time a line names it, unless
  // Windows cannot hold a folder of its name: no installer made that one.
  std::uint32_t FolderOf(std::size_t below, std::size_t last, bool create) {
    std::size_t end = path_.nameStarts[last + 1] - 1;
    std::uint64_t key = Hash(std::u16string_view(path_.folded).substr(0, end));
    auto found = folderIndex_.find(key);
    if (found != folderIndex_.end()) return found->second;
    std::u16string_view name = NameAt(path_, last);
    if (!create || names::CheckName(name) != names::NameProblem::None || names::IsDeviceName(name)) {
      return kNoFolder;
    }
    Folder folder;
    folder.parent = last == below ? kNoFolder : FolderOf(below, last - 1, true);
    if (last != below && folder.parent == kNoFolder) return kNoFolder;
    const Folder* parent = folder.parent == kNoFolder ? nullptr : &folders_[folder.parent];
    folder.depth = parent ? parent->depth + 1 : 0;
    folder.path = (parent ? parent->path + "\\" : std::string()) + Utf8(name);
    auto index = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(std::move(folder));
    folderIndex_[key] = index;
    return index;
  }

  // What a line handed over does to the folders below the install folder:
  // it deletes a file of one of them, or names one that stays, and walks
  // up from its folder when it is a plain path.
  void FollowFolders(const LineVerdict& line, std::size_t below, std::uint64_t hash, bool exact) {
    std::size_t names = path_.nameStarts.size();
    if (names < below + 2) return;  // a file of the install folder itself
    std::uint64_t n = line.number;
    // A name the code page does not read names no folder an installer made.
    std::uint32_t index = FolderOf(below, names - 2, !options_.filesFolder && exact);
    if (index == kNoFolder) return;
    std::uint32_t top = FolderOf(below, below, false);
    if (folders_[top].firstLine == 0) folders_[top].firstLine = n;
    Folder& folder = folders_[index];
    if (line.removesFile) {
      int ends[kFoldersMax];
      int count = FoldersBelow(os_, line.bytes.c_str(), start_.installFolder.c_str(), ends);
      folder.lastFile = n;
      folder.walkAfter = count > 0 && static_cast<std::size_t>(count) == names - below - 1 ? n : 0;
      if (options_.filesFolder) --folder.filesLeft;
    } else if (!options_.filesFolder && couldExist_) {
      candidates_.push_back({hash, index});
    }
  }

  // When each folder goes, deepest first: a folder comes after those above it.
  void SettleFolders() {
    for (const Candidate& candidate : candidates_) {
      if (folderIndex_.count(candidate.hash)) continue;  // a folder, named as one
      if (paths_.Insert(candidate.hash).state() != PathTable::Removed) {
        folders_[candidate.folder].lastFile = kNever;
      }
    }
    for (std::size_t i = folders_.size(); i-- > 0;) {
      Folder& folder = folders_[i];
      if (folder.filesLeft > 0) folder.lastFile = kNever;
      if (folder.lastFile == kNever || folder.latestChild == kNever) {
        folder.removedAt = kNever;
      } else if (folder.latestChild > folder.lastFile) {
        // The walk that removed its last subfolder goes on to it.
        folder.removedAt = folder.latestChild;
      } else {
        folder.removedAt = folder.walkAfter != 0 ? folder.walkAfter : kNever;
      }
      if (folder.parent == kNoFolder) continue;
      Folder& parent = folders_[folder.parent];
      parent.latestChild = std::max(parent.latestChild, folder.removedAt);
      if (folder.removedAt == kNever && parent.keptBy == kNoFolder) {
        parent.keptBy = static_cast<std::uint32_t>(i);
      }
    }
    std::vector<const Folder*> removed;
    for (const Folder& folder : folders_) {
      if (folder.removedAt != kNever) removed.push_back(&folder);
    }
    std::sort(removed.begin(), removed.end(), [](const Folder* a, const Folder* b) {
      return a->removedAt != b->removedAt ? a->removedAt < b->removedAt : a->depth > b->depth;
    });
    for (const Folder* folder : removed) end_.foldersRemoved.push_back(folder->path);
  }

  // Why a folder that stays does, by the deepest folder that keeps it.
  std::string WhyFolderStays(std::uint32_t index) const {
    while (folders_[index].lastFile != kNever && folders_[index].keptBy != kNoFolder) {
      index = folders_[index].keptBy;
    }
    const Folder& folder = folders_[index];
    if (folder.lastFile == kNever) return "a file in " + folder.path + " stays";
    if (folder.lastFile == 0) {
      return folder.path + " is empty already, and the uninstaller removes only the folders its "
             "deletions empty";
    }
    return "line " + Number(folder.lastFile) + " empties " + folder.path + ", but it is no plain "
           "path, and only right after deleting a file by one does the uninstaller remove the "
           "folders that this empties: the install folder as the uninstaller's own path spells "
           "it (" + Utf8(folder_.shown.substr(0, folder_.shown.size() - 1)) + "), single "
           "backslashes, no name that ends in a dot or a space, no / or :";
  }

  // A skipped line that still names a file in the install folder by its
  // full path (a line cut at 259 bytes, one behind a byte-order mark): that
  // file stays.
  void NoteSkippedFile(const LineVerdict& line) {
    if (!haveFolder_ || line.bytes.size() < line.length) return;
    std::string_view bytes = line.bytes;
    if (StartsWith(bytes, kUtf8Mark)) bytes.remove_prefix(3);
    std::string text(bytes);
    // A lead byte alone at the end: the file has the name the system reads.
    std::string whole = text;
    if (!IsWholeText(os_, whole.c_str())) whole.pop_back();
    if (!IsFullPath(os_, whole.c_str())) return;
    wide_ = names::Widen(codePage_, text);
    ReadSystemPath(wide_, &path_);
    std::optional<std::size_t> below = Below(path_);
    if (!below || path_.nameStarts.size() != *below + 1 || path_.parts.endsWithSeparator) return;
    CheckNames(nullptr, nullptr);
    if (couldExist_) NoteCandidate(paths_.Insert(Hash(path_.folded)), NameAt(path_, *below), line.number);
  }

  void ReportInvalidBytes(const LineVerdict& line, std::vector<Finding>& findings) {
    Add(&findings, Severity::Warning, line.number, Kind::InvalidBytes, [&] {
      return InvalidBytes("line " + Number(line.number), line.bytes) +
             ": the system reads another name, and the file stays";
    });
  }

  // What, labelled, holds first of what the code page does not define.
  std::string InvalidBytes(const std::string& label, std::string_view bytes) const {
    std::size_t at = 0;
    std::size_t unit = 1;
    for (std::size_t i = 0; i < bytes.size(); i += unit) {
      unit = codePage_.IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
      if (i + unit > bytes.size() || !codePage_.Widen(bytes.substr(i, unit))) {
        at = i;
        break;
      }
    }
    unsigned char first = static_cast<unsigned char>(bytes[at]);
    std::string page = "code page " + Number(codePage_.number());
    if (!codePage_.IsLeadByte(first)) {
      return label + ": byte " + Hex(first) + " at column " + Number(at + 1) + " is no character of " + page;
    }
    if (at + 1 == bytes.size()) {
      return label + " ends in " + Hex(first) + ", a lead byte of " + page + " with nothing after it";
    }
    return label + ": bytes " + Hex(first) + Hex(static_cast<unsigned char>(bytes[at + 1])) +
           " at column " + Number(at + 1) + " are no character of " + page;
  }

  // What Windows refuses, by the names as the system reads them: a device
  // (by the last piece as written), a wildcard, a stream. No file of such a
  // name can be there.
  // With line null, only whether such a file could be there (couldExist_).
  void CheckNames(LineVerdict* line, std::vector<Finding>* findings) {
    const names::PathParts& parts = path_.parts;
    couldExist_ = true;
    std::u16string_view piece = std::u16string_view(wide_).substr(parts.lastPiece.start,
                                                                   parts.lastPiece.length);
    if (names::NamesDevice(parts.form, piece)) {
      couldExist_ = false;
      if (line == nullptr) return;
      Add(findings, Severity::Warning, line->number, Kind::Device, [&] {
        return "line " + Number(line->number) + " ends in " + Utf8(piece) +
               ", which Windows takes for a device: DeleteFileA deletes no file";
      });
      Keep(*line, "a device name");
      // The system answers for the device as for a file that is there.
      if (FolderThere()) fileStays_ = true;
      return;
    }
    for (const names::Span& name : parts.names) {
      std::u16string_view text = std::u16string_view(wide_).substr(name.start, name.length);
      names::NameProblem problem = names::CheckName(text);
      if (problem == names::NameProblem::None) continue;
      couldExist_ = false;
      if (line == nullptr) return;
      bool stream = problem == names::NameProblem::Stream;
      Add(findings, Severity::Warning, line->number, stream ? Kind::Stream : Kind::Refused, [&] {
        return "line " + Number(line->number) + ": the name " + Utf8(text) +
               (stream ? " holds a colon: Windows reads it as a stream of another file, and no "
                         "file is deleted"
                       : " holds a character Windows refuses in names (a control character or "
                         "\" * < > ? |): DeleteFileA fails");
      });
      Keep(*line, stream ? "a stream" : "a name Windows refuses");
      return;
    }
  }

  // Whether the folder of path_ is there: the system gives a device's
  // attributes in any folder that exists. Without a files folder every
  // folder is taken to be there; with one, a folder below the install
  // folder is there when it holds it.
  bool FolderThere() const {
    std::optional<std::size_t> below = Below(path_);
    if (!options_.filesFolder || !below || path_.nameStarts.size() == *below + 1) return true;
    std::size_t end = path_.nameStarts.back() - 1;
    auto found = local_.find(Hash(std::u16string_view(path_.folded).substr(0, end)));
    return found != local_.end() && found->second.folder;
  }

  // Whether the leftover check passes over a name in the install folder: the
  // unconfigured exe passes over every name with a dot first, a configured
  // one none but "." and "..".
  bool PassedOver(char16_t first) const {
    return first == u'.' && !options_.uninstaller.configured;
  }

  void NoteSubfolder(std::u16string_view name, std::uint64_t n, std::vector<Finding>& findings) {
    std::u16string folded = names::Folded(name);
    std::uint64_t hash = Hash(folded);
    PathTable::Entry& entry = subfolders_.Insert(hash);
    bool dot = PassedOver(name[0]);
    if (entry.state() == PathTable::None) {
      entry.Set(dot ? PathTable::StaysSilently : PathTable::Stays, n);
      ++subfolderCount_[dot];
      if (subfolderNames_.size() < kNamedMax) subfolderNames_[hash] = {Utf8(name), n, 0};
      if (dot) {
        Add(&findings, Severity::Warning, n, Kind::DotFolder, [&] {
          return "line " + Number(n) + " names a file in " + Utf8(name) + ", whose name begins "
                 "with a dot: the folder stays, the leftover check passes over it (no warning), "
                 "and the removal script cannot remove the install folder";
        });
      }
    }
    auto named = subfolderNames_.find(hash);
    if (named != subfolderNames_.end()) ++named->second.count;
  }

  // A file in the install folder that the line does not remove and that may
  // well be there: it stays, unless a later line removes it.
  void NoteCandidate(PathTable::Entry& entry, std::u16string_view name, std::uint64_t n) {
    if (IsUninstallerOrLog(name)) return;
    if (entry.state() != PathTable::None) return;
    entry.Set(PassedOver(name[0]) ? PathTable::StaysSilently : PathTable::Stays, n);
    if (candidateNames_.size() < kNamedMax) candidateNames_[entry.hash] = Utf8(path_.shown);
  }

  // --- The end: what stays, Uninstall.exe and the folder.

  void Finish() {
    if (!errorBox_) {
      if (options_.uninstaller.removesEmptiedFolders) SettleFolders();
      PredictLeftovers();
      end_.leftoverWarning = !end_.leftovers.empty();
      end_.uninstallerRemoved = start_.scriptWritten;
      if (!start_.scriptWritten) {
        end_.folderStays = "the removal script is not written";
      } else if (driveRoot_) {
        end_.folderStays = "it is a drive's root";
      } else if (end_.leftoverWarning || !end_.silentLeftovers.empty()) {
        end_.folderStays = "it is not empty";
      }
      end_.folderRemoved = end_.folderStays.empty();
    }
    end_.exitCode = ExitCode();
    if (untouched_ > static_cast<std::uint64_t>(kShownPerKind)) {
      end_.findings.push_back({Severity::Note, 0,
                               Number(untouched_ - kShownPerKind) + " more lines, all untouched, "
                               "are left out of this report"});
    }
    for (int kind = 0; kind < static_cast<int>(Kind::Count); ++kind) {
      const HiddenKind& hidden = hidden_[kind];
      if (hidden.count == 0) continue;
      const char* severity = hidden.severity == Severity::Error     ? "errors"
                             : hidden.severity == Severity::Warning ? "warnings"
                                                                    : "notes";
      end_.findings.push_back(
          {Severity::Note, 0,
           Number(hidden.count) + " more " + severity + " of this kind, from line " +
               Number(hidden.firstLine) + " on, are left out of this report (" +
               Described(static_cast<Kind>(kind)) + ")"});
    }
  }

  // The exit code when the user confirms: a configured exe's tells how the
  // run ended; a configuration it refuses gives 1603 whatever it asks for.
  int ExitCode() const {
    const UninstallerModel& exe = options_.uninstaller;
    if (!exe.refused.empty()) return kExitCannotRun;
    if (!exe.exitCodes) return kExitRemoved;
    if (errorBox_) return kExitCannotRun;
    bool keyStays = std::any_of(start_.keys.begin(), start_.keys.end(),
                                [](const KeyVerdict& key) { return !key.removed; });
    return end_.leftoverWarning || !end_.uninstallerRemoved || fileStays_ || keyStays
               ? kExitLeftovers
               : kExitRemoved;
  }

  // The folders in the install folder itself that stay, for an exe that
  // removes emptied folders; those named with a dot first are warned of.
  void PredictFoldersThatStay(const std::string& folder) {
    std::vector<std::uint32_t> stay;
    for (std::uint32_t i = 0; i < folders_.size(); ++i) {
      if (folders_[i].parent == kNoFolder && folders_[i].removedAt == kNever) stay.push_back(i);
    }
    std::sort(stay.begin(), stay.end(), [this](std::uint32_t a, std::uint32_t b) {
      return folders_[a].firstLine < folders_[b].firstLine;
    });
    std::size_t named[2] = {};
    for (std::uint32_t i : stay) {
      const Folder& top = folders_[i];
      bool dot = PassedOver(static_cast<char16_t>(top.path[0]));
      std::vector<std::string>& into = dot ? end_.silentLeftovers : end_.leftovers;
      std::string why = WhyFolderStays(i);
      if (dot && top.firstLine != 0) {
        Add(&end_.findings, Severity::Warning, top.firstLine, Kind::DotFolder, [&] {
          return "the folder " + top.path + " stays (" + why + "): its name begins with a dot, "
                 "so the leftover check passes over it (no warning), and the removal script "
                 "cannot remove the install folder";
        });
      }
      if (named[dot]++ == kNamedMax) into.push_back("more folders stay");
      if (named[dot] > kNamedMax) continue;
      std::string where = options_.filesFolder ? top.path : folder + "\\" + top.path;
      std::string lines = top.firstLine != 0 ? "line " + Number(top.firstLine) +
                                                   " names a file in it; "
                                             : std::string();
      into.push_back("the folder " + where + " stays (" + lines + why +
                     (dot ? "; its name begins with a dot, so no warning comes)" : ")"));
    }
  }

  void PredictLeftovers() {
    if (!haveFolder_) return;
    if (driveRoot_) {
      end_.leftovers.push_back("the root of drive " + start_.installFolder + " holds other entries");
      return;
    }
    if (options_.filesFolder) {
      PredictFromFiles();
      return;
    }
    std::string folder = Utf8(folder_.shown.substr(0, folder_.shown.size() - 1));
    if (options_.uninstaller.removesEmptiedFolders) PredictFoldersThatStay(folder);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stays[2];  // by line: loud, silent
    subfolders_.ForEach([&](const PathTable::Entry& entry) {
      stays[entry.state() == PathTable::StaysSilently].push_back({entry.line(), entry.hash});
    });
    for (int silent = 0; silent < 2; ++silent) {
      std::sort(stays[silent].begin(), stays[silent].end());
      std::vector<std::string>& into = silent ? end_.silentLeftovers : end_.leftovers;
      for (const auto& [line, hash] : stays[silent]) {
        auto named = subfolderNames_.find(hash);
        if (named == subfolderNames_.end()) continue;
        std::uint64_t count = named->second.count;
        std::string which = count > 1 ? "lines " + Number(line) + " and " + Number(count - 1) +
                                            " more name files"
                                      : "line " + Number(line) + " names a file";
        into.push_back("the folder " + folder + "\\" + named->second.name + " stays (" + which +
                       " in it; folders are never removed" +
                       (silent ? "; its name begins with a dot, so no warning comes)" : ")"));
      }
      std::size_t unnamed = subfolderCount_[silent] - std::min(subfolderCount_[silent], kNamedMax);
      if (unnamed > 0) into.push_back(Number(unnamed) + " more folders stay");
    }
    // Files named by lines that remove nothing, in the order of those lines.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> files[2];
    paths_.ForEach([&](const PathTable::Entry& entry) {
      if (entry.state() == PathTable::Stays || entry.state() == PathTable::StaysSilently) {
        files[entry.state() == PathTable::StaysSilently].push_back({entry.line(), entry.hash});
      }
    });
    for (int silent = 0; silent < 2; ++silent) {
      std::sort(files[silent].begin(), files[silent].end());
      std::vector<std::string>& into = silent ? end_.silentLeftovers : end_.leftovers;
      std::size_t told = 0;
      for (const auto& [line, hash] : files[silent]) {
        if (told++ == kNamedMax) {
          into.push_back(Number(files[silent].size() - kNamedMax) + " more files stay");
          break;
        }
        auto named = candidateNames_.find(hash);
        into.push_back("the file of line " + Number(line) + " stays" +
                       (named != candidateNames_.end() ? " (" + named->second + ")" : std::string()) +
                       (silent ? ": its name begins with a dot, so no warning comes" : ""));
      }
    }
  }

  void PredictFromFiles() {
    if (options_.uninstaller.removesEmptiedFolders) PredictFoldersThatStay(std::string());
    for (const TopEntry& entry : top_) {
      if (IsUninstallerOrLog(entry.wide)) {
        continue;
      }
      bool dot = PassedOver(static_cast<char16_t>(entry.name[0]));
      std::vector<std::string>& into = dot ? end_.silentLeftovers : end_.leftovers;
      std::string quiet = dot ? "; its name begins with a dot, so no warning comes" : "";
      if (entry.folder) {
        // An exe that removes emptied folders has told of those that stay.
        if (!options_.uninstaller.removesEmptiedFolders || !folderIndex_.count(entry.hash)) {
          into.push_back("the folder " + entry.name + " stays (" +
                         (options_.uninstaller.removesEmptiedFolders ? "Windows cannot name it"
                                                                      : "folders are never removed") +
                         quiet + ")");
        }
      } else if (!local_[entry.hash].removed) {
        into.push_back("the file " + entry.name + " stays (" +
                       (local_[entry.hash].readOnly && !options_.uninstaller.configured
                            ? "read-only, DeleteFileA refuses it"
                            : "no line of the log deletes it") +
                       quiet + ")");
      }
    }
  }

  // An entry of the files folder in the tree of folders: a folder of its
  // own, or one more entry that keeps its folder until a line deletes it.
  void IndexFolder(int depth, std::u16string_view parentKey, const std::u16string& key,
                   bool isFolder, const std::string& relative) {
    std::uint32_t parent = kNoFolder;
    if (depth > 0) {
      auto found = folderIndex_.find(Hash(parentKey));
      if (found == folderIndex_.end()) return;  // below a folder Windows cannot name
      parent = found->second;
    }
    if (!isFolder) {
      if (parent != kNoFolder) ++folders_[parent].filesLeft;
      return;
    }
    Folder folder;
    folder.parent = parent;
    folder.depth = static_cast<std::uint32_t>(depth);
    folder.path = relative;
    folderIndex_[Hash(key)] = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(std::move(folder));
  }

  // The files folder, every entry by its folded Windows path below the
  // install folder.
  void IndexFiles() {
    if (!options_.filesFolder || !haveFolder_) return;
    fs::path root = fs::u8path(*options_.filesFolder);
    std::error_code error;
    std::u16string prefix = folder_.folded;  // ends in a backslash
    bool tree = options_.uninstaller.removesEmptiedFolders;
    // An entry that cannot be listed ends the index where it is.
    fs::path where;
    WalkStaging(root, [&](const StagingEntry& entry) {
      std::u16string key = prefix;
      std::size_t parentEnd = 0;
      std::string relative;
      bool readable = true;
      for (const fs::path& part : entry.relative) {
        std::optional<std::u16string> wide = Utf8ToUtf16(part.u8string());
        if (!wide) readable = false;
        if (key.back() != u'\\') key += u'\\';
        parentEnd = key.size() - 1;
        key += names::Folded(wide ? *wide : u"\uFFFD");
        relative += (relative.empty() ? "" : "\\") + part.u8string();
      }
      if (readable) {
        LocalEntry& local = local_[Hash(key)];
        local.folder = entry.folder;
        local.path = relative;
        std::error_code unknown;
        fs::perms perms = fs::status(entry.path, unknown).permissions();
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write;
        local.readOnly = !entry.folder && !unknown && (perms & write) == fs::perms::none;
      }
      if (tree) IndexFolder(entry.depth, std::u16string_view(key).substr(0, parentEnd), key,
                            readable && entry.folder, relative);
      if (entry.depth == 0) {
        TopEntry top;
        top.name = entry.path.filename().u8string();
        std::optional<std::u16string> wide = Utf8ToUtf16(top.name);
        top.wide = wide ? *wide : u"\uFFFD";
        top.hash = Hash(key);
        top.folder = entry.folder;
        top_.push_back(top);
      }
      return true;
    }, &where, &error);
    std::sort(top_.begin(), top_.end(),
              [](const TopEntry& a, const TopEntry& b) { return names::ListsBefore(a.wide, b.wide); });
  }

 private:
  struct HiddenKind {
    std::uint64_t count = 0;
    std::uint64_t firstLine = 0;
    Severity severity = Severity::Warning;
  };
  struct SubfolderName {
    std::string name;
    std::uint64_t firstLine;
    std::uint64_t count;
  };

  const CodePage& codePage_;
  const CodePage& oemCodePage_;
  const CheckOptions& options_;
  CheckSink& sink_;
  LogMachine machine_;
  WindowsOps os_;
  CheckStart start_;
  CheckEnd end_;
  bool errorBox_ = false;
  bool utf16_ = false;
  std::uint64_t untouched_ = 0;
  bool previousEndStrange_ = false;
  unsigned char previousEndByte_ = 0;
  std::uint64_t previousEndAt_ = 0;
  int shown_[static_cast<int>(Kind::Count)] = {};
  HiddenKind hidden_[static_cast<int>(Kind::Count)];

  bool haveFolder_ = false;
  bool driveRoot_ = false;
  // A line handed over names a file the deletion leaves there (the log, the
  // uninstaller, a device, a read-only file): the exit code tells.
  bool fileStays_ = false;
  SystemPath folder_;  // the install folder, with its trailing backslash
  std::u16string logKey_;
  std::u16string ownKey_;

  // Per line, kept for their room.
  std::u16string wide_;
  SystemPath path_;
  SystemPath scratch_;
  bool couldExist_ = true;

  PathTable paths_;
  PathTable subfolders_;
  std::size_t subfolderCount_[2] = {};
  std::unordered_map<std::uint64_t, SubfolderName> subfolderNames_;
  std::unordered_map<std::uint64_t, std::string> candidateNames_;
  std::unordered_map<std::uint64_t, LocalEntry> local_;
  std::vector<TopEntry> top_;

  // For an exe that removes emptied folders: every folder below the install
  // folder that a line names (or the files folder holds), by its key.
  std::vector<Folder> folders_;
  std::unordered_map<std::uint64_t, std::uint32_t> folderIndex_;
  std::vector<Candidate> candidates_;
};

// Gathers everything a sink is given.
class Gather : public CheckSink {
 public:
  explicit Gather(CheckReport* report) : report_(report) {}
  void Start(const CheckStart& start) override {
    static_cast<CheckStart&>(*report_) = start;
    report_->allFindings = start.findings;
  }
  void Line(const LineVerdict& line, const std::vector<Finding>& findings) override {
    report_->lines.push_back(line);
    report_->allFindings.insert(report_->allFindings.end(), findings.begin(), findings.end());
  }
  void End(const CheckEnd& end) override {
    static_cast<CheckEnd&>(*report_) = end;
    report_->allFindings.insert(report_->allFindings.end(), end.findings.begin(), end.findings.end());
  }

 private:
  CheckReport* report_;
};

}  // namespace

UninstallerModel UninstallerModel::Of(const Configuration& config) {
  UninstallerModel model;
  model.keys.push_back({"HKEY_LOCAL_MACHINE", kUninstallParent,
                        std::vector<std::string>(kUninstallValues, kUninstallValues + kUninstallValueCount),
                        true, true});
  if (!(config.flags & kConfigNoSettingsKey)) {
    model.keys.push_back({"HKEY_CURRENT_USER", config.settingsParent,
                          std::vector<std::string>(config.settingsValues,
                                                   config.settingsValues + config.settingsValueCount),
                          false});
  }
  if (config.keyName != nullptr) model.keyName = config.keyName;
  model.configured = config.present;
  model.removesEmptiedFolders = (config.flags & kConfigRemoveEmptyFolders) != 0;
  model.exitCodes = (config.flags & kConfigExitCodes) != 0;
  model.quietSilent = (config.flags & kConfigQuietSilent) != 0;
  return model;
}

UninstallerModel UninstallerModel::Unconfigured() {
  Configuration config;
  UseDefaultConfiguration(&config);
  return Of(config);
}

unsigned PairedOemCodePage(unsigned ansi) {
  switch (ansi) {
    case 1250: return 852;
    case 1251: return 866;
    case 1252: return 850;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return ansi;  // 874, 932, 936, 949, 950, 1258 are their own OEM code page
  }
}

bool WalkStaging(const fs::path& root, const std::function<bool(const StagingEntry&)>& visit,
                 fs::path* where, std::error_code* error) {
  fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink,
                                      *error);
  if (*error) {
    *where = root;
    return false;
  }
  StagingEntry entry;
  for (fs::recursive_directory_iterator end; it != end; it.increment(*error)) {
    if (*error) {
      *where = entry.path;
      return false;
    }
    entry.path = it->path();
    entry.relative = entry.path.lexically_relative(root);
    entry.depth = it.depth();
    std::error_code kind;
    entry.folder = it->is_directory(kind);
    if (!visit(entry) && entry.folder) it.disable_recursion_pending();
  }
  return true;
}

int CheckReport::Count(Severity severity) const {
  if (severity == Severity::Error) return errors;
  if (severity == Severity::Warning) return warnings;
  int count = 0;
  for (const Finding& finding : allFindings) count += finding.severity == severity;
  return count;
}

bool CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage, LogSource& source,
                     const CheckOptions& options, CheckSink& sink) {
  Checker checker(codePage, oemCodePage, source, options, sink);
  return checker.Run();
}

CheckReport CheckInstallLog(const CodePage& codePage, const CodePage& oemCodePage,
                            std::string_view log, const CheckOptions& options) {
  CheckReport report;
  Gather gather(&report);
  MemorySource source(log);
  CheckInstallLog(codePage, oemCodePage, source, options, gather);
  return report;
}

CheckReport CheckInstallLog(const CodePage& codePage, std::string_view log,
                            const CheckOptions& options) {
  std::optional<CodePage> oem = CodePage::Open(PairedOemCodePage(codePage.number()));
  return CheckInstallLog(codePage, oem ? *oem : codePage, log, options);
}
