// Under AddressSanitizer the pool poisons every byte it holds but has not handed out, so that a
// use of a freed pooled block, an overrun into free space or a second free is reported.
#include <ostream>

#include "tests/pool/pool_fixture.h"

#ifdef POOL_TEST_ASAN

// True when ASan marks the byte at p as poisoned.
static bool poisoned(const void *p) { return __asan_address_is_poisoned(p) != 0; }

// A requested size; the pool hands out blocks in classes that are multiples of 8 bytes.
struct PoisonCase {
  size_t size;  // requested; the rest of the 8-byte class stays poisoned
};

std::ostream &operator<<(std::ostream &os, const PoisonCase &c) { return os << "size " << c.size; }

class PoolPoisonTest : public PoolTest, public ::testing::WithParamInterface<PoisonCase> {};

// A live block unpoisons exactly the requested bytes, and freeing it poisons its whole class size.
// Requesting the class size again returns the same block, now fully usable.
TEST_P(PoolPoisonTest, OnlyTheRequestedBytesOfALiveBlockAreUsable) {
  const size_t size = GetParam().size;
  // Rounds up to the class: 1 and 5 give 8, 12 gives 16, and 2047 gives 2048.
  const size_t class_size = (size + 7) / 8 * 8;
  auto *p = static_cast<unsigned char *>(pool_alloc(size));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < size; i++) ASSERT_FALSE(poisoned(p + i)) << "byte " << i;
  for (size_t i = size; i < class_size; i++) EXPECT_TRUE(poisoned(p + i)) << "slack byte " << i;
  // The pool carves blocks side by side, so the next byte belongs to chunk space not yet carved,
  // which stays poisoned.
  EXPECT_TRUE(poisoned(p + class_size)) << "the uncarved chunk after the block";
  EXPECT_TRUE(poisoned(static_cast<unsigned char *>(TestHeap::live[0].ptr) + POOL_CHUNK - 1));

  pool_free(p, size);
  for (size_t i = 0; i < class_size; i++) ASSERT_TRUE(poisoned(p + i)) << "freed byte " << i;

  // The freed block waits on the list for its class, so a request of that class size reuses it.
  auto *q = static_cast<unsigned char *>(pool_alloc(class_size));
  ASSERT_EQ(q, p);
  for (size_t i = 0; i < class_size; i++) ASSERT_FALSE(poisoned(q + i)) << "reused byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolPoisonTest,
                         ::testing::Values(PoisonCase{1}, PoisonCase{5}, PoisonCase{8}, PoisonCase{12},
                                           PoisonCase{24}, PoisonCase{2047}));

// The first two blocks, 2048 and 2000 bytes, leave 48 bytes at the end of the chunk. A 64-byte
// request does not fit there and takes a new chunk, so those 48 bytes go on their class list and
// must stay poisoned.
TEST_F(PoolTest, ChunkRemainderIsPoisoned) {
  pool_alloc(2048);
  auto *b = static_cast<unsigned char *>(pool_alloc(2000));
  ASSERT_NE(pool_alloc(64), nullptr);  // a new chunk: 48 bytes of the old one wait on their class
  ASSERT_EQ(pool_stats.free_bytes, 48u);
  for (size_t i = 0; i < 48; i++) EXPECT_TRUE(poisoned(b + 2000 + i)) << "remainder byte " << i;
}

// With the budget spent, the freed 2048-byte block is split: the first 8 bytes are handed out, and
// the other 2040 stay poisoned while they wait on their class list.
TEST_F(PoolTest, SplitRestIsPoisoned) {
  std::vector<void *> blocks = fill_budget();
  auto *x = static_cast<unsigned char *>(blocks[3]);
  pool_free(x, 2048);
  ASSERT_EQ(pool_alloc(8), x);
  for (size_t i = 0; i < 8; i++) EXPECT_FALSE(poisoned(x + i));
  for (size_t i = 8; i < 2048; i++) ASSERT_TRUE(poisoned(x + i)) << "split rest byte " << i;
}

// a (8 bytes) and b (16 bytes) sit side by side, and the rest of the budget is carved out. Once
// both are freed, the 32-byte request finds nothing free, and coalescing joins them into a 24-byte
// block at a. That block stays poisoned until a 24-byte request hands it out.
TEST_F(PoolTest, MergedBlockIsPoisoned) {
  auto *a = static_cast<unsigned char *>(pool_alloc(8));
  void *b = pool_alloc(16);
  pool_alloc(2024);
  pool_alloc(2048);
  fill_budget();
  pool_free(a, 8);
  pool_free(b, 16);
  EXPECT_EQ(pool_alloc(32), nullptr);  // runs the coalesce, which builds one 24-byte block
  ASSERT_EQ(pool_stats.coalesces, 1u);
  ASSERT_EQ(pool_stats.free_bytes, 24u);
  for (size_t i = 0; i < 24; i++) EXPECT_TRUE(poisoned(a + i)) << "merged byte " << i;
  auto *m = static_cast<unsigned char *>(pool_alloc(24));
  ASSERT_EQ(m, a);
  for (size_t i = 0; i < 24; i++) EXPECT_FALSE(poisoned(m + i)) << "handed-out byte " << i;
}

using PoolDeathTest = PoolTest;

TEST_F(PoolDeathTest, UseOfAFreedBlockIsReported) {
  // volatile keeps the store below from being removed, so ASan sees the access.
  auto *p = static_cast<volatile unsigned char *>(pool_alloc(16));
  pool_free(const_cast<unsigned char *>(p), 16);
  EXPECT_DEATH(p[3] = 1, "use-after-poison");
}

TEST_F(PoolDeathTest, OverrunIntoFreeSpaceIsReported) {
  auto *p = static_cast<volatile unsigned char *>(pool_alloc(12));
  // Byte 12 is slack within the 16-byte class, and byte 16 lies past the block; both are poisoned.
  EXPECT_DEATH(p[12] = 1, "use-after-poison");
  EXPECT_DEATH(p[16] = 1, "use-after-poison");
}

TEST_F(PoolDeathTest, SecondFreeOfABlockIsReported) {
  void *p = pool_alloc(16);
  pool_free(p, 16);
  // The block is already poisoned, and the second pool_free touches it, so ASan reports it as
  // use-after-poison.
  EXPECT_DEATH(pool_free(p, 16), "use-after-poison");
}

#else

// Without ASan the poison checks cannot run; this test marks the suite as skipped instead.
TEST(PoolPoison, NeedsAddressSanitizer) { GTEST_SKIP() << "built without AddressSanitizer"; }

#endif
