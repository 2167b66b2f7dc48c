// The world lists: the update pass while objects change the active list under it, scheduling,
// and the flush.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/param.h"
#include "tests/objects/objects_fixture.h"

namespace {

// What an object does in its MSG_UPDATE handler, by id.
std::map<uint32_t, std::function<void(uint32_t)>> on_update;
// Ids in the order their MSG_UPDATE handler ran, across the whole pass; SetUp empties it, as it
// does on_update, so no test sees another's actions.
std::vector<uint32_t> updated;

// The MSG_UPDATE method of the Actor class: it records the id first and then runs any action set
// for that id. So an object counts as updated even when its own action deactivates, kills or
// deletes it, which is why "DeactivatesItself" still lists 3 as updated.
int actor_update(uint32_t id, intptr_t, intptr_t) {
  updated.push_back(id);
  auto it = on_update.find(id);
  if (it != on_update.end()) it->second(id);
  return 1;
}

// Gives each test a logging world class whose objects record their updates and messages, plus
// helpers to make active objects and read their flags.
class WorldTest : public ObjectsTest {
 protected:
  // A world class that keeps a game-sized class record and an sWorldData per object, and handles
  // MSG_UPDATE with actor_update.
  sClass *actor = nullptr;
  sClass *logged = nullptr;
  void SetUp() override {
    ObjectsTest::SetUp();
    on_update.clear();
    updated.clear();
    actor = class_create(CLASS_GAME_RECORD_SIZE, "Actor", sizeof(sWorldData), world_class);
    class_add_method(actor, MSG_UPDATE, 1, actor_update);
    // Objects of this class record each message they get in msg_log, and inherit actor_update
    // through Actor. The "ActivatesANewObject" case looks it up by this name.
    logged = msg_log_class_create("Logged", actor);
  }
  // n active objects of the logging class, ids 1..n.
  std::vector<uint32_t> active(int n) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < n; i++) {
      uint32_t id = new_object(logged);
      world_activate(id);
      ids.push_back(id);
    }
    // Drops the activation messages, so each test's log starts with what the test itself does.
    msg_log_clear();
    return ids;
  }
  // Reads the OBJ_ACTIVE and OBJ_PENDING bits straight from the object's world data.
  static uint32_t flags(uint32_t id) { return world_data(id)->base.flags; }
};

// One update-pass scenario: an action installed before the pass, then the expected update order
// and the resulting active list.
struct PassCase {
  const char *name;
  // What object `who` (1-based among five) does during its update.
  std::function<void(const std::vector<uint32_t> &)> setup;
  std::vector<uint32_t> updated;  // ids updated in the pass
  std::vector<uint32_t> after;    // the active list after the pass
};

class WorldPassTest : public WorldTest, public ::testing::WithParamInterface<PassCase> {};

// Five objects, ids 1 to 5, are active. The case installs its actions, then a single
// world_update_all runs. The test checks which ids were updated in which order, and what is left
// on the active list.
TEST_P(WorldPassTest, TheUpdatePassSurvivesChangesToTheActiveList) {
  std::vector<uint32_t> ids = active(5);
  GetParam().setup(ids);
  world_update_all();
  EXPECT_EQ(updated, GetParam().updated);
  EXPECT_EQ(list_ids(world_active_list), GetParam().after);
  // When the pass ends, the cursor it keeps to the next node must be cleared, even if that next
  // node was unlinked during the pass.
  EXPECT_EQ(world_update_next, nullptr);
}

