// The game's vocabulary: the 50 message ids and the 35 game classes under Base and World.
#include <set>
#include <string>
#include <vector>

#include "frontend/net/net.h"
#include "tests/objects/objects_fixture.h"

namespace {

// The message ids in their creation order.
sSymbol **const message_order[MSG_ID_COUNT] = {
    &MSG_UPDATE,      &MSG_INIT,          &MSG_DRAW,           &MSG_HIT,          &MSG_CAMERA_VIEW,
    &MSG_PARAMS,      &MSG_KILL,          &MSG_RELEASE_ID,     &MSG_LOAD_TANK,    &MSG_FIRE,
    &MSG_PLACE_TANK,  &MSG_SHATTER,       &MSG_SHATTER3D_STEP, &MSG_OBSTACLE_HIT, &MSG_SHATTER_STEP,
    &MSG_FREE_DATA,   &MSG_ALLOC_DATA,    &MSG_SPARE_17,       &MSG_TURBO,        &MSG_CRUSH,
    &MSG_SHELL_HIT,   &MSG_BEFORE_READ,   &MSG_AFTER_READ,     &MSG_BLAST,        &MSG_MINE_BLAST,
    &MSG_HOMER_HIT,   &MSG_WARPER_HIT,    &MSG_SPARE_27,       &MSG_READ_WORLD,   &MSG_WRITE_PARAMS,
    &MSG_WRITE_WORLD, &MSG_DEACTIVATE,    &MSG_SPARE_32,       &MSG_ACTIVATE,     &MSG_CLASS_NAME,
    &MSG_SHOW,        &MSG_HIDE,          &MSG_PARAMS_DONE,    &MSG_SET_HELD,     &MSG_RELOCATE,
    &MSG_SET_ACTIVE,  &MSG_TOGGLE_LIFTED, &MSG_SET_COLLIDABLE, &MSG_SHATTER_END,  &MSG_KEEP_SHAPE,
    &MSG_NET_WRITE,   &MSG_NET_READ,      &MSG_NET_TAKEN,      &MSG_NET_TRIGGER,  &MSG_UFO_HIT};

// Every id global must be set, carry no name and differ from the others; collecting them in a set
// makes two globals that share one symbol show up as a count below 50.
TEST_F(ObjectsTest, FiftyDistinctAnonymousMessageIdsExist) {
  std::set<sSymbol *> seen;
  for (sSymbol **id : message_order) {
    ASSERT_NE(*id, nullptr);
    EXPECT_EQ((*id)->name, nullptr);
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 50u);
  // None of them is in the table, so no world file or parameter text can name one.
  std::set<sSymbol *> *ids = &seen;
  // The lambda captures nothing, so the set reaches it through sym_for_each's void pointer
  // argument, and every symbol the table holds is checked against all 50 ids.
  sym_for_each(
      [](sSymbol *s, void *arg) { EXPECT_EQ(static_cast<std::set<sSymbol *> *>(arg)->count(s), 0u); }, ids);
}

// A plain test without the fixture, since it sets up and frees the symbol table itself:
// message_ids_free_for_tests must set every global back to null before sym_free_all.
TEST(MessageIds, CreationFollowsTheTableOrder) {
  // create_message_ids fills the globals one by one in the order of this table.
  for (int i = 0; i < MSG_ID_COUNT; i++) EXPECT_EQ(message_id_globals[i], message_order[i]) << i;
  sym_init();
  create_message_ids();
  for (sSymbol **id : message_order) EXPECT_NE(*id, nullptr);
  message_ids_free_for_tests();
  for (sSymbol **id : message_order) EXPECT_EQ(*id, nullptr);
  sym_free_all();
}

// One expected class: its name and the name of the class it must have as parent.
struct ClassCase {
  const char *name;
  const char *parent;
};

// The order is checked: entry i of this table must sit at registry entry 3 + i. Each parent is
// listed before its child or is World, e.g. Mover comes after Spin and NetShell after Shell.
const ClassCase game_classes[] = {
    {"KvWorld", "World"},     {"Tank", "KvWorld"},     {"PlyrTank", "Tank"},     {"GenObst", "KvWorld"},
    {"Obstacle", "GenObst"},  {"Bounce", "Obstacle"},  {"Spin", "Obstacle"},     {"Fall", "Obstacle"},
    {"Camera", "KvWorld"},    {"Chasecam", "Camera"},  {"Startcam", "Chasecam"}, {"fin_cam", "Camera"},
    {"Trackcam", "Chasecam"}, {"WayPoint", "KvWorld"}, {"Mover", "Spin"},        {"AITank", "Tank"},
    {"Project", "KvWorld"},   {"Shell", "Project"},    {"Crush", "Obstacle"},    {"Explode", "KvWorld"},
    {"Powerup", "Obstacle"},  {"Mine", "Obstacle"},    {"Ufo", "KvWorld"},       {"BckgrdOb", "GenObst"},
    {"Smoker", "KvWorld"},    {"Closer", "Obstacle"},  {"Bomber", "GenObst"},    {"Train", "GenObst"},
    {"Flock", "GenObst"},     {"Noisy", "KvWorld"},    {"Lamps", "KvWorld"},     {"NetTank", "Tank"},
    {"NetPower", "Powerup"},  {"NetMine", "Mine"},     {"NetShell", "Shell"}};

// Adds the game classes after ObjectsTest::SetUp, which leaves Base and World in registry entries
// 1 and 2.
class GameClassesTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    register_game_classes();
  }
};

