// The screen API through the memory test driver: set-up and tidy-up, clip clamping, scene
// changes, render flags and filters reaching the driver, reconfiguration, the null driver.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/view.h"
#include "gfx_fixture.h"
#include "graphics/drv.h"

namespace {

using Args = std::vector<int64_t>;

// Tests pass this config to gfx_setup, which writes flags back into it, so each caller needs a
// fresh copy from here.
sScreenConfig game_screen() {
  sScreenConfig c{};
  c.type = GFX_SCREEN_D3D;
  c.width = 640;
  c.height = 480;
  c.bpp = 16;
  c.flags = GFX_CFG_FULLSCREEN | GFX_CFG_SEPARATE_CARD | GFX_CFG_HARDWARE;
  return c;
}

// A screen set up, then the memory driver in place of the driver's operations.
class ScreenTest : public GfxTest {
 protected:
  // The order matters. Setup runs against the fixture's driver before the memory driver takes
  // over, and the call log is cleared so each test sees only its own driver calls. The
  // gfx_driver_* values stand for what the driver was last given, and the first 3-D push is
  // compared against them.
  void SetUp() override {
    GfxTest::SetUp();
    sScreenConfig c = game_screen();
    ASSERT_EQ(gfx_setup(&c), 1);
    memdrv_install();
    memdrv_clear_calls();
    gfx_filter_mask = 0x3;
    gfx_driver_mag_filter = gfx_driver_min_filter = 1;
    gfx_driver_render_flags = 0;
  }
  // A test that tidies up itself calls gfx_setup again before it ends, so that this tidyup still
  // has a screen to release.
  void TearDown() override {
    gfx_tidyup();
    GfxTest::TearDown();
  }
};

TEST_F(ScreenTest, SetupResolvesTheGameScreenAndStartsIn2D) {
  // The screen is tidied up and set up again so that the config written back by gfx_setup can be
  // inspected.
  gfx_tidyup();
  sScreenConfig c = game_screen();
  ASSERT_EQ(gfx_setup(&c), 1);
  // Setup rewrites the caller's flags: the separate-card flag is dropped, and the identity and
  // no-sysmem-back flags are added.
  EXPECT_EQ(c.flags, GFX_CFG_IDENTITY | GFX_CFG_FULLSCREEN | GFX_CFG_HARDWARE | GFX_CFG_NO_SYSMEM_BACK);
  EXPECT_EQ(gfx_render_flags, 0x6CFFu);
  EXPECT_EQ(gfx_render_effective, 0x6CFFu & gfx_render_mask);  // what the device offers of the request
  EXPECT_EQ(gfx_render_enable, 0xCCFFu);
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
  EXPECT_EQ(gfx_ready, 1);
  EXPECT_EQ(gfx_fill_mode, 3);
  EXPECT_EQ(gfx_screen_width, 640);
  EXPECT_EQ(gfx_clip.x1, 639);
  EXPECT_EQ(gfx_clip.y1, 479);
  // The viewport edge is the clip edge times four plus three: 639 gives 2559.
  EXPECT_EQ(view_viewport.right, 639 * 4 + 3);
}

// Types 1 and 4 make setup return 0 and leave null stubs in the slots. The memory driver is
// reinstalled on each pass because the failed setup replaced it.
TEST_F(ScreenTest, RefusedTypesFailWithTheNullDriver) {
  gfx_tidyup();
  for (int32_t type : {1, 4}) {
    memdrv_install();
    sScreenConfig c = game_screen();
    c.type = type;
    EXPECT_EQ(gfx_setup(&c), 0) << type;
    EXPECT_EQ(drv_lock(nullptr, nullptr), 0);
    EXPECT_EQ(drv_select_texture(nullptr, 0), 1);
    // The stubs answer with fixed values and record nothing in the memory driver's log.
    EXPECT_EQ(memdrv_calls.size(), 0u);
  }
}

TEST_F(ScreenTest, UnknownScreenTypesAreFatal) {
  sScreenConfig c = game_screen();
  c.type = 7;
  // Config and setup each reject the type with their own message before anything is built.
  EXPECT_EQ(fatal_text_of([&] { gfx_config(&c); }), "Unknown graphics screen type for config");
  EXPECT_EQ(fatal_text_of([&] { gfx_setup(&c); }), "Unknown graphics screen type for setup");
  // Tidyup checks gfx_screen_type, not the config, so the test forces that value and then restores
  // D3D for TearDown.
  gfx_screen_type = 0;
  EXPECT_EQ(fatal_text_of([] { gfx_tidyup(); }), "Unknown graphics screen type for tidyup");
  gfx_screen_type = GFX_SCREEN_D3D;
}

// sClipRect is laid out x0, y0, x1, y1, while gfx_set_clip takes x0, x1, y0, y1, as the second row
// shows. Each bound is clamped on its own: 640 becomes 639 and 480 becomes 479, which leaves a
// one-pixel clip. The extreme values must clamp without overflow.
TEST_F(ScreenTest, ClipIsClampedToTheScreen) {
  struct {
    int32_t x0, x1, y0, y1;
    sClipRect want;
  } cases[] = {
      {-5, 10000, -1, 10000, {0, 0, 639, 479}},
      {10, 20, 30, 40, {10, 30, 20, 40}},
      {640, 639, 480, 479, {639, 479, 639, 479}},
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, {0, 0, 639, 479}},
  };
  for (const auto &c : cases) {
    memdrv_clear_calls();
    gfx_set_clip(c.x0, c.x1, c.y0, c.y1);
    EXPECT_EQ(std::memcmp(&gfx_clip, &c.want, sizeof gfx_clip), 0);
    // Every call sends exactly one clip_changed, carrying the clamped rectangle in the argument
    // order of gfx_set_clip.
    auto calls = memdrv_calls_of("clip_changed");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{c.want.x0, c.want.x1, c.want.y0, c.want.y1}));
  }
}

