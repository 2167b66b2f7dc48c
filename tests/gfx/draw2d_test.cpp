// 2-D drawing: spans and lines clipped to the clip rectangle, digit glyphs, segment geometry,
// fog set-up and vertex fog.
#include "graphics/draw2d.h"

#include <gtest/gtest.h>

#include "gfx_fixture.h"
#include "graphics/lighting.h"

namespace {

using Args = std::vector<int64_t>;

// Blue 1, green 2, red 3, opaque; the driver records this colour as the word INK_WORD below, with
// alpha in the top byte and then red, green and blue.
const sColour INK = {1, 2, 3, 255};
constexpr int64_t INK_WORD = 0xFF030201;

class Draw2dTest : public GfxTest {
 protected:
  // Every test starts on a 640 by 480 screen clipped to its full area; tests narrow gfx_clip or
  // change the width after this runs.
  void SetUp() override {
    GfxTest::SetUp();
    gfx_screen_width = 640;
    gfx_screen_height = 480;
    gfx_clip = {0, 0, 639, 479};
  }
  // The drawing calls, each as its op and its coordinates (colour left out).
  static std::vector<std::pair<std::string, Args>> drawn() {
    std::vector<std::pair<std::string, Args>> out;
    for (const sMemCall &c : memdrv_calls) {
      // Every recorded call ends with its colour word. It is checked against INK_WORD and dropped,
      // so the pairs hold only the op name and coordinates, and any call drawn in another colour
      // fails the test.
      Args a(c.args.begin(), c.args.end() - 1);
      EXPECT_EQ(c.args.back(), INK_WORD);
      out.emplace_back(c.op, a);
    }
    return out;
  }
};

// One clipping case: the clip rectangle, the two ends as passed, and the single call expected, or
// an empty op when the line lies wholly outside.
struct LineCase {
  const char *what;
  sClipRect clip;
  int32_t x0, y0, x1, y1;
  const char *op;  // "" when nothing is drawn
  Args args;
};

class Draw2dLine : public Draw2dTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Draw2dLine, ClipsToTheClipRectangle) {
  const LineCase &c = GetParam();
  gfx_clip = c.clip;
  draw2d_line(c.x0, c.y0, c.x1, c.y1, &INK);
  auto d = drawn();
  if (!*c.op) {
    EXPECT_TRUE(d.empty()) << c.what;
    return;
  }
  // A drawn line must reach the driver as exactly one call, whether it is kept whole, cut, or
  // turned into a span.
  ASSERT_EQ(d.size(), 1u) << c.what;
  EXPECT_EQ(d[0].first, c.op) << c.what;
  EXPECT_EQ(d[0].second, c.args) << c.what;
}

constexpr sClipRect SCREEN = {0, 0, 639, 479};
constexpr sClipRect BOX = {10, 10, 20, 20};

