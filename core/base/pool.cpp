#include "core/base/pool.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_ASAN 1
#endif
#endif

#ifdef POOL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Free pool memory is poisoned so that a use of a freed block, or an overrun into free space,
// is reported as if the block had come from malloc.
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
using byte = unsigned char;

constexpr size_t LINK = sizeof(void *);          // a free block's link to the next
constexpr size_t SIZED_HEADER = sizeof(size_t);  // the size word of pool_alloc_sized
constexpr size_t PROBE_FINE = 2 * POOL_ALIGN;    // heap probing: step of the last search
static_assert(POOL_ALIGN >= LINK && POOL_ALIGN % alignof(void *) == 0);
static_assert(SIZED_HEADER % POOL_ALIGN == 0);

struct sPoolSpare {
  byte *ptr;    // start of the remainder
  size_t size;  // its bytes (above POOL_MAX_BLOCK)
};
}  // namespace

// ---- pool state -------------------------------------------------------------------------------
static bool pool_ready;                              // pool_init ran
static void *class_head[POOL_CLASSES + 1];           // free-list heads; class 0 is never used
static byte *chunk_next;                             // next free byte of the current chunk
static size_t chunk_left;                            // bytes left in the current chunk
static size_t budget_left = POOL_BUDGET;             // bytes that may still be carved
static sPoolSpare spare[POOL_SPARES];                // chunk remainders too large for a class
static size_t spare_count;                           // entries in use in spare
static bool debug_heap = false;                      // when set, every request goes to the heap
static pool_heap_alloc_fn heap_alloc = std::malloc;  // the general heap (tests replace it)
static pool_heap_free_fn heap_free = std::free;
sPoolStats pool_stats;

static size_t raise(size_t size) { return (size + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1); }

// A free block's link, touched only with the link word unpoisoned.
static void *link_of(void *block) {
  void *next;
  UNPOISON(block, LINK);
  std::memcpy(&next, block, LINK);
  POISON(block, LINK);
  return next;
}
static void set_link(void *block, void *next) {
  UNPOISON(block, LINK);
  std::memcpy(block, &next, LINK);
  POISON(block, LINK);
}

// Pushes a block on its class (last freed, first reused); the whole block becomes poisoned.
static void push(void *block, size_t cls) {
  POISON(block, cls * POOL_ALIGN);
  set_link(block, class_head[cls]);
  class_head[cls] = block;
  pool_stats.free_bytes += cls * POOL_ALIGN;
}

// Pops the head of a non-empty class; the block stays poisoned until it is handed out.
static byte *pop(size_t cls) {
  void *block = class_head[cls];
  class_head[cls] = link_of(block);
  pool_stats.free_bytes -= cls * POOL_ALIGN;
  return static_cast<byte *>(block);
}

// The largest heap block of at most POOL_CHUNK bytes the heap still grants: ask for a whole
// chunk; after a refusal, narrow the size down by halving steps until the last step is
// POOL_ALIGN. Null when not even PROBE_FINE bytes are granted.
static byte *probe_heap(size_t *got) {
  size_t request = POOL_CHUNK, step = POOL_CHUNK;
  bool refused = false;
  while (request >= PROBE_FINE) {
    void *p = heap_alloc(request);
    if (!p) {
      refused = true;
      if (step > PROBE_FINE) step /= 2;
      request -= step;
      continue;
    }
    if (!refused || step < PROBE_FINE) {
      *got = request;
      return static_cast<byte *>(p);
    }
    heap_free(p);  // a larger size may still be granted: look between here and the refusal
    step /= 2;
    request += step;
  }
  return nullptr;
}

// A new chunk for a request of size bytes: the first spare remainder large enough, else the
// largest heap block of up to POOL_CHUNK bytes (which may still be smaller than the request).
static byte *take_chunk(size_t size, size_t *got) {
  for (size_t i = 0; i < spare_count; i++) {
    if (spare[i].size < size) continue;
    byte *p = spare[i].ptr;
    *got = spare[i].size;
    std::memmove(&spare[i], &spare[i + 1], (spare_count - i - 1) * sizeof spare[0]);
    spare_count--;
    return p;
  }
  byte *p = probe_heap(got);
  if (p) {
    pool_stats.chunks++;
#ifdef POOL_ASAN
    // Chunks live until the process ends and their only links sit in poisoned free space:
    // they are not leaks.
    if (heap_alloc == std::malloc) __lsan_ignore_object(p);
#endif
    POISON(p, *got);
  }
  return p;
}

// Keeps what is left of the old chunk: on its class when it fits one, else in the spare table
// (dropped when the table is full). A chunk is only replaced when its remainder is smaller than
// a request of at most POOL_MAX_BLOCK bytes, so with these sizes the spare table stays empty.
static void keep_remainder(byte *p, size_t size) {
  size &= ~(POOL_ALIGN - 1);
  if (size == 0) return;
  if (size <= POOL_MAX_BLOCK) {
    push(p, size / POOL_ALIGN);
  } else if (spare_count < POOL_SPARES) {
    spare[spare_count++] = {p, size};
  }
}

// Cuts a block of size bytes (a multiple of POOL_ALIGN, at most POOL_MAX_BLOCK) from the
// current chunk, or from a new one, within the budget.
static byte *carve(size_t size) {
  if (size > budget_left) return nullptr;
  if (chunk_left < size) {
    size_t got = 0;
    byte *fresh = take_chunk(size, &got);
    if (!fresh) return nullptr;
    keep_remainder(chunk_next, chunk_left);
    chunk_next = fresh;
    chunk_left = got;
    if (chunk_left < size) return nullptr;  // the small chunk stays current for smaller requests
  }
  byte *block = chunk_next;
  chunk_next += size;
  chunk_left -= size;
  budget_left -= size;
  return block;
}

