// What happened to each distinct path of a log, by a 64-bit hash of the path
// as Windows folds it: a table of 16-byte entries in open addressing, kept
// under 3/4 full, that doubles when it fills. It holds no path, so memory
// grows with the distinct paths, never with their length or the log's.
#ifndef TOOLS_INSTALL_LOG_PATH_TABLE_H
#define TOOLS_INSTALL_LOG_PATH_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

// A hash of a folded path, never 0 (the table's empty slot): two distinct
// paths share one with a chance of about n * n / 2^65 for n paths.
std::uint64_t HashPath(std::u16string_view folded);

class PathTable {
 public:
  enum State : std::uint64_t { None = 0, Removed = 1, Stays = 2, StaysSilently = 3 };
  // The line that decided a path's fate (56 bits) and that fate.
  struct Entry {
    std::uint64_t hash;
    std::uint64_t value;
    State state() const { return static_cast<State>(value >> 56); }
    std::uint64_t line() const { return value & kLineMask; }
    void Set(State state, std::uint64_t line) {
      value = static_cast<std::uint64_t>(state) << 56 | (line & kLineMask);
    }
  };
  static constexpr std::uint64_t kLineMask = (std::uint64_t{1} << 56) - 1;

  PathTable() = default;
  PathTable(const PathTable&) = delete;
  PathTable& operator=(const PathTable&) = delete;
  ~PathTable();

  // Starts fetching the slot of hash, for an Insert soon after.
  void Prefetch(std::uint64_t hash) const;
  // The entry of hash (not 0), a new one (state None) when there was none.
  // It stays valid until the next Insert. Throws std::bad_alloc.
  Entry& Insert(std::uint64_t hash);
  std::size_t size() const { return used_; }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (slots_[i].hash != 0) visit(slots_[i]);
    }
  }

 private:
  std::size_t Slot(std::uint64_t hash) const;
  void Grow();

  Entry* slots_ = nullptr;
  std::size_t size_ = 0;  // slots, a power of two
  unsigned shift_ = 64;   // a hash's top bits give its slot
  std::size_t used_ = 0;
};

#endif  // TOOLS_INSTALL_LOG_PATH_TABLE_H
