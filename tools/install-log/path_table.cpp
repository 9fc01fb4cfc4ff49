// The path table's memory. A large table is read at random: on Linux it is
// mapped anew (the system gives it zeroed, and a page costs nothing until it
// is written) and in huge pages where the system has them, which spares a
// page-table walk on nearly every look-up.
#include "tools/install-log/path_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

using Entry = PathTable::Entry;

// The table starts with room for 49,152 paths (1 MiB).
constexpr std::size_t kFirstSize = std::size_t{1} << 16;

Entry* Allocate(std::size_t count) {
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

#ifdef __linux__
// Slots [from, to) of a table, given back to the system; from and to are
// multiples of kReleaseStep, or to is the table's end.
void ReleaseSlots(Entry* slots, std::size_t from, std::size_t to) {
  if (to > from) munmap(slots + from, (to - from) * sizeof(Entry));
}
// 2 MiB of slots: a huge page, and a multiple of every page size.
constexpr std::size_t kReleaseStep = (std::size_t{2} << 20) / sizeof(Entry);
#endif

void Release(Entry* slots, std::size_t count) {
  if (slots == nullptr) return;
#ifdef __linux__
  ReleaseSlots(slots, 0, count);
#else
  static_cast<void>(count);
  std::free(slots);
#endif
}

}  // namespace

std::uint64_t HashPath(std::u16string_view text) {
  // Four units at a time, then mixed.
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

PathTable::~PathTable() { Release(slots_, size_); }

// By the hash's top bits: a table twice the size puts what slot i held in
// slots 2i and 2i + 1, so that growing writes the new table in order.
std::size_t PathTable::Slot(std::uint64_t hash) const {
  return static_cast<std::size_t>(hash >> shift_);
}

void PathTable::Prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
  if (size_ != 0) __builtin_prefetch(&slots_[Slot(hash)]);
#else
  static_cast<void>(hash);
#endif
}

PathTable::Entry& PathTable::Insert(std::uint64_t hash) {
  if ((used_ + 1) * 4 > size_ * 3) Grow();
  std::size_t i = Slot(hash);
  while (slots_[i].hash != hash && slots_[i].hash != 0) i = (i + 1) & (size_ - 1);
  if (slots_[i].hash == 0) {
    slots_[i].hash = hash;
    ++used_;
  }
  return slots_[i];
}

// Twice the slots. The old table is read in order and, on Linux, given back
// 2 MiB at a time as soon as its slots are copied, while the new one is
// written at about twice the pace: the two together never hold much more
// than the new table alone.
void PathTable::Grow() {
  Entry* old = slots_;
  std::size_t oldSize = size_;
  size_ = oldSize == 0 ? kFirstSize : oldSize * 2;
  shift_ = 64;
  for (std::size_t n = size_; n > 1; n >>= 1) --shift_;
  slots_ = Allocate(size_);
  for (std::size_t k = 0; k < oldSize; ++k) {
#ifdef __linux__
    if (k % kReleaseStep == 0) ReleaseSlots(old, k - (k == 0 ? 0 : kReleaseStep), k);
#endif
    if (old[k].hash == 0) continue;
    std::size_t i = Slot(old[k].hash);
    while (slots_[i].hash != 0) i = (i + 1) & (size_ - 1);
    slots_[i] = old[k];
  }
#ifdef __linux__
  if (oldSize != 0) ReleaseSlots(old, (oldSize - 1) / kReleaseStep * kReleaseStep, oldSize);
#else
  Release(old, oldSize);
#endif
}
