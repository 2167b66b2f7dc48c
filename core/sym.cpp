// Symbol table: 131 buckets of name -> symbol, names compared without regard to case.
#include "core/sym.h"

#include <cstring>

#include "core/base/pool.h"

// ---- symbol state ---------------------------------------------------------------------------
sSymTable sym_table;                    // the buckets and the nil slot
sSymValue sym_nil_cell = {SYM_NIL, 0};  // set by sym_init

namespace {

int32_t sym_name_bytes = 0;  // pooled name bytes (nothing reads it)

}  // namespace

static inline unsigned char lower(unsigned char c) {
  // ASCII folding only: names are compared the same whatever the locale.
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

void sym_startup() { sym_init(); }

void sym_init() {
  std::memset(sym_table.buckets, 0, sizeof sym_table.buckets);
  sym_table.nil = nullptr;
  sSymbol *nil = static_cast<sSymbol *>(pool_alloc(sizeof(sSymbol)));
  if (!nil) return;
  sSymValue self = {SYM_NIL, reinterpret_cast<intptr_t>(nil)};
  nil->value = self;
  nil->cls = self;
  nil->spare = self;
  nil->msg_index = sym_value_int(0);
  nil->name = sym_strdup("nil");
  sym_insert(&sym_table, "nil", nil);
  sym_table.nil = nil;
  sym_nil_cell = self;
}

int sym_name_equal(const char *a, const char *b, int n) {
  const auto *pa = reinterpret_cast<const unsigned char *>(a);
  const auto *pb = reinterpret_cast<const unsigned char *>(b);
  int i = 0;
  for (; i < n; i++) {
    if (lower(pa[i]) != lower(pb[i])) return 0;
    if (pa[i] == 0) return 1;  // both ended together
  }
  // All n characters matched: equal only when both names end exactly here.
  return pa[i] == 0 && pb[i] == 0;
}

int sym_hash(const char *name) {
  // Bytes are summed unsigned so names holding bytes above 127 still land in a real bucket.
  uint32_t sum = 0;
  for (const auto *p = reinterpret_cast<const unsigned char *>(name); *p; p++) sum += lower(*p);
  return static_cast<int>(sum % SYM_HASH_SIZE);
}

sSymbol *sym_lookup(sSymTable *table, const char *name) {
  if (!table || !name) return nullptr;
  for (sSymBucket *b = table->buckets[sym_hash(name)]; b; b = b->next)
    if (sym_name_equal(b->name, name, SYM_NAME_MAX)) return b->symbol;
  return nullptr;
}

void sym_insert(sSymTable *table, const char *name, sSymbol *symbol) {
  if (!table || !name || sym_lookup(table, name)) return;
  auto *node = static_cast<sSymBucket *>(pool_alloc(sizeof(sSymBucket)));
  if (!node) return;
  node->name = sym_strdup(name);
  if (!node->name) {
    pool_free(node, sizeof(sSymBucket));
    return;
  }
  node->symbol = symbol;
  int h = sym_hash(name);
  node->next = table->buckets[h];
  table->buckets[h] = node;
}

sSymbol *sym_new() {
  auto *s = static_cast<sSymbol *>(pool_alloc(sizeof(sSymbol)));
  if (!s) return nullptr;
  s->value = sym_nil_cell;
  s->cls = sym_nil_cell;
  s->spare = sym_nil_cell;
  s->msg_index = sym_value_int(0);
  s->name = nullptr;
  return s;
}

sSymbol *sym_new_anonymous() { return sym_new(); }

sSymbol *sym_intern(const char *name) {
  if (!name) return nullptr;
  if (sSymbol *s = sym_lookup(&sym_table, name)) return s;
  sSymbol *s = sym_new();
  if (!s) return nullptr;
  s->name = sym_strdup(name);
  sym_insert(&sym_table, name, s);
  return s;
}

sSymValue sym_value_int(int32_t n) { return {SYM_INT, n}; }
sSymValue sym_value_object(uint32_t id) { return {SYM_OBJECT, static_cast<intptr_t>(id)}; }
sSymValue sym_value_class(const void *cls) { return {SYM_CLASS, reinterpret_cast<intptr_t>(cls)}; }
intptr_t sym_value_of(sSymValue cell) { return cell.value; }

void sym_for_each(void (*fn)(sSymbol *symbol, void *arg), void *arg) {
  if (!fn) return;
  for (int i = 0; i < SYM_HASH_SIZE; i++)
    for (sSymBucket *b = sym_table.buckets[i]; b; b = b->next) fn(b->symbol, arg);
}

void sym_free_all() {
  // Each node owns its symbol: only sym_init and sym_intern enter symbols, each a new one.
  for (int i = 0; i < SYM_HASH_SIZE; i++) {
    sSymBucket *b = sym_table.buckets[i];
    while (b) {
      sSymBucket *next = b->next;
      sym_free(b->symbol);
      sym_free_name(b->name);
      pool_free(b, sizeof(sSymBucket));
      b = next;
    }
    sym_table.buckets[i] = nullptr;
  }
  sym_table.nil = nullptr;
  sym_nil_cell = {SYM_NIL, 0};
}

void sym_free(sSymbol *symbol) {
  if (!symbol) return;
  sym_free_name(symbol->name);
  pool_free(symbol, sizeof(sSymbol));
}

void sym_free_name(char *name) {
  if (!name) return;
  size_t n = std::strlen(name) + 1;
  sym_name_bytes -= static_cast<int32_t>(n);
  pool_free(name, n);
}

char *sym_strdup(const char *text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(pool_alloc(n));
  if (!copy) return nullptr;
  std::memcpy(copy, text, n);
  sym_name_bytes += static_cast<int32_t>(n);
  return copy;
}