TEST_F(ScreenTest, SceneChangeToTheStateInForceDoesNothing) {
  // A request for the state already in force returns it and sends nothing to the driver.
  EXPECT_EQ(gfx_set_scene(SCENE_2D), SCENE_2D);
  EXPECT_TRUE(memdrv_calls.empty());
  // No such state: the library closes the scene and hands the state on; refusing it is the
  // driver's part (the Direct3D driver ends the program).
  EXPECT_EQ(gfx_set_scene(9), SCENE_2D);
  auto calls = memdrv_calls_of("set_state");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, (Args{DRV_STATE_SCENE, SCENE_CLOSED}));
  EXPECT_EQ(calls[1].args, (Args{DRV_STATE_SCENE, 9}));
  // The library recorded state 9, so 2-D is put back for the later tidyup.
  gfx_scene_state = SCENE_2D;
}

TEST_F(ScreenTest, EnteringA3DScenePushesRenderFlagsAndFilters) {
  // In 2-D, render flags and shading are only stored.
  gfx_set_render_flags(0x20 | 0x80 | 0x10000);
  gfx_set_shading(2, 2);
  EXPECT_TRUE(memdrv_calls.empty()) << "nothing reaches the driver in 2-D";

  // Entering 3-D makes two set_state calls, one to close the scene and one to open 3-D. The stored
  // flags and shading follow, and the previous state is returned.
  EXPECT_EQ(gfx_set_scene(SCENE_3D), SCENE_2D);
  ASSERT_EQ(memdrv_calls.size(), 4u);
  EXPECT_EQ(memdrv_calls[0].op, "set_state");
  EXPECT_EQ(memdrv_calls[0].args, (Args{1, 3}));
  EXPECT_EQ(memdrv_calls[1].args, (Args{1, 2}));
  EXPECT_EQ(memdrv_calls[2].op, "set_render_flags");
  EXPECT_EQ(memdrv_calls[2].args, (Args{0xA0}));  // the mask drops 0x10000
  EXPECT_EQ(memdrv_calls[3].op, "set_shading");
  EXPECT_EQ(memdrv_calls[3].args, (Args{2, 2}));

  // While the scene is open a change goes through at once, an unchanged word does not.
  memdrv_clear_calls();
  // 0xA0 is what the driver already holds, so no call is made.
  gfx_set_render_flags(0xA0);
  EXPECT_EQ(memdrv_count("set_render_flags"), 0);
  gfx_set_render_flags(0x4020);
  ASSERT_EQ(memdrv_count("set_render_flags"), 1);
  EXPECT_EQ(memdrv_calls_of("set_render_flags")[0].args, (Args{0x4020}));

  // Leaving for 2-D closes the scene and opens 2-D; nothing else.
  memdrv_clear_calls();
  EXPECT_EQ(gfx_set_scene(SCENE_2D), SCENE_3D);
  ASSERT_EQ(memdrv_calls.size(), 2u);
  // The first of the two calls closes the scene, as before, and this second one opens 2-D.
  EXPECT_EQ(memdrv_calls[1].args, (Args{1, 1}));

  // Reopening with the driver already in step pushes nothing more.
  memdrv_clear_calls();
  // The driver already holds 0x4020 and shading 2, 2, so reopening pushes neither.
  gfx_set_scene(SCENE_3D);
  EXPECT_EQ(memdrv_count("set_render_flags"), 0);
  EXPECT_EQ(memdrv_count("set_shading"), 0);
}

