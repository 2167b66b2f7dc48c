// The software driver on the display stand-in, with a 5-6-5 desktop and with the test hook's
// 5-5-5 one: set-up and the polygon operation it installs, pack and unpack, memory levels and
// locks, fills, spans, lines, blits, texture selection and polygon mode, the draw target's lock,
// lost pages and switching between the Direct3D and the software screen.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/base/pool.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/lighting.h"
#include "graphics/swr/swr_local.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"
#include "raster/swr_raster.h"
#include "tests/support/fatal_trap.h"

namespace {

class Software : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    f565 = GetParam();
    fatal_trap_install();
    pool_init();
    plat_video_init();
    plat_display_test_desktop_555(f565 ? 0 : 1);
    config = {GFX_SCREEN_SOFTWARE, 640, 480, 16, 0, 0, 0, 0, {}};
    ASSERT_EQ(gfx_setup(&config), 1);
  }
  void TearDown() override {
    gfx_tidyup();
    plat_display_test_desktop_555(0);
    fatal_trap_remove();
  }

  uint16_t packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    sColour c = {b, g, r, a};
    return static_cast<uint16_t>(gfx_screen_surface->pack(gfx_screen_surface, &c));
  }
  // The pixel of the draw target at (x, y), read through a lock of its own.
  uint16_t screen_at(int32_t x, int32_t y, sSurface *s = nullptr) {
    sLockDesc d{};
    d.flags = LOCK_READ_ONLY;
    d.x = x, d.y = y, d.width = 1, d.height = 1;
    if (!drv_lock(s ? s : gfx_screen_surface, &d)) return 0xDEAD;
    uint16_t v = *reinterpret_cast<const uint16_t *>(d.pixels);
    drv_unlock(&d);
    return v;
  }
  int count_value(uint16_t v, int32_t w = 64, int32_t h = 64) {
    int n = 0;
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) n += screen_at(x, y) == v;
    return n;
  }
  // A texture of w x h filled with one colour.
  sSurface *texture(int32_t w, int32_t h, sColour c, int32_t last_level = 0, uint16_t flags = SURF_TEXTURE) {
    sSurface *s = gfx_surface_create(flags, w, h, last_level, 0, 256, nullptr, nullptr);
    if (!s) return nullptr;
    for (int32_t level = 0; level <= last_level; level++) {
      sLockDesc d{};
      d.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY;
      d.level = static_cast<uint32_t>(level);
      EXPECT_EQ(gfx_surface_lock(s, &d), 1);
      std::vector<sColour> row(static_cast<size_t>(d.width), c);
      for (int32_t y = 0; y < d.height; y++) d.write_colours(&d, 0, y, d.width, row.data());
      gfx_surface_unlock(&d);
    }
    return s;
  }
  std::vector<sVertex> quad(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<sVertex> v(4);
    const int32_t xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 65535, 65535, 0},
                  vs[4] = {0, 0, 65535, 65535};
    for (int i = 0; i < 4; i++) v[i] = {xs[i] * 4, ys[i] * 4, 100, us[i], vs[i], {255, 255, 255, 255}, 0, 0};
    return v;
  }

  bool f565 = false;
  sScreenConfig config{};
};