// Worked cut: (-10,0)-(10,20) has slope 1, so at x 0 y is 10, and the reversed case expects the
// same args with the left end first. Through BOX, (12,0)-(16,30) meets y 10 at x 13.3 and y 20 at
// x 14.7, expected as 13 and 15. (0,21)-(30,40) cut to x 10..20 starts at y 27.3, below the box.
// The extreme diagonal is stopped by the bottom row, at (479,479).
INSTANTIATE_TEST_SUITE_P(
    Cases, Draw2dLine,
    ::testing::Values(LineCase{"left end cut", SCREEN, -10, 0, 10, 20, "line", {0, 10, 10, 20}},
                      LineCase{"drawn from the left end", SCREEN, 10, 20, -10, 0, "line", {0, 10, 10, 20}},
                      LineCase{"inside", SCREEN, 5, 6, 100, 200, "line", {5, 6, 100, 200}},
                      LineCase{"right end cut", BOX, 15, 10, 25, 20, "line", {15, 10, 20, 15}},
                      LineCase{
                          "falling through top and bottom", BOX, 12, 0, 16, 30, "line", {13, 10, 15, 20}},
                      LineCase{"rising through bottom and top", BOX, 12, 30, 16, 0, "line", {13, 20, 15, 10}},
                      LineCase{"wholly left", BOX, 0, 0, 9, 30, "", {}},
                      LineCase{"wholly right", BOX, 21, 0, 40, 30, "", {}},
                      LineCase{"wholly above", BOX, 0, 0, 30, 9, "", {}},
                      LineCase{"wholly below after the x cut", BOX, 0, 21, 30, 40, "", {}},
                      LineCase{"horizontal becomes a span", BOX, 30, 15, 0, 15, "hspan", {10, 20, 15}},
                      LineCase{"vertical becomes a line", BOX, 15, 0, 15, 100, "line", {15, 10, 15, 20}},
                      LineCase{"horizontal outside the rows", BOX, 0, 9, 30, 9, "", {}},
                      LineCase{"extreme ends do not wrap",
                               SCREEN,
                               INT32_MIN,
                               INT32_MIN,
                               INT32_MAX,
                               INT32_MAX,
                               "line",
                               {0, 0, 479, 479}}));

// hspan takes two x ends and a row; vline takes two y ends and a column. Both order their ends
// before clipping, so 18,5 and 5,18 both give 10..18 on row 12. The clipped column reaches the
// driver as a line op, (11,12)-(11,20), with 25 cut to the box's bottom row.
TEST_F(Draw2dTest, SpansAndColumnsOrderTheirEndsAndClip) {
  gfx_clip = BOX;
  draw2d_hspan(18, 5, 12, &INK);
  draw2d_hspan(5, 18, 12, &INK);
  draw2d_hspan(0, 9, 12, &INK);    // misses the columns
  draw2d_hspan(12, 14, 21, &INK);  // outside the rows
  draw2d_vline(25, 12, 11, &INK);
  draw2d_vline(12, 25, 9, &INK);  // outside the columns
  auto d = drawn();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].second, (Args{10, 18, 12}));
  EXPECT_EQ(d[1].second, (Args{10, 18, 12}));
  EXPECT_EQ(d[2].first, "line");
  EXPECT_EQ(d[2].second, (Args{11, 12, 11, 20}));
}

// The width chooses the digit set: 512 and above give the set with advance 7, and 511 and below
// give the set with advance 4.
TEST_F(Draw2dTest, DigitSetFollowsTheScreenWidth) {
  struct {
    int32_t width, advance;
  } cases[] = {{640, 7}, {512, 7}, {511, 4}, {400, 4}};
  for (auto c : cases) {
    gfx_screen_width = c.width;
    draw2d_select_digits();
    EXPECT_EQ(draw2d_digit_table.advance, c.advance) << c.width;
  }
}

// In the small set a digit is centred on (x, y) and covers x-1..x+1 and y-2..y+2. Digit 1 is one
// stroke down x from 8 to 12, and digit 8 is three spans joined by single plots on its side
// columns.
TEST_F(Draw2dTest, SmallDigitsDrawTheirStrokes) {
  gfx_screen_width = 400;
  draw2d_select_digits();
  draw2d_digit_table.digits[1](10, 10, &INK);
  auto d = drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].second, (Args{10, 8, 10, 12}));

  // The call record is cleared so each digit is compared on its own.
  memdrv_clear_calls();
  draw2d_digit_table.digits[8](10, 10, &INK);
  d = drawn();
  std::vector<std::pair<std::string, Args>> want = {
      {"hspan", {9, 11, 8}}, {"plot", {9, 9}},   {"plot", {11, 9}},     {"hspan", {9, 11, 10}},
      {"plot", {9, 11}},     {"plot", {11, 11}}, {"hspan", {9, 11, 12}}};
  EXPECT_EQ(d, want);

  memdrv_clear_calls();
  draw2d_digit_table.digits[4](10, 10, &INK);
  want = {{"line", {9, 8, 9, 10}}, {"hspan", {10, 11, 10}}, {"line", {11, 9, 11, 12}}};
  EXPECT_EQ(drawn(), want);
}