TEST_F(ScreenTest, RenderEnableLimitsWhatReachesTheDriver) {
  // The enable word 0xCCFF lacks bit 0x2000, so only 0x20 of the request 0x2020 is passed on.
  gfx_render_enable = 0xCCFF;
  gfx_set_render_flags(0x2000 | 0x20);  // fog not enabled
  gfx_set_scene(SCENE_3D);
  EXPECT_EQ(memdrv_calls_of("set_render_flags").at(0).args, (Args{0x20}));
  // The call returns the previous word. The full request 0x2020 was stored, not the masked value.
  EXPECT_EQ(gfx_set_render_flags(0), 0x2020u);
}

// Each row gives a filter mask, the requested magnification and minification, and the values the
// library should store. The two are mapped separately: with mask 0x3, magnification 8 becomes 2
// while minification 8 stays 8.
TEST_F(ScreenTest, ShadingMapsFiltersToWhatTheDriverCanDo) {
  struct {
    uint32_t mask;
    int32_t mag, min, want_mag, want_min;
  } cases[] = {
      {0x3, 8, 8, 2, 1},  // mip magnification falls back; minification the driver's
      {0x3, 32, 1, 2, 1}, {0x3, 4, 2, 1, 2},
      {0x3, 16, 2, 1, 2}, {0x1, 2, 1, 1, 1},  // linear missing: nearest
      {0x2, 1, 2, 2, 2},                      // nearest missing: linear
      {0xF, 1, 8, 1, 8},  {0x3, 0, 0, 2, 1},
  };
  for (const auto &c : cases) {
    gfx_filter_mask = c.mask;
    EXPECT_EQ(gfx_set_shading(c.mag, c.min), 1);
    EXPECT_EQ(gfx_mag_filter, c.want_mag) << c.mag << " mask " << c.mask;
    EXPECT_EQ(gfx_min_filter, c.want_min) << c.min << " mask " << c.mask;
  }
  // In 2-D the mapping is stored but not sent.
  EXPECT_TRUE(memdrv_calls.empty());
  gfx_set_scene(SCENE_3D);
  memdrv_clear_calls();
  gfx_filter_mask = 0x3;
  // Once the scene is open, a shading change goes straight to the driver with the mapped values.
  gfx_set_shading(1, 2);
  EXPECT_EQ(memdrv_calls_of("set_shading").at(0).args, (Args{1, 2}));
}

TEST_F(ScreenTest, EndFrameClosesPresentsAndReopens2D) {
  gfx_set_scene(SCENE_3D);
  memdrv_clear_calls();
  uint32_t frames = gfx_frame_count;
  // End of frame closes the scene, presents, reopens 2-D and adds one to the frame counter.
  gfx_end_frame();
  ASSERT_EQ(memdrv_calls.size(), 3u);
  EXPECT_EQ(memdrv_calls[0].args, (Args{1, 3}));
  EXPECT_EQ(memdrv_calls[1].op, "present");
  EXPECT_EQ(memdrv_calls[2].args, (Args{1, 1}));
  EXPECT_EQ(gfx_frame_count, frames + 1);
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
}

