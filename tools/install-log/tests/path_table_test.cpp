// The path table: every distinct path keeps its fate and line through the
// table's growth, clusters that run past the table's end included, and paths
// one unit apart hash apart.
#include "tools/install-log/path_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::uint64_t Spread(std::uint64_t i) {
  std::uint64_t h = (i + 1) * 0x9e3779b97f4a7c15ull;
  h ^= h >> 31;
  return h == 0 ? 1 : h;
}

TEST(PathTable, EveryEntryKeepsItsFateAndLineWhileTheTableGrows) {
  // Spread hashes, and two runs of hashes that all want one slot: the last
  // one (their probing runs past the end into slot 0), and the first.
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t i = 0; i < 400000; ++i) hashes.push_back(Spread(i));
  for (std::uint64_t i = 1; i <= 1500; ++i) hashes.push_back(~std::uint64_t{0} - i);
  for (std::uint64_t i = 1; i <= 1500; ++i) hashes.push_back(i);

  const PathTable::State states[] = {PathTable::Removed, PathTable::Stays, PathTable::StaysSilently};
  PathTable table;
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    PathTable::Entry& entry = table.Insert(hashes[i]);
    ASSERT_EQ(entry.state(), PathTable::None) << i;
    entry.Set(states[i % 3], i + 1);
    if (i % 1000 == 0) {
      // An entry made before growth is found again, as it was.
      EXPECT_EQ(table.Insert(hashes[i / 2]).line(), i / 2 + 1);
    }
  }
  EXPECT_EQ(table.size(), hashes.size());
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    const PathTable::Entry& entry = table.Insert(hashes[i]);
    ASSERT_EQ(entry.state(), states[i % 3]) << i;
    ASSERT_EQ(entry.line(), i + 1) << i;
  }
  EXPECT_EQ(table.size(), hashes.size()) << "looking up makes no entry";
  std::set<std::uint64_t> seen;
  table.ForEach([&](const PathTable::Entry& entry) { seen.insert(entry.hash); });
  EXPECT_EQ(seen, std::set<std::uint64_t>(hashes.begin(), hashes.end()));
}

TEST(PathTable, TheLargestLineKeepsItsFate) {
  PathTable table;
  PathTable::Entry& entry = table.Insert(7);
  entry.Set(PathTable::Stays, PathTable::kLineMask);
  EXPECT_EQ(entry.state(), PathTable::Stays);
  EXPECT_EQ(entry.line(), PathTable::kLineMask);
  entry.Set(PathTable::Removed, 1);
  EXPECT_EQ(entry.state(), PathTable::Removed);
  EXPECT_EQ(entry.line(), 1u);
}

TEST(PathTable, PathsOneUnitApartHashApart) {
  // Every length from one unit to past a few blocks of four, each unit
  // changed in turn: the hash reads every unit, the last ones too.
  for (std::size_t length = 1; length <= 19; ++length) {
    std::u16string base(length, u'a');
    std::set<std::uint64_t> hashes = {HashPath(base)};
    for (std::size_t at = 0; at < length; ++at) {
      std::u16string changed = base;
      changed[at] = u'b';
      EXPECT_TRUE(hashes.insert(HashPath(changed)).second) << length << " " << at;
    }
    EXPECT_TRUE(hashes.insert(HashPath(base + u'a')).second) << "one unit longer, " << length;
    EXPECT_EQ(HashPath(base), HashPath(std::u16string(length, u'a')));
  }
}

}  // namespace