// Serves size bytes from the front of a block of the largest non-empty larger class; the rest
// joins the class of its own size.
static byte *split_larger(size_t size) {
  for (size_t cls = POOL_CLASSES; cls > size / POOL_ALIGN; cls--) {
    if (!class_head[cls]) continue;
    byte *block = pop(cls);
    push(block + size, cls - size / POOL_ALIGN);
    pool_stats.splits++;
    return block;
  }
  return nullptr;
}

// Merges each free block of class a with the first adjacent free block found in the classes
// a, a + 1, ... (while the sum stays below POOL_CLASSES); blocks without a partner go back.
static void merge_class(size_t a) {
  byte *lonely = nullptr;  // blocks without a partner, chained through their links
  while (class_head[a]) {
    byte *x = pop(a);
    byte *x_end = x + a * POOL_ALIGN;
    bool merged = false;
    for (size_t b = a; a + b < POOL_CLASSES && !merged; b++) {
      void *prev = nullptr;
      for (void *y = class_head[b]; y; prev = y, y = link_of(y)) {
        byte *y_start = static_cast<byte *>(y);
        if (y_start + b * POOL_ALIGN != x && y_start != x_end) continue;
        void *after = link_of(y);
        if (prev)
          set_link(prev, after);
        else
          class_head[b] = after;
        pool_stats.free_bytes -= b * POOL_ALIGN;
        bool lower = reinterpret_cast<uintptr_t>(y_start) < reinterpret_cast<uintptr_t>(x);
        push(lower ? y_start : x, a + b);
        merged = true;
        break;
      }
    }
    if (!merged) {
      set_link(x, lonely);
      lonely = x;
    }
  }
  while (lonely) {
    byte *next = static_cast<byte *>(link_of(lonely));
    push(lonely, a);
    lonely = next;
  }
}

static void coalesce() {
  for (size_t a = 1; a < POOL_CLASSES; a++) merge_class(a);
  pool_stats.coalesces++;
}

static void count_out(void *block, size_t raised) {
  pool_stats.in_use += raised;
  if (pool_stats.in_use > pool_stats.peak_in_use) pool_stats.peak_in_use = pool_stats.in_use;
  auto addr = reinterpret_cast<uintptr_t>(block);
  if (!pool_stats.lowest_block || addr < pool_stats.lowest_block) pool_stats.lowest_block = addr;
  if (addr > pool_stats.highest_block) pool_stats.highest_block = addr;
}

void pool_init() {
  if (pool_ready) return;
  std::memset(class_head, 0, sizeof class_head);
  pool_ready = true;
}

void *pool_alloc(size_t size) {
  if (size == 0) return nullptr;
  if (debug_heap || size > POOL_MAX_BLOCK) return heap_alloc(size);
  size_t raised = raise(size);
  size_t cls = raised / POOL_ALIGN;
  byte *block;
  if (class_head[cls]) {
    block = pop(cls);
  } else if (!(block = carve(raised)) && !(block = split_larger(raised))) {
    coalesce();
    block = class_head[cls] ? pop(cls) : split_larger(raised);
  }
  if (!block) return nullptr;
  // Only the requested bytes become usable: the class's slack stays poisoned.
  UNPOISON(block, size);
  count_out(block, raised);
  return block;
}

void *pool_alloc_zeroed(size_t size) {
  void *block = pool_alloc(size);
  if (block) std::memset(block, 0, size);
  return block;
}

void pool_free(void *block, size_t size) {
  if (size == 0 || !block) return;
  if (debug_heap || size > POOL_MAX_BLOCK) {
    heap_free(block);
    return;
  }
#ifdef POOL_ASAN
  // A live block's first byte is never poisoned: reading it reports a second free of the same
  // block as a use of a freed block instead of corrupting the class list.
  (void)*static_cast<volatile byte *>(block);
#endif
  size_t raised = raise(size);
  push(block, raised / POOL_ALIGN);
  pool_stats.in_use -= raised;
}

void *pool_alloc_sized(size_t size) {
  if (size > SIZE_MAX - SIZED_HEADER - POOL_ALIGN) return nullptr;
  auto *p = static_cast<byte *>(pool_alloc(size + SIZED_HEADER));
  if (!p) return nullptr;
  size_t raised = raise(size);
  std::memcpy(p, &raised, sizeof raised);
  pool_stats.sized_bytes += raised;
  return p + SIZED_HEADER;
}

void pool_free_sized(void *block) {
  if (!block) return;
  byte *p = static_cast<byte *>(block) - SIZED_HEADER;
  size_t raised;
  std::memcpy(&raised, p, sizeof raised);
  pool_stats.sized_bytes -= raised;
  pool_free(p, raised + SIZED_HEADER);
}

void *pool_heap_alloc(size_t size) { return heap_alloc(size); }

size_t pool_budget_left() { return budget_left; }

void pool_reset_for_tests() {
  pool_ready = false;
  std::memset(class_head, 0, sizeof class_head);
  chunk_next = nullptr;
  chunk_left = 0;
  budget_left = POOL_BUDGET;
  spare_count = 0;
  pool_stats = {};
}

void pool_set_heap_for_tests(pool_heap_alloc_fn alloc, pool_heap_free_fn release) {
  heap_alloc = alloc ? alloc : std::malloc;
  heap_free = release ? release : std::free;
}