TEST_F(Draw2dTest, LargeDigitsDrawTheirStrokes) {
  // The fixture's width of 640 picks the large set, whose digits cover x-2..x+2 and y-4..y+4; at
  // (50,50) the top of 3 is the span 48..52 on row 46.
  draw2d_select_digits();
  draw2d_digit_table.digits[3](50, 50, &INK);
  std::vector<std::pair<std::string, Args>> want = {{"hspan", {48, 52, 46}},
                                                    {"line", {52, 47, 52, 49}},
                                                    {"hspan", {49, 51, 50}},
                                                    {"line", {52, 51, 52, 53}},
                                                    {"hspan", {48, 52, 54}}};
  EXPECT_EQ(drawn(), want);

  memdrv_clear_calls();
  draw2d_digit_table.digits[7](50, 50, &INK);
  want = {{"hspan", {48, 52, 46}}, {"line", {52, 47, 52, 54}}};
  EXPECT_EQ(drawn(), want);
}

TEST_F(Draw2dTest, DigitPixelsOutsideTheClipAreSkipped) {
  gfx_screen_width = 400;
  draw2d_select_digits();
  // With the clip's left edge at 10, each call that reaches the driver must start at x 10 or more,
  // so the column at x 8 is dropped or cut rather than drawn.
  gfx_clip = {10, 0, 639, 479};
  draw2d_digit_table.digits[0](9, 10, &INK);  // left column at x 8, right at 10
  for (const auto &[op, args] : drawn()) EXPECT_GE(args[0], 10) << op;
}

TEST_F(Draw2dTest, SegmentGeometryScalesToTheCell) {
  // Setting the segment size rebuilds draw2d_segments in place; the second call checks that entry
  // 12 is rescaled for a 5 by 7 cell with third argument 2.
  draw2d_set_segment_size(8, 8, 1);
  EXPECT_EQ(draw2d_segment_value, 1);
  EXPECT_EQ(draw2d_segments[0].x1, 3);
  EXPECT_EQ(draw2d_segments[15].x1, 6);
  EXPECT_EQ(draw2d_segments[15].y1, 6);
  draw2d_set_segment_size(5, 7, 2);
  EXPECT_EQ(draw2d_segments[12].x1, 4);  // (1,1)-(2,2): x x 2, y x 3
  EXPECT_EQ(draw2d_segments[12].y1, 6);
  EXPECT_EQ(draw2d_segments[12].y0, 3);
}

// ---- fog ---------------------------------------------------------------------------------------

struct FogCase {
  uint32_t caps;
  int32_t type;
  int32_t mode;  // 0: no fog mode sent
};

class FogTest : public Draw2dTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(FogTest, ModeFollowsTheDriversFogKinds) {
  const FogCase &c = GetParam();
  gfx_driver_caps = c.caps;
  gfx_render_enable = 0xCCFF;
  // The scene state starts as SCENE_2D; the driver's scene-state calls are filtered out below, and
  // the state must read SCENE_2D again afterwards.
  gfx_scene_state = SCENE_2D;
  const sColour grey = {0x40, 0x50, 0x60, 0xFF};
  gfx_set_fog(c.type, &grey, 1000, 5000, 30);
  // grey is blue 0x40, green 0x50, red 0x60 and opaque, stored alpha first as 0xFF605040.
  EXPECT_EQ(gfx_fog.colour, 0xFF605040u);
  EXPECT_EQ(gfx_fog.end, 5000);
  EXPECT_EQ(gfx_fog.vertex, c.mode == 1 ? 1 : 0);
  EXPECT_EQ((gfx_render_enable & RF_FOG) != 0, c.mode != 0);
  std::vector<Args> states;
  for (const sMemCall &m : memdrv_calls_of("set_state"))
    if (m.args[0] != DRV_STATE_SCENE) states.push_back(m.args);
  // States 3 to 6 take the colour, 1000, 5000 and 30 in that order. The colour is expected as its
  // negative signed 32-bit reading held in a 64-bit arg. State 7 follows only when a fog mode is
  // chosen.
  std::vector<Args> want = {{3, 0xFF605040 - 0x100000000}, {4, 1000}, {5, 5000}, {6, 30}};
  if (c.mode) want.push_back({7, c.mode});
  EXPECT_EQ(states, want);
  EXPECT_EQ(gfx_scene_state, SCENE_2D) << "the scene state is put back";
}