// Holds the id made during "ActivatesANewObject"; it is 6, the next id after the five active
// objects.
uint32_t spawned = 0;

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldPassTest,
    ::testing::Values(
        PassCase{"Plain", [](const auto &) {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        PassCase{"DeactivatesItself",
                 [](const auto &) { on_update[3] = [](uint32_t id) { msg_send(id, MSG_DEACTIVATE); }; },
                 {1, 2, 3, 4, 5},
                 {1, 2, 4, 5}},
        PassCase{"DeactivatesTheNext",
                 [](const auto &) { on_update[3] = [](uint32_t) { msg_send(4, MSG_DEACTIVATE); }; },
                 {1, 2, 3, 5},
                 {1, 2, 3, 5}},
        PassCase{"DeactivatesItselfAndTheNext",
                 [](const auto &) {
                   // Object 3 removes itself and then 4, so the pass goes from 3 straight to 5:
                   // updated {1,2,3,5}, active {1,2,5}.
                   on_update[3] = [](uint32_t id) {
                     msg_send(id, MSG_DEACTIVATE);
                     msg_send(id + 1, MSG_DEACTIVATE);
                   };
                 },
                 {1, 2, 3, 5},
                 {1, 2, 5}},
        PassCase{"LastDeactivatesTheFirst",
                 [](const auto &) { on_update[5] = [](uint32_t) { msg_send(1, MSG_DEACTIVATE); }; },
                 {1, 2, 3, 4, 5},
                 {2, 3, 4, 5}},
        PassCase{"LastDeactivatesItself",
                 [](const auto &) { on_update[5] = [](uint32_t id) { msg_send(id, MSG_DEACTIVATE); }; },
                 {1, 2, 3, 4, 5},
                 {1, 2, 3, 4}},
        PassCase{"DeactivatesAnEarlierOne",
                 [](const auto &) { on_update[4] = [](uint32_t) { msg_send(2, MSG_DEACTIVATE); }; },
                 {1, 2, 3, 4, 5},
                 {1, 3, 4, 5}},
        // Activated during the pass: appended and updated in the same pass, at the end.
        PassCase{"ActivatesANewObject",
                 [](const auto &) {
                   // The lambda cannot capture the fixture, so it finds the class by name. The new
                   // object, id 6, is appended to the list, and because the pass has not yet
                   // reached the end, it is updated after 5 in this same pass.
                   on_update[2] = [](uint32_t) {
                     sClass *cls = class_find("Logged");
                     spawned = new_object(cls);
                     world_activate(spawned);
                   };
                 },
                 {1, 2, 3, 4, 5, 6},
                 {1, 2, 3, 4, 5, 6}},
        PassCase{"DeactivatesAndReactivatesItself",
                 [](const auto &) {
                   // Removing and then reactivating object 2 moves it to the tail of the list,
                   // where the pass meets it a second time. The result is updated {1,2,3,4,5,2}
                   // and active {1,3,4,5,2}.
                   on_update[2] = [](uint32_t id) {
                     static int times = 0;
                     if (times++ % 2) return;  // only on the first of its two updates
                     msg_send(id, MSG_DEACTIVATE);
                     world_activate(id);
                   };
                 },
                 {1, 2, 3, 4, 5, 2},
                 {1, 3, 4, 5, 2}},
        // Killing only schedules: the killed neighbour is still updated in this pass.
        PassCase{"KillsTheNext",
                 [](const auto &) { on_update[2] = [](uint32_t) { msg_send(3, MSG_KILL); }; },
                 {1, 2, 3, 4, 5},
                 {1, 2, 3, 4, 5}},
        PassCase{"KillsItself",
                 [](const auto &) { on_update[2] = [](uint32_t id) { msg_send(id, MSG_KILL); }; },
                 {1, 2, 3, 4, 5},
                 {1, 2, 3, 4, 5}},
        // Deleting the next object outright leaves its node; the pass sends to an empty id, which
        // is answered with 0, and goes on.
        PassCase{"DeletesTheNextOutright",
                 [](const auto &) { on_update[2] = [](uint32_t) { delete_object(3); }; },
                 {1, 2, 4, 5},
                 {1, 2, 3, 4, 5}},
        PassCase{"DeletesItselfOutright",
                 [](const auto &) { on_update[2] = [](uint32_t id) { delete_object(id); }; },
                 {1, 2, 3, 4, 5},
                 {1, 2, 3, 4, 5}},
        PassCase{"SchedulesTheNextForDeactivation",
                 [](const auto &) { on_update[1] = [](uint32_t) { world_schedule_deactivate(2); }; },
                 {1, 2, 3, 4, 5},
                 {1, 2, 3, 4, 5}}),
    [](const auto &info) { return std::string(info.param.name); });

// Four requests are made, in the order delete 2, deactivate 4, kill 5, deactivate 1. The flush
// works through the deactivate list first and then the delete list, each from front to back. A
// deleted object gets MSG_DEACTIVATE, then MSG_FREE_DATA, then MSG_RELEASE_ID.
TEST_F(WorldTest, TheFlushDeactivatesThenDeletesNewestFirst) {
  std::vector<uint32_t> ids = active(5);
  world_schedule_delete(2);
  world_schedule_deactivate(4);
  // MSG_KILL puts 5 on the delete list, just as world_schedule_delete did for 2.
  msg_send(5, MSG_KILL);
  world_schedule_deactivate(1);
  // Each scheduled id goes to the front of its list, so the newest request comes first: 5 before
  // 2, and 1 before 4.
  EXPECT_EQ(list_ids(world_delete_list), (std::vector<uint32_t>{5, 2}));
  EXPECT_EQ(list_ids(world_deactivate_list), (std::vector<uint32_t>{1, 4}));
  // Every scheduled object carries OBJ_PENDING; object 3 was not scheduled and does not.
  for (uint32_t id : {1u, 2u, 4u, 5u}) EXPECT_TRUE(flags(id) & OBJ_PENDING) << id;
  msg_log_clear();
  EXPECT_EQ(world_flush_pending(), 0);
  std::vector<std::string> seen;
  for (const MsgLogEntry &e : msg_log) seen.push_back(std::to_string(e.id) + " " + e.message);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 MSG_DEACTIVATE", "4 MSG_DEACTIVATE", "5 MSG_DEACTIVATE",
                                            "5 MSG_FREE_DATA", "5 MSG_RELEASE_ID", "2 MSG_DEACTIVATE",
                                            "2 MSG_FREE_DATA", "2 MSG_RELEASE_ID"}));
  EXPECT_EQ(list_ids(world_active_list), (std::vector<uint32_t>{3}));
  EXPECT_EQ(list_ids(world_delete_list), std::vector<uint32_t>{});
  EXPECT_EQ(list_ids(world_deactivate_list), std::vector<uint32_t>{});
  EXPECT_EQ(flags(1), 0u);  // neither active nor pending
  EXPECT_EQ(flags(4), 0u);
  EXPECT_EQ(object_header(2), nullptr);
  EXPECT_EQ(object_header(5), nullptr);
}

