/*
 * Builds circular doubly linked lists from pool-allocated nodes, with a head node that marks
 * itself by storing its own address as data. Every insertion goes through link_between and every
 * removal through list_unlink, which keep pool_stats.list_nodes in step with the live nodes, heads
 * included.
 */
#include "core/base/list.h"

#include "core/base/pool.h"

sListNode *list_node_alloc() {
  auto *n = static_cast<sListNode *>(pool_alloc(sizeof(sListNode)));
  if (n) {
    n->next = n->prev = nullptr;
    n->data = 0;
    pool_stats.list_nodes++;
  }
  return n;
}

void list_head_free(sList *list) {
  if (!list) return;
  pool_free(list, sizeof(sListNode));
  pool_stats.list_nodes--;
}

sList *list_new() {
  sListNode *h = list_node_alloc();
  if (!h) return nullptr;
  h->next = h->prev = h;
  // list_is_head tests for this self-reference, so clear and destroy ignore anything that is not a
  // head.
  h->data = reinterpret_cast<uintptr_t>(h);
  return h;
}

// Links a new node holding data between a and b (a->next == b).
static sListNode *link_between(uintptr_t data, sListNode *a, sListNode *b) {
  sListNode *n = list_node_alloc();
  if (!n) return nullptr;
  n->data = data;
  n->prev = a;
  n->next = b;
  // a must directly precede b; both links are rewired so forward and backward walks stay
  // consistent.
  a->next = n;
  b->prev = n;
  return n;
}

sListNode *list_push_front(uintptr_t data, sList *list) { return link_between(data, list, list->next); }

sListNode *list_insert_before(uintptr_t data, sListNode *node) {
  return link_between(data, node->prev, node);
}

void list_unlink(sListNode *node) {
  if (!node) return;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  // Data is cleared before the node goes back to the pool.
  node->data = 0;
  pool_free(node, sizeof(sListNode));
  pool_stats.list_nodes--;
}

static sListNode *find(uintptr_t data, sList *list) {
  for (sListNode *n = list->next; n != list; n = n->next)
    if (n->data == data) return n;
  return nullptr;
}

// When data is absent, find returns null and list_unlink ignores it.
void list_remove(uintptr_t data, sList *list) { list_unlink(find(data, list)); }

uintptr_t list_pop_front(sList *list) {
  sListNode *n = list->next;
  // An empty list returns 0, which cannot be told apart from a stored 0.
  if (n == list) return 0;
  uintptr_t d = n->data;
  list_unlink(n);
  return d;
}

int list_contains(uintptr_t data, sList *list) { return find(data, list) != nullptr; }

int list_count(sList *list) {
  int c = 0;
  for (sListNode *n = list->next; n != list; n = n->next) c++;
  return c;
}

sListNode *list_add_unique(uintptr_t data, sList *list) {
  sListNode *n = find(data, list);
  // Adds no duplicate: an existing node is returned; otherwise the value goes to the front.
  return n ? n : list_push_front(data, list);
}

void list_clear(sList *list) {
  if (!list_is_head(list)) return;
  while (list->next != list) list_unlink(list->next);
}

void list_destroy(sList *list) {
  if (!list_is_head(list)) return;
  list_clear(list);
  list_head_free(list);
}
