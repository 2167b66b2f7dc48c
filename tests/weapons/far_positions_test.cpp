// Positions near the ends of the 32-bit range (a remote tank may be sent anywhere): every step
// that takes a difference of two world positions wraps it as 32-bit arithmetic does, so that no
// step overflows (the sanitizer build stops at a signed overflow).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "game/session.h"
#include "game/trackobj/obstacle.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/ufo.h"
#include "tests/weapons/weapons_fixture.h"

namespace {

class FarPositions : public Weapons {
 protected:
  // A coordinate on the far side of the 32-bit circle from x: x minus it overflows.
  static int32_t far_from(int32_t x) { return x >= 0 ? INT32_MIN + 5 : INT32_MAX - 5; }
  // The tank stands at the far side of the circle from the point (x and z).
  static void place_far(uint32_t id, const sVector &from) {
    place_with_corners(id, {far_from(from.x), from.y, far_from(from.z)});
    tank_data(id)->stepped = 1;
    tank_data(id)->physics_on = 1;
  }
  // Placed with its track corners about it (the overlap tests take the corners).
  static void place_with_corners(uint32_t id, const sVector &p) {
    place(id, p, 0);
    const int32_t dx[4] = {-1000, -1000, 1000, 1000}, dz[4] = {1500, -1500, 1500, -1500};
    for (int i = 0; i < 4; i++)
      tank_data(id)->corners[i].world = {wrap::add(p.x, dx[i]), p.y, wrap::add(p.z, dz[i])};
  }
};

TEST_F(FarPositions, EveryStepTakesTheDifferenceOfFarPositionsWrapped) {
  const sVector here = at(0, 0, 0);
  ASSERT_GT(wrap::abs(here.x), 5);
  ASSERT_GT(wrap::abs(here.z), 5);
  struct Case {
    const char *what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a segment through the end of the range against a box",
       [] {
         const sVector start{INT32_MAX - 100, 0, 0}, end{INT32_MIN + 100, 0, 0};
         const sVector lo{-10, -10, -10}, hi{10, 10, 10};
         sVector hit{}, normal{};
         EXPECT_EQ(segment_box_intersect(&start, &end, &lo, &hi, &hit, &normal), 0);
       }},
      {"the overlap of two tanks far apart",
       [&] {
         place_with_corners(ai(0), here);
         place_far(ai(1), here);
         EXPECT_EQ(tanks_overlap(tank_data(ai(0)), tank_data(ai(1))), 0);
       }},
      {"a tank's contact with another far away",
       [&] {
         place(ai(0), here, 0);
         tank_data(ai(0))->physics_on = 1;
         place_far(ai(1), here);
         const sVector to{here.x + 100, here.y, here.z};
         sVector point{}, normal{};
         sTank *other = nullptr;
         EXPECT_EQ(find_tank_contact(tank_data(ai(0)), &here, &to, &point, &normal, &other), 0);
       }},
      {"the homing target among far tanks",
       [&] {
         place(ai(0), here, 0);
         place_far(ai(1), here);
         EXPECT_EQ(shell_choose_target(ai(0), &here, &tank_data(ai(0))->kv.world.matrix), 0u);
       }},
      {"a shell's sweep past a far tank",
       [&] {
         place(ai(0), here, 0);
         place_far(ai(1), here);
         const uint32_t s = fire_shell(ai(0), 0);
         ASSERT_NE(s, 0u);
         update(s, 3);
       }},
      {"a homing missile seeking a far tank",
       [&] {
         place(ai(0), here, 0);
         place_far(ai(1), here);
         const uint32_t s = fire_shell(ai(0), SHELL_HOMER);
         ASSERT_NE(s, 0u);
         shell(s)->target = ai(1);
         update(s, 3);
       }},
      {"a crate's trigger by a far tank",
       [&] {
         place_far(player_tanks[0], here);
         const uint32_t c = new_object(powerup_class);
         world_data(c)->base.x = here.x, world_data(c)->base.y = here.y, world_data(c)->base.z = here.z;
         powerup_lap_group = 1;
         ASSERT_EQ(powerup_set_kind_shape(c, POWERUP_HOMER), 1);
         update(c, 2);
         EXPECT_FALSE(powerup_data(c)->flags & POWERUP_FALLING);
       }},
      {"a Ufo flying to a carried tank set far away",
       [&] {
         place(ai(0), here, 0);
         const uint32_t u = spawn_ufo(ai(0), nullptr);
         ASSERT_NE(u, 0u);
         for (int f = 0; f < 400 && !(ufo_data(u)->flags & UFO_CARRY); f++) update(u);
         ASSERT_TRUE(ufo_data(u)->flags & UFO_CARRY);
         sBaseData &b = tank_data(ai(0))->kv.world.base;
         b.x = far_from(ufo_data(u)->saucer.x), b.z = far_from(ufo_data(u)->saucer.z);
         update(u, 2);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.run();
    park_all();
  }
}

}  // namespace