TEST_P(Software, SetUpResolvesTheScreenAndInstallsThePolygonOperation) {
  EXPECT_EQ(gfx_screen_type, GFX_SCREEN_SOFTWARE);
  EXPECT_EQ(config.bpp, 16);
  EXPECT_TRUE(config.flags & GFX_CFG_NO_SYSMEM_BACK);
  EXPECT_EQ(gfx_render_mask, 0x84F1u);
  EXPECT_EQ(gfx_filter_mask, 7u);
  ASSERT_NE(gfx_current_driver, nullptr);
  EXPECT_STREQ(gfx_current_driver->name, "Quarl Software Renderer");
  EXPECT_EQ(gfx_current_driver->caps, 0x1B25448u | 1u);
  // The descriptor is the first of the list; its modes are in reverse order of registration.
  ASSERT_EQ(reinterpret_cast<sDriverDesc *>(gfx_driver_list->next->data), gfx_current_driver);
  auto *first = reinterpret_cast<sDisplayMode *>(gfx_current_driver->modes->next->data);
  EXPECT_EQ(first->width, 320);
  EXPECT_EQ(first->height, 200);
  EXPECT_EQ(swr.format565, f565 ? 1 : 0);
  EXPECT_EQ(gfx_screen_surface->pack, f565 ? swr_pack_565 : swr_pack_555);
  EXPECT_EQ(gfx_screen_surface->format, 16u);
  EXPECT_EQ(gfx_screen_surface->layout.red_shift, f565 ? 11 : 10);
  EXPECT_EQ(gfx_screen_surface->layout.alpha_shift, f565 ? 5 : 15);

  // A textured quad through the driver slots lands in the screen's own layout.
  sSurface *t = texture(8, 8, {0, 0, 255, 255});
  ASSERT_NE(t, nullptr);
  gfx_set_scene(SCENE_3D);
  EXPECT_EQ(swr_screen_locked, 1);
  drv_select_texture(t, 0);
  gfx_poly_mode = 0;
  drv_apply_poly_mode();
  std::vector<sVertex> q = quad(10, 10, 20, 20);
  drv_draw_polygon(4, q.data());
  gfx_set_scene(SCENE_2D);
  EXPECT_EQ(swr_screen_locked, 0);
  EXPECT_EQ(screen_at(15, 15), f565 ? 0xF820 : 0xFC00);
  EXPECT_EQ(screen_at(15, 25), 0);

  // An averaged quad mixes each texel with the pixel under it in the screen's own layout (the
  // other layout's operation splits the channels at the wrong bits): red over green is half of
  // each, no blue.
  const sColour green = {0, 255, 0, 255};
  const sRect under = {30, 30, 20, 20};
  drv_fill_rect(gfx_screen_surface, 0, &under, &green);
  gfx_set_scene(SCENE_3D);
  drv_select_texture(t, 0);
  gfx_poly_mode = 1;
  drv_apply_poly_mode();
  ASSERT_EQ(swr_translucent, 1);
  q = quad(30, 30, 50, 50);
  drv_draw_polygon(4, q.data());
  gfx_poly_mode = 0;
  drv_apply_poly_mode();
  gfx_set_scene(SCENE_2D);
  sColour mixed;
  gfx_screen_surface->unpack(gfx_screen_surface, screen_at(40, 40), &mixed);
  EXPECT_NEAR(mixed.red, 127, 8);
  EXPECT_NEAR(mixed.green, 127, 8);
  EXPECT_LE(mixed.blue, 8);
}

TEST_P(Software, PackAndUnpack) {
  EXPECT_EQ(packed(255, 255, 255, 255), 0xFFFF);
  EXPECT_EQ(packed(255, 255, 255, 0), f565 ? 0xFFDF : 0x7FFF);
  sColour c;
  gfx_screen_surface->unpack(gfx_screen_surface, f565 ? 0x8000 : 0x4000, &c);
  EXPECT_EQ(c.red, 0x84);  // 10000b widened: (c << 3) | (c >> 2)
  EXPECT_EQ(c.alpha, 0);
  if (f565) {
    // The 6-bit green (bits 5-10) widens as (g << 2) | (g >> 4); bit 5 is also the opacity bit.
    gfx_screen_surface->unpack(gfx_screen_surface, 0x07E0, &c);
    EXPECT_EQ(c.green, 255);
    EXPECT_EQ(c.alpha, 255);
    gfx_screen_surface->unpack(gfx_screen_surface, 0x0020, &c);
    EXPECT_EQ(c.green, 4);
    EXPECT_EQ(c.alpha, 255);
    gfx_screen_surface->unpack(gfx_screen_surface, 0x0400, &c);
    EXPECT_EQ(c.green, 0x82);
    EXPECT_EQ(c.alpha, 0);
  } else {
    gfx_screen_surface->unpack(gfx_screen_surface, 0x83E0, &c);
    EXPECT_EQ(c.green, 255);
    EXPECT_EQ(c.alpha, 255);
  }
}

