// Surfaces, textures and reconfiguration of the Direct3D driver on the stand-ins: padding of
// plain surfaces, locks into the window while drawing to the front, restoring lost surfaces, the
// texture cache of devices that texture only from video memory, layered reconfiguration, and
// palette changes reaching only their own device entries.
#include <gtest/gtest.h>

#include "core/shell/app.h"
#include "tests/direct3d/d3d_fixture.h"

namespace {

// One more render-state call on a device, which keeps its state: a device set up afresh has made
// fewer calls than the count returned, whatever address it was given.
uint32_t mark_device(sPlatDevice *device) {
  uint32_t value = 0;
  EXPECT_EQ(plat_device_get_render_state(device, 1, &value), PLAT_OK);
  EXPECT_EQ(plat_device_set_render_state(device, 1, value), PLAT_OK);
  return plat_device_state_calls(device);
}

// The device marked then is the one in use now: the same address and none of its calls lost (a
// new device may get a freed one's address).
bool same_device(const sPlatDevice *then, uint32_t marked_calls) {
  return dxvid.device == then && plat_device_state_calls(dxvid.device) >= marked_calls;
}

using SurfaceTest = D3DTest;

int32_t plat_width(const sSurface *s) {
  sPlatSurfaceDesc d{};
  EXPECT_EQ(plat_surface_describe(dxvid_part(s)->levels[0].system, &d), PLAT_OK);
  return d.width;
}

TEST_F(SurfaceTest, PlainSurfacesArePaddedTexturesAreNot) {
  sSurface *plain = gfx_surface_create(0, 101, 4, 0, 0, 256, nullptr, nullptr);
  sSurface *even = gfx_surface_create(0, 100, 4, 0, 0, 256, nullptr, nullptr);
  sSurface *texture = gfx_surface_create(SURF_TEXTURE, 100, 4, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(even, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(plat_width(plain), 104);
  EXPECT_EQ(plat_width(even), 100);
  EXPECT_EQ(plat_width(texture), 100);
}

TEST_F(SurfaceTest, UnlockingAFailedLockIsHarmless) {
  sLockDesc d{};
  d.flags = LOCK_FAILED;
  EXPECT_EQ(drv_unlock(&d), 1);
  sSurface *s = gfx_surface_create(0, 8, 8, 0, 0, 256, nullptr, nullptr);
  d = {};
  d.x = 4;
  d.y = 4;
  d.width = 8;  // reaches past the surface: the display refuses, the descriptor is marked
  d.height = 1;
  EXPECT_EQ(drv_lock(s, &d), 0);
  EXPECT_NE(d.flags & LOCK_FAILED, 0u);
  EXPECT_EQ(drv_unlock(&d), 1);
}

TEST_F(SurfaceTest, DrawingToTheFrontOfAWindowLocksInsideTheWindow) {
  app_window_rect = {100, 50, 740, 530};
  EXPECT_EQ(drv_draw_to_front(1), 1);
  sLockDesc d{};
  d.x = 0;
  d.y = 0;
  d.width = d.height = 1;
  ASSERT_EQ(drv_lock(gfx_screen_surface, &d), 1);
  *reinterpret_cast<uint16_t *>(d.pixels) = 0x1234;
  drv_unlock(&d);
  EXPECT_EQ(drv_draw_to_front(0), 1);
  sPlatRect r = {100, 50, 101, 51};
  sPlatLock out{};
  ASSERT_EQ(plat_surface_lock(dxvid.pages.front, &r, PLAT_LOCK_READ_ONLY, &out), PLAT_OK);
  EXPECT_EQ(*reinterpret_cast<uint16_t *>(out.pixels), 0x1234);
  plat_surface_unlock(dxvid.pages.front, out.pixels);
}

int loads;
int count_load(sSurface *s, void *) {
  loads++;
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL;
  if (!gfx_surface_lock(s, &d)) return 0;
  *reinterpret_cast<uint16_t *>(d.pixels) = 0x7777;
  gfx_surface_unlock(&d);
  return 1;
}

TEST_F(SurfaceTest, LostSurfacesAreRestoredAndRefilled) {
  loads = 0;
  sSurface *s = gfx_surface_create(0, 8, 8, 0, 0, 256, count_load, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(loads, 1);
  plat_display_test_lose_surfaces();
  EXPECT_EQ(drv_restore_surfaces(), 1);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(pixel_at(s, 0, 0), 0x7777);
  EXPECT_EQ(drv_restore_surfaces(), 1);  // nothing lost any more
  EXPECT_EQ(loads, 2);
}

TEST_F(SurfaceTest, TextureCacheEvictsOnlyTexturesNotUsedInTheFrame) {
  // Textures only from video memory: the cached policy.
  gfx_driver_caps |= DXC_TEXTURES_IN_VIDEO;
  dxvid_release_all_textures();
  ASSERT_EQ(dxvid_install_textures(), 1);
  sSurface *t[3];
  for (auto &s : t) {
    s = gfx_surface_create(SURF_TEXTURE, 64, 64, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
  }
  uint32_t total = 0, free_bytes = 0;
  ASSERT_EQ(plat_display_video_memory(PLAT_SURF_TEXTURE | PLAT_SURF_VIDEO_MEMORY, &total, &free_bytes),
            PLAT_OK);
  plat_display_test_set_video_memory(total - free_bytes + 2 * 64 * 64 * 2 + 1024);  // room for two
  gfx_set_scene(SCENE_3D);
  EXPECT_EQ(drv_select_texture(t[0], 0), 1);
  EXPECT_EQ(drv_select_texture(t[1], 0), 1);
  EXPECT_EQ(drv_select_texture(t[2], 0), 0);  // both in use this frame: nothing to unload
  EXPECT_EQ(dxvid_selected, nullptr);
  EXPECT_EQ(drv_select_texture(t[2], 0), 0);  // not tried again in this frame
  gfx_set_scene(SCENE_2D);
  gfx_end_frame();
  gfx_set_scene(SCENE_3D);
  EXPECT_EQ(drv_select_texture(t[1], 0), 1);
  EXPECT_EQ(drv_select_texture(t[2], 0), 1);  // the least recently used one goes
  EXPECT_EQ(t[0]->flags & SURF_IS_TEXTURE, 0);
  EXPECT_NE(t[1]->flags & SURF_IS_TEXTURE, 0);
  EXPECT_NE(dxvid_part(t[2])->levels[0].video, nullptr);
  gfx_set_scene(SCENE_2D);
  plat_display_test_set_video_memory(0);
}

TEST_F(SurfaceTest, ReconfigurationRebuildsOnlyWhatChanged) {
  gfx_set_scene(SCENE_3D);
  drv_set_render_flag(RF_GOURAUD, 0);
  drv_set_render_flag(RF_GOURAUD, 1);
  gfx_set_scene(SCENE_2D);
  sPlatDevice *device = dxvid.device;
  const uint32_t calls = mark_device(device);
  sSurface *s = gfx_surface_create(0, 8, 8, 0, 0, 256, nullptr, nullptr);
  void *part = s->driver_data;

  sScreenConfig same;
  gfx_get_config(&same);
  EXPECT_EQ(gfx_config(&same), 1);  // nothing differs: nothing is rebuilt
  EXPECT_TRUE(same_device(device, calls));
  EXPECT_EQ(plat_device_state_calls(device), calls);

  sScreenConfig none = same;
  none.flags |= GFX_CFG_ZBUFFER | GFX_CFG_Z32;  // no listed device has a 32-bit z-buffer
  EXPECT_EQ(gfx_config(&none), 1);
  EXPECT_EQ(gfx_config_changed, 0);
  EXPECT_TRUE(same_device(device, calls));
  EXPECT_EQ(gfx_screen_flags & GFX_CFG_ZBUFFER, 0u);

  sScreenConfig flags = same;
  flags.render_flags ^= RF_DITHER;  // only the render flags differ: the pages are rebuilt
  EXPECT_EQ(gfx_config(&flags), 1);
  EXPECT_EQ(gfx_ready, 1);
  // A new device, which hears each of the 41 states the driver sets up exactly once.
  EXPECT_FALSE(same_device(device, calls));
  EXPECT_EQ(plat_device_state_calls(dxvid.device), 41u);
  EXPECT_EQ(s->driver_data, part);  // plain surfaces keep their driver part
  drv_clear(&gfx_white);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 5, 5), 0xFFFF);
}

struct ReconfigCase {
  const char *what;
  uint32_t flip_flags;           // configuration flags toggled
  int fake_device, fake_driver;  // the device or display driver in force pretends to be another
  uint32_t tidy_mask;            // the surfaces' driver parts the tear-down released
  bool new_device, texture_kept;
};

// Which layer a reconfiguration tears down and rebuilds, the later rule winning: the mip-map and
// colour-model flags the textures, the copy blend or another device the device, any difference
// from the size on the pages, another display driver everything; nothing without a difference.
// The tidy mask tells which surfaces' driver parts went: 1 plain surfaces, 2 and 4 textures, 8
// palettes of palettised textures.
TEST_F(SurfaceTest, ReconfigurationRulesPickTheirLayer) {
  const ReconfigCase cases[] = {
      {"nothing differs", 0, 0, 0, 0, false, true},
      {"another device", 0, 1, 0, 0x6, true, false},
      {"another display driver", 0, 0, 1, 0x7, true, false},
      // Flags lie between the size and the identity: a flag change that survives the choice
      // always reaches the pages, on top of the textures' mask.
      {"mip-mapping", GFX_CFG_NO_MIPMAP, 0, 0, 0xE, true, false},
      {"another device and mip-mapping", GFX_CFG_NO_MIPMAP, 1, 0, 0xE, true, false},
      // An RGB device has no monochrome model: the choice clears the flag, nothing differs.
      {"colour model", GFX_CFG_MONO_MODEL, 0, 0, 0, false, true},
      // Nor a copy blend: the flag goes, but the request still narrows the filters to nearest
      // ones, which differ in the resolved configuration.
      {"copy blend", GFX_CFG_COPY_BLEND, 0, 0, 0xC, true, false},
  };
  for (const ReconfigCase &c : cases) {
    sScreenConfig now;
    gfx_get_config(&now);
    sSurface *t = gfx_surface_create(SURF_TEXTURE, 8, 8, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    gfx_set_scene(SCENE_3D);
    ASSERT_EQ(drv_select_texture(t, 0), 1);
    drv_select_texture(nullptr, 0);
    gfx_set_scene(SCENE_2D);
    sPlatDevice *device = dxvid.device;
    const uint32_t marked = mark_device(device);
    if (c.fake_device) dxvid.device_id[0] ^= 0xFF;
    if (c.fake_driver) dxvid.driver_id[0] ^= 0xFF;
    dxvid.tidy_mask = 0x55;
    sScreenConfig next = now;
    next.flags ^= c.flip_flags;
    ASSERT_EQ(gfx_config(&next), 1) << c.what;
    EXPECT_EQ(dxvid.tidy_mask, c.tidy_mask) << c.what;
    EXPECT_EQ(!same_device(device, marked), c.new_device) << c.what;
    EXPECT_EQ((t->flags & SURF_IS_TEXTURE) != 0, c.texture_kept) << c.what;
    EXPECT_EQ(gfx_ready, 1) << c.what;
    gfx_surface_destroy(t);
    // Back to the start for the next case.
    ASSERT_EQ(gfx_config(&now), 1) << c.what;
  }
}

// A reconfiguration whose rebuild fails falls back to the configuration in force before, and
// reports no change.
TEST_F(SurfaceTest, FailedReconfigurationFallsBackToThePreviousScreen) {
  sScreenConfig now;
  gfx_get_config(&now);
  sScreenConfig big = now;
  big.width = 800;
  big.height = 600;
  sScreenConfig request = big;
  ASSERT_EQ(gfx_config(&request), 1);  // with memory enough, the new size is taken
  EXPECT_EQ(gfx_screen_width, 800);
  request = now;
  ASSERT_EQ(gfx_config(&request), 1);
  uint32_t total = 0, free_bytes = 0;
  ASSERT_EQ(plat_display_video_memory(0, &total, &free_bytes), PLAT_OK);
  // Room for the pages in force, not for pages of 800 x 600.
  plat_display_test_set_video_memory(total - free_bytes + 1024);
  request = big;
  EXPECT_EQ(gfx_config(&request), 1);
  EXPECT_EQ(gfx_config_changed, 0);
  EXPECT_EQ(gfx_screen_width, now.width);
  EXPECT_EQ(gfx_screen_height, now.height);
  EXPECT_EQ(gfx_ready, 1);
  drv_clear(&gfx_white);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 5, 5), 0xFFFF);
  plat_display_test_set_video_memory(0);
}

TEST_F(SurfaceTest, PaletteChangesReachExactlyTheirDeviceEntries) {
  sColour colours[256];
  for (int i = 0; i < 256; i++)
    colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55),
                  255};
  colours[12] = {249, 7, 253, 255};  // the colour-key marker
  sPlatPalette *device = nullptr;
  ASSERT_EQ(plat_palette_create(nullptr, &device), PLAT_OK);
  sPalette p{};
  p.count = 256;
  p.entries = colours;
  p.device = device;
  drv_palette_changed(&p, 10, 10);
  sPlatPaletteEntry e[256];
  ASSERT_EQ(plat_palette_get_entries(device, 0, 256, e), PLAT_OK);
  for (int i = 0; i < 256; i++) {
    const bool changed = i >= 10 && i < 20;
    const sPlatPaletteEntry want = changed
                                       ? sPlatPaletteEntry{colours[i].red, colours[i].green, colours[i].blue,
                                                           static_cast<uint8_t>(i == 12 ? 0x80 : 0)}
                                       : sPlatPaletteEntry{0, 0, 0, 0};
    EXPECT_EQ(e[i].red, want.red) << i;
    EXPECT_EQ(e[i].green, want.green) << i;
    EXPECT_EQ(e[i].blue, want.blue) << i;
    EXPECT_EQ(e[i].flags, want.flags) << i;
  }
  plat_palette_release(device);
}

}  // namespace
