// Lists: circular doubly linked lists of pointer-sized values (usually object ids) with a head
// node, built on the pool. A list is passed around as the address of its head; iterate from
// head->next while the node is not the head.
#pragma once
#include <cstdint>

struct sListNode {
  sListNode *next;
  sListNode *prev;
  uintptr_t data;  // the value; a head holds its own address here
};
using sList = sListNode;

// A new empty list, or null when out of memory.
sList *list_new();
// Pushes data at the front; the new node, or null (nothing inserted) when out of memory.
sListNode *list_push_front(uintptr_t data, sList *list);
// Inserts data before node (given the head: appends); the new node or null.
sListNode *list_insert_before(uintptr_t data, sListNode *node);
// Unlinks and frees a node (null does nothing).
void list_unlink(sListNode *node);
// Unlinks the first node holding data; nothing when absent.
void list_remove(uintptr_t data, sList *list);
// Data of the first node, which is unlinked; 0 when empty.
uintptr_t list_pop_front(sList *list);
// 1 when a node holds data.
int list_contains(uintptr_t data, sList *list);
// Number of nodes (the head is not counted).
int list_count(sList *list);
// The node holding data, or a new node pushed at the front.
sListNode *list_add_unique(uintptr_t data, sList *list);
// Unlinks every node and keeps the head; nothing unless given a head.
void list_clear(sList *list);
// list_clear, then frees the head; nothing unless given a head.
void list_destroy(sList *list);
// A node with data 0, or null.
sListNode *list_node_alloc();
// Frees a head node (null does nothing).
void list_head_free(sList *list);
// 1 when the node is a list head.
inline int list_is_head(const sListNode *n) { return n && n->data == reinterpret_cast<uintptr_t>(n); }
