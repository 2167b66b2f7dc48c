// Network ids of own shells and mines, and per player the table from a player's ids to the local
// object standing for it (the own objects, and proxies of other players' shells and mines).
#include "frontend/net/net_ids.h"

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"

namespace {

// Bucket count; a power of two, so netobj_id & (BUCKETS - 1) picks the bucket: id 70 lands in
// bucket 6, beside id 6.
constexpr int BUCKETS = 64;

struct Node {
  Node *next;
  uint32_t object;
  uint8_t netobj_id;
};
static_assert(sizeof(Node) <= 2048);

// One player's id-to-object map; a table whose player is 0 counts as free, and reset_netobj_ids
// frees every table with all of its nodes.
struct Table {
  uint32_t player;  // 0 = free
  Node *bucket[BUCKETS];
};

Table tables[NET_MAX_ID_TABLES];
sList *free_ids = nullptr;

Node *new_node() {
  // Nodes hold a pointer, so they are the pool's pointer-sized form of the 9-byte record.
  void *p = pool_alloc(sizeof(Node));
  if (!p) fatal_error("Network table node: out of memory");
  return static_cast<Node *>(p);
}
void free_node(Node *n) { pool_free(n, sizeof(Node)); }

}  // namespace

void reset_netobj_ids() {
  for (Table &t : tables) {
    t.player = 0;
    for (Node *&head : t.bucket) {
      while (head) {
        Node *next = head->next;
        free_node(head);
        head = next;
      }
    }
  }
  if (!free_ids) free_ids = list_new();
  list_clear(free_ids);
  // Refills the free list with ids 0 to 254, so a fresh session can hand out 255 ids before
  // alloc_netobj_id becomes fatal.
  for (uint32_t i = 0; i < 255; i++) list_insert_before(i, free_ids);
}

uint8_t alloc_netobj_id() {
  if (!free_ids || list_count(free_ids) == 0) fatal_error("No free netobj_ids!");
  return static_cast<uint8_t>(list_pop_front(free_ids));
}

void free_netobj_id(uint32_t id) {
  // Only the low byte counts, so 0x105 returns id 5; an id already on the free list is not added a
  // second time.
  id &= 0xFF;
  if (!free_ids) free_ids = list_new();
  if (!list_contains(id, free_ids)) list_insert_before(id, free_ids);
}

int net_free_id_count() { return free_ids ? list_count(free_ids) : 0; }

// Returns the player's table, or claims the first free one for a new player; fatal when all
// NET_MAX_ID_TABLES tables belong to other players.
static Table *find_table(uint32_t player) {
  Table *first_free = nullptr;
  for (Table &t : tables) {
    if (t.player == player && player != 0) return &t;
    if (!first_free && t.player == 0) first_free = &t;
  }
  if (!first_free) fatal_error("No free sNetHashTables!");
  first_free->player = player;
  return first_free;
}

int find_net_hash_table(uint32_t player) { return static_cast<int>(find_table(player) - tables); }

void net_hash_insert(uint32_t player, uint32_t object, uint8_t netobj_id) {
  Table *t = find_table(player);
  Node *n = new_node();
  n->object = object;
  n->netobj_id = netobj_id;
  // New nodes go to the head of the bucket, so with two entries for one id, lookup and remove find
  // the later one first.
  Node *&head = t->bucket[netobj_id & (BUCKETS - 1)];
  n->next = head;
  head = n;
}

void net_hash_remove(uint32_t player, uint8_t netobj_id) {
  Table *t = find_table(player);
  for (Node **link = &t->bucket[netobj_id & (BUCKETS - 1)]; *link; link = &(*link)->next) {
    if ((*link)->netobj_id != netobj_id) continue;
    Node *gone = *link;
    *link = gone->next;
    free_node(gone);
    return;
  }
}

// Returns 0 when the player's table has no entry for the id.
uint32_t net_hash_lookup(uint32_t player, uint8_t netobj_id) {
  Table *t = find_table(player);
  for (Node *n = t->bucket[netobj_id & (BUCKETS - 1)]; n; n = n->next)
    if (n->netobj_id == netobj_id) return n->object;
  return 0;
}

// Takes a free id and records the object in the own player's table, so own shells and mines are
// found the same way as proxies.
uint8_t register_local_netobj(uint32_t object) {
  const uint8_t id = alloc_netobj_id();
  net_hash_insert(net_own_id, object, id);
  return id;
}
