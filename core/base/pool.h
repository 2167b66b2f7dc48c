// Pool allocator: small records from size classes fed by 4096-byte chunks that are never
// returned, within a 1 MiB carving budget; larger blocks from the C heap. The caller hands the
// size back when it frees. Blocks are 8-byte aligned (classes step by 8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t POOL_CHUNK = 4096;        // bytes of one chunk taken from the heap
constexpr size_t POOL_MAX_BLOCK = 2048;    // larger requests go to the heap
constexpr size_t POOL_BUDGET = 1048576;    // bytes that may be carved from chunks in all
constexpr size_t POOL_ALIGN = 8;           // size-class step and block alignment

// Clears the class heads (once; later calls do nothing).
void pool_init();
// A block of at least size bytes, or null (size 0 gives null).
void *pool_alloc(size_t size);
// As pool_alloc, cleared over the requested size.
void *pool_alloc_zeroed(size_t size);
// Frees a block with the size it was allocated with (size 0 does nothing).
void pool_free(void *block, size_t size);
// A block that remembers its size; freed with pool_free_sized.
void *pool_alloc_sized(size_t size);
void pool_free_sized(void *block);
// A block from the general heap (null on failure).
void *pool_heap_alloc(size_t size);

// Diagnostics for tests: bytes still carvable within the budget.
size_t pool_budget_left();