// MSG_KILL answers with the object's id but only schedules the deletion; the object stays until
// world_flush_pending.
TEST_F(WorldTest, KillDeletesAtTheNextFlushAfterADeactivate) {
  std::vector<uint32_t> ids = active(1);
  EXPECT_EQ(msg_send(ids[0], MSG_KILL), static_cast<int>(ids[0]));
  EXPECT_NE(object_header(ids[0]), nullptr);  // nothing happens before the flush
  world_flush_pending();
  EXPECT_EQ(msg_log_names(ids[0]),
            (std::vector<std::string>{"MSG_KILL", "MSG_DEACTIVATE", "MSG_FREE_DATA", "MSG_RELEASE_ID"}));
  EXPECT_EQ(object_header(ids[0]), nullptr);
  EXPECT_TRUE(list_ids(world_active_list).empty());
}

// Repeated requests leave one entry per list. Object 1 is asked twice and then killed, and object
// 2 is asked twice, yet each appears only once.
TEST_F(WorldTest, SchedulingTwiceAddsOnce) {
  std::vector<uint32_t> ids = active(2);
  world_schedule_delete(1);
  world_schedule_delete(1);
  msg_send(1, MSG_KILL);
  EXPECT_EQ(list_ids(world_delete_list), std::vector<uint32_t>{1});
  world_schedule_deactivate(2);
  world_schedule_deactivate(2);
  EXPECT_EQ(list_ids(world_deactivate_list), std::vector<uint32_t>{2});
}

// Once an object waits on the deactivate list, both world_schedule_delete and MSG_KILL add nothing
// to the delete list. The flush only deactivates it, leaving flags 0, and only a later kill
// deletes it.
TEST_F(WorldTest, AnObjectWaitingForDeactivationIgnoresDeletionUntilTheFlush) {
  std::vector<uint32_t> ids = active(1);
  world_schedule_deactivate(1);
  world_schedule_delete(1);
  msg_send(1, MSG_KILL);
  EXPECT_TRUE(list_ids(world_delete_list).empty());
  world_flush_pending();
  EXPECT_NE(object_header(1), nullptr);
  EXPECT_EQ(flags(1), 0u);
  // After the flush it can be deleted.
  msg_send(1, MSG_KILL);
  world_flush_pending();
  EXPECT_EQ(object_header(1), nullptr);
}