TEST_P(Software, SpansRowsAndMipLevels) {
  const sColour white = {255, 255, 255, 255};
  drv_hspan(5, 5, 3, &white);
  EXPECT_EQ(count_value(0xFFFF), 1);
  drv_hspan(6, 5, 4, &white);
  EXPECT_EQ(count_value(0xFFFF), 1);
  drv_fill_rows(gfx_screen_surface, 0, 10, 19, &white);
  int rows = 0;
  for (int y = 0; y < 40; y++) rows += screen_at(100, y) == 0xFFFF;
  EXPECT_EQ(rows, 10);
  // At most 16 as the last mip level; levels shrink to 1 x 1 and keep two bytes a pixel.
  EXPECT_EQ(texture(8, 8, white, 17), nullptr);
  sSurface *t = texture(4, 64, white, 6);
  ASSERT_NE(t, nullptr);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL;
  d.level = 6;
  ASSERT_EQ(drv_lock(t, &d), 1);
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(d.height, 1);
  EXPECT_EQ(d.pitch, 2);
  drv_unlock(&d);
  // A rectangle outside its level fails and marks the descriptor.
  d = {};
  d.level = 2;
  d.x = 0, d.y = 15, d.width = 1, d.height = 2;
  EXPECT_EQ(drv_lock(t, &d), 0);
  EXPECT_TRUE(d.flags & LOCK_FAILED);
}

TEST_P(Software, LinesPointsAndBoxes) {
  const sColour white = {255, 255, 255, 255};
  drv_line(2, 2, 9, 5, &white);
  EXPECT_EQ(screen_at(2, 2), 0xFFFF);
  EXPECT_EQ(screen_at(9, 5), 0xFFFF);
  EXPECT_EQ(count_value(0xFFFF, 16, 16), 8);
  drv_fill_box(20, 20, 23, 21, &white);
  EXPECT_EQ(count_value(0xFFFF, 32, 32), 16);
  // Two vertex pairs are two lines.
  sVertex pairs[4] = {};
  for (int i = 0; i < 4; i++) pairs[i].colour = white;
  pairs[0].x = 40 * 4, pairs[0].y = 40 * 4, pairs[1].x = 43 * 4, pairs[1].y = 40 * 4;
  pairs[2].x = 40 * 4, pairs[2].y = 50 * 4, pairs[3].x = 43 * 4, pairs[3].y = 50 * 4;
  drv_draw_lines(2, pairs);
  EXPECT_EQ(screen_at(41, 40), 0xFFFF);
  EXPECT_EQ(screen_at(41, 50), 0xFFFF);
  sPoint tri[3] = {{50, 0}, {60, 10}, {40, 10}};
  drv_fill_polygon(3, tri, &white);
  EXPECT_EQ(screen_at(50, 5), 0xFFFF);
  EXPECT_EQ(screen_at(50, 10), 0);
}