TEST_F(GameClassesTest, ThirtyFiveClassesAreRegisteredInOrderUnderTheirParents) {
  ASSERT_EQ(sizeof game_classes / sizeof game_classes[0], 35u);
  // 38 entries in use: entry 0 stays empty, then Base, World and the 35 game classes.
  EXPECT_EQ(class_registry_next, 1 + 2 + 35);
  EXPECT_EQ(class_registry[1], base_class);
  EXPECT_EQ(class_registry[2], world_class);
  for (int i = 0; i < 35; i++) {
    const ClassCase &c = game_classes[i];
    sClass *cls = class_find(c.name);
    ASSERT_NE(cls, nullptr) << c.name;
    EXPECT_EQ(class_registry[3 + i], cls) << c.name;
    ASSERT_NE(cls->parent, nullptr) << c.name;
    EXPECT_EQ(cls->parent, class_find(c.parent)) << c.name;
    EXPECT_EQ(std::string(cls->name), c.name);
    // Every game class descends from World, so its objects must hold at least World's data.
    EXPECT_GE(cls->instance_size, static_cast<int32_t>(sizeof(sWorldData))) << c.name;
    EXPECT_EQ(cls->record_size, CLASS_GAME_RECORD_SIZE) << c.name;
  }
  EXPECT_EQ(world_class->parent, base_class);
  EXPECT_EQ(base_class->parent, nullptr);
}

// Lookups ignore case in both directions, lower case finding a mixed-case name and upper case a
// lower-case one.
TEST_F(GameClassesTest, ClassNamesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(class_find("aitank"), class_find("AITank"));
  EXPECT_EQ(class_find("FIN_CAM"), class_find("fin_cam"));
  EXPECT_EQ(class_find("Unknown"), nullptr);  // the world-file fallback class is not registered
}

// Runs the object test once for each entry of game_classes; the name generator at the
// instantiation gives each run its class name.
class GameClassObjectTest : public GameClassesTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(GameClassObjectTest, EveryClassMakesWorldObjects) {
  // new_object answers 0 when it cannot make the object, so a nonzero id is the first sign the
  // class works.
  uint32_t id = new_object(class_find(GetParam().name));
  ASSERT_NE(id, 0u);
  sWorldData *w = world_data(id);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->matrix_ptr, &w->matrix);  // World's (or an inherited) MSG_INIT ran
  // No class handles these two.
  EXPECT_EQ(msg_send1(id, MSG_SPARE_27, 1), 0);
  EXPECT_EQ(msg_send1(id, MSG_CLASS_NAME, msg_arg("Thing")), 0);
  delete_object(id);
  // After delete_object the id no longer leads to an object header.
  EXPECT_EQ(object_header(id), nullptr);
}

INSTANTIATE_TEST_SUITE_P(All, GameClassObjectTest, ::testing::ValuesIn(game_classes),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
