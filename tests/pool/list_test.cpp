// Circular doubly linked lists with a head node, built on the pool.
#include "core/base/list.h"

#include <functional>
#include <ostream>
#include <string>

#include "tests/pool/pool_fixture.h"

namespace {

// The values of a list from front to back, checking the links both ways on the way.
std::vector<uintptr_t> values(sList *list) {
  // Walks from the head's next node until it is back at the head. At each node it checks that both
  // neighbours point back and that the node is not a head; at the end it checks that the tail
  // links to the head.
  std::vector<uintptr_t> out;
  for (sListNode *n = list->next; n != list; n = n->next) {
    EXPECT_EQ(n->next->prev, n);
    EXPECT_EQ(n->prev->next, n);
    EXPECT_FALSE(list_is_head(n));
    out.push_back(n->data);
  }
  EXPECT_EQ(list->prev->next, list);
  return out;
}

// Inserting before the head appends, so the list keeps the order of items.
sList *make(std::initializer_list<uintptr_t> items) {
  sList *list = list_new();
  for (uintptr_t v : items) list_insert_before(v, list);
  return list;
}

using V = std::vector<uintptr_t>;

// One list operation: the starting values, the operation with the value it should return, and the
// values it should leave.
struct ListCase {
  const char *name;
  V start;
  std::function<uintptr_t(sList *)> op;  // the operation; its result (0 when it has none)
  uintptr_t result;
  V after;
};

// Lets gtest print a failing case by its name.
std::ostream &operator<<(std::ostream &os, const ListCase &c) { return os << c.name; }

class ListOpTest : public PoolTest, public ::testing::WithParamInterface<ListCase> {};

// Builds the list, runs the operation, and checks its result, the values, the count and the head.
// Destroying the list must then return every node and the head to the pool.
TEST_P(ListOpTest, Operation) {
  const ListCase &c = GetParam();
  sList *list = list_new();
  ASSERT_NE(list, nullptr);
  for (uintptr_t v : c.start) list_insert_before(v, list);
  EXPECT_EQ(c.op(list), c.result);
  EXPECT_EQ(values(list), c.after);
  EXPECT_EQ(list_count(list), static_cast<int>(c.after.size()));
  EXPECT_TRUE(list_is_head(list));
  list_destroy(list);
  EXPECT_EQ(pool_stats.list_nodes, 0u) << "every node and the head went back to the pool";
  EXPECT_EQ(pool_stats.in_use, 0u);
}

// Maps a null node to 0, so a failed insert shows as result 0 rather than crashing.
uintptr_t data_of(sListNode *n) { return n ? n->data : 0; }

const uintptr_t A = 1, B = 2, X = 99;
// The largest value a node can hold, to show that values keep their full width.
const uintptr_t BIG = UINTPTR_MAX;  // values are pointer-sized

INSTANTIATE_TEST_SUITE_P(
    Cases, ListOpTest,
    ::testing::Values(
        ListCase{"InsertBeforeHeadAppends",
                 {A, B},
                 [](sList *l) { return data_of(list_insert_before(X, l)); },
                 X,
                 {A, B, X}},
        ListCase{"InsertBeforeNode",
                 {A, B},
                 [](sList *l) { return data_of(list_insert_before(X, l->prev)); },
                 X,
                 {A, X, B}},
        ListCase{"PushFront", {A, B}, [](sList *l) { return data_of(list_push_front(X, l)); }, X, {X, A, B}},
        ListCase{
            "PushFrontOnEmpty", {}, [](sList *l) { return data_of(list_push_front(BIG, l)); }, BIG, {BIG}},
        ListCase{"PopFront", {A, B}, [](sList *l) { return list_pop_front(l); }, A, {B}},
        ListCase{"PopFrontOnEmpty", {}, [](sList *l) { return list_pop_front(l); }, 0, {}},
        ListCase{"RemoveFirstMatchOnly",
                 {A, B, A},
                 [](sList *l) {
                   // Of the two nodes holding A, only the one nearer the front is unlinked,
                   // leaving {B, A}.
                   list_remove(A, l);
                   return uintptr_t{0};
                 },
                 0,
                 {B, A}},
        ListCase{"RemoveAbsent",
                 {A, B},
                 [](sList *l) {
                   list_remove(X, l);
                   return uintptr_t{0};
                 },
                 0,
                 {A, B}},
        ListCase{"RemoveNeverTakesTheHead",
                 {A},
                 [](sList *l) {
                   // A head's data is its own address, so this value would match the head; the
                   // list is left as it was.
                   list_remove(reinterpret_cast<uintptr_t>(l), l);
                   return uintptr_t{0};
                 },
                 0,
                 {A}},
        ListCase{
            "ContainsPresent", {A, B}, [](sList *l) { return uintptr_t(list_contains(B, l)); }, 1, {A, B}},
        ListCase{
            "ContainsAbsent", {A, B}, [](sList *l) { return uintptr_t(list_contains(X, l)); }, 0, {A, B}},
        ListCase{"ContainsNeverSeesTheHead",
                 {A},
                 [](sList *l) { return uintptr_t(list_contains(reinterpret_cast<uintptr_t>(l), l)); },
                 0,
                 {A}},
        ListCase{"AddUniquePresentReturnsItsNode",
                 {A, B},
                 [](sList *l) { return uintptr_t(list_add_unique(B, l) == l->prev); },
                 1,
                 {A, B}},
        ListCase{"AddUniqueAbsentPushesFront",
                 {A, B},
                 [](sList *l) { return data_of(list_add_unique(X, l)); },
                 X,
                 {X, A, B}},
        ListCase{"UnlinkNode",
                 {A, B},
                 [](sList *l) {
                   // l->next is the node holding A.
                   list_unlink(l->next);
                   return uintptr_t{0};
                 },
                 0,
                 {B}},
        ListCase{"UnlinkNull",
                 {A},
                 [](sList *) {
                   list_unlink(nullptr);
                   return uintptr_t{0};
                 },
                 0,
                 {A}},
        ListCase{"Clear",
                 {A, B, X},
                 [](sList *l) {
                   list_clear(l);
                   return uintptr_t{0};
                 },
                 0,
                 {}},
        ListCase{"ClearGivenANodeDoesNothing",
                 {A, B},
                 [](sList *l) {
                   // list_clear needs the head; given a node, it neither empties nor unlinks
                   // anything.
                   list_clear(l->next);
                   return uintptr_t{0};
                 },
                 0,
                 {A, B}},
        ListCase{"DestroyGivenANodeDoesNothing",
                 {A, B},
                 [](sList *l) {
                   // Both calls do nothing: neither a non-head node nor null is freed.
                   list_destroy(l->next);
                   list_destroy(nullptr);
                   return uintptr_t{0};
                 },
                 0,
                 {A, B}}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

}  // namespace

// Two values make three pool blocks, the head and two nodes. A node from list_node_alloc starts
// with data 0, and list_head_free gives it back. Unlinking a node also returns it, which brings
// the count from 3 to 2.
TEST_F(PoolTest, ListNodesArePoolBlocks) {
  sList *list = make({A, B});
  EXPECT_EQ(pool_stats.list_nodes, 3u);
  EXPECT_EQ(pool_stats.in_use, 3 * sizeof(sListNode));
  EXPECT_EQ(list->data, reinterpret_cast<uintptr_t>(list)) << "a head holds its own address";
  sListNode *n = list_node_alloc();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->data, 0u);
  list_head_free(n);
  list_head_free(nullptr);
  list_unlink(list->next);
  EXPECT_EQ(pool_stats.list_nodes, 2u);
  list_destroy(list);
  EXPECT_EQ(pool_stats.list_nodes, 0u);
  EXPECT_EQ(pool_stats.in_use, 0u);
}

// When the pool is spent, operations that need a node return null and change nothing.
TEST_F(PoolTest, ListOperationsChangeNothingWhenThePoolFails) {
  // After fill_budget, no free block is left and no budget remains to carve, so any request for a
  // new node fails.
  sList *list = make({A, B});
  fill_budget();
  EXPECT_EQ(list_push_front(X, list), nullptr);
  EXPECT_EQ(list_insert_before(X, list), nullptr);
  EXPECT_EQ(list_add_unique(X, list), nullptr);
  // A value already on the list returns its existing node, so no allocation is needed.
  EXPECT_EQ(list_add_unique(A, list), list->next) << "a present value needs no node";
  EXPECT_EQ(list_new(), nullptr);
  EXPECT_EQ(list_node_alloc(), nullptr);
  EXPECT_EQ(values(list), (V{A, B}));
  EXPECT_EQ(pool_stats.list_nodes, 3u);

  // Popping frees A's node. That is the only free block, and it serves the push that follows.
  EXPECT_EQ(list_pop_front(list), A);  // its node goes back to the pool and serves the next push
  EXPECT_NE(list_push_front(X, list), nullptr);
  EXPECT_EQ(values(list), (V{X, B}));
  list_destroy(list);
}
