// PENDING(pool): the size-class pool with chunks, budget, split and coalesce; until then every
// block comes straight from the C heap.
#include "core/base/pool.h"

#include <cstdlib>
#include <cstring>

void pool_init() {}

static size_t raise(size_t size) { return (size + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1); }

void *pool_alloc(size_t size) {
  size = raise(size);
  return size ? std::malloc(size) : nullptr;
}
void *pool_alloc_zeroed(size_t size) {
  void *p = pool_alloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}
void pool_free(void *block, size_t size) {
  if (size) std::free(block);
}
void *pool_alloc_sized(size_t size) {
  auto *p = static_cast<size_t *>(pool_alloc(size + sizeof(size_t)));
  if (!p) return nullptr;
  *p = raise(size);
  return p + 1;
}
void pool_free_sized(void *block) {
  auto *p = static_cast<size_t *>(block) - 1;
  pool_free(p, *p + sizeof(size_t));
}
void *pool_heap_alloc(size_t size) { return std::malloc(size); }
size_t pool_budget_left() { return POOL_BUDGET; }
