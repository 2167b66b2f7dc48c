// The object table: ids, growth, deletion, reuse of ids, reserved ids and Base's data.
#include <string>
#include <vector>

#include "tests/objects/objects_fixture.h"

namespace {

// Each test starts from the fresh object system of ObjectsTest and adds three classes under
// world_class. They differ only in what they do with an id on release, or in logging every message
// they receive.
class ObjectTableTest : public ObjectsTest {
 protected:
  sClass *plain = nullptr;     // Base's release: ids wait for objects_delete_all
  sClass *recycled = nullptr;  // object_on_recycle: ids are reused at once
  sClass *logged = nullptr;    // records its messages
  // The base SetUp runs first, so sym_init, objects_init and objects_init_world have all run
  // before any class here is created.
  void SetUp() override {
    ObjectsTest::SetUp();
    plain = class_create(CLASS_GAME_RECORD_SIZE, "Obstacle", sizeof(sWorldData), world_class);
    recycled = class_create(CLASS_GAME_RECORD_SIZE, "Shell", sizeof(sWorldData), world_class);
    // Only this class overrides MSG_RELEASE_ID. The other two keep the release behaviour they
    // inherit, which lets the reuse cases compare the two paths.
    class_add_method(recycled, MSG_RELEASE_ID, 1, object_on_recycle);
    logged = msg_log_class_create("Logged", world_class);
  }
};

// Id 0 is never handed out and has no header. Ids count up from 1, and live_count and highest_id
// follow each creation.
TEST_F(ObjectTableTest, IdsStartAtOneInATableOf100) {
  EXPECT_EQ(object_table.capacity, OBJECT_TABLE_START);
  EXPECT_EQ(new_object(plain), 1u);
  EXPECT_EQ(new_object(plain), 2u);
  EXPECT_EQ(object_table.live_count, 2);
  EXPECT_EQ(object_table.highest_id, 2);
  EXPECT_EQ(object_class(1), plain);
  EXPECT_NE(object_data(1), nullptr);
  EXPECT_EQ(object_header(0), nullptr);
}

// The table grows when the id about to be given equals its capacity, and it grows by 128 slots
// each time. Id 99 still fits in 100 slots, but id 100 takes the table to 228. Later, id 228 takes
// it to 356.
TEST_F(ObjectTableTest, The100thObjectGrowsTheTableTo228Slots) {
  for (uint32_t i = 1; i <= 99; i++) ASSERT_EQ(new_object(plain), i);
  EXPECT_EQ(object_table.capacity, 100);
  EXPECT_EQ(new_object(plain), 100u);
  EXPECT_EQ(object_table.capacity, 228);
  EXPECT_EQ(object_table.highest_id, 100);
  EXPECT_EQ(new_object(plain), 101u);
  // Growth must copy the old entries, so every earlier id still maps to its class after the table
  // moves.
  for (uint32_t i = 1; i <= 101; i++) EXPECT_EQ(object_class(i), plain) << i;  // old slots kept
  // Filling the grown table grows it again.
  for (uint32_t i = 102; i <= 227; i++) ASSERT_EQ(new_object(plain), i);
  EXPECT_EQ(new_object(plain), 228u);
  EXPECT_EQ(object_table.capacity, 356);
}

struct ReuseCase {
  const char *name;
  bool recycle;
  uint32_t next_id;  // what the next new_object returns after deleting id 2 of 1..3
};

class ObjectReuseTest : public ObjectTableTest, public ::testing::WithParamInterface<ReuseCase> {};

// The objects are created with the parameter's class, but the probe object is always plain. So
// whether id 2 comes back depends on the deleted object's release handler, not on the new object's
// class. With recycling the next id is 2; without it, the next id is highest_id + 1, which is 4.
TEST_P(ObjectReuseTest, DeletedIdsComeBackAsTheReleaseHandlerSays) {
  sClass *cls = GetParam().recycle ? recycled : plain;
  for (int i = 0; i < 3; i++) new_object(cls);
  delete_object(2);
  EXPECT_EQ(object_header(2), nullptr);
  EXPECT_EQ(object_table.live_count, 2);
  EXPECT_EQ(new_object(plain), GetParam().next_id);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectReuseTest,
                         ::testing::Values(ReuseCase{"ShellIdReusedAtOnce", true, 2},
                                           ReuseCase{"ObstacleIdNotReused", false, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

// Odd i gives logged objects, so ids[1] and ids[3] record messages. Deleting ids[0] first leaves
// an empty slot for objects_delete_all to step over. Afterwards ids restart at 1, even though
// plain never reuses ids on its own.
TEST_F(ObjectTableTest, DeleteAllDeletesEveryObjectAndRestartsIdsAtOne) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < 5; i++) ids.push_back(new_object(i % 2 ? logged : plain));
  delete_object(ids[0]);
  objects_delete_all();
  for (uint32_t id : ids) EXPECT_EQ(object_header(id), nullptr);
  EXPECT_EQ(object_table.live_count, 0);
  EXPECT_EQ(msg_log_names(ids[1]),
            (std::vector<std::string>{"MSG_ALLOC_DATA", "MSG_INIT", "MSG_FREE_DATA", "MSG_RELEASE_ID"}));
  EXPECT_EQ(new_object(plain), 1u);
  EXPECT_EQ(new_object(plain), 2u);
}

// The already deleted id, id 0, ids beyond the table and the largest uint32 are all ignored. No
// message is sent and the counts do not change.
TEST_F(ObjectTableTest, DeletingNothingDoesNothing) {
  uint32_t id = new_object(logged);
  delete_object(id);
  msg_log_clear();
  for (uint32_t bad : {0u, id, 100u, 5000u, 0xFFFFFFFFu}) delete_object(bad);
  EXPECT_TRUE(msg_log.empty());
  EXPECT_EQ(object_table.live_count, 0);
}

// Creation sends allocation before init, and deletion sends free before release. A handler can
// therefore rely on its data existing during MSG_INIT and still existing during MSG_FREE_DATA.
TEST_F(ObjectTableTest, NewAndDeleteSendTheirMessagesInOrder) {
  uint32_t id = new_object(logged);
  EXPECT_EQ(msg_log_names(id), (std::vector<std::string>{"MSG_ALLOC_DATA", "MSG_INIT"}));
  // World's MSG_INIT (inherited) pointed the matrix at the embedded one.
  sWorldData *w = world_data(id);
  ASSERT_NE(w, nullptr);
  // After init, the matrix pointer refers to the object's own embedded matrix. Entries 0, 4 and 8
  // are set to FIX_ONE, and the base flags start at zero.
  EXPECT_EQ(w->matrix_ptr, &w->matrix);
  EXPECT_EQ(w->matrix.m[0], FIX_ONE);
  EXPECT_EQ(w->matrix.m[4], FIX_ONE);
  EXPECT_EQ(w->matrix.m[8], FIX_ONE);
  EXPECT_EQ(w->base.flags, 0u);
  msg_log_clear();
  delete_object(id);
  EXPECT_EQ(msg_log_names(id), (std::vector<std::string>{"MSG_FREE_DATA", "MSG_RELEASE_ID"}));
  EXPECT_EQ(msg_log[0].result, 1);  // Base freed the data
}

// The deleted plain object's id is not reused, so the second object gets a new slot. Its fields
// written earlier must read as zero. The pointer is fetched again because the old one belonged to
// the deleted object.
TEST_F(ObjectTableTest, ANewObjectsDataIsCleared) {
  uint32_t id = new_object(plain);
  auto *w = world_data(id);
  w->base.x = 99;
  w->sort_pos = 7;
  delete_object(id);
  uint32_t again = new_object(recycled);
  w = world_data(again);
  EXPECT_EQ(w->base.x, 0);
  EXPECT_EQ(w->sort_pos, 0);
}

// A class with no parent has no allocation or release handler. Its object still gets a header with
// null data, and deleting it still empties the slot. A message sent afterwards returns 0.
TEST_F(ObjectTableTest, ARootClassWithoutReleaseHandlerLeavesNoStaleSlot) {
  sClass *bare = class_create(CLASS_RECORD_SIZE, "Bare", 16, nullptr);
  uint32_t id = new_object(bare);
  ASSERT_NE(object_header(id), nullptr);
  EXPECT_EQ(object_data(id), nullptr);  // no allocation handler either
  delete_object(id);
  EXPECT_EQ(object_header(id), nullptr);
  EXPECT_EQ(msg_send(id, MSG_INIT), 0);
}

// A reserved id is nonzero and has no class until it is bound. Binding sends the same creation
// messages as new_object and allocates the data.
TEST_F(ObjectTableTest, AReservedIdGetsItsClassAndCreationMessages) {
  uint32_t id = object_id_reserve();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(object_class(id), nullptr);
  object_bind_reserved(id, logged, "gate1");
  EXPECT_EQ(object_class(id), logged);
  EXPECT_EQ(msg_log_names(id), (std::vector<std::string>{"MSG_ALLOC_DATA", "MSG_INIT"}));
  EXPECT_NE(object_data(id), nullptr);
}

struct ReservedCase {
  const char *name;
  int which;  // 0: id 0, 1: beyond the table, 2: a free id, 3: an id in use
  const char *text;
};

class ObjectReservedTest : public ObjectTableTest, public ::testing::WithParamInterface<ReservedCase> {};

// The live plain object is created first. That puts 50 inside the 100-slot table but unused, puts
// 1000 beyond the table, and makes live an id already taken. Each bind must fail fatally and must
// leave the live object's class untouched.
TEST_P(ObjectReservedTest, BindingAnUnusableIdIsFatal) {
  uint32_t live = new_object(plain);
  uint32_t ids[] = {0, 1000, 50, live};
  // fatal_text_of runs the call with the fatal path trapped and returns the message. Other tests
  // expect an empty string when nothing fails.
  std::string text = fatal_text_of([&] { object_bind_reserved(ids[GetParam().which], recycled, "gate1"); });
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(object_class(live), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectReservedTest,
    ::testing::Values(ReservedCase{"Zero", 0, "reserved object id invalid Shell 0- can't replace"},
                      ReservedCase{"Beyond", 1, "reserved object id invalid Shell 1000- can't replace"},
                      ReservedCase{"Free", 2, "reserved object id invalid Shell 50- can't replace"},
                      ReservedCase{
                          "InUse", 3,
                          "reserved object id already in use new Shell exist Obstacle 1 - can't replace "
                          "[Symbolic Name: gate1]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ObjectTableTest, StaticModeTakesDataFromLevelMemory) {
  // No level geometry is loaded in these tests, so level memory refuses as it does before a
  // course's geometry is read.
  level_static_mode = 1;
  std::string text = fatal_text_of([&] { new_object(plain); });
  // The global is reset before the check so that later tests run in normal mode.
  level_static_mode = 0;
  EXPECT_EQ(text, "static_level_alloc cannot be called after level loading");
}

// base_on_free returns 0 and keeps the data pointer while OBJ_STATIC is set in the base flags.
// Once the flag is clear it frees the data, nulls the pointer and returns 1. A further call finds
// nothing and returns 0.
TEST_F(ObjectTableTest, StaticDataIsNeverFreedOneByOne) {
  uint32_t id = new_object(plain);
  sObject *h = object_header(id);
  void *data = h->data;
  static_cast<sBaseData *>(data)->flags |= OBJ_STATIC;
  EXPECT_EQ(base_on_free(id, 0, 0), 0);
  EXPECT_EQ(h->data, data);
  static_cast<sBaseData *>(data)->flags &= ~OBJ_STATIC;
  EXPECT_EQ(base_on_free(id, 0, 0), 1);
  EXPECT_EQ(h->data, nullptr);
  EXPECT_EQ(base_on_free(id, 0, 0), 0);  // nothing left to free
}

}  // namespace
