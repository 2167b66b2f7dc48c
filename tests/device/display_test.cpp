// The display stand-in: modes, the flip chain, locks, fills, keyed and stretched blits,
// palettes, lost surfaces and the clipper.
#include <gtest/gtest.h>

#include <utility>

#include "tests/device/device_fixture.h"

namespace {

// Each test opens the display in SetUp, and TearDown puts back the shared display state that some
// tests change: the cooperative level, the custom mode and the video memory cap. This keeps one
// test's settings from reaching the next.
class DisplayTest : public ::testing::Test {
 protected:
  // ASSERT inside SetUp ends the test at once if the display cannot be opened, so no test body
  // runs against a closed display.
  void SetUp() override { ASSERT_EQ(plat_display_open(nullptr), PLAT_OK); }
  void TearDown() override {
    plat_display_set_cooperative(PLAT_COOP_NORMAL);
    // These run before close so that the custom size and memory cap set by the mode and memory
    // tests do not carry over into later tests.
    plat_display_set_custom_mode(0, 0);
    plat_display_test_set_video_memory(0);
    plat_display_close();
  }
};

// One row of 16-bit pixels as a surface of width n.
sPlatSurface *row_surface(const std::vector<uint16_t> &px, const sPlatPixelFormat *f = &plat_format_rgb565) {
  // The surface is one row high, so px[i] is the pixel at x = i. It sits in system memory so the
  // tests can write and read it directly.
  sPlatSurface *s =
      make_surface(PLAT_SURF_OFFSCREEN | PLAT_SURF_SYSTEM_MEMORY, static_cast<int>(px.size()), 1, f);
  write_pixels(s, px);
  return s;
}

// Callback for plat_display_enum_modes: it appends each mode's width and height to the vector
// passed as ctx and checks that every listed mode is RGB565. It returns 1, and the tests below
// expect all seven fixed modes to reach it.
int collect_mode(const sPlatDisplayMode *m, void *ctx) {
  static_cast<std::vector<std::pair<int, int>> *>(ctx)->emplace_back(m->width, m->height);
  EXPECT_TRUE(plat_format_equal(&m->format, &plat_format_rgb565));
  return 1;
}

TEST_F(DisplayTest, ModeListIsTheFixedSixteenBitListPlusTheCustomSize) {
  std::vector<std::pair<int, int>> modes;
  ASSERT_EQ(plat_display_enum_modes(0, collect_mode, &modes), PLAT_OK);
  // The fixed modes come first in this order, and a custom size is appended after them.
  const std::vector<std::pair<int, int>> fixed = {{320, 200}, {400, 300}, {512, 384}, {640, 400},
                                                  {640, 480}, {800, 600}, {1024, 768}};
  EXPECT_EQ(modes, fixed);
  plat_display_set_custom_mode(720, 405);
  modes.clear();
  plat_display_enum_modes(0, collect_mode, &modes);
  // Seven fixed modes plus 720 x 405 gives 8.
  ASSERT_EQ(modes.size(), 8u);
  EXPECT_EQ(modes.back(), std::make_pair(720, 405));
  plat_display_set_custom_mode(640, 480);  // already listed: not twice
  modes.clear();
  plat_display_enum_modes(0, collect_mode, &modes);
  EXPECT_EQ(modes, fixed);
  plat_display_set_custom_mode(-5, 100000);  // ignored
  modes.clear();
  plat_display_enum_modes(0, collect_mode, &modes);
  EXPECT_EQ(modes, fixed);
}

TEST_F(DisplayTest, ModeChangesNeedExclusiveFullScreenAndAListedSize) {
  // Without an exclusive cooperative level the call fails before the size or depth is looked at.
  EXPECT_EQ(plat_display_set_mode(640, 480, 16, 0), PLAT_ERR_NO_EXCLUSIVE_MODE);
  // PLAT_COOP_FULLSCREEN on its own is refused, while the level 0x53 is accepted, and only then
  // can modes be set.
  EXPECT_EQ(plat_display_set_cooperative(PLAT_COOP_FULLSCREEN), PLAT_ERR_INVALID_PARAMS);
  ASSERT_EQ(plat_display_set_cooperative(0x53), PLAT_OK);
  // 640 x 480 is listed, but an 8-bit depth is still refused. 641 x 480 is not listed, and 320 x
  // 200 with PLAT_MODE_STANDARD_VGA is refused too.
  EXPECT_EQ(plat_display_set_mode(640, 480, 8, 0), PLAT_ERR_INVALID_MODE);
  EXPECT_EQ(plat_display_set_mode(641, 480, 16, 0), PLAT_ERR_INVALID_MODE);
  EXPECT_EQ(plat_display_set_mode(320, 200, 16, PLAT_MODE_STANDARD_VGA), PLAT_ERR_INVALID_MODE);
  ASSERT_EQ(plat_display_set_mode(512, 384, 16, 0), PLAT_OK);
  // The primary takes the mode's size.
  sPlatSurface *front = make_surface(PLAT_SURF_PRIMARY, 0, 0);
  sPlatSurfaceDesc d;
  ASSERT_EQ(plat_surface_describe(front, &d), PLAT_OK);
  EXPECT_EQ(d.width, 512);
  EXPECT_EQ(d.height, 384);
  sPlatSurface *second = nullptr;
  sPlatSurfaceDesc p = {};
  p.caps = PLAT_SURF_PRIMARY;
  // A second primary is refused while the first one exists.
  EXPECT_EQ(plat_surface_create(&p, &second), PLAT_ERR_PRIMARY_EXISTS);
  // Going back to the desktop loses the page.
  ASSERT_EQ(plat_display_set_cooperative(PLAT_COOP_NORMAL), PLAT_OK);
  EXPECT_EQ(plat_surface_is_lost(front), PLAT_ERR_SURFACE_LOST);
  plat_surface_release(front);
}

TEST_F(DisplayTest, FlipSwapsThePagesOfTheChainAndPresentsTheFront) {
  ASSERT_EQ(plat_display_set_cooperative(0x53), PLAT_OK);
  ASSERT_EQ(plat_display_set_mode(320, 200, 16, 0), PLAT_OK);
  sPlatSurfaceDesc d = {};
  d.caps =
      PLAT_SURF_PRIMARY | PLAT_SURF_FLIP | PLAT_SURF_COMPLEX | PLAT_SURF_3D_DEVICE | PLAT_SURF_VIDEO_MEMORY;
  // back_count 1 builds a chain of one front page and one back page.
  d.back_count = 1;
  sPlatSurface *front = nullptr, *back = nullptr;
  ASSERT_EQ(plat_surface_create(&d, &front), PLAT_OK);
  ASSERT_EQ(plat_surface_get_attached(front, PLAT_SURF_BACK, &back), PLAT_OK);
  ASSERT_NE(back, nullptr);
  // The two pages hold different values, so a swap can be seen. After one flip the front reads
  // 0x2222 and the back holds the old front's 0x1111.
  write_pixels(front, std::vector<uint16_t>(320 * 200, 0x1111));
  write_pixels(back, std::vector<uint16_t>(320 * 200, 0x2222));
  uint32_t shown = plat_display_presented_frames();
  ASSERT_EQ(plat_surface_flip(front, PLAT_FLIP_WAIT), PLAT_OK);
  EXPECT_EQ(read_pixels(front)[0], 0x2222);
  EXPECT_EQ(read_pixels(back)[0], 0x1111);
  // Each flip presents at least one frame.
  EXPECT_GT(plat_display_presented_frames(), shown);
  ASSERT_EQ(plat_surface_flip(front, PLAT_FLIP_WAIT), PLAT_OK);
  EXPECT_EQ(read_pixels(front)[0], 0x1111);
  // Only the front page of a chain can be flipped.
  EXPECT_EQ(plat_surface_flip(back, 0), PLAT_ERR_NOT_FLIPPABLE);
  // Releasing the back page alone does nothing: it goes with its front.
  plat_surface_release(back);
  EXPECT_EQ(plat_surface_is_lost(back), PLAT_OK);
  plat_surface_release(front);
}

// The window is drawn again only when the primary's pixels may have changed: a picture blitted or
// flipped onto the same picture leaves it as it is; any other change, a restored primary and a
// new primary are drawn.
TEST_F(DisplayTest, OnlyChangedPixelsOfThePrimaryDrawTheWindowAgain) {
  ASSERT_EQ(plat_display_set_cooperative(0x53), PLAT_OK);
  ASSERT_EQ(plat_display_set_mode(320, 200, 16, 0), PLAT_OK);
  sPlatSurfaceDesc d = {};
  d.caps = PLAT_SURF_PRIMARY | PLAT_SURF_FLIP | PLAT_SURF_COMPLEX | PLAT_SURF_VIDEO_MEMORY;
  d.back_count = 1;
  sPlatSurface *front = nullptr, *back = nullptr;
  ASSERT_EQ(plat_surface_create(&d, &front), PLAT_OK);
  ASSERT_EQ(plat_surface_get_attached(front, PLAT_SURF_BACK, &back), PLAT_OK);
  sPlatSurface *picture = make_surface(PLAT_SURF_OFFSCREEN | PLAT_SURF_SYSTEM_MEMORY, 320, 200);
  std::vector<uint16_t> px(320 * 200, 0);
  write_pixels(picture, px);
  // How many of the presentations that follow change the picture (and how many there are).
  uint32_t frames = plat_display_presented_frames(), changed = plat_display_changed_frames();
  // Checks that exactly one presentation has happened since the last call and returns how many
  // changed the picture. It then moves both baselines forward, so each step below is measured on
  // its own. For example, after the first blit n = 1 and c = 1.
  auto changes = [&] {
    const uint32_t n = plat_display_presented_frames() - frames, c = plat_display_changed_frames() - changed;
    EXPECT_EQ(n, 1u);
    frames += n;
    changed += c;
    return c;
  };
  // The new primary is black, as the picture, but the window showed something else before it.
  ASSERT_EQ(plat_surface_blt(front, nullptr, picture, nullptr, 0, 0), PLAT_OK);
  EXPECT_EQ(changes(), 1u);
  ASSERT_EQ(plat_surface_blt(front, nullptr, picture, nullptr, 0, 0), PLAT_OK);
  EXPECT_EQ(changes(), 0u);
  // A single differing pixel, the last one, is enough to count as a change.
  px[320 * 199 + 319] = 0x1234;  // the last pixel
  write_pixels(picture, px);
  ASSERT_EQ(plat_surface_blt(front, nullptr, picture, nullptr, 0, 0), PLAT_OK);
  EXPECT_EQ(changes(), 1u);
  EXPECT_EQ(read_pixels(front), px);
  // Rectangles are left, top, right, bottom with right and bottom exclusive. Rows 100 to 199 of
  // the front already equal the picture, so copying them changes nothing.
  sPlatRect part = {0, 100, 320, 200};
  ASSERT_EQ(plat_surface_blt(front, &part, picture, &part, 0, 0), PLAT_OK);
  EXPECT_EQ(changes(), 0u);
  sPlatRect top_left = {0, 0, 1, 1};
  ASSERT_EQ(plat_surface_blt(front, &top_left, nullptr, nullptr, PLAT_BLT_COLOUR_FILL, 0x4321), PLAT_OK);
  EXPECT_EQ(changes(), 1u);
  // A flip onto the same pixels, then onto others.
  write_pixels(back, read_pixels(front));
  ASSERT_EQ(plat_surface_flip(front, PLAT_FLIP_WAIT), PLAT_OK);
  EXPECT_EQ(changes(), 0u);
  // px has 0 at pixel 0 where the front now holds 0x4321, so this flip changes the picture.
  write_pixels(back, px);
  ASSERT_EQ(plat_surface_flip(front, PLAT_FLIP_WAIT), PLAT_OK);
  EXPECT_EQ(changes(), 1u);
  EXPECT_EQ(read_pixels(front), px);
  // A restored primary holds black where the window still shows the picture.
  plat_display_test_lose_surfaces();
  ASSERT_EQ(plat_surface_restore(front), PLAT_OK);
  ASSERT_EQ(plat_surface_restore(picture), PLAT_OK);
  ASSERT_EQ(plat_surface_blt(front, nullptr, picture, nullptr, 0, 0), PLAT_OK);
  EXPECT_EQ(changes(), 1u);
  plat_surface_release(picture);
  plat_surface_release(front);
}

TEST_F(DisplayTest, LocksCheckTheirRectangleAndPairWithUnlocks) {
  sPlatSurface *s = make_surface(PLAT_SURF_OFFSCREEN, 100, 10);
  sPlatLock lk;
  // outside ends at x 101 on a 100-wide surface. empty has left equal to right, so its width is
  // zero. part is 10 by 2 pixels starting at (10, 2).
  sPlatRect outside = {90, 0, 101, 10}, empty = {5, 5, 5, 6}, part = {10, 2, 20, 4};
  EXPECT_EQ(plat_surface_lock(s, &outside, 0, &lk), PLAT_ERR_INVALID_RECT);
  EXPECT_EQ(plat_surface_lock(s, &empty, 0, &lk), PLAT_ERR_INVALID_RECT);
  // An unlock without a lock is refused.
  EXPECT_EQ(plat_surface_unlock(s, nullptr), PLAT_ERR_NOT_LOCKED);
  ASSERT_EQ(plat_surface_lock(s, &part, 0, &lk), PLAT_OK);
  EXPECT_EQ(lk.width, 10);
  EXPECT_EQ(lk.height, 2);
  // The pitch is at least 100 pixels times 2 bytes.
  EXPECT_GE(lk.pitch, 200);
  sPlatLock again;
  // A second lock while the first is held is refused.
  EXPECT_EQ(plat_surface_lock(s, nullptr, 0, &again), PLAT_ERR_SURFACE_BUSY);
  uint16_t v = 0xABCD;
  // lk.pixels points at the rectangle's corner (10, 2). One pitch down and 2 bytes right is (11,
  // 3), which is index 3 * 100 + 11 of the whole surface.
  std::memcpy(lk.pixels + lk.pitch + 2, &v, 2);  // pixel (11, 3)
  ASSERT_EQ(plat_surface_unlock(s, lk.pixels), PLAT_OK);
  EXPECT_EQ(read_pixels(s)[3 * 100 + 11], 0xABCD);
}

TEST_F(DisplayTest, ColourFillsFillExactlyTheirRectangle) {
  sPlatSurface *s = make_surface(PLAT_SURF_OFFSCREEN, 8, 4);
  sPlatRect r = {2, 1, 5, 3};
  // 0x7E0 fills x 2 to 4 and y 1 to 2, because right and bottom are exclusive.
  ASSERT_EQ(plat_surface_blt(s, &r, nullptr, nullptr, PLAT_BLT_COLOUR_FILL | PLAT_BLT_WAIT, 0x7E0), PLAT_OK);
  std::vector<uint16_t> px = read_pixels(s);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(px[static_cast<size_t>(y * 8 + x)], (x >= 2 && x < 5 && y >= 1 && y < 3) ? 0x7E0 : 0)
          << x << y;
  // A negative left edge is refused.
  sPlatRect bad = {-1, 0, 3, 3};
  EXPECT_EQ(plat_surface_blt(s, &bad, nullptr, nullptr, PLAT_BLT_COLOUR_FILL, 1), PLAT_ERR_INVALID_RECT);
}

TEST_F(DisplayTest, KeyedBlitsSkipSourcePixelsInsideTheKey) {
  sPlatSurface *src = row_surface({0, 5, 0, 7, 3});
  // The key range 0 to 3 includes both ends. Of the source values 0, 5, 0, 7, 3, the values 0, 0
  // and 3 are skipped, and the destination keeps its 9s there.
  sPlatColourKey key = {0, 3};
  ASSERT_EQ(plat_surface_set_colour_key(src, &key), PLAT_OK);
  sPlatSurface *dst = row_surface({9, 9, 9, 9, 9});
  ASSERT_EQ(plat_surface_blt(dst, nullptr, src, nullptr, PLAT_BLT_KEY_SRC | PLAT_BLT_WAIT, 0), PLAT_OK);
  EXPECT_EQ(read_pixels(dst), (std::vector<uint16_t>{9, 5, 9, 7, 9}));
  // Without PLAT_BLT_KEY_SRC the key is ignored and every pixel is copied.
  ASSERT_EQ(plat_surface_blt(dst, nullptr, src, nullptr, PLAT_BLT_WAIT, 0), PLAT_OK);
  EXPECT_EQ(read_pixels(dst), (std::vector<uint16_t>{0, 5, 0, 7, 3}));
}

TEST_F(DisplayTest, StretchedBlitsTakeTheNearestSourcePixelByCentre) {
  sPlatSurface *src = row_surface({1, 2, 3, 4, 5, 6, 7, 8});
  sPlatSurface *dst = row_surface(std::vector<uint16_t>(16, 0));
  sPlatRect half = {0, 0, 4, 1}, whole = {0, 0, 16, 1};
  // With 8 source pixels into 16, destination centre x + 0.5 maps to source (x + 0.5) / 2. Pixels
  // 0 and 1 map to 0.25 and 0.75, both source 0, so each source pixel appears twice.
  ASSERT_EQ(plat_surface_blt(dst, &whole, src, nullptr, 0, 0), PLAT_OK);
  EXPECT_EQ(read_pixels(dst), (std::vector<uint16_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8}));
  // With 8 pixels into 4, destination x maps to (x + 0.5) * 2. That gives 1, 3, 5 and 7, which are
  // the values 2, 4, 6 and 8. Pixels 4 to 15 keep the previous blit's result.
  ASSERT_EQ(plat_surface_blt(dst, &half, src, nullptr, 0, 0), PLAT_OK);
  std::vector<uint16_t> px = read_pixels(dst);
  EXPECT_EQ(std::vector<uint16_t>(px.begin(), px.begin() + 4), (std::vector<uint16_t>{2, 4, 6, 8}));
}

