// The 1 MiB carving budget, and what still serves requests once it is spent: splitting a
// larger free block and coalescing adjacent free blocks.
#include <ostream>

#include "tests/pool/pool_fixture.h"

TEST_F(PoolTest, BudgetRunsOutAfterOneMebibyte) {
  std::vector<void *> blocks = fill_budget();
  EXPECT_EQ(pool_budget_left(), 0u);
  EXPECT_EQ(pool_stats.chunks, POOL_BUDGET / POOL_CHUNK);
  EXPECT_EQ(pool_stats.free_bytes, 0u);
  size_t heap_requests = TestHeap::requests.size();
  EXPECT_EQ(pool_alloc(8), nullptr) << "nothing free and nothing left to carve";
  EXPECT_EQ(TestHeap::requests.size(), heap_requests) << "a spent budget takes no new chunk";
  EXPECT_EQ(pool_stats.coalesces, 1u);

  void *big = pool_alloc(4000);
  EXPECT_NE(big, nullptr) << "heap blocks do not need the budget";
  pool_free(big, 4000);
}

// Once the budget is spent, a free 2048-byte block serves small requests by splitting: the
// front is the result, the rest waits on the class of its own size.
TEST_F(PoolTest, SpentBudgetStillServesBySplittingALargerBlock) {
  std::vector<void *> blocks = fill_budget();
  void *freed = blocks[10];
  pool_free(freed, 2048);

  void *a = pool_alloc(8);
  EXPECT_EQ(a, freed);
  EXPECT_EQ(pool_stats.splits, 1u);
  EXPECT_EQ(pool_stats.free_bytes, 2040u);
  void *b = pool_alloc(2040);
  EXPECT_EQ(addr(b), addr(freed) + 8) << "the rest was on class 2040";
  EXPECT_EQ(pool_stats.splits, 1u);
  EXPECT_EQ(pool_alloc(8), nullptr);
}

TEST_F(PoolTest, SplitTakesTheLargestFreeClass) {
  std::vector<void *> blocks = fill_budget();
  pool_free(blocks[4], 2048);
  void *front = pool_alloc(1024);  // a split leaves 1024 bytes on their class
  ASSERT_EQ(front, blocks[4]);
  pool_free(blocks[7], 2048);
  void *a = pool_alloc(16);
  EXPECT_EQ(a, blocks[7]) << "the 2048-byte block is split, not the 1024-byte one";
  EXPECT_EQ(pool_stats.splits, 2u);
  EXPECT_EQ(pool_stats.free_bytes, 1024u + 2032u);
}

struct CoalesceCase {
  const char *name;
  std::vector<size_t> lead;  // blocks carved first, side by side
  std::vector<int> freed;    // which of them are freed, in this order
  size_t request;            // asked for once the budget is spent
  int expect;                // index of the lead block the request gets, or -1 for null
  size_t free_after;         // bytes left on the class lists afterwards
};

std::ostream &operator<<(std::ostream &os, const CoalesceCase &c) { return os << c.name; }

class PoolCoalesceTest : public PoolTest, public ::testing::WithParamInterface<CoalesceCase> {};

// Adjacent free blocks are merged into one block of the summed class at the lower address,
// whichever of the two is the smaller or was freed first.
TEST_P(PoolCoalesceTest, AdjacentFreeBlocksMerge) {
  const CoalesceCase &c = GetParam();
  std::vector<void *> lead;
  for (size_t size : c.lead) lead.push_back(pool_alloc(size));
  for (size_t i = 1; i < lead.size(); i++) ASSERT_EQ(addr(lead[i]), addr(lead[i - 1]) + c.lead[i - 1]);
  fill_budget();
  ASSERT_EQ(pool_stats.free_bytes, 0u);
  for (int i : c.freed) pool_free(lead[i], c.lead[i]);

  void *got = pool_alloc(c.request);
  EXPECT_EQ(got, c.expect < 0 ? nullptr : lead[c.expect]);
  EXPECT_EQ(pool_stats.coalesces, 1u);
  EXPECT_EQ(pool_stats.free_bytes, c.free_after);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PoolCoalesceTest,
    ::testing::Values(CoalesceCase{"EightThenSixteen", {8, 16, 2024, 2048}, {0, 1}, 24, 0, 0},
                      CoalesceCase{"SixteenThenEight", {16, 8, 2024, 2048}, {0, 1}, 24, 0, 0},
                      CoalesceCase{"FreedInReverse", {8, 16, 2024, 2048}, {1, 0}, 24, 0, 0},
                      CoalesceCase{"TwoEights", {8, 8, 2032, 2048}, {0, 1}, 16, 0, 0},
                      CoalesceCase{"NotAdjacent", {8, 8, 16, 2016, 2048}, {0, 2}, 24, -1, 24},
                      // Two merges in one pass: 8 + 8 first, then that 16 with the 16 beside it.
                      CoalesceCase{"Chain", {8, 8, 16, 2016, 2048}, {0, 1, 2}, 32, 0, 0},
                      // A merge would make a 2048-byte block, one more than coalescing ever builds.
                      CoalesceCase{"NeverAWholeMaxBlock", {1024, 1024, 2048}, {0, 1}, 2048, -1, 2048},
                      // The merged block is then split to serve a smaller class.
                      CoalesceCase{"MergeThenSplit", {512, 512, 1024, 2048}, {0, 1}, 1000, 0, 24}),
    [](const ::testing::TestParamInfo<CoalesceCase> &info) { return std::string(info.param.name); });
