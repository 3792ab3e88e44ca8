// The record store: records over many chunks, ids that stay while records change length, room given back
// and reused, the limit, and what a record costs.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "drawing/store.h"

namespace vk::test {
namespace {

uint8_t patternByte(uint32_t seed, size_t i) { return static_cast<uint8_t>(seed * 131 + i * 7 + 1); }

void fill(EntityArena& a, EntityId id, uint32_t seed) {
  const std::span<uint8_t> b = a.bytes(id);
  for (size_t i = 0; i < b.size(); ++i) b[i] = patternByte(seed, i);
}

// True when the record has n bytes and the first `upTo` of them follow the seed's pattern.
bool holds(const EntityArena& a, EntityId id, size_t n, uint32_t seed, size_t upTo = SIZE_MAX) {
  const std::span<const uint8_t> b = a.bytes(id);
  if (b.size() != n) return false;
  for (size_t i = 0; i < b.size() && i < upTo; ++i)
    if (b[i] != patternByte(seed, i)) return false;
  return true;
}

TEST(EntityArena, RecordsOverManyChunksKeepTheirBytesAndLinks) {
  EntityArena a;
  std::vector<EntityId> ids;
  std::vector<size_t> sizes;
  // Sizes from 1 to 4116 in a scattered order: about 6 MB, so blocks meet the ends of several chunks.
  for (uint32_t i = 0; i < 3000; ++i) {
    const size_t n = 1 + (i * 1237) % EntityArena::kMaxRecord;
    const EntityId id = a.allocate(n);
    ASSERT_NE(id, kNoEntity) << i;
    EXPECT_EQ(a.next(id), kNoEntity);
    fill(a, id, i);
    if (!ids.empty()) a.setNext(ids.back(), id);
    ids.push_back(id);
    sizes.push_back(n);
  }
  EXPECT_EQ(std::set<EntityId>(ids.begin(), ids.end()).size(), ids.size());
  EXPECT_EQ(a.recordCount(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(holds(a, ids[i], sizes[i], static_cast<uint32_t>(i))) << i;
    EXPECT_EQ(a.next(ids[i]), i + 1 < ids.size() ? ids[i + 1] : kNoEntity) << i;
    if (sizes[i] > 8) {
      EXPECT_EQ(a.type(ids[i]), patternByte(static_cast<uint32_t>(i), 8));
    }
  }
}

TEST(EntityArena, ResizeKeepsTheIdTheLinkAndTheLeadingBytes) {
  EntityArena a;
  const EntityId before = a.allocate(52), id = a.allocate(52), after = a.allocate(52);
  fill(a, before, 1);
  fill(a, after, 3);
  a.setNext(before, id);
  a.setNext(id, after);
  size_t size = 52;
  fill(a, id, 2);
  // Growing, shrinking, growing again from its own block and from a moved one, down to one byte and back.
  for (size_t next : {100, 30, 4116, 52, 1, 60, 60}) {
    SCOPED_TRACE(next);
    ASSERT_TRUE(a.resize(id, next));
    EXPECT_TRUE(holds(a, id, next, 2, std::min(size, next)));
    fill(a, id, 2);
    a.bytes(id)[0] = 0xA5;  // bytes 0..3 are the record's own
    EXPECT_EQ(a.next(id), after);
    EXPECT_EQ(a.next(before), id);
    EXPECT_TRUE(holds(a, before, 52, 1));
    EXPECT_TRUE(holds(a, after, 52, 3));
    EXPECT_EQ(a.bytes(id)[0], 0xA5);
    a.bytes(id)[0] = patternByte(2, 0);
    size = next;
  }
  EXPECT_EQ(a.recordCount(), 3u);
  EXPECT_FALSE(a.resize(id, 0));
  EXPECT_FALSE(a.resize(id, EntityArena::kMaxRecord + 1));
  EXPECT_TRUE(holds(a, id, 60, 2));
}

TEST(EntityArena, ReleasedRoomIsReused) {
  EntityArena a;
  auto round = [&a] {
    std::vector<EntityId> ids;
    for (uint32_t i = 0; i < 20000; ++i) ids.push_back(a.allocate(52));
    for (size_t i = 0; i < ids.size(); i += 2) ASSERT_TRUE(a.resize(ids[i], 120));  // half of them move
    for (EntityId id : ids) a.release(id);
  };
  round();
  const size_t footprint = a.footprint();
  EXPECT_EQ(a.recordCount(), 0u);
  round();
  EXPECT_EQ(a.footprint(), footprint);
  EXPECT_EQ(a.recordCount(), 0u);

  const EntityId id = a.allocate(52), other = a.allocate(52);
  a.setNext(id, other);
  a.release(id);
  a.release(id);  // a second release changes nothing
  EXPECT_TRUE(a.bytes(id).empty());
  EXPECT_EQ(a.next(id), kNoEntity);
  a.setNext(id, other);  // ignored for a released record
  EXPECT_EQ(a.next(id), kNoEntity);
  EXPECT_EQ(a.recordCount(), 1u);
}

TEST(EntityArena, TheLimitCountsRecordBytes) {
  EntityArena a;
  EXPECT_EQ(a.allocate(0), kNoEntity);
  EXPECT_EQ(a.allocate(EntityArena::kMaxRecord + 1), kNoEntity);
  a.setLimit(100);
  const EntityId first = a.allocate(52);
  ASSERT_NE(first, kNoEntity);
  EXPECT_EQ(a.allocate(52), kNoEntity);
  const EntityId second = a.allocate(48);
  ASSERT_NE(second, kNoEntity);
  fill(a, second, 5);
  EXPECT_FALSE(a.resize(second, 49));
  EXPECT_TRUE(holds(a, second, 48, 5));
  EXPECT_TRUE(a.resize(first, 50));
  EXPECT_TRUE(a.resize(second, 50));
  a.release(first);
  EXPECT_NE(a.allocate(50), kNoEntity);
  EXPECT_EQ(a.recordCount(), 2u);
}

// Chunks readied ahead are the ones new records go into: the store grows no further while they last,
// and the records in them keep their bytes.
TEST(EntityArena, PreparedChunksTakeTheNextRecords) {
  EntityArena a;
  a.allocate(100);
  const size_t before = a.footprint();
  a.prepare(size_t{5} << 20);
  const size_t prepared = a.footprint();
  EXPECT_GE(prepared - before, size_t{2} * (size_t{2} << 20));
  std::vector<EntityId> ids;
  for (uint32_t k = 0; k < 40000; ++k) {  // 40,000 records of 100 bytes: under 5 MiB with their headers
    const EntityId id = a.allocate(100);
    ASSERT_NE(id, kNoEntity);
    fill(a, id, k);
    ids.push_back(id);
  }
  EXPECT_LE(a.footprint(), prepared + (size_t{1} << 20));  // the block lists may grow, no chunk
  for (uint32_t k = 0; k < ids.size(); ++k) ASSERT_TRUE(holds(a, ids[k], 100, k));
  a.prepare(1);  // room enough: nothing more
  a.clear();
  EXPECT_LT(a.footprint(), before);
}

TEST(EntityArena, ALineTakesItsBytesAndSixMore) {
  EntityArena a;
  constexpr size_t kLines = 100000;
  for (size_t i = 0; i < kLines; ++i) ASSERT_NE(a.allocate(52), kNoEntity);
  // At most one chunk of 2 MiB beyond 58 bytes a line.
  EXPECT_LE(a.footprint(), kLines * 58 + (size_t{2} << 20) + 4096);
  a.clear();
  EXPECT_EQ(a.recordCount(), 0u);
  EXPECT_LE(a.footprint(), 4096u);
  const EntityId id = a.allocate(52);
  ASSERT_NE(id, kNoEntity);
  EXPECT_EQ(a.bytes(id).size(), 52u);
}

}  // namespace
}  // namespace vk::test