TEST_F(DisplayTest, BlitsRefuseMismatchedFormatsAndCopyOverlapsSafely) {
  sPlatSurface *a = row_surface({1, 2, 3, 4});
  sPlatSurface *b = row_surface({0, 0, 0, 0}, &plat_format_rgb555);
  // RGB565 into RGB555 is refused, and the destination is left untouched.
  EXPECT_EQ(plat_surface_blt(b, nullptr, a, nullptr, 0, 0), PLAT_ERR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(read_pixels(b), (std::vector<uint16_t>{0, 0, 0, 0}));
  sPlatRect from = {0, 0, 3, 1}, to = {1, 0, 4, 1};
  // Copying 0 to 2 onto 1 to 3 of the same surface gives 1, 1, 2, 3, as if the source were read
  // before any write. A plain forward copy would give 1, 1, 1, 1.
  ASSERT_EQ(plat_surface_blt(a, &to, a, &from, 0, 0), PLAT_OK);
  EXPECT_EQ(read_pixels(a), (std::vector<uint16_t>{1, 1, 2, 3}));
}

TEST_F(DisplayTest, LostSurfacesRefuseUseUntilRestored) {
  sPlatSurface *s = row_surface({1, 2, 3, 4});
  sPlatSurface *t = row_surface({5, 6, 7, 8});
  // System memory surfaces are lost as well.
  plat_display_test_lose_surfaces();
  sPlatLock lk;
  EXPECT_EQ(plat_surface_is_lost(s), PLAT_ERR_SURFACE_LOST);
  EXPECT_EQ(plat_surface_lock(s, nullptr, 0, &lk), PLAT_ERR_SURFACE_LOST);
  EXPECT_EQ(plat_surface_blt(t, nullptr, s, nullptr, 0, 0), PLAT_ERR_SURFACE_LOST);
  ASSERT_EQ(plat_surface_restore(s), PLAT_OK);
  EXPECT_EQ(plat_surface_is_lost(s), PLAT_OK);
  EXPECT_EQ(read_pixels(s), (std::vector<uint16_t>{0, 0, 0, 0}));  // restored pixels are cleared
  // Restoring one surface leaves the others lost, so each one must be restored on its own.
  EXPECT_EQ(plat_surface_is_lost(t), PLAT_ERR_SURFACE_LOST);
}

TEST_F(DisplayTest, PalettesBelongToEightBitSurfacesAndCheckTheirRanges) {
  sPlatPaletteEntry e[256] = {};
  // Only entry 7 is non-zero, and its flags byte is checked as well as its colour.
  e[7] = {10, 20, 30, 0x80};
  sPlatPalette *p = nullptr;
  ASSERT_EQ(plat_palette_create(e, &p), PLAT_OK);
  sPlatPaletteEntry out[2];
  // Reads entries 6 and 7, so out[1] is entry 7.
  ASSERT_EQ(plat_palette_get_entries(p, 6, 2, out), PLAT_OK);
  EXPECT_EQ(out[1].green, 20);
  EXPECT_EQ(out[1].flags, 0x80);
  // Entries 250 to 256 run past the last index, 255, so the call is refused. A start of -1 is
  // refused too, while 255 with a count of 1 is the last valid range.
  EXPECT_EQ(plat_palette_set_entries(p, 250, 7, e), PLAT_ERR_INVALID_PARAMS);
  EXPECT_EQ(plat_palette_set_entries(p, -1, 1, e), PLAT_ERR_INVALID_PARAMS);
  EXPECT_EQ(plat_palette_set_entries(p, 255, 1, e), PLAT_OK);
  sPlatSurface *eight = make_surface(PLAT_SURF_OFFSCREEN, 4, 4, &plat_format_pal8);
  sPlatSurface *sixteen = make_surface(PLAT_SURF_OFFSCREEN, 4, 4);
  EXPECT_EQ(plat_surface_set_palette(sixteen, p), PLAT_ERR_NOT_PALETTISED);
  ASSERT_EQ(plat_surface_set_palette(eight, p), PLAT_OK);
  // The surface keeps its palette alive after the creator lets go.
  plat_palette_release(p);
  // The earlier write covered only entry 255, so entry 7 still has blue 30.
  ASSERT_EQ(plat_palette_get_entries(p, 7, 1, out), PLAT_OK);
  EXPECT_EQ(out[0].blue, 30);
  plat_surface_release(eight);
}

TEST_F(DisplayTest, VideoMemoryRunsOut) {
  // Each 128 x 128 16-bit texture takes 32768 bytes. Two fill the 64 KB cap, the third is refused,
  // and releasing one makes room again.
  plat_display_test_set_video_memory(64 * 1024);
  sPlatSurfaceDesc d = {};
  d.caps = PLAT_SURF_TEXTURE | PLAT_SURF_VIDEO_MEMORY;
  d.width = d.height = 128;  // 32 KB
  sPlatSurface *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(plat_surface_create(&d, &a), PLAT_OK);
  ASSERT_EQ(plat_surface_create(&d, &b), PLAT_OK);
  EXPECT_EQ(plat_surface_create(&d, &c), PLAT_ERR_OUT_OF_VIDEO_MEMORY);
  plat_surface_release(a);
  EXPECT_EQ(plat_surface_create(&d, &c), PLAT_OK);
}

TEST_F(DisplayTest, SurfaceCreationRefusesBadDescriptions) {
  // Each row sets one description and the result expected for it.
  const struct {
    uint32_t caps;
    int w, h;
    int mips;
    const sPlatPixelFormat *format;
    PlatResult want;
  } cases[] = {
      {PLAT_SURF_OFFSCREEN, 0, 10, 0, nullptr, PLAT_ERR_INVALID_PARAMS},
      {PLAT_SURF_OFFSCREEN, 10, PLAT_SURFACE_MAX_SIZE + 1, 0, nullptr, PLAT_ERR_INVALID_PARAMS},
      {PLAT_SURF_OFFSCREEN | PLAT_SURF_SYSTEM_MEMORY | PLAT_SURF_VIDEO_MEMORY, 8, 8, 0, nullptr,
       PLAT_ERR_INVALID_CAPS},
      {PLAT_SURF_FLIP, 8, 8, 0, nullptr, PLAT_ERR_INVALID_CAPS},
      {PLAT_SURF_TEXTURE | PLAT_SURF_MIPMAP | PLAT_SURF_COMPLEX, 8, 8, 5, nullptr, PLAT_ERR_INVALID_PARAMS},
      {PLAT_SURF_TEXTURE | PLAT_SURF_MIPMAP | PLAT_SURF_COMPLEX, 8, 8, 4, nullptr, PLAT_OK},
      {PLAT_SURF_OFFSCREEN | PLAT_SURF_3D_DEVICE, 8, 8, 0, &plat_format_rgb555,
       PLAT_ERR_INVALID_PIXEL_FORMAT},
  };
  // In the rows above, an 8 x 8 texture has the levels 8, 4, 2 and 1, so 4 mips is the most it can
  // take and 5 is refused. FLIP without PRIMARY, both memory kinds at once, and RGB555 for a 3-D
  // device surface are refused.
  for (const auto &c : cases) {
    sPlatSurfaceDesc d = {};
    d.caps = c.caps;
    d.width = c.w;
    d.height = c.h;
    d.mip_count = c.mips;
    if (c.format) {
      d.has_format = 1;
      d.format = *c.format;
    }
    sPlatSurface *s = nullptr;
    EXPECT_EQ(plat_surface_create(&d, &s), c.want) << "caps " << c.caps;
    // The output pointer is filled only when creation succeeds.
    EXPECT_EQ(s != nullptr, c.want == PLAT_OK);
  }
  sPlatSurfaceDesc odd = {};
  odd.caps = PLAT_SURF_OFFSCREEN;
  odd.width = odd.height = 4;
  odd.has_format = 1;
  // A 16-bit RGB format with these masks is refused, even for a plain offscreen surface.
  odd.format = {PLAT_PF_RGB, 16, 0xF000, 0x0F00, 0x00F0, 0};
  sPlatSurface *s = nullptr;
  EXPECT_EQ(plat_surface_create(&odd, &s), PLAT_ERR_INVALID_PIXEL_FORMAT);
}

TEST_F(DisplayTest, MipChainsHangBehindLevelZero) {
  sPlatSurfaceDesc d = {};
  d.caps = PLAT_SURF_TEXTURE | PLAT_SURF_MIPMAP | PLAT_SURF_COMPLEX;
  d.width = 16;
  d.height = 4;
  d.mip_count = 3;
  sPlatSurface *top = nullptr;
  ASSERT_EQ(plat_surface_create(&d, &top), PLAT_OK);
  sPlatSurface *level = top;
  // Each level halves both sides: 16 x 4, then 8 x 2, then 4 x 1.
  const int sizes[3][2] = {{16, 4}, {8, 2}, {4, 1}};
  for (const auto &sz : sizes) {
    ASSERT_NE(level, nullptr);
    sPlatSurfaceDesc got;
    ASSERT_EQ(plat_surface_describe(level, &got), PLAT_OK);
    EXPECT_EQ(got.width, sz[0]);
    EXPECT_EQ(got.height, sz[1]);
    sPlatSurface *next = nullptr;
    plat_surface_get_attached(level, PLAT_SURF_TEXTURE | PLAT_SURF_MIPMAP, &next);
    level = next;
  }
  EXPECT_EQ(level, nullptr);
  plat_surface_release(top);
}

}  // namespace
