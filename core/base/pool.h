// Pool allocator: small records from size classes fed by 4096-byte chunks that are never
// returned, within a 1 MiB carving budget; larger blocks from the C heap. The caller hands the
// size back when it frees. Blocks are 8-byte aligned (classes step by 8 bytes). Under
// AddressSanitizer every byte the pool holds but has not handed out is poisoned.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t POOL_CHUNK = 4096;                           // bytes of one chunk taken from the heap
constexpr size_t POOL_MAX_BLOCK = 2048;                       // larger requests go to the heap
constexpr size_t POOL_BUDGET = 1048576;                       // bytes that may be carved from chunks in all
constexpr size_t POOL_ALIGN = 8;                              // size-class step and block alignment
constexpr size_t POOL_CLASSES = POOL_MAX_BLOCK / POOL_ALIGN;  // class n holds blocks of n * 8 bytes
constexpr size_t POOL_SPARES = 8;                             // chunk remainders above 2048 bytes kept

// Clears the class heads (once; later calls do nothing).
void pool_init();
// A block of at least size bytes, or null (size 0 gives null).
void *pool_alloc(size_t size);
// As pool_alloc, cleared over the requested size (nothing is cleared on failure).
void *pool_alloc_zeroed(size_t size);
// Frees a block with the size it was allocated with (size 0 or a null block does nothing).
void pool_free(void *block, size_t size);
// A block that remembers its size in a header word; freed with pool_free_sized (null does
// nothing).
void *pool_alloc_sized(size_t size);
void pool_free_sized(void *block);
// A block from the general heap (null on failure).
void *pool_heap_alloc(size_t size);

// ---- diagnostics (kept up to date; nothing in the game reads them) -------------------------
struct sPoolStats {
  size_t in_use;            // pooled bytes (class sizes) handed out and not yet freed
  size_t peak_in_use;       // highest in_use seen
  size_t free_bytes;        // bytes waiting on the class lists
  uintptr_t lowest_block;   // lowest address of a pooled block handed out (0: none yet)
  uintptr_t highest_block;  // highest such address
  size_t chunks;            // chunks taken from the heap
  size_t splits;            // larger free blocks split
  size_t coalesces;         // coalesce passes
  size_t list_nodes;        // list nodes (heads included) alive
  size_t sized_bytes;       // bytes in live size-headed blocks
};
extern sPoolStats pool_stats;

// Bytes still carvable within the budget.
size_t pool_budget_left();

// ---- tests only ------------------------------------------------------------------------------
// Forgets every class list, the current chunk, the spare table, the budget and the counters, as
// before pool_init. Memory already taken from the heap is forgotten, not freed: a test that
// resets installs its own heap with pool_set_heap_for_tests and frees what it handed out.
void pool_reset_for_tests();
// Replaces the general heap the pool takes chunks and large blocks from (null restores
// malloc/free), so that tests can own that memory and make the heap refuse requests.
using pool_heap_alloc_fn = void *(*)(size_t size);
using pool_heap_free_fn = void (*)(void *block);
void pool_set_heap_for_tests(pool_heap_alloc_fn alloc, pool_heap_free_fn release);