// Cancelling clears OBJ_PENDING, leaving flags equal to OBJ_ACTIVE alone, so the flush leaves both
// objects on the active list.
TEST_F(WorldTest, CancellingADeactivationKeepsTheObjectActive) {
  std::vector<uint32_t> ids = active(2);
  world_schedule_deactivate(2);
  world_cancel_deactivate(2);
  EXPECT_EQ(flags(2), OBJ_ACTIVE);
  world_flush_pending();
  EXPECT_EQ(list_ids(world_active_list), (std::vector<uint32_t>{1, 2}));
}

// MSG_ACTIVATE and MSG_DEACTIVATE answer 1 only when they change the state and 0 otherwise.
// world_activate answers 1 even on an already active object, and still does not add it to the list
// a second time.
TEST_F(WorldTest, ActivatingTwiceOrDeactivatingAnInactiveObjectChangesNothing) {
  uint32_t id = new_object(logged);
  EXPECT_EQ(msg_send(id, MSG_DEACTIVATE), 0);
  EXPECT_EQ(msg_send(id, MSG_ACTIVATE), 1);
  EXPECT_EQ(msg_send(id, MSG_ACTIVATE), 0);
  EXPECT_EQ(world_activate(id), 1);  // always 1
  EXPECT_EQ(list_ids(world_active_list), std::vector<uint32_t>{id});
  EXPECT_EQ(flags(id), OBJ_ACTIVE);
  EXPECT_EQ(msg_send(id, MSG_DEACTIVATE), 1);
  EXPECT_EQ(msg_send(id, MSG_DEACTIVATE), 0);
  EXPECT_TRUE(list_ids(world_active_list).empty());
}

TEST_F(WorldTest, MessagesToWorldObjectsWithoutDataAreRefused) {
  // With no instance data there is no world data to hold flags, so activation and deactivation are
  // refused with 0. A kill still deletes the object at the flush.
  sClass *bare = class_create(CLASS_RECORD_SIZE, "NoData", 0, world_class);  // Base allocates 0 bytes
  uint32_t id = new_object(bare);
  EXPECT_EQ(object_data(id), nullptr);
  EXPECT_EQ(msg_send(id, MSG_ACTIVATE), 0);
  EXPECT_EQ(msg_send(id, MSG_DEACTIVATE), 0);
  msg_send(id, MSG_KILL);
  world_flush_pending();
  EXPECT_EQ(object_header(id), nullptr);
}

// world_clear deletes the active objects 1, 2 and 4. Object 3 was waiting for deactivation, so it
// is only deactivated, and the never-activated idle object is untouched. objects_delete_all then
// removes those two, bringing live_count to 0.
TEST_F(WorldTest, ClearDeletesEveryActiveObjectAndEmptiesTheLists) {
  std::vector<uint32_t> ids = active(4);
  uint32_t idle = new_object(logged);
  world_schedule_deactivate(3);
  world_clear();
  for (uint32_t id : {1u, 2u, 4u}) EXPECT_EQ(object_header(id), nullptr) << id;
  EXPECT_NE(object_header(3), nullptr);  // it was waiting for deactivation: only deactivated
  EXPECT_NE(object_header(idle), nullptr);
  EXPECT_TRUE(list_ids(world_active_list).empty());
  EXPECT_TRUE(list_ids(world_delete_list).empty());
  EXPECT_TRUE(list_ids(world_deactivate_list).empty());
  objects_delete_all();
  EXPECT_EQ(object_table.live_count, 0);
}

// MSG_PARAMS activates the object and answers with its id; so do MSG_SPARE_32 and
// MSG_WRITE_PARAMS, minus the activation. MSG_BEFORE_READ and MSG_AFTER_READ answer 0.
TEST_F(WorldTest, ParamsActivateAndPassArgumentHandlersAnswerWithTheId) {
  uint32_t id = new_object(logged);
  sParamBlock block;
  param_clear(&block);
  EXPECT_EQ(msg_send1(id, MSG_PARAMS, msg_arg(&block)), static_cast<int>(id));
  EXPECT_EQ(flags(id), OBJ_ACTIVE);
  EXPECT_EQ(msg_send1(id, MSG_SPARE_32, 1234), static_cast<int>(id));
  EXPECT_EQ(msg_send1(id, MSG_WRITE_PARAMS, msg_arg(&block)), static_cast<int>(id));
  EXPECT_EQ(msg_send(id, MSG_BEFORE_READ), 0);
  EXPECT_EQ(msg_send(id, MSG_AFTER_READ), 0);
}

}  // namespace
