// Size classes, chunks, the heap path, sized and zeroed blocks.
#include <cstring>
#include <ostream>

#include "tests/pool/pool_fixture.h"

TEST_F(PoolTest, ZeroSizeGivesNullAndFreeingSizeZeroOrNullDoesNothing) {
  EXPECT_EQ(pool_alloc(0), nullptr);
  EXPECT_EQ(pool_alloc_zeroed(0), nullptr);
  EXPECT_EQ(carved(), 0u);
  EXPECT_TRUE(TestHeap::requests.empty());
  int sentinel = 0;
  pool_free(&sentinel, 0);
  pool_free(nullptr, 16);
  pool_free_sized(nullptr);
  EXPECT_EQ(pool_stats.free_bytes, 0u);
}

struct ClassCase {
  size_t size;        // requested
  size_t class_size;  // bytes of the class that serves it
  size_t sibling;     // another size of the same class
  size_t neighbour;   // a size of the next class up
};

std::ostream &operator<<(std::ostream &os, const ClassCase &c) { return os << "size " << c.size; }

class PoolClassTest : public PoolTest, public ::testing::WithParamInterface<ClassCase> {};

// A request is served by the class of its size raised to a multiple of 8: it carves exactly
// that many bytes, frees back onto that class, and the block is reused by any request of the
// same class but not by the next class.
TEST_P(PoolClassTest, RequestUsesTheClassOfItsRaisedSize) {
  const ClassCase &c = GetParam();
  void *p = pool_alloc(c.size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(addr(p) % POOL_ALIGN, 0u);
  EXPECT_EQ(carved(), c.class_size);
  EXPECT_EQ(pool_stats.in_use, c.class_size);
  pool_free(p, c.size);
  EXPECT_EQ(pool_stats.free_bytes, c.class_size);
  EXPECT_EQ(pool_stats.in_use, 0u);

  void *q = pool_alloc(c.sibling);
  EXPECT_EQ(q, p) << "the last freed block of the class comes back first";
  EXPECT_EQ(carved(), c.class_size) << "a block from the class list does not touch the budget";
  pool_free(q, c.sibling);

  if (c.neighbour <= POOL_MAX_BLOCK) {
    void *r = pool_alloc(c.neighbour);
    EXPECT_NE(r, p) << "a larger class is not served from a smaller class list";
    pool_free(r, c.neighbour);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolClassTest,
                         ::testing::Values(ClassCase{1, 8, 8, 9}, ClassCase{8, 8, 1, 16},
                                           ClassCase{9, 16, 16, 17}, ClassCase{24, 24, 17, 32},
                                           ClassCase{1000, 1000, 993, 1001},
                                           ClassCase{2041, 2048, 2048, 2049},
                                           ClassCase{2048, 2048, 2041, 2049}));

TEST_F(PoolTest, LargeRequestsComeFromTheHeapWithoutTouchingTheBudget) {
  void *p = pool_alloc(2049);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(carved(), 0u);
  EXPECT_EQ(pool_stats.chunks, 0u);
  ASSERT_EQ(TestHeap::live.size(), 1u);
  EXPECT_EQ(TestHeap::live[0].ptr, p);
  EXPECT_EQ(TestHeap::live_size(0), 2049u);
  pool_free(p, 2049);
  EXPECT_TRUE(TestHeap::live.empty()) << "a large block goes back to the heap";
  EXPECT_EQ(pool_stats.free_bytes, 0u);

  void *h = pool_heap_alloc(100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TestHeap::live_size(0), 100u);
  EXPECT_EQ(carved(), 0u);

  TestHeap::limit = 5000;
  EXPECT_EQ(pool_alloc(6000), nullptr) << "a refused large request gives null";
}

TEST_F(PoolTest, BlocksAreCarvedSideBySideFromOneChunk) {
  void *a = pool_alloc(16);
  void *b = pool_alloc(8);
  void *c = pool_alloc(2040);
  EXPECT_EQ(pool_stats.chunks, 1u);
  ASSERT_EQ(TestHeap::live.size(), 1u);
  EXPECT_EQ(TestHeap::live_size(0), POOL_CHUNK);
  EXPECT_EQ(TestHeap::live[0].ptr, a);
  EXPECT_EQ(addr(b), addr(a) + 16);
  EXPECT_EQ(addr(c), addr(b) + 8);
  EXPECT_EQ(carved(), 2064u);
  EXPECT_EQ(pool_stats.lowest_block, addr(a));
  EXPECT_EQ(pool_stats.highest_block, addr(c));
}

// When the current chunk cannot serve a request, a new chunk is taken and what was left of the
// old one waits on the class of its size.
TEST_F(PoolTest, ChunkRemainderJoinsItsClass) {
  void *a = pool_alloc(2048);
  void *b = pool_alloc(2000);  // 48 bytes left in the chunk
  ASSERT_EQ(addr(b), addr(a) + 2048);
  void *c = pool_alloc(64);
  EXPECT_EQ(pool_stats.chunks, 2u);
  EXPECT_EQ(TestHeap::live[1].ptr, c);
  EXPECT_EQ(pool_stats.free_bytes, 48u);
  EXPECT_EQ(carved(), 2048u + 2000u + 64u) << "the remainder was never carved";
  void *d = pool_alloc(41);
  EXPECT_EQ(addr(d), addr(b) + 2000) << "the remainder serves its own class";
  EXPECT_EQ(pool_stats.free_bytes, 0u);
}

struct ProbeCase {
  size_t heap_limit;  // the heap grants at most this many bytes
  size_t chunk;       // size of the chunk the pool ends up with (0: none)
};

std::ostream &operator<<(std::ostream &os, const ProbeCase &c) { return os << "heap limit " << c.heap_limit; }

class PoolProbeTest : public PoolTest, public ::testing::WithParamInterface<ProbeCase> {};

// A heap that refuses a whole chunk is narrowed down to the largest multiple of 8 it still
// grants; the trial blocks granted on the way are returned.
TEST_P(PoolProbeTest, ChunkRequestFindsTheLargestGrantedSize) {
  const ProbeCase &c = GetParam();
  TestHeap::limit = c.heap_limit;
  void *p = pool_alloc(8);
  if (c.chunk == 0) {
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(TestHeap::live.empty());
    EXPECT_EQ(carved(), 0u);
    return;
  }
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(TestHeap::live.size(), 1u) << "trial blocks are given back";
  EXPECT_EQ(TestHeap::live_size(0), c.chunk);
  EXPECT_EQ(TestHeap::live[0].ptr, p);
  EXPECT_EQ(pool_stats.chunks, 1u);
  EXPECT_LT(TestHeap::requests.size(), 64u) << "the search narrows by halving steps";
}

INSTANTIATE_TEST_SUITE_P(Limits, PoolProbeTest,
                         ::testing::Values(ProbeCase{SIZE_MAX, 4096}, ProbeCase{4096, 4096},
                                           ProbeCase{4095, 4088}, ProbeCase{3001, 3000},
                                           ProbeCase{3000, 3000}, ProbeCase{100, 96}, ProbeCase{24, 24},
                                           ProbeCase{16, 16}, ProbeCase{15, 0}, ProbeCase{0, 0}));

// A new chunk smaller than the request fails it but stays current for smaller requests.
TEST_F(PoolTest, SmallChunkStaysCurrentAfterFailingALargeRequest) {
  TestHeap::limit = 1000;
  EXPECT_EQ(pool_alloc(2048), nullptr);
  ASSERT_EQ(TestHeap::live.size(), 1u);
  EXPECT_EQ(TestHeap::live_size(0), 1000u);
  EXPECT_EQ(carved(), 0u);
  void *p = pool_alloc(1000);
  EXPECT_EQ(p, TestHeap::live[0].ptr);
  EXPECT_EQ(TestHeap::live.size(), 1u) << "no second chunk was needed";
  EXPECT_EQ(carved(), 1000u);
}

struct SizedCase {
  size_t size;
  size_t stored;  // the raised size kept in the header
  bool pooled;    // header + block fit a class
};

std::ostream &operator<<(std::ostream &os, const SizedCase &c) { return os << "size " << c.size; }

class PoolSizedTest : public PoolTest, public ::testing::WithParamInterface<SizedCase> {};

TEST_P(PoolSizedTest, SizedBlockRemembersItsRaisedSize) {
  const SizedCase &c = GetParam();
  auto *p = static_cast<unsigned char *>(pool_alloc_sized(c.size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(addr(p) % POOL_ALIGN, 0u);
  size_t stored;
  std::memcpy(&stored, p - sizeof(size_t), sizeof stored);
  EXPECT_EQ(stored, c.stored);
  EXPECT_EQ(pool_stats.sized_bytes, c.stored);
  if (c.size) std::memset(p, 0x5A, c.size);
  EXPECT_EQ(carved(), c.pooled ? c.stored + sizeof(size_t) : 0u);
  pool_free_sized(p);
  EXPECT_EQ(pool_stats.sized_bytes, 0u);
  EXPECT_EQ(pool_stats.in_use, 0u);
  EXPECT_EQ(pool_stats.free_bytes, c.pooled ? c.stored + sizeof(size_t) : 0u);
  if (!c.pooled) {
    EXPECT_TRUE(TestHeap::live.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolSizedTest,
                         ::testing::Values(SizedCase{0, 0, true}, SizedCase{1, 8, true},
                                           SizedCase{8, 8, true}, SizedCase{13, 16, true},
                                           SizedCase{2040, 2040, true}, SizedCase{2041, 2048, false},
                                           SizedCase{5000, 5000, false}));

TEST_F(PoolTest, ZeroedBlockIsClearedOverTheRequestedSize) {
  auto *p = static_cast<unsigned char *>(pool_alloc(40));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 40);
  pool_free(p, 40);
  auto *q = static_cast<unsigned char *>(pool_alloc_zeroed(37));
  ASSERT_EQ(q, p) << "the dirty block is reused";
  for (size_t i = 0; i < 37; i++) EXPECT_EQ(q[i], 0) << "byte " << i;

  auto *big = static_cast<unsigned char *>(pool_alloc_zeroed(3000));
  ASSERT_NE(big, nullptr);
  for (size_t i = 0; i < 3000; i++) ASSERT_EQ(big[i], 0) << "byte " << i;
  pool_free(big, 3000);

  TestHeap::limit = 0;
  pool_free(q, 37);
  EXPECT_EQ(pool_alloc_zeroed(5000), nullptr);
}

TEST_F(PoolTest, InitClearsOnlyOnce) {
  void *p = pool_alloc(32);
  pool_free(p, 32);
  pool_init();  // start-up calls it once; a second call must not lose the free block
  EXPECT_EQ(pool_alloc(32), p);
}