// Type 2 is sent as mode 2 only when 0x40000 is set, and type 1 is sent as mode 1 only when
// 0x80000 is set. Otherwise no mode is sent and RF_FOG stays clear. Only mode 1 sets
// gfx_fog.vertex.
INSTANTIATE_TEST_SUITE_P(Caps, FogTest,
                         ::testing::Values(FogCase{0x40000 | 0x80000, 2, 2}, FogCase{0x40000 | 0x80000, 1, 1},
                                           FogCase{0x40000, 1, 0}, FogCase{0x40000, 2, 2},
                                           FogCase{0x80000, 2, 0}, FogCase{0x80000, 1, 1}, FogCase{0, 1, 0}));

TEST_F(Draw2dTest, FogOffClearsOnlyTheEnableBit) {
  // Type 0 turns fog off even with a null colour: RF_FOG is cleared, the other enable bits stay,
  // and no driver call is made.
  gfx_render_enable = 0xCCFF | RF_FOG;
  gfx_set_fog(0, nullptr, 0, 0, 0);
  EXPECT_EQ(gfx_render_enable, 0xCCFFu);
  EXPECT_TRUE(memdrv_calls.empty());
}

TEST_F(Draw2dTest, VertexFogFactorRunsFromStartToEnd) {
  // At z 1000 or nearer, the top byte of specular keeps 0x12; from z 2000 on it is 55. Between
  // those depths it falls by 200 over the 1000 units, so z 1500 gives 55 + 500 * 200 / 1000 = 155.
  // The low 24 bits stay as they were in each case.
  gfx_fog = {1, 0, 1000, 2000, 55, 1};
  struct {
    int32_t z;
    uint32_t alpha;
  } cases[] = {{500, 0x12}, {1000, 0x12}, {1500, 55 + 500 * 200 / 1000}, {2000, 55}, {9000, 55}};
  for (auto c : cases) {
    sVertex v{};
    v.z = c.z;
    v.specular = 0x12345678;
    lighting_vertex_fog(&v);
    EXPECT_EQ(v.specular >> 24, c.alpha) << c.z;
    EXPECT_EQ(v.specular & 0xFFFFFF, 0x345678u);
  }
}

TEST_F(Draw2dTest, LightingFacesTheLight) {
  lighting_reset();
  lighting_init();
  // With the light along +y, a normal along +y lights the vertex to red 255 and sets specular to
  // 0xFF000000, and the opposite normal gives green 0. lighting_init is expected to leave the
  // distance and position shifts at 10 and 2.
  lighting_state.direction = {0, 4096, 0};
  lighting_state.mode = 1;
  sVertex v{};
  sLitVertex lit{&v, {0, 4096, 0}, 0};
  lighting_light_vertex(&lit);
  EXPECT_EQ(v.colour.red, 255);
  EXPECT_EQ(v.specular, 0xFF000000u);
  lit.normal = {0, -4096, 0};
  lighting_light_vertex(&lit);
  EXPECT_EQ(v.colour.green, 0);
  EXPECT_EQ(lighting_state.distance_shift, 10);
  EXPECT_EQ(lighting_state.position_shift, 2);
}

}  // namespace