TEST_F(ScreenTest, SameTypeConfigRebuildsNothingAndResetsTheView) {
  // The odd clip and the open 3-D scene make the reset visible after config.
  gfx_set_clip(5, 6, 7, 8);
  gfx_set_scene(SCENE_3D);
  memdrv_clear_calls();
  sScreenConfig c = game_screen();
  ASSERT_EQ(gfx_config(&c), 1);
  EXPECT_EQ(gfx_ready, 1);
  EXPECT_EQ(gfx_scene_state, SCENE_CLOSED);
  // Config first closes the open scene and leaves it closed.
  EXPECT_EQ(memdrv_calls[0].args, (Args{1, 3}));
  // The clip returns to the full 640x480 screen, and the projection is sent with the viewport edge
  // 2559.
  EXPECT_EQ(memdrv_calls_of("clip_changed").at(0).args, (Args{0, 639, 0, 479}));
  EXPECT_EQ(memdrv_calls_of("projection_changed").at(0).args[2], 639 * 4 + 3);
  // With the same type, no surface is created and nothing is presented.
  EXPECT_EQ(memdrv_count("surface_create"), 0);
  EXPECT_EQ(memdrv_count("present"), 0);
}

TEST_F(ScreenTest, ConfigToARefusedTypeFallsBackToTheScreenInForce) {
  sScreenConfig c = game_screen();
  c.type = 2;
  // Type 2 is refused, yet config returns 1. The D3D screen stays, and gfx_config_changed is left
  // at 0.
  EXPECT_EQ(gfx_config(&c), 1);
  EXPECT_EQ(gfx_screen_type, GFX_SCREEN_D3D);
  EXPECT_EQ(gfx_config_changed, 0);
  EXPECT_EQ(gfx_ready, 1);
}

TEST_F(ScreenTest, GetConfigReportsTheScreenInForce) {
  sScreenConfig c;
  // Filling the struct with 0xAB shows that every checked field was written by gfx_get_config.
  std::memset(&c, 0xAB, sizeof c);
  gfx_get_config(&c);
  EXPECT_EQ(c.type, GFX_SCREEN_D3D);
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.bpp, 16);
  EXPECT_TRUE(c.flags & GFX_CFG_IDENTITY);
  EXPECT_EQ(c.render_flags, gfx_render_flags);
  EXPECT_EQ(c.identity[0], 0);
}

TEST_F(ScreenTest, FarDistanceReachesTheDriverOnlyWhenItChanges) {
  gfx_set_far(204800);
  auto calls = memdrv_calls_of("projection_changed");
  ASSERT_EQ(calls.size(), 1u);
  // The projection arguments are the viewport's four edges followed by the near and far distances.
  EXPECT_EQ(calls[0].args, (Args{0, 0, 639 * 4 + 3, 479 * 4 + 3, view_near_dist, 204800}));
  gfx_set_far(204800);
  // Repeating the same far value sends nothing. A far value equal to the near one is refused and
  // leaves 204800 in place.
  gfx_set_far(view_near_dist);  // an empty depth range is refused
  EXPECT_EQ(memdrv_count("projection_changed"), 1);
  EXPECT_EQ(view_far_dist, 204800);
}

TEST_F(ScreenTest, CapabilityQueries) {
  struct {
    uint32_t caps;
    int cls;
  } classes[] = {{0x80 | 0x10000, 0}, {0x10000 | 0x8000, 1}, {0, 2}, {0x8000, 3}};
  for (auto c : classes) {
    gfx_driver_caps = c.caps;
    EXPECT_EQ(gfx_texture_class(), c.cls) << c.caps;
  }
  gfx_screen_flags = GFX_CFG_PALETTISED;
  // Only the palettised flag makes gfx_not_palettised return 0.
  EXPECT_EQ(gfx_not_palettised(), 0);
  gfx_screen_flags = GFX_CFG_FULLSCREEN;
  EXPECT_EQ(gfx_not_palettised(), 1);
}

// ---- the null driver ---------------------------------------------------------------------------

