// Surfaces and palettes: creation and destruction, the default palette, copy-on-write palette
// writes, checked locks, the clipped stretch blit and the nearest-colour searches.
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx_fixture.h"
#include "graphics/pixfmt.h"

namespace {

// This creates a surface with the given flags, size and last level, with no loader callback or
// argument.
sSurface *make(int32_t w, int32_t h, uint16_t flags = 0, int32_t last = 0) {
  return gfx_surface_create(flags, w, h, last, 0, 256, nullptr, nullptr);
}

// It converts a pointer to the int64 form in which the memory driver records arguments.
int64_t addr(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// Colours are compared byte for byte, so alpha counts too.
bool same(const sColour &a, const sColour &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- the default palette -----------------------------------------------------------------------

TEST_F(GfxTest, DefaultPaletteHasBlackEndsARampAndACube) {
  // In the default palette, entries 10 to 29 are a grey ramp with alpha 255. Entries 30 to 245
  // form a 6x6x6 cube with levels in steps of 51. The checked ends 0, 9, 246 and 255 are all zero.
  const sColour *e = gfx_default_palette_record.entries;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(gfx_default_palette_record.count, 256);
  // No surface owns the default record.
  EXPECT_EQ(gfx_default_palette_record.owner, nullptr);
  for (int i : {0, 9, 246, 255}) EXPECT_TRUE(same(e[i], sColour{0, 0, 0, 0})) << i;
  const int ramp[20] = {0,   13,  26,  40,  53,  67,  80,  93,  107, 120,
                        134, 147, 161, 174, 187, 201, 214, 228, 241, 255};
  for (int i = 0; i < 20; i++) {
    uint8_t v = static_cast<uint8_t>(ramp[i]);
    EXPECT_TRUE(same(e[10 + i], sColour{v, v, v, 255})) << 10 + i;
  }
  struct {
    int r, g, b;
  } cube[] = {{0, 0, 0}, {5, 5, 5}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {1, 2, 3}};
  for (auto c : cube) {
    // Cube index is 30 + 36r + 6g + b. For {1, 2, 3} that gives entry 81.
    const sColour &got = e[30 + 36 * c.r + 6 * c.g + c.b];
    // sColour's bytes run blue, green, red, alpha, so entry 81 is {153, 102, 51, 255}.
    EXPECT_TRUE(same(got, sColour{static_cast<uint8_t>(51 * c.b), static_cast<uint8_t>(51 * c.g),
                                  static_cast<uint8_t>(51 * c.r), 255}));
  }
}

// ---- creation and destruction ------------------------------------------------------------------

TEST_F(GfxTest, CreatedSurfacesAreListedNewestFirstWithASharedPalette) {
  sSurface *a = make(8, 4);
  sSurface *b = make(16, 16, SURF_TEXTURE, 3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The node after the list head holds b, the later of the two, so new surfaces go to the front.
  EXPECT_EQ(reinterpret_cast<sSurface *>(gfx_surface_list->next->data), b);
  EXPECT_EQ(list_count(gfx_surface_list), 2);
  // Each surface gets its own palette record, owned by the surface, and it points at the shared
  // default entries. That is why two palette_create calls are made.
  EXPECT_EQ(a->palette->entries, gfx_default_palette_record.entries);
  EXPECT_EQ(a->palette->owner, a);
  EXPECT_EQ(a->pack, gfx_pixel_formats[1].modes[0].pack);
  // A width of 16 gives log2_width 4.
  EXPECT_EQ(b->log2_width, 4);
  EXPECT_EQ(b->last_level, 3);
  EXPECT_EQ(a->last_level, 0);
  EXPECT_EQ(memdrv_count("palette_create"), 2);

  memdrv_clear_calls();
  gfx_surface_destroy(b);
  EXPECT_EQ(list_count(gfx_surface_list), 1);
  EXPECT_EQ(memdrv_count("surface_destroy"), 1);
  EXPECT_EQ(memdrv_count("palette_destroy"), 1);
  // Passing null or gfx_screen_surface sends nothing more to the driver.
  gfx_surface_destroy(nullptr);
  gfx_surface_destroy(gfx_screen_surface);
  EXPECT_EQ(memdrv_count("surface_destroy"), 1);
}

TEST_F(GfxTest, NullDriverCreatesNoSurface) {
  null_install();
  // When the null driver refuses, the surface is not listed.
  EXPECT_EQ(make(8, 8), nullptr);
  EXPECT_EQ(list_count(gfx_surface_list), 0);
}

TEST_F(GfxTest, BadSizesGiveNoSurface) {
  // Width 0, height -1 and width 70000 are all refused before the driver is called.
  for (auto wh : {std::pair{0, 8}, std::pair{8, -1}, std::pair{70000, 8}})
    EXPECT_EQ(make(wh.first, wh.second), nullptr);
  EXPECT_EQ(memdrv_count("surface_create"), 0);
}

int loader_calls;
// The loader locks the whole of level 0 write-only and writes arg's colour one pixel at a time. It
// returns the unlock result, and a zero makes the create fail.
int loader_ok(sSurface *s, void *arg) {
  loader_calls++;
  sLockDesc d{};
  d.flags = LOCK_WRITE_ONLY | LOCK_WHOLE_LEVEL;
  if (!gfx_surface_lock(s, &d)) return 0;
  const sColour c = *static_cast<const sColour *>(arg);
  for (int32_t y = 0; y < d.height; y++)
    for (int32_t x = 0; x < d.width; x++) d.write_colours(&d, x, y, 1, &c);
  return gfx_surface_unlock(&d);
}
int loader_fails(sSurface *, void *) {
  loader_calls++;
  return 0;
}

TEST_F(GfxTest, LoaderFillsTheNewSurfaceOrItIsDestroyed) {
  loader_calls = 0;
  const sColour white = {255, 255, 255, 255};
  sSurface *s = gfx_surface_create(0, 4, 2, 0, 0, 256, loader_ok, const_cast<sColour *>(&white));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(loader_calls, 1);
  uint16_t px;
  // At two bytes a pixel, the offset pitch + 6 is row 1, column 3.
  std::memcpy(&px, memdrv_level_pixels(s, 0) + memdrv_level_pitch(s, 0) + 6, 2);
  EXPECT_EQ(px, 0xFFFF);

  memdrv_clear_calls();
  // A failing loader gets its surface destroyed, and the create returns null. Only the first
  // surface stays on the list.
  EXPECT_EQ(gfx_surface_create(0, 4, 2, 0, 0, 256, loader_fails, nullptr), nullptr);
  EXPECT_EQ(loader_calls, 2);
  EXPECT_EQ(memdrv_count("surface_destroy"), 1);
  EXPECT_EQ(list_count(gfx_surface_list), 1);
}

TEST_F(GfxTest, DestroyAllEmptiesAndDropsTheList) {
  for (int i = 0; i < 5; i++) make(4, 4);
  // Destroying everything sets the list pointer to null, not just an empty head.
  gfx_surface_destroy_all();
  EXPECT_EQ(gfx_surface_list, nullptr);
  EXPECT_EQ(memdrv_count("surface_destroy"), 5);
}

// ---- palettes ----------------------------------------------------------------------------------

TEST_F(GfxTest, FirstPaletteWriteCopiesTheDefaultEntries) {
  sSurface *s = make(4, 4);
  const sColour red[6] = {{0, 0, 200, 255}, {0, 0, 201, 255}, {0, 0, 202, 255},
                          {0, 0, 203, 255}, {0, 0, 204, 255}, {0, 0, 205, 255}};
  // The first write copies the 256 default entries into a private block and then overwrites
  // entries 250 to 255.
  gfx_palette_set_entries(s, 250, 6, red);
  ASSERT_NE(s->palette->entries, gfx_default_palette_record.entries);
  EXPECT_TRUE(same(s->palette->entries[29], gfx_default_palette_record.entries[29]));
  EXPECT_TRUE(same(s->palette->entries[255], red[5]));
  // The shared default entries are untouched.
  EXPECT_TRUE(same(gfx_default_palette_record.entries[255], sColour{0, 0, 0, 0}));
  auto changed = memdrv_calls_of("palette_changed");
  ASSERT_EQ(changed.size(), 1u);
  // palette_changed carries the palette address, the first entry and the count. A plain surface
  // gets no texture call.
  EXPECT_EQ(changed[0].args, (std::vector<int64_t>{addr(s->palette), 250, 6}));
  EXPECT_EQ(memdrv_count("texture_palette_changed"), 0);
}

TEST_F(GfxTest, TexturePaletteWritesTellTheTexture) {
  sSurface *t = make(4, 4, SURF_TEXTURE);
  const sColour c = {1, 2, 3, 4};
  gfx_palette_set_entries(t, 7, 1, &c);
  auto calls = memdrv_calls_of("texture_palette_changed");
  ASSERT_EQ(calls.size(), 1u);
  // For a texture, the write is also reported as texture_palette_changed, with the surface's
  // address.
  EXPECT_EQ(calls[0].args, (std::vector<int64_t>{addr(t), 7, 1}));
}

TEST_F(GfxTest, OutOfRangePaletteWritesAreFatal) {
  sSurface *s = make(4, 4);
  sColour c[8] = {};
  struct {
    int first, count;
  } bad[] = {{250, 7}, {256, 0}, {-1, 2}, {0, 257}, {10, -3}};
  for (auto b : bad)
    EXPECT_EQ(fatal_text_of([&] { gfx_palette_set_entries(s, b.first, b.count, c); }),
              "Attempt to set out of range palette entries")
        << b.first << "," << b.count;
}

// ---- locks -------------------------------------------------------------------------------------

TEST_F(GfxTest, LockChecksItsArgumentsBeforeTheDriver) {
  // This texture's levels are 16x8, 8x4 and 4x2. In each case one check is broken: level 3 beyond
  // level 2, x + w = 17, and y + h = 5 on level 1, for example.
  sSurface *s = make(16, 8, SURF_TEXTURE, 2);
  struct Case {
    const char *what;
    uint32_t flags, level;
    int32_t x, y, w, h;
  } cases[] = {
      {"level beyond the last", 0, 3, 0, 0, 1, 1}, {"negative x", 0, 0, -1, 0, 2, 2},
      {"past the right edge", 0, 0, 10, 0, 7, 1},  {"past the bottom of level 1", 0, 1, 0, 3, 1, 2},
      {"negative width", 0, 0, 4, 0, -2, 1},       {"read and write only", 3, 0, 0, 0, 1, 1},
  };
  for (const Case &c : cases) {
    sLockDesc d{};
    d.flags = c.flags;
    d.level = c.level;
    d.x = c.x, d.y = c.y, d.width = c.w, d.height = c.h;
    EXPECT_EQ(gfx_surface_lock(s, &d), 0) << c.what;
  }
  sLockDesc d{};
  EXPECT_EQ(gfx_surface_lock(nullptr, &d), 0);
  EXPECT_EQ(gfx_surface_lock(s, nullptr), 0);
  void *data = s->driver_data;
  s->driver_data = nullptr;
  EXPECT_EQ(gfx_surface_lock(s, &d), 0);
  s->driver_data = data;
  // None of the refusals reached the driver.
  EXPECT_EQ(memdrv_count("lock"), 0);

  memdrv_fail_lock = 1;
  d.flags = LOCK_WHOLE_LEVEL;
  // The driver's refusal comes back as 0, and LOCK_FAILED is set in the descriptor.
  EXPECT_EQ(gfx_surface_lock(s, &d), 0);
  EXPECT_TRUE(d.flags & LOCK_FAILED);
  EXPECT_EQ(memdrv_count("lock"), 1);
}

TEST_F(GfxTest, LockAndUnlockARectangleOfALevel) {
  sSurface *s = make(16, 8, SURF_TEXTURE, 2);
  sLockDesc d{};
  d.level = 1;
  // On level 1, 2 + 6 = 8 and 1 + 3 = 4, so both edges are met exactly and the lock is accepted.
  d.x = 2, d.y = 1, d.width = 6, d.height = 3;  // exactly reaches level 1's 8 x 4
  ASSERT_EQ(gfx_surface_lock(s, &d), 1);
  // The pointer is the level start plus y rows and x times two bytes.
  EXPECT_EQ(d.pixels, memdrv_level_pixels(s, 1) + 1 * d.pitch + 2 * 2);
  EXPECT_EQ(list_count(s->locks), 1);
  const sColour w = {255, 255, 255, 255};
  d.write_colours(&d, 0, 0, 1, &w);
  // Lock position (0, 0) is level byte pitch + 4, which is column 2 of row 1.
  EXPECT_EQ(memdrv_level_pixels(s, 1)[d.pitch + 4], 0xFF);
  ASSERT_EQ(gfx_surface_unlock(&d), 1);
  EXPECT_EQ(list_count(s->locks), 0);
  EXPECT_EQ(gfx_surface_unlock(&d), 0);  // no longer locked: pointer and surface gone

  sLockDesc forged{};
  forged.surface = s;
  forged.pixels = memdrv_level_pixels(s, 0);
  forged.pitch = 32;
  // Unlock accepts only a descriptor that is on the surface's lock list.
  EXPECT_EQ(gfx_surface_unlock(&forged), 0);  // not on the lock list
  EXPECT_EQ(gfx_surface_unlock(nullptr), 0);
  // Only the one genuine unlock reached the driver.
  EXPECT_EQ(memdrv_count("unlock"), 1);
}

// ---- the clipped stretch blit ------------------------------------------------------------------

struct BlitCase {
  const char *what;
  // These are the requested source and destination rectangles, whether anything should be drawn,
  // and the expected x, y, width and height after clipping.
  int32_t sx, sy, sw, sh, dx, dy, dw, dh;
  bool drawn;
  sRect src, dst;
};

class SurfaceBlit : public GfxTest, public ::testing::WithParamInterface<BlitCase> {};

// Each rectangle is clipped to its own surface, 64x32 for the source and 100x50 for the
// destination, without rescaling the other.
TEST_P(SurfaceBlit, ClipsEachRectangleToItsSurface) {
  const BlitCase &c = GetParam();
  sSurface *src = make(64, 32);
  sSurface *dst = make(100, 50);
  memdrv_clear_calls();
  gfx_surface_blit(src, c.sx, c.sy, c.sw, c.sh, dst, c.dx, c.dy, c.dw, c.dh);
  auto calls = memdrv_calls_of("blit_stretch");
  if (!c.drawn) {
    EXPECT_TRUE(calls.empty()) << c.what;
    return;
  }
  ASSERT_EQ(calls.size(), 1u) << c.what;
  // The arguments are the source address and rectangle, then the destination address and
  // rectangle.
  EXPECT_EQ(calls[0].args, (std::vector<int64_t>{addr(src), 0, c.src.x, c.src.y, c.src.width, c.src.height,
                                                 addr(dst), 0, c.dst.x, c.dst.y, c.dst.width, c.dst.height}))
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceBlit,
    ::testing::Values(
        BlitCase{"inside", 1, 2, 10, 10, 3, 4, 20, 20, true, {1, 2, 10, 10}, {3, 4, 20, 20}},
        BlitCase{
            "left cut keeps the right edge", -10, 0, 30, 8, 0, 0, 30, 8, true, {0, 0, 20, 8}, {0, 0, 30, 8}},
        BlitCase{"right cut", 50, 0, 30, 8, 0, 0, 30, 8, true, {50, 0, 14, 8}, {0, 0, 30, 8}},
        BlitCase{"top and bottom cut", 0, -5, 8, 100, 0, 0, 8, 8, true, {0, 0, 8, 32}, {0, 0, 8, 8}},
        BlitCase{
            "destination cut on its own", 0, 0, 8, 8, 90, -3, 20, 10, true, {0, 0, 8, 8}, {90, 0, 10, 7}},
        BlitCase{"source wholly left", -30, 0, 30, 8, 0, 0, 8, 8, false, {}, {}},
        BlitCase{"source wholly right", 64, 0, 8, 8, 0, 0, 8, 8, false, {}, {}},
        BlitCase{"destination wholly below", 0, 0, 8, 8, 0, 50, 8, 8, false, {}, {}},
        BlitCase{"zero width", 0, 0, 0, 8, 0, 0, 8, 8, false, {}, {}},
        BlitCase{"negative destination height", 0, 0, 8, 8, 0, 0, 8, -1, false, {}, {}},
        BlitCase{"huge rectangle does not wrap", 0x7FFFFFF0, 0, 0x7FFFFFFF, 8, 0, 0, 8, 8, false, {}, {}},
        BlitCase{"huge size from a negative corner",
                 -100,
                 -4,
                 0x7FFFFFFF,
                 0x7FFFFFFF,
                 0,
                 0,
                 8,
                 8,
                 true,
                 {0, 0, 64, 32},
                 {0, 0, 8, 8}}));

TEST_F(GfxTest, NullBlitSurfacesMeanTheScreen) {
  sSurface *screen = make(32, 32);
  gfx_screen_surface = screen;
  sSurface *src = make(8, 8);
  memdrv_clear_calls();
  // A null destination or source stands for gfx_screen_surface.
  gfx_surface_blit(src, 0, 0, 8, 8, nullptr, 0, 0, 16, 16);
  gfx_surface_blit(nullptr, 0, 0, 8, 8, src, 0, 0, 8, 8);
  auto calls = memdrv_calls_of("blit_stretch");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[6], addr(screen));
  EXPECT_EQ(calls[1].args[0], addr(screen));
}

// ---- nearest colour ----------------------------------------------------------------------------

TEST_F(GfxTest, ScreenSearchFindsTheFirstExactMatch) {
  const sColour white = {255, 255, 255, 255};
  for (uint32_t flags : {0u, GFX_CFG_FULLSCREEN}) {
    gfx_screen_flags = flags;
    // The ramp end at 29 is the first exact white, with or without the fullscreen flag.
    EXPECT_EQ(gfx_nearest_colour(&gfx_default_palette_record, &white), 29);
  }
  const sColour nearly_red = {10, 5, 240, 255};
  // For {10, 5, 240}, blue 10 and green 5 are nearest 0 and red 240 is nearest 255, which gives
  // cube entry 210.
  EXPECT_EQ(gfx_nearest_colour(&gfx_default_palette_record, &nearly_red), 30 + 36 * 5);
}

TEST_F(GfxTest, OwnPaletteSearchSkipsTheColourKeyMarker) {
  sSurface *s = make(4, 4);
  const sColour marker = {249, 7, 253, 255};
  const sColour near_marker = {250, 8, 252, 255};
  gfx_palette_set_entries(s, 3, 1, &marker);
  gfx_palette_set_entries(s, 200, 1, &near_marker);
  // On a surface's own palette, entry 3 is never returned, even for an exact match, so the nearby
  // entry 200 wins.
  EXPECT_EQ(gfx_nearest_colour(s->palette, &marker), 200);
  // A tie goes to the lowest index.
  const sColour grey = {13, 13, 13, 0};
  gfx_palette_set_entries(s, 100, 1, &grey);
  // Entry 11 and entry 100 tie, and the lower index wins.
  EXPECT_EQ(gfx_nearest_colour(s->palette, &grey), 11);
}

TEST_F(GfxTest, RampDeviceSearchesOnlyUsableDefaultEntries) {
  sSurface *s = make(4, 4);
  const sColour black = {0, 0, 0, 255};
  gfx_palette_set_entries(s, 5, 1, &black);
  // With the own palette, entry 0 matches black and comes before entry 5.
  EXPECT_EQ(gfx_nearest_colour(s->palette, &black), 0);  // own palette: entry 0 is black too
  gfx_driver_caps = 0x80;
  // With caps 0x80, the search gives 10 instead.
  EXPECT_EQ(gfx_nearest_colour(s->palette, &black), 10);  // default entries with alpha bit 0
  gfx_driver_caps = 0x80 | 0x200;
  // Adding 0x200 to the caps brings back entry 0.
  EXPECT_EQ(gfx_nearest_colour(s->palette, &black), 0);
}

}  // namespace
