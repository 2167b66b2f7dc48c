// Class registration when the pool has no room for a class record: every game class ends the
// program with the same text, none is left null for later code to trip over; a class registered
// before its parent names both.
#include <string>
#include <vector>

#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"
#include "tanks/tank.h"
#include "tests/pool/pool_fixture.h"
#include "tests/support/fatal_trap.h"

namespace {

class ClassCreateTest : public PoolTest {
 protected:
  std::vector<void *> held;
  void SetUp() override {
    PoolTest::SetUp();
    fatal_trap_install();
    sym_init();
    objects_init();
    objects_init_world();
  }
  void TearDown() override {
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    fatal_trap_remove();
    PoolTest::TearDown();
  }
  // Takes every block a class record could come from; the heap gives no new chunk.
  void use_up_pool() {
    TestHeap::limit = 0;
    while (void *p = pool_alloc(static_cast<size_t>(CLASS_GAME_RECORD_SIZE))) held.push_back(p);
  }
};

struct RegisterCase {
  const char *name;
  void (*reg)();
};

class ClassCreateFailTest : public ClassCreateTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(ClassCreateFailTest, AClassThatCannotBeMadeIsFatal) {
  use_up_pool();
  ASSERT_EQ(pool_alloc(static_cast<size_t>(CLASS_GAME_RECORD_SIZE)), nullptr);
  EXPECT_EQ(fatal_text_of(GetParam().reg), std::string("class ") + GetParam().name + ": out of memory");
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassCreateFailTest,
                         ::testing::Values(RegisterCase{"KvWorld", register_kvworld_class},
                                           RegisterCase{"Tank", register_tank_class},
                                           RegisterCase{"PlyrTank", register_plyrtank_class},
                                           RegisterCase{"AITank", register_aitank_class},
                                           RegisterCase{"Shell", register_shell_class}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClassCreateTest, AGameClassHasTheGameRecordUnderItsParent) {
  sClass *cls = class_create_game("Thing", 100, world_class);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->record_size, CLASS_GAME_RECORD_SIZE);
  EXPECT_EQ(cls->instance_size, 100);
  EXPECT_EQ(cls->parent, world_class);
  EXPECT_EQ(class_find("Thing"), cls);
}

TEST_F(ClassCreateTest, AParentNotYetRegisteredIsFatal) {
  EXPECT_EQ(fatal_text_of([] { class_parent("Chasecam", "Camera"); }),
            "class Chasecam registered before its parent Camera");
  EXPECT_EQ(fatal_text_of([] { class_parent("Camera", "World"); }), "");
}

}  // namespace
