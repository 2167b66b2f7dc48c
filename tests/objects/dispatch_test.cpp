// Classes and dispatch: inheritance by copying the parent's table, overriding, super calls,
// handler tables growing in steps of 25, unhandled messages.
#include <string>
#include <vector>

#include "tests/objects/objects_fixture.h"

namespace {

// Handlers append their names here so a test can check which ran and in what order;
// DispatchTest::SetUp clears it.
std::vector<std::string> trace;

// Returns 100 plus the first argument, so a send with 5 answers 105; the other handlers answer
// fixed numbers (200, 300, 201) that show which slot was used.
int parent_hit(uint32_t, intptr_t a, intptr_t) {
  trace.push_back("P.hit");
  return 100 + static_cast<int>(a);
}
int parent_fire(uint32_t, intptr_t, intptr_t) { return 200; }
int parent_late(uint32_t, intptr_t, intptr_t) { return 300; }
int child_fire(uint32_t, intptr_t, intptr_t) { return 201; }
// Packs the id and both arguments into one number: id 7 with arguments 3 and 4 gives 70000 + 300 +
// 4 = 70304.
int args_sum(uint32_t id, intptr_t a, intptr_t b) { return static_cast<int>(id * 10000 + a * 100 + b); }

class DispatchTest : public ObjectsTest {
 protected:
  sClass *parent = nullptr, *child = nullptr, *grandchild = nullptr;
  // Parent gets MSG_HIT and MSG_FIRE before Child is created, so Child's copied table holds both;
  // Child overrides MSG_FIRE before Grandchild copies it.
  void SetUp() override {
    ObjectsTest::SetUp();
    trace.clear();
    parent = class_create(CLASS_GAME_RECORD_SIZE, "Parent", sizeof(sWorldData), world_class);
    class_add_method(parent, MSG_HIT, 2, parent_hit);
    class_add_method(parent, MSG_FIRE, 1, parent_fire);
    child = class_create(CLASS_GAME_RECORD_SIZE, "Child", sizeof(sWorldData), parent);
    class_add_method(child, MSG_FIRE, 1, child_fire);
    grandchild = class_create(CLASS_GAME_RECORD_SIZE, "Grandchild", sizeof(sWorldData), child);
    // Added after the children were created: they do not see it.
    class_add_method(parent, MSG_TURBO, 1, parent_late);
  }
};

// The message is held as the address of its global because the global's value is set at run time,
// after this table is built; it is read when the case runs.
struct SendCase {
  const char *cls;
  sSymbol **message;
  int result;
};

class DispatchSendTest : public DispatchTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(DispatchSendTest, TheClassTableDecides) {
  const SendCase &c = GetParam();
  uint32_t id = new_object(class_find(c.cls));
  ASSERT_NE(id, 0u);
  // Each case sends 5 as the first argument, which is why an inherited MSG_HIT answers 105.
  EXPECT_EQ(msg_send1(id, *c.message, 5), c.result) << c.cls << " " << msg_name(*c.message);
  // After the outermost send returns, the current message index is back to 0.
  EXPECT_EQ(current_msg_index, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchSendTest,
    ::testing::Values(SendCase{"Parent", &MSG_HIT, 105}, SendCase{"Child", &MSG_HIT, 105},  // inherited
                      SendCase{"Grandchild", &MSG_HIT, 105}, SendCase{"Parent", &MSG_FIRE, 200},
                      SendCase{"Child", &MSG_FIRE, 201},       // overridden
                      SendCase{"Grandchild", &MSG_FIRE, 201},  // the override is inherited
                      SendCase{"Parent", &MSG_TURBO, 300},
                      SendCase{"Child", &MSG_TURBO, 0},  // added to the parent after the child existed
                      SendCase{"Grandchild", &MSG_TURBO, 0},
                      SendCase{"Child", &MSG_SPARE_27, 0},       // never registered by any class: index 0
                      SendCase{"Child", &MSG_BEFORE_READ, 0}));  // World's empty slot

TEST_F(DispatchTest, ArgumentsArriveInTheirSlotsAndUnfilledSlotsAreZero) {
  // MSG_BLAST is registered with three arguments so that both argument slots reach the handler.
  sClass *k = class_create(CLASS_RECORD_SIZE, "ArgSum", sizeof(sWorldData), world_class);
  class_add_method(k, MSG_BLAST, 3, args_sum);
  uint32_t id = new_object(k);
  // msg_send2 fills both slots, msg_send1 leaves the second at 0 and msg_send both: 304, 300 and 0
  // above id * 10000.
  EXPECT_EQ(msg_send2(id, MSG_BLAST, 3, 4), static_cast<int>(id * 10000 + 304));
  EXPECT_EQ(msg_send1(id, MSG_BLAST, 3), static_cast<int>(id * 10000 + 300));
  EXPECT_EQ(msg_send(id, MSG_BLAST), static_cast<int>(id * 10000));
}

// A handler that sends a message to another object and then calls its parent's handler.
uint32_t other_object = 0;
// Filled in by the handlers below so the test can see the current message index at each point of a
// nested send.
sClass *nested_parent = nullptr;
int32_t index_seen_in_other = -1;
int32_t index_after_nested = -1;

int other_fire(uint32_t, intptr_t, intptr_t) {
  index_seen_in_other = current_msg_index;
  trace.push_back("other.fire");
  return 9;
}
// With a = 2: the nested MSG_FIRE answers 9, the parent's MSG_HIT answers 102, so the result is
// 102 * 1000 + 9 = 102009. super_call1 finds the parent's slot by the current message index, so
// the nested send must have put MSG_HIT's index back.
int nested_child_hit(uint32_t id, intptr_t a, intptr_t) {
  trace.push_back("C.hit");
  int r = msg_send(other_object, MSG_FIRE);
  index_after_nested = current_msg_index;
  return super_call1(nested_parent, id, a) * 1000 + r;
}

TEST_F(DispatchTest, SuperCallAfterANestedSendReachesTheParentHandlerOfTheOwnMessage) {
  nested_parent = parent;
  sClass *c = class_create(CLASS_GAME_RECORD_SIZE, "Nested", sizeof(sWorldData), parent);
  class_add_method(c, MSG_HIT, 2, nested_child_hit);
  sClass *o = class_create(CLASS_GAME_RECORD_SIZE, "Other", sizeof(sWorldData), world_class);
  class_add_method(o, MSG_FIRE, 1, other_fire);
  other_object = new_object(o);
  uint32_t id = new_object(c);
  EXPECT_EQ(msg_send1(id, MSG_HIT, 2), 102 * 1000 + 9);
  EXPECT_EQ(index_seen_in_other, MSG_FIRE->msg_index.value);
  EXPECT_EQ(index_after_nested, MSG_HIT->msg_index.value);
  EXPECT_EQ(trace, (std::vector<std::string>{"C.hit", "other.fire", "P.hit"}));
  EXPECT_EQ(current_msg_index, 0);
}

int32_t index_inside = -1;
int32_t index_after_unhandled = -1;
int32_t super_of_root = -1;
// Inside its own MSG_FIRE, sends itself a message it has no handler for and calls Base, which has
// no MSG_FIRE; both must answer 0 without changing the current index.
int probe_fire(uint32_t id, intptr_t, intptr_t) {
  index_inside = current_msg_index;
  EXPECT_EQ(msg_send(id, MSG_UFO_HIT), 0);  // this class has no handler for it
  index_after_unhandled = current_msg_index;
  super_of_root = super_call(base_class, id);  // Base has no MSG_FIRE handler
  return 1;
}

TEST_F(DispatchTest, UnhandledMessagesReturnZeroAndLeaveTheCurrentIndex) {
  // Probe is created before Late registers MSG_UFO_HIT, so Probe's table ends below that message's
  // index and the send has to treat an index past max_msg_index as unhandled.
  sClass *probe = class_create(CLASS_RECORD_SIZE, "Probe", sizeof(sWorldData), world_class);
  class_add_method(probe, MSG_FIRE, 1, probe_fire);
  sClass *late = class_create(CLASS_RECORD_SIZE, "Late", sizeof(sWorldData), world_class);
  class_add_method(late, MSG_UFO_HIT, 1, parent_late);  // a higher index than Probe's table covers
  ASSERT_GT(MSG_UFO_HIT->msg_index.value, probe->max_msg_index);
  uint32_t id = new_object(probe);
  EXPECT_EQ(msg_send(id, MSG_FIRE), 1);
  EXPECT_EQ(index_inside, MSG_FIRE->msg_index.value);
  EXPECT_EQ(index_after_unhandled, index_inside);
  EXPECT_EQ(super_of_root, 0);
  EXPECT_EQ(msg_send(id, MSG_UFO_HIT), 0);
  EXPECT_EQ(current_msg_index, 0);
  // A super call with no class also answers 0.
  EXPECT_EQ(super_call(nullptr, id), 0);
}

TEST_F(DispatchTest, SendsToIdsWithoutAnObjectAreAnsweredWithZero) {
  uint32_t id = new_object(parent);
  delete_object(id);
  // The cases are 0, an id just deleted, an id never handed out and the largest value; none
  // reaches a handler, so trace stays empty.
  for (uint32_t bad : {0u, id, 5000u, 0xFFFFFFFFu}) EXPECT_EQ(msg_send1(bad, MSG_HIT, 1), 0);
  EXPECT_TRUE(trace.empty());
}

TEST_F(DispatchTest, HandlerTablesGrowInStepsOf25) {
  // A root class starts with 25 slots; messages get indexes in the order of first registration.
  sClass *root = class_create(CLASS_RECORD_SIZE, "Root", sizeof(sBaseData), nullptr);
  EXPECT_EQ(root->method_capacity, 25);
  std::vector<sSymbol *> extra;
  // Registers anonymous messages on World until index 30 has been handed out, the first index that
  // does not fit 25 slots.
  while (msg_index_next <= 30) {
    extra.push_back(sym_new_anonymous());
    class_add_method(world_class, extra.back(), 1, parent_fire);  // takes the next index
  }
  sSymbol *m30 = extra.back();
  ASSERT_EQ(m30->msg_index.value, 30);
  EXPECT_EQ(root->method_capacity, 25);
  // MSG_ALLOC_DATA's index lies below 25, so it fits the first 25 slots.
  class_add_method(root, MSG_ALLOC_DATA, 1, base_on_alloc);  // a low index: no growth
  EXPECT_EQ(root->method_capacity, 25);
  // Index 30 needs a 31st slot, so the table grows one step of 25 to 50; the old slots are copied
  // and the new ones start empty.
  class_add_method(root, m30, 1, child_fire);
  EXPECT_EQ(root->method_capacity, 50);
  EXPECT_EQ(root->max_msg_index, 30);
  EXPECT_EQ(root->methods[MSG_ALLOC_DATA->msg_index.value], base_on_alloc);  // old slots copied
  for (int i = 0; i < 50; i++) {
    if (i != 30 && i != MSG_ALLOC_DATA->msg_index.value) {
      EXPECT_EQ(root->methods[i], nullptr) << i;
    }
  }
  uint32_t id = new_object(root);
  EXPECT_EQ(msg_send(id, m30), 201);

  // A child copies the grown table; index 50 grows it to 75.
  sClass *kid = class_create(CLASS_RECORD_SIZE, "Kid", sizeof(sBaseData), root);
  EXPECT_EQ(kid->method_capacity, 50);
  // Index 50 needs 51 slots, one more than the kid's 50, so registering it grows the kid's table
  // to 75.
  while (msg_index_next <= 50) {
    extra.push_back(sym_new_anonymous());
    class_add_method(world_class, extra.back(), 1, parent_fire);
  }
  class_add_method(kid, extra.back(), 2, parent_late);
  EXPECT_EQ(kid->method_capacity, 75);
  EXPECT_EQ(kid->max_msg_index, 50);
  EXPECT_EQ(root->method_capacity, 50);  // the parent is untouched
  uint32_t kid_id = new_object(kid);
  EXPECT_EQ(msg_send(kid_id, m30), 201);
  EXPECT_EQ(msg_send(kid_id, extra.back()), 300);
  // Root's table still ends at 30, so index 50 is past its max_msg_index and the send answers 0.
  EXPECT_EQ(msg_send(id, extra.back()), 0);
  delete_object(id);
  delete_object(kid_id);
  // The anonymous messages are freed here because the test made them.
  for (sSymbol *s : extra) sym_free(s);
}

TEST_F(DispatchTest, TheFirstRegistrationFixesIndexAndArgumentCount) {
  // Base and World registered first, in their order.
  const std::vector<std::pair<sSymbol **, int32_t>> expect = {
      {&MSG_ALLOC_DATA, 1},  {&MSG_FREE_DATA, 1},  {&MSG_RELEASE_ID, 1},  {&MSG_INIT, 1},
      {&MSG_ACTIVATE, 1},    {&MSG_DEACTIVATE, 1}, {&MSG_SPARE_32, 2},    {&MSG_KILL, 1},
      {&MSG_READ_WORLD, 2},  {&MSG_PARAMS, 2},     {&MSG_WRITE_WORLD, 2}, {&MSG_WRITE_PARAMS, 2},
      {&MSG_BEFORE_READ, 1}, {&MSG_AFTER_READ, 1}};
  // Index 0 is reserved: the message of index i + 1 is the i-th entry, and msg_index_message[0]
  // stays empty.
  for (size_t i = 0; i < expect.size(); i++) {
    const int32_t index = static_cast<int32_t>(i + 1);
    EXPECT_EQ((*expect[i].first)->msg_index.value, index) << msg_name(*expect[i].first);
    EXPECT_EQ(msg_index_message[index], *expect[i].first);
    EXPECT_EQ(msg_index_arg_count[index], expect[i].second);
  }
  // Fixture classes: MSG_HIT then MSG_FIRE, then MSG_TURBO.
  EXPECT_EQ(MSG_HIT->msg_index.value, 15);
  EXPECT_EQ(msg_index_arg_count[15], 2);
  // Registering MSG_HIT again with three arguments keeps both its index and the count of 2 fixed
  // at its first registration.
  class_add_method(child, MSG_HIT, 3, parent_late);  // a later count is not recorded
  EXPECT_EQ(msg_index_arg_count[15], 2);
  EXPECT_EQ(MSG_HIT->msg_index.value, 15);
  EXPECT_EQ(msg_index_message[0], nullptr);
}

TEST_F(DispatchTest, NullHandlerEmptiesASlot) {
  uint32_t id = new_object(grandchild);
  // Putting null into Grandchild's slot removes the MSG_HIT it inherited, and the send then
  // answers 0.
  class_add_method(grandchild, MSG_HIT, 2, nullptr);
  EXPECT_EQ(msg_send1(id, MSG_HIT, 1), 0);
}

TEST_F(DispatchTest, ClassRecordsKeepSixteenCharactersOfTheirName) {
  sClass *c = class_create(CLASS_RECORD_SIZE, "ABCDEFGHIJKLMNOPQRS", 40, nullptr);
  // The record keeps only CLASS_NAME_MAX characters, while class_find goes by the symbol holding
  // the whole name; so the cut-off 16-letter name finds no class.
  EXPECT_EQ(std::string(c->name, CLASS_NAME_MAX), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(class_find("abcdefghijklmnopqrs"), c);  // the symbol has the whole name
  EXPECT_EQ(class_find("ABCDEFGHIJKLMNOP"), nullptr);
  EXPECT_EQ(class_find("nil"), nullptr);
  EXPECT_EQ(class_find("NoSuchClass"), nullptr);
  EXPECT_EQ(c->record_size, CLASS_RECORD_SIZE);
  EXPECT_EQ(c->instance_size, 40);
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_EQ(c->spare, 0);
}

TEST_F(DispatchTest, AChildCopiesItsParentsWholeRecordWithTheClassData) {
  *class_data(parent) = 77;
  sClass *c = class_create(CLASS_GAME_RECORD_SIZE, "Copy", 96, parent);
  EXPECT_EQ(*class_data(c), 77);
  EXPECT_EQ(c->parent, parent);
  EXPECT_EQ(c->record_size, CLASS_GAME_RECORD_SIZE);
  EXPECT_EQ(c->max_msg_index, parent->max_msg_index);
  // The child's table is a separate copy, which is why methods added to the parent later do not
  // reach it.
  EXPECT_NE(c->methods, parent->methods);
  // A record smaller than the parent's is raised so that the copy fits.
  sClass *small = class_create(CLASS_RECORD_SIZE, "Small", 96, parent);
  EXPECT_EQ(small->record_size, CLASS_GAME_RECORD_SIZE);
}

TEST_F(DispatchTest, TheRegistryListsClassesFromEntryOne) {
  // Entry 0 stays empty; classes follow in the order they were created, so Parent, Child and
  // Grandchild from SetUp take entries 3 to 5 and the next free entry is 6.
  EXPECT_EQ(class_registry[0], nullptr);
  EXPECT_EQ(class_registry[1], base_class);
  EXPECT_EQ(class_registry[2], world_class);
  EXPECT_EQ(class_registry[3], parent);
  EXPECT_EQ(class_registry[4], child);
  EXPECT_EQ(class_registry[5], grandchild);
  EXPECT_EQ(class_registry_next, 6);
}

}  // namespace
