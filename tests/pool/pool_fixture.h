// A fresh pool per test over a heap the test owns: every block the pool takes from the heap is
// recorded (and freed at tear-down), and the heap can be told to refuse requests above a size.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/pool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_TEST_ASAN 1
#endif

struct TestHeap {
  struct Block {
    void *ptr;
    size_t size;
  };
  static inline std::vector<Block> live;       // blocks handed to the pool and not returned
  static inline std::vector<size_t> requests;  // every size asked for, granted or not
  static inline size_t limit = SIZE_MAX;       // larger requests are refused

  static void *alloc(size_t size) {
    requests.push_back(size);
    if (size > limit) return nullptr;
    void *p = std::malloc(size);
    if (p) live.push_back({p, size});
    return p;
  }
  static void release(void *p) {
    auto it = std::find_if(live.begin(), live.end(), [p](const Block &b) { return b.ptr == p; });
    ASSERT_NE(it, live.end()) << "the pool freed a block the heap never gave it";
    free_block(*it);
    live.erase(it);
  }
  static void free_block(const Block &b) {
#ifdef POOL_TEST_ASAN
    ASAN_UNPOISON_MEMORY_REGION(b.ptr, b.size);
#endif
    std::free(b.ptr);
  }
  static size_t live_size(size_t i) { return live.at(i).size; }
};

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHeap::live.clear();
    TestHeap::requests.clear();
    TestHeap::limit = SIZE_MAX;
    pool_reset_for_tests();
    pool_set_heap_for_tests(TestHeap::alloc, TestHeap::release);
    pool_init();
  }
  void TearDown() override {
    pool_reset_for_tests();
    pool_set_heap_for_tests(nullptr, nullptr);
    for (const auto &b : TestHeap::live) TestHeap::free_block(b);
    TestHeap::live.clear();
  }

  // Bytes carved so far.
  static size_t carved() { return POOL_BUDGET - pool_budget_left(); }

  // Carves the whole remaining budget with blocks that use every chunk to its last byte, so
  // that no remainder lands on a class list; returns the blocks.
  static std::vector<void *> fill_budget() {
    std::vector<void *> blocks;
    while (pool_budget_left() > 0) {
      size_t left_in_chunk = (POOL_CHUNK - carved() % POOL_CHUNK) % POOL_CHUNK;
      size_t size = left_in_chunk ? std::min(left_in_chunk, POOL_MAX_BLOCK) : POOL_MAX_BLOCK;
      void *p = pool_alloc(size);
      EXPECT_NE(p, nullptr);
      if (!p) break;
      blocks.push_back(p);
    }
    return blocks;
  }
};

inline uintptr_t addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }
