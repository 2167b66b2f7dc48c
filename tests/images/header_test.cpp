// The .SUR header: which stored format a texture class or the screen picks, which headers are
// refused, and the level plan (levels dropped with -T, levels fitted to the driver's minimum).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cmdline.h"
#include "graphics/gfx.h"
#include "graphics/picture.h"
#include "tests/images/images_fixture.h"
#include "tools/sample/sample.h"

namespace {

// ---- format choice ---------------------------------------------------------------------------
struct ChoiceCase {
  const char *what;
  bool texture;
  uint32_t caps;          // texture class through the driver's capability word
  uint32_t screen_flags;  // pictures: palettised screen with 0x20
  // Stored formats in the order the header lists them. The test copies them into info.kinds and
  // sets info.count from the size, so the empty list gives a count of zero.
  std::vector<uint16_t> kinds;
  int expected_kind;  // -1: refused
};

// Each case writes the global driver capability word and screen flags. TearDown sets both back to
// zero so the values one case sets never reach the next test.
class FormatChoice : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  void TearDown() override {
    gfx_driver_caps = 0;
    gfx_screen_flags = 0;
  }
};

// ssurface_choose_format returns an index into info.kinds, or -1. The test therefore checks the
// kind stored at that index rather than the index itself. For example, kinds {3, 1} under class 2
// must give index 1, where kind 1 sits.
TEST_P(FormatChoice, PicksTheFirstKindOfTheOrder) {
  const ChoiceCase &c = GetParam();
  gfx_driver_caps = c.caps;
  gfx_screen_flags = c.screen_flags;
  sSurfaceInfo info{};
  info.count = static_cast<uint16_t>(c.kinds.size());
  for (size_t i = 0; i < c.kinds.size(); i++) info.kinds[i] = c.kinds[i];
  const int e = ssurface_choose_format(&info, c.texture);
  if (c.expected_kind < 0) {
    EXPECT_EQ(e, -1);
  } else {
    // ASSERT ends the case here so that info.kinds is never indexed with -1.
    ASSERT_GE(e, 0);
    EXPECT_EQ(info.kinds[e], c.expected_kind);
  }
}

// The results follow a preference order, not the table's order. From {0, 1, 2, 3}, texture class 0
// takes 3 and class 1 takes 2. Class 3 takes 0 even though 0 is listed last in {3, 2, 1, 0}. A
// picture takes 1 on a non-palettised screen but 3 on a palettised one, and otherwise falls back
// to what is present, such as 0 from {3, 0}. Kinds outside 0 to 3, and an empty table, give -1.
INSTANTIATE_TEST_SUITE_P(
    Classes, FormatChoice,
    ::testing::Values(ChoiceCase{"class2_kinds13_takes_1", true, caps_for_class[2], 0, {3, 1}, 1},
                      ChoiceCase{"class0_kinds13_takes_3", true, caps_for_class[0], 0, {1, 3}, 3},
                      ChoiceCase{"class0_all_takes_3", true, caps_for_class[0], 0, {0, 1, 2, 3}, 3},
                      ChoiceCase{"class1_all_takes_2", true, caps_for_class[1], 0, {0, 1, 2, 3}, 2},
                      ChoiceCase{"class1_kinds01_takes_1", true, caps_for_class[1], 0, {0, 1}, 1},
                      ChoiceCase{"class2_kinds02_takes_2", true, caps_for_class[2], 0, {0, 2}, 2},
                      ChoiceCase{"class3_all_takes_0", true, caps_for_class[3], 0, {3, 2, 1, 0}, 0},
                      ChoiceCase{"class3_kinds23_takes_2", true, caps_for_class[3], 0, {3, 2}, 2},
                      ChoiceCase{"ramp_wins_over_0x10000", true, 0x80 | 0x10000, 0, {2, 3}, 3},
                      ChoiceCase{"picture_on_16bit_takes_1", false, caps_for_class[0], 0, {0, 1, 2, 3}, 1},
                      ChoiceCase{"picture_on_16bit_kinds03_takes_0", false, 0, 0, {3, 0}, 0},
                      ChoiceCase{"picture_on_16bit_kinds23_takes_2", false, 0, 0, {3, 2}, 2},
                      ChoiceCase{"picture_palettised_takes_3", false, 0, GFX_CFG_PALETTISED, {0, 1, 2, 3}, 3},
                      ChoiceCase{
                          "picture_palettised_kinds01_takes_1", false, 0, GFX_CFG_PALETTISED, {0, 1}, 1},
                      ChoiceCase{"unknown_kinds_refused", true, caps_for_class[2], 0, {4, 9}, -1},
                      ChoiceCase{"empty_table_refused", false, 0, 0, {}, -1}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.what); });

// ---- header refusals ---------------------------------------------------------------------------
struct HeaderCase {
  const char *what;
  void (*edit)(std::vector<uint8_t> &h);
  // Expected return of ssurface_parse_header: 1 when accepted, 0 when refused.
  int accepted;
};

class HeaderParse : public ::testing::TestWithParam<HeaderCase> {};

// A valid 8 x 8 picture with one format is serialised and cut to SSURFACE_HEADER_BYTES, so the
// parser sees only header bytes. Each case then edits one field of that otherwise good header.
TEST_P(HeaderParse, AcceptsOrRefuses) {
  sample_sur sur;
  sur.width = 8;
  sur.height = 8;
  sur.formats = {{2, 2, 0, 0, "", nullptr}};
  sur.texel = coded_texel;
  std::vector<uint8_t> h = sample_sur_bytes(sur);
  h.resize(SSURFACE_HEADER_BYTES);
  GetParam().edit(h);
  sSurfaceInfo info;
  EXPECT_EQ(ssurface_parse_header(h.data(), &info), GetParam().accepted);
}

// Byte 8 is the version: 4 is refused, while 1 and 2 are accepted. Byte 3 is part of the magic.
// Bytes 34 and 35 carry the format count, where a count of 5, or a high byte of 0xFF, is refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderParse,
    ::testing::Values(HeaderCase{"good", [](std::vector<uint8_t> &) {}, 1},
                      HeaderCase{"bad_magic", [](std::vector<uint8_t> &h) { h[3] = 'X'; }, 0},
                      HeaderCase{"version_4", [](std::vector<uint8_t> &h) { h[8] = 4; }, 0},
                      HeaderCase{"version_2", [](std::vector<uint8_t> &h) { h[8] = 2; }, 1},
                      HeaderCase{"version_1_needs_no_magic",
                                 [](std::vector<uint8_t> &h) {
                                   // Byte 0 of the magic is damaged as well, yet the header is
                                   // still accepted, because a version 1 header is not checked for
                                   // the magic.
                                   h[0] = 'x';
                                   h[8] = 1;
                                 },
                                 1},
                      HeaderCase{"five_formats", [](std::vector<uint8_t> &h) { h[34] = 5; }, 0},
                      HeaderCase{"huge_format_count", [](std::vector<uint8_t> &h) { h[35] = 0xFF; }, 0}),
    [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.what); });

// For version 1, the format data sits in its own record right after the header.
// ssurface_parse_v1_record reads it, and only after ssurface_parse_header has accepted the header.
TEST(HeaderFields, Version1ReadsTheOldLayoutAndItsKindSetsTheKeyMode) {
  sample_sur sur;
  sur.version = 1;
  sur.width = 32;
  sur.height = 16;
  sur.mips = 2;
  sur.scale = 3;
  sur.flags = 0x100;
  sur.formats = {{1, 0, 0, 1, "ext.pcx", nullptr}};
  const std::vector<uint8_t> bytes = sample_sur_bytes(sur);
  sSurfaceInfo info;
  ASSERT_EQ(ssurface_parse_header(bytes.data(), &info), 1);
  ssurface_parse_v1_record(bytes.data() + SSURFACE_HEADER_BYTES, &info);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 16);
  EXPECT_EQ(info.mips, 2);
  EXPECT_EQ(info.scale, 3);
  // 0x100 was written but 0x101 comes back: parsing adds bit 0, which the test name ties to the
  // format's kind.
  EXPECT_EQ(info.flags, 0x101u);
  EXPECT_EQ(info.pixel_kind, 0);
  EXPECT_EQ(info.bpp, 8);
  EXPECT_EQ(info.coding, 1);
  EXPECT_STREQ(info.external, "ext.pcx");
}

// The record is all 'A' with no terminating zero, so the name field has no end of its own. The
// parse must copy at most its 16 bytes and then terminate info.external.
TEST(HeaderFields, AFullNameFieldStaysBoundedByItsSixteenBytes) {
  uint8_t record[SSURFACE_IMAGE_BYTES];
  std::memset(record, 'A', sizeof record);
  sSurfaceInfo info{};
  ssurface_parse_image(record, &info);
  EXPECT_EQ(std::strlen(info.external), 16u);
}

// ---- level plan ---------------------------------------------------------------------------------
struct PlanCase {
  const char *what;
  uint16_t version, width, height, mips, scale;
  // The -T drop count and the driver's minimum texture size, written into globals before the plan
  // is made.
  int32_t drop, min_size;
  // Non-zero sets ssurface_fit_levels. This lets a version 3 picture's level chain be set from its
  // width, for example 256 with 2 mips gives last level 6. Version 2 ignores it.
  int fit;
  int ok;
  // Size of the first level kept, the last level index, and how many levels were dropped.
  int32_t width_out, height_out, last, dropped;
  // The stored scale is doubled once per dropped level: scale 5 with two levels dropped becomes
  // 20.
  uint32_t scale_out;
  // Sum of the widths of the dropped levels. Two levels dropped from a 256-wide picture give 256 +
  // 128 = 384; nothing dropped gives 0.
  int32_t x_offset;
};

// TearDown restores drop 0, minimum size 1 and fitting off, so one case's globals never reach the
// next test.
class LevelPlan : public ::testing::TestWithParam<PlanCase> {
 protected:
  void TearDown() override {
    texture_level_drop = 0;
    gfx_min_texture_size = 1;
    ssurface_fit_levels = 0;
  }
};

TEST_P(LevelPlan, DecidesSizeAndLevels) {
  const PlanCase &c = GetParam();
  texture_level_drop = c.drop;
  gfx_min_texture_size = c.min_size;
  ssurface_fit_levels = c.fit;
  sSurfaceInfo info{};
  info.version = c.version;
  info.width = c.width;
  info.height = c.height;
  info.mips = c.mips;
  info.scale = c.scale;
  sSurfacePlan plan{};
  ASSERT_EQ(ssurface_plan(&info, 1, &plan), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(plan.width, c.width_out);
  EXPECT_EQ(plan.height, c.height_out);
  EXPECT_EQ(plan.last_level, c.last);
  EXPECT_EQ(plan.dropped, c.dropped);
  EXPECT_EQ(plan.scale, c.scale_out);
  EXPECT_EQ(plan.x_offset, c.x_offset);
}

// Largest int32_t, used as a drop count that must be clamped without overflowing.
constexpr int32_t BIG = 0x7FFFFFFF;

// For versions 1 and 2 the drop is limited by the mip count: 256 with 2 mips and a drop of 3 drops
// only 2, leaving 64 x 64 with last level 0. For version 3 it is limited by the halvings the chain
// leaves unused. 256 can halve 8 times, so with 4 mips at most 4 levels drop and the last level
// stays 4, while with 8 mips nothing drops. A minimum of 64 cuts 256's last level to 2: 256, 128,
// 64.
INSTANTIATE_TEST_SUITE_P(
    Plans, LevelPlan,
    ::testing::Values(
        PlanCase{"v2_drop1_halves_and_doubles_scale", 2, 256, 256, 8, 1, 1, 1, 0, 1, 128, 128, 7, 1, 2, 256},
        PlanCase{"v1_drops_like_v2", 1, 256, 256, 8, 1, 1, 1, 0, 1, 128, 128, 7, 1, 2, 256},
        PlanCase{"v2_drop_limited_by_mips", 2, 256, 256, 2, 1, 3, 1, 0, 1, 64, 64, 0, 2, 4, 384},
        PlanCase{"v3_enough_halvings_drops_T", 3, 256, 256, 4, 1, 1, 1, 0, 1, 128, 128, 4, 1, 2, 256},
        PlanCase{"v3_full_chain_drops_nothing", 3, 256, 256, 8, 1, 1, 1, 0, 1, 256, 256, 8, 0, 1, 0},
        PlanCase{"v3_drops_what_the_chain_allows", 3, 256, 256, 6, 5, 4, 1, 0, 1, 64, 64, 6, 2, 20, 384},
        PlanCase{"v3_min64_keeps_levels_down_to_64", 3, 256, 256, 4, 1, 1, 64, 0, 1, 256, 256, 2, 0, 1, 0},
        PlanCase{"sixteen_pixels_min4_keeps_three_levels", 3, 16, 16, 4, 1, 0, 4, 0, 1, 16, 16, 2, 0, 1, 0},
        PlanCase{"narrower_than_minimum_refused", 3, 2, 2, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0},
        // Dropping two levels of a 16-pixel version 2 picture leaves 4 pixels, under the minimum
        // of 8: it loads at that size, with no smaller levels.
        PlanCase{"v2_drop_below_minimum_loads", 2, 16, 16, 3, 1, 2, 8, 0, 1, 4, 4, 0, 2, 4, 24},
        PlanCase{"no_levels_drops_nothing", 2, 64, 64, 0, 1, 5, 1, 0, 1, 64, 64, 0, 0, 1, 0},
        PlanCase{"negative_drop_ignored", 2, 64, 64, 6, 1, -2, 1, 0, 1, 64, 64, 6, 0, 1, 0},
        PlanCase{"too_wide_refused", 3, 5000, 4, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        PlanCase{"no_rows_refused", 3, 64, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        PlanCase{"huge_mip_count_clamped", 2, 256, 64, 65535, 1, 0, 1, 0, 1, 256, 64, 8, 0, 1, 0},
        PlanCase{"huge_drop_past_the_picture_refused", 2, 256, 256, 65535, 1, 40, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        PlanCase{"v3_huge_drop_no_overflow", 3, 256, 256, 4, 1, BIG, 1, 0, 1, 16, 16, 4, 4, 16, 480},
        PlanCase{"fit_sets_chain_from_width", 3, 256, 256, 2, 1, 0, 1, 1, 1, 256, 256, 6, 0, 1, 0},
        PlanCase{"fit_ignores_v2", 2, 256, 256, 2, 1, 0, 1, 1, 1, 256, 256, 2, 0, 1, 0},
        PlanCase{"non_square_keeps_its_levels", 3, 64, 16, 6, 1, 0, 1, 0, 1, 64, 16, 6, 0, 1, 0},
        PlanCase{"version0_drops_nothing", 0, 64, 64, 4, 1, 2, 1, 0, 1, 64, 64, 4, 0, 1, 0}),
    [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.what); });

}  // namespace