TEST_P(Software, KeyedBlitCopiesOpaquePixelsOnly) {
  sSurface *a = gfx_surface_create(1, 4, 1, 0, 0, 256, nullptr, nullptr);
  sSurface *b = gfx_surface_create(0, 4, 1, 0, 0, 256, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  const sColour cols[4] = {{0, 0, 255, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}, {9, 9, 9, 0}};
  const sColour grey = {100, 100, 100, 255};
  sRect all = {0, 0, 4, 1};
  drv_fill_rect(b, 0, &all, &grey);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL;
  ASSERT_EQ(drv_lock(a, &d), 1);
  d.write_colours(&d, 0, 0, 4, cols);
  drv_unlock(&d);
  drv_blit(a, 0, &all, b, 0, 0, 0, 1);
  EXPECT_EQ(screen_at(0, 0, b), packed(255, 0, 0));
  EXPECT_EQ(screen_at(1, 0, b), packed(100, 100, 100));
  EXPECT_EQ(screen_at(2, 0, b), packed(0, 0, 255));
  EXPECT_EQ(screen_at(3, 0, b), packed(100, 100, 100));
  drv_blit(a, 0, &all, b, 0, 0, 0, 0);
  EXPECT_EQ(screen_at(1, 0, b), packed(0, 255, 0, 0));
}

TEST_P(Software, TextureSelectionAndPolygonMode) {
  sSurface *t = texture(16, 8, {255, 255, 255, 255}, 0, SURF_TEXTURE | 1);
  ASSERT_NE(t, nullptr);
  drv_set_render_flags(0x84F1 & ~RF_TEXTURE);
  drv_select_texture(t, 0);
  EXPECT_EQ(swr_texture, nullptr);
  drv_set_render_flags(0x84F1 | RF_COLOUR_KEY | RF_TEXTURE_SHADE);
  swr_translucent = 1;
  drv_select_texture(t, 0);
  EXPECT_EQ(swr_texture, t);
  EXPECT_EQ(swr_translucent, 0);
  EXPECT_EQ(swr_colour_key, 1);
  EXPECT_EQ(swr_tex_u_mask, 15u);
  EXPECT_EQ(swr_tex_v_mask, 7u);
  EXPECT_EQ(swr_tex_v_shift, 4u);
  EXPECT_EQ(swr_tex_outside_mask, ~127u);
  EXPECT_EQ(swr_tint_enabled, 1);
  lighting_state.flags |= LIGHT_NO_DIRECTIONAL;
  drv_select_texture(t, 0);
  EXPECT_EQ(swr_tint_enabled, 0);
  lighting_state.flags &= ~LIGHT_NO_DIRECTIONAL;
  // Mode 3 adds only with the additive flag in force; otherwise it averages like 1 and 2.
  gfx_poly_mode = 3;
  drv_set_render_flag(RF_ADDITIVE, 0);
  drv_apply_poly_mode();
  EXPECT_EQ(swr_translucent, 1);
  EXPECT_EQ(swr_blend_additive, 0);
  EXPECT_EQ(swr_colour_key, 0);
  drv_set_render_flag(RF_ADDITIVE, 1);
  drv_apply_poly_mode();
  EXPECT_EQ(swr_blend_additive, 1);
  gfx_poly_mode = 0;
  drv_apply_poly_mode();
  EXPECT_EQ(swr_translucent, 0);
  // Sides that are not powers of two are addressed inside the level, however far u and v wrap:
  // the level's first 8 x 8 texels in memory, read as rows of 8 (texel (u & 7, v & 7) at
  // (v & 7) * 8 + (u & 7)). The texels past them (red here) never show; those of the first column
  // of the rows of 8 (blue) and the rest (green) do.
  sSurface *odd = texture(12, 10, {0, 255, 0, 255});
  ASSERT_NE(odd, nullptr);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL;
  ASSERT_EQ(drv_lock(odd, &d), 1);
  const sColour red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
  for (int32_t y = 0; y < 10; y++)
    for (int32_t x = 0; x < 12; x++) {
      const int32_t at = y * 12 + x;
      if (at >= 64)
        d.write_colours(&d, x, y, 1, &red);
      else if (at % 8 == 0)
        d.write_colours(&d, x, y, 1, &blue);
    }
  drv_unlock(&d);
  drv_select_texture(odd, 0);
  EXPECT_EQ(swr_tex_u_mask, 7u);
  EXPECT_EQ(swr_tex_v_mask, 7u);
  std::vector<sVertex> q = quad(0, 0, 60, 60);
  q[1].u = q[2].u = 40 * 65536, q[2].v = q[3].v = -30 * 65536;
  drv_draw_polygon(4, q.data());
  drv_present();
  int reds = 0, blues = 0, greens = 0;
  for (int32_t y = 1; y < 59; y++)
    for (int32_t x = 1; x < 59; x++) {
      const uint16_t p = screen_at(x, y);
      reds += p == packed(255, 0, 0), blues += p == packed(0, 0, 255), greens += p == packed(0, 255, 0);
    }
  EXPECT_EQ(reds, 0);
  EXPECT_GT(blues, 58 * 58 / 16);
  EXPECT_EQ(reds + blues + greens, 58 * 58);
}

TEST_P(Software, ThePolygonOperationLocksTheWholeTargetItself) {
  sSurface *t = texture(8, 8, {255, 0, 0, 255});
  ASSERT_NE(t, nullptr);
  drv_set_render_flags(0x84F1);
  drv_select_texture(t, 0);
  swr_release_target();
  swr_draw_lock = {};
  swr_draw_lock.flags = LOCK_FAILED;  // a descriptor that never held a lock
  std::vector<sVertex> q = quad(600, 400, 620, 420);
  drv_draw_polygon(4, q.data());
  EXPECT_EQ(swr_screen_locked, 1);
  EXPECT_EQ(swr_draw_lock.width, 640);
  drv_present();
  EXPECT_EQ(screen_at(610, 410), packed(0, 0, 255));
}

TEST_P(Software, TheDrawTargetsLockIsReleasedWhereItMustBe) {
  const sColour white = {255, 255, 255, 255};
  drv_plot(1, 1, &white);
  EXPECT_EQ(swr_screen_locked, 1);
  drv_present();
  EXPECT_EQ(swr_screen_locked, 0);
  gfx_set_scene(SCENE_3D);
  EXPECT_EQ(swr_screen_locked, 1);
  gfx_set_scene(SCENE_CLOSED);
  EXPECT_EQ(swr_screen_locked, 0);
  drv_plot(1, 1, &white);
  sSurface *other = gfx_surface_create(0, 32, 32, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  sSurface *screen = drv_set_draw_target(other);
  EXPECT_EQ(swr_screen_locked, 0);
  drv_plot(3, 3, &white);
  EXPECT_EQ(screen_at(3, 3, other), 0xFFFF);
  drv_set_draw_target(screen);
  EXPECT_EQ(screen_at(3, 3), 0);
  EXPECT_EQ(screen_at(1, 1), 0xFFFF);
}

// The driver destroying the draw target while it is locked releases the lock with it: drawing
// afterwards locks its target afresh and lands.
TEST_P(Software, DestroyingTheLockedDrawTargetReleasesItsLock) {
  const sColour white = {255, 255, 255, 255};
  sSurface *other = gfx_surface_create(0, 32, 32, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  sSurface *screen = drv_set_draw_target(other);
  drv_plot(3, 3, &white);
  ASSERT_EQ(swr_screen_locked, 1);
  // The driver's destroy, as reconfiguration and tidy-up call it for the target in force.
  drv_surface_destroy(other);
  EXPECT_EQ(swr_screen_locked, 0);
  drv_set_draw_target(screen);
  drv_plot(2, 2, &white);
  drv_present();
  EXPECT_EQ(screen_at(2, 2), 0xFFFF);
  gfx_surface_destroy(other);
}

// Targets up to the rasteriser's widest span are taken; a wider one is refused (null) and the
// target in force stays.
TEST_P(Software, DrawTargetsWiderThanTheWidestSpanAreRefused) {
  const struct {
    int32_t width;
    bool taken;
  } cases[] = {{4095, true}, {4096, true}, {4097, false}, {65535, false}};
  for (const auto &c : cases) {
    sSurface *target = gfx_surface_create(0, c.width, 2, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(target, nullptr) << c.width;
    sSurface *screen = gfx_screen_surface;
    sSurface *previous = drv_set_draw_target(target);
    EXPECT_EQ(previous, c.taken ? screen : nullptr) << c.width;
    EXPECT_EQ(gfx_screen_surface, c.taken ? target : screen) << c.width;
    if (c.taken) drv_set_draw_target(screen);
    gfx_surface_destroy(target);
  }
}

// A stretch whose destination starts far off the level draws the on-level part with the source
// pixel that whole walk would reach (row n of the destination shows source row n * h / H), and
// does not walk the rows and columns off the level one at a time.
TEST_P(Software, StretchedBlitsStartAtTheFirstRowAndColumnOnTheTarget) {
  sSurface *src = gfx_surface_create(0, 4, 4, 0, 0, 256, nullptr, nullptr);
  sSurface *dst = gfx_surface_create(0, 8, 8, 0, 0, 256, nullptr, nullptr);
  ASSERT_TRUE(src && dst);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL;
  ASSERT_EQ(drv_lock(src, &d), 1);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 4; x++)
      reinterpret_cast<uint16_t *>(d.pixels + y * d.pitch)[x] = static_cast<uint16_t>(0x100 + 16 * y + x);
  drv_unlock(&d);
  const sRect whole = {0, 0, 4, 4};
  const sRect targets[] = {{-3, -5, 11, 13},
                           {-2000000000, -2000000000, 2000000004, 2000000006},
                           {-2000000000, 1, 2000000003, 5},
                           {2, -2147483647, 3, 2147483647}};
  for (const sRect &t : targets) {
    const sRect all = {0, 0, 8, 8};
    const sColour clear = {0, 0, 0, 0};
    drv_fill_rect(dst, 0, &all, &clear);
    drv_blit_stretch(src, 0, &whole, dst, 0, &t);
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 8; x++) {
        const int64_t j = int64_t{y} - t.y, i = int64_t{x} - t.x;
        uint16_t want = 0;
        if (j >= 0 && j < t.height && i >= 0 && i < t.width)
          want = static_cast<uint16_t>(0x100 + 16 * (j * 4 / t.height) + i * 4 / t.width);
        ASSERT_EQ(screen_at(x, y, dst), want) << t.x << "," << t.y << " at " << x << "," << y;
      }
  }
  gfx_surface_destroy(src);
  gfx_surface_destroy(dst);
}

TEST_P(Software, LostPagesAreRestored) {
  const sColour white = {255, 255, 255, 255};
  drv_plot(1, 1, &white);
  plat_display_test_lose_surfaces();
  EXPECT_EQ(drv_restore_surfaces(), 0);
  EXPECT_EQ(swr_screen_locked, 0);
  EXPECT_EQ(drv_restore_surfaces(), 1);
  drv_plot(2, 2, &white);
  EXPECT_EQ(screen_at(2, 2), 0xFFFF);
  drv_present();
}

TEST_P(Software, FullScreenPagesFlip) {
  sScreenConfig c = {GFX_SCREEN_SOFTWARE, 640, 480, 16, GFX_CFG_FULLSCREEN, 0, 0, 0, {}};
  ASSERT_EQ(gfx_config(&c), 1);
  EXPECT_EQ(swr.pages.present_mode, 0);
  EXPECT_EQ(gfx_page_flipping, 1);
  EXPECT_EQ(swr.format565, f565 ? 1 : 0);
  const uint32_t before = plat_display_presented_frames();
  EXPECT_EQ(drv_present(), 1);
  EXPECT_EQ(drv_present(), 0);
  EXPECT_EQ(plat_display_presented_frames() - before, 2u);
  // Drawing to the front page: presenting shows nothing new and keeps the page flag.
  EXPECT_EQ(drv_draw_to_front(1), 1);
  const sColour white = {255, 255, 255, 255};
  drv_plot(4, 4, &white);
  EXPECT_EQ(drv_present(), 0);
  EXPECT_EQ(screen_at(4, 4), 0xFFFF);
  drv_draw_to_front(0);
  EXPECT_EQ(screen_at(4, 4), 0);
}

TEST_P(Software, ReconfigurationKeepsSurfacesAndFallsBack) {
  sSurface *t = texture(8, 8, {0, 0, 255, 255});
  ASSERT_NE(t, nullptr);
  sScreenConfig c = {GFX_SCREEN_SOFTWARE, 320, 240, 16, 0, 0, 0, 0, {}};
  EXPECT_EQ(gfx_config(&c), 1);
  EXPECT_EQ(gfx_screen_width, 320);
  EXPECT_NE(t->driver_data, nullptr);
  // A size the driver cannot draw: the screen in force stays.
  sScreenConfig huge = {GFX_SCREEN_SOFTWARE, 9000, 9000, 16, 0, 0, 0, 0, {}};
  EXPECT_EQ(gfx_config(&huge), 1);
  EXPECT_EQ(gfx_config_changed, 0);
  EXPECT_EQ(gfx_screen_width, 320);
}

// Wild arguments (off the target, reversed, huge, out-of-range levels) draw what lies on the
// target and nothing else; the sanitizers watch the page and level buffers.
TEST_P(Software, WildArgumentsStayInsideTheirBuffers) {
  const sColour white = {255, 255, 255, 255};
  const int32_t wild[] = {INT32_MIN, -100000, -1, 0, 639, 640, 100000, INT32_MAX};
  sSurface *small = gfx_surface_create(0, 5, 3, 0, 0, 256, nullptr, nullptr);
  sSurface *tex = texture(8, 4, white, 2);
  ASSERT_TRUE(small && tex);
  for (int32_t a : wild)
    for (int32_t b : wild) {
      drv_plot(a, b, &white);
      drv_hspan(a, b, a, &white);
      drv_hspan_pattern(a, b, 40, 0xA5A5, &white);
      drv_line(a, b, b, a, &white);
      drv_fill_box(a, b, b, a, &white);
      drv_fill_rows(small, 0, a, b, &white);
      drv_fill_rows(tex, 2, a, b, &white);
      sRect r = {a, b, 7, 9};
      drv_fill_rect(gfx_screen_surface, 0, &r, &white);
      drv_fill_rect(tex, 5, &r, &white);
      drv_blit(tex, 0, &r, small, 0, b, a, 1);
      drv_blit(small, 0, &r, gfx_screen_surface, 0, a, b, 0);
      drv_blit_alpha(tex, 1, &r, small, 0, a, a, 128);
      sRect big = {a, b, 100000, 3};
      drv_blit_stretch(small, 0, &big, tex, 0, &r);
      drv_blit_stretch(tex, 0, &r, gfx_screen_surface, 0, &big);
      const sPoint poly[4] = {{a, b}, {b, a}, {a, a}, {b, b}};
      drv_fill_polygon(4, poly, &white);
      sVertex v[2] = {};
      v[0].x = a, v[0].y = b, v[1].x = b, v[1].y = a;
      drv_draw_points(2, v);
      drv_draw_lines(1, v);
      sLockDesc d{};
      d.level = static_cast<uint32_t>(a);
      d.x = a, d.y = b, d.width = 2, d.height = 2;
      if (drv_lock(tex, &d)) {
        EXPECT_TRUE(a == 0 && b == 0);
        drv_unlock(&d);
      }
    }
  drv_present();
  EXPECT_EQ(screen_at(639, 479), 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Desktops, Software, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return i.param ? "rgb565" : "rgb555";
                         });

// The Direct3D screen, then the software one, then the Direct3D one again: each set-up installs its
// own operations and every surface gets its driver part (and its pixels, through its loader) back.
int fill_blue(sSurface *s, void *) {
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY;
  if (!gfx_surface_lock(s, &d)) return 0;
  std::vector<sColour> row(static_cast<size_t>(d.width), sColour{255, 0, 0, 255});
  for (int32_t y = 0; y < d.height; y++) d.write_colours(&d, 0, y, d.width, row.data());
  gfx_surface_unlock(&d);
  return 1;
}

TEST(SoftwareSwitch, Direct3DToSoftwareAndBack) {
  fatal_trap_install();
  pool_init();
  plat_video_init();
  sScreenConfig d3d = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  ASSERT_EQ(gfx_setup(&d3d), 1);
  void (*d3d_polygon)(int32_t, const sVertex *) = drv_draw_polygon;
  sSurface *t = gfx_surface_create(SURF_TEXTURE, 8, 8, 0, 0, 256, fill_blue, nullptr);
  ASSERT_NE(t, nullptr);
  sScreenConfig soft = {GFX_SCREEN_SOFTWARE, 640, 480, 16, 0, 0, 0, 0, {}};
  ASSERT_EQ(gfx_config(&soft), 1);
  EXPECT_EQ(gfx_screen_type, GFX_SCREEN_SOFTWARE);
  EXPECT_NE(drv_draw_polygon, d3d_polygon);
  ASSERT_NE(t->driver_data, nullptr);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
  ASSERT_EQ(drv_lock(t, &d), 1);
  EXPECT_EQ(*reinterpret_cast<uint16_t *>(d.pixels), 0x1F | (swr.format565 ? 0x20 : 0x8000));
  drv_unlock(&d);
  d3d = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  ASSERT_EQ(gfx_config(&d3d), 1);
  EXPECT_EQ(gfx_screen_type, GFX_SCREEN_D3D);
  EXPECT_EQ(drv_draw_polygon, d3d_polygon);
  EXPECT_NE(t->driver_data, nullptr);
  gfx_tidyup();
  fatal_trap_remove();
}

}  // namespace