// Every slot's value, in slot order.
std::array<void *, 44> slots() {
  // p turns each slot into a plain address, so a slot compares equal only if it holds the same
  // function.
  auto p = [](auto f) { return reinterpret_cast<void *>(f); };
  return {p(drv_set_state),
          p(drv_wait_vblank),
          p(drv_present),
          p(drv_clip_changed),
          p(drv_restore_surfaces),
          p(drv_activate),
          p(drv_draw_to_front),
          p(drv_surface_create),
          p(drv_surface_destroy),
          p(drv_fill_rows),
          p(drv_fill_rect),
          p(drv_blit),
          p(drv_blit_alpha),
          p(drv_blit_stretch),
          p(drv_blit_fx),
          p(drv_lock),
          p(drv_unlock),
          p(drv_palette_create),
          p(drv_palette_destroy),
          p(drv_palette_changed),
          p(drv_texture_create),
          p(drv_texture_release),
          p(drv_select_texture),
          p(drv_texture_palette_changed),
          p(drv_texture_memory),
          p(drv_set_draw_target),
          p(drv_fill_target_rows),
          p(drv_plot),
          p(drv_plot_list),
          p(drv_hspan),
          p(drv_hspan_pattern),
          p(drv_line),
          p(drv_fill_box),
          p(drv_fill_polygon),
          p(drv_set_render_flag),
          p(drv_set_render_flags),
          p(drv_set_shading),
          p(drv_projection_changed),
          p(drv_clear),
          p(drv_draw_points),
          p(drv_draw_line3d),
          p(drv_draw_lines),
          p(drv_draw_polygon),
          p(drv_apply_poly_mode)};
}

TEST_F(ScreenTest, AfterTidyupEverySlotIsANullStub) {
  // The null stubs' addresses are captured first, and then the memory driver is reinstalled so
  // that tidyup has real slots to replace.
  null_install();
  const auto stubs = slots();
  memdrv_install();
  gfx_tidyup();
  const auto after = slots();
  // The failure message numbers slots from one.
  for (size_t i = 0; i < after.size(); i++) EXPECT_EQ(after[i], stubs[i]) << "slot " << i + 1;
  EXPECT_EQ(gfx_ready, 0);
  EXPECT_EQ(gfx_driver_list, nullptr);
  sVertex v[3] = {};
  // The null polygon stub must accept vertices and record nothing.
  drv_draw_polygon(3, v);
  EXPECT_EQ(drv_select_texture(nullptr, 0), 1);
  EXPECT_EQ(drv_lock(nullptr, nullptr), 0);
  EXPECT_EQ(drv_restore_surfaces(), 1);
  EXPECT_EQ(drv_set_state(1, 2), 0);
  EXPECT_EQ(drv_texture_create(nullptr), 1);
  EXPECT_TRUE(memdrv_calls.empty());
  sScreenConfig c = game_screen();
  ASSERT_EQ(gfx_setup(&c), 1);  // for TearDown
}

TEST_F(ScreenTest, TidyupDestroysEverySurface) {
  // Three surfaces exist before tidyup, and tidyup must destroy each through the driver and drop
  // the list.
  for (int i = 0; i < 3; i++) ASSERT_NE(gfx_surface_create(0, 4, 4, 0, 0, 256, nullptr, nullptr), nullptr);
  gfx_tidyup();
  EXPECT_EQ(memdrv_count("surface_destroy"), 3);
  EXPECT_EQ(gfx_surface_list, nullptr);
  sScreenConfig c = game_screen();
  ASSERT_EQ(gfx_setup(&c), 1);
}

TEST_F(GfxTest, NullDrawLinesForwardsEachPair) {
  // The fixture's recording line3d is saved and put back after null_install. Only draw_lines is
  // then a null stub, and its forwarding is logged.
  auto recording_line3d = drv_draw_line3d;
  null_install();
  drv_draw_line3d = recording_line3d;
  sVertex v[6] = {};
  for (int i = 0; i < 6; i++) v[i].x = i;
  // A count of zero forwards nothing.
  drv_draw_lines(0, v);
  EXPECT_TRUE(memdrv_calls.empty());
  drv_draw_lines(3, v);
  auto calls = memdrv_calls_of("draw_line3d");
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; i++) {
    // v[i].x equals i, so args[0] and args[2] show vertices 2i and 2i+1 being paired.
    EXPECT_EQ(calls[i].args[0], 2 * i);
    EXPECT_EQ(calls[i].args[2], 2 * i + 1);
  }
}

}  // namespace
