// Symbol table: the one registry of names (classes, objects, sounds), matched without regard to
// case over at most SYM_NAME_MAX characters. Each symbol holds typed cells that say what its name
// stands for now. Message ids are anonymous symbols kept outside the table. "nil" means no value.
#pragma once
#include <cstdint>

constexpr int SYM_HASH_SIZE = 131;  // bucket count
constexpr int SYM_NAME_MAX = 32;    // characters compared by the table's name equality

// Cell tags.
constexpr int32_t SYM_INT = 1;       // an integer
constexpr int32_t SYM_NIL = 8;       // nothing; the value is the nil symbol itself
constexpr int32_t SYM_OBJECT = 128;  // an object id
constexpr int32_t SYM_CLASS = 4096;  // the address of an sClass

// A typed cell, passed and returned by value. The value is pointer-sized: it holds class and
// symbol addresses as well as ids and integers.
struct sSymValue {
  int32_t tag;
  intptr_t value;
};

struct sSymbol {
  sSymValue value;      // object id, integer or nil
  sSymValue cls;        // class record or nil
  sSymValue spare;      // nil; no user
  sSymValue msg_index;  // SYM_INT: the message index, 0 = none yet
  char *name;           // own pool copy of the name; null for anonymous symbols
};

// One entry of a bucket chain (newest first); it keeps its own copy of the name.
struct sSymBucket {
  sSymBucket *next;
  char *name;
  sSymbol *symbol;
};

struct sSymTable {
  sSymBucket *buckets[SYM_HASH_SIZE];
  sSymbol *nil;  // the nil symbol, in the slot after the last bucket
};

// ---- symbol state ---------------------------------------------------------------------------
extern sSymTable sym_table;     // the table of named symbols
extern sSymValue sym_nil_cell;  // (SYM_NIL, nil symbol): copied into every new symbol's cells

// Start-up entry: sym_init.
void sym_startup();
// Empties the buckets and creates and enters the nil symbol.
void sym_init();
// The nil symbol (null before sym_init).
inline sSymbol *sym_nil() { return sym_table.nil; }
// 1 when the names match over at most n characters, case-insensitively, and both end there.
int sym_name_equal(const char *a, const char *b, int n);
// Bucket index of a name: the sum of its lower-cased bytes (taken unsigned) modulo 131.
int sym_hash(const char *name);
// The symbol of the name, created and entered when absent; 0 when the pool fails or name is null.
sSymbol *sym_intern(const char *name);
// The symbol entered under the name, or 0.
sSymbol *sym_lookup(sSymTable *table, const char *name);
// Enters name -> symbol at the front of its bucket unless the name is present already.
void sym_insert(sSymTable *table, const char *name, sSymbol *symbol);
// A new unnamed symbol with nil cells and msg_index (SYM_INT, 0); 0 when the pool fails.
sSymbol *sym_new();
// A new unnamed symbol that is never entered in the table (message ids).
sSymbol *sym_new_anonymous();

// Cell makers.
sSymValue sym_value_int(int32_t n);
sSymValue sym_value_object(uint32_t id);
sSymValue sym_value_class(const void *cls);
intptr_t sym_value_of(sSymValue cell);

// Calls fn(symbol, arg) for every entered symbol, bucket 0 to 130, each chain newest first.
void sym_for_each(void (*fn)(sSymbol *symbol, void *arg), void *arg);
// Frees every bucket node, its name, its symbol and the symbol's name; the table is empty after.
// Anonymous symbols stay valid.
void sym_free_all();
// Frees a symbol and its name.
void sym_free(sSymbol *symbol);
// Frees a pooled name by its length + 1.
void sym_free_name(char *name);
// A pool copy of the text (0 when the pool fails).
char *sym_strdup(const char *text);
