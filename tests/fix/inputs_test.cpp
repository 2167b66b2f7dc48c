// The values that come from elsewhere: noise from the game's random sequence and a
// multiplier-and-shift pair from parameter text.
#include <cstring>

#include "core/clock.h"
#include "core/param.h"
#include "tests/fix/fix_fixture.h"

namespace {

using FixInputs = FixTest;

TEST_F(FixInputs, Noise) {
  game_random_seed = 1234;
  uint16_t want[FIX_NOISE_SIZE];
  for (uint16_t &w : want) w = static_cast<uint16_t>(game_random() >> 4);
  game_random_seed = 1234;
  fix_noise_init();
  EXPECT_EQ(std::memcmp(fix_noise, want, sizeof want), 0);
  for (int i = 0; i < FIX_NOISE_SIZE; i++) fix_noise[i] = static_cast<uint16_t>(i * 100);
  struct {
    sVector pos;
    int cell;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{512 * 3, 77, -512 * 5}, 8},  // magnitudes: 3 + 5
      {{-511, 0, -511}, 0},          // |x| >> 9, not x >> 9
      {{512 * 10, 0, 512 * 9}, 3},   // 19 & 15
  };
  for (const auto &c : cases) EXPECT_EQ(fix_position_noise(&c.pos), c.cell * 100) << c.pos.x;
}

TEST_F(FixInputs, ReadMulShf) {
  struct {
    const char *text;
    int16_t mul, shf;
  } cases[] = {
      {":pair 500 10 ", 500, 10}, {":pair 7", 1, 0},       // the last token is read but not stored: defaults
      {":pair 7 ", 7, 0},         {":pair 3 40 ", 3, 31},  // shifts from files stay within 0..31
      {":pair 3 -2 ", 3, 0},      {":pair 70000 5 ", 4464, 5},  // the low 16 bits of the multiplier
  };
  for (const auto &c : cases) {
    sParamBlock block{};
    std::strcpy(block.text, c.text);
    block.size = static_cast<int32_t>(std::strlen(c.text));
    ASSERT_EQ(param_find_key(&block, ":pair"), 1) << c.text;
    sMulShf out = {-9, -9};
    fix_read_mul_shf(&block, &out);
    EXPECT_EQ(out.mul, c.mul) << c.text;
    EXPECT_EQ(out.shf, c.shf) << c.text;
  }
}

}  // namespace
