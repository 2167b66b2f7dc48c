// The capability check and the card fix-ups on the stand-in device's records: the stand-in is
// accepted with the words the driver relies on, and records that lack what the driver needs are
// refused; the device choice resolves configurations against listed descriptors.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "core/base/list.h"
#include "core/base/pool.h"
#include "graphics/dxvid/dxvid_local.h"
#include "platform/plat_window.h"

namespace {

// The display's two capability records and the device's two descriptors. Tests take a copy, change
// one field, and hand it to check(), which loads it into the driver's state.
struct Records {
  sPlatDisplayCaps driver, emulation;
  sPlatDeviceDesc hardware, software;
};

// The stand-in display's and device's own records.
Records stand_in() {
  static Records r;
  static bool read = false;
  if (!read) {
    // Video is initialised before the display is opened, and the caps are read while it is open.
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a function that returns
    // void.
    plat_video_init();
    EXPECT_EQ(plat_display_open(nullptr), PLAT_OK);
    EXPECT_EQ(plat_display_get_caps(&r.driver, &r.emulation), PLAT_OK);
    // A captureless lambda, so it converts to the plain callback the enumeration takes. It still
    // reaches r because r is static. Each call overwrites both descriptors, so when several
    // devices are reported the last one reported stays.
    plat_device_enumerate(
        [](const uint8_t *, const char *, const char *, const sPlatDeviceDesc *hw, const sPlatDeviceDesc *emu,
           void *) {
          r.hardware = *hw;
          r.software = *emu;
          return 1;
        },
        nullptr);
    // The display is closed straight after reading. check() works only on the copied records
    // placed in dxvid.
    plat_display_close();
    read = true;
  }
  return r;
}

// usable is the check's return value. flags goes in as the configuration flags and comes back as
// the check leaves them. caps, render and filter start at 0.
struct Result {
  int usable;
  uint32_t flags, caps, render, filter;
};

// Every check runs as the primary display. The records are written into dxvid before
// dxvid_check_device runs, because the check reads them from there. Afterwards tests also read
// what the check wrote back, such as blend choices and a card's edits to hardware_desc.
Result check(const Records &r, uint32_t flags) {
  dxvid.driver_is_primary = 1;
  dxvid.driver_caps = r.driver;
  dxvid.emulation_caps = r.emulation;
  dxvid.hardware_desc = r.hardware;
  dxvid.emulation_desc = r.software;
  // All outputs start at zero, so any bit seen afterwards was set by the check itself.
  Result out{0, flags, 0, 0, 0};
  out.usable = dxvid_check_device(&out.flags, &out.caps, &out.render, &out.filter);
  return out;
}

class CheckTest : public ::testing::Test {
 protected:
  // The card is forgotten before and after each test, so a card picked by dxvid_select_card in one
  // test never alters another test's check. The smallest texture size is reset to 1 because a
  // check can raise it, as the Matrox test shows.
  void SetUp() override {
    dxvid_forget_card();
    gfx_min_texture_size = 1;
  }
  void TearDown() override { dxvid_forget_card(); }
};

TEST_F(CheckTest, TheStandInIsAHardwareRgbDeviceWithWhatTheGameUses) {
  Result r = check(stand_in(), 0);
  ASSERT_EQ(r.usable, 1);
  // hardware, primary display, RGB, colour-keyed and alpha textures, lines, vertex fog, wrap,
  // 16-bit z-buffer, mip-mapping; textures straight from system memory.
  for (uint32_t bit : {0x4u, 0x40u, 0x400u, 0x4000u, 0x8000u, 0x20000u, 0x80000u, 0x100000u, 0x800000u,
                       0x2000000u, 0x4000000u})
    EXPECT_NE(r.caps & bit, 0u) << std::hex << bit;
  // Among the bits that must stay clear is 0x400000. The derived-words test sees it set once
  // textures can no longer come from system memory.
  for (uint32_t bit : {0x2u, 0x80u, 0x100u, 0x400000u}) EXPECT_EQ(r.caps & bit, 0u) << std::hex << bit;
  for (uint32_t bit : {RF_TEXTURE, RF_SUBPIXEL, RF_PERSPECTIVE, RF_COLOUR_KEY, RF_ALPHA, RF_TEXTURE_SHADE,
                       RF_TRANSLUCENT, RF_SPECULAR, RF_FOG, RF_GOURAUD, RF_ADDITIVE})
    EXPECT_NE(r.render & bit, 0u) << std::hex << bit;
  EXPECT_EQ(r.filter, 0xFu);    // nearest and linear, each also from the nearest mip level
  EXPECT_EQ(dxvid.mip_off, 0);  // the device reads the mip levels the driver loads
  EXPECT_EQ(dxvid.blend_opaque, PLAT_TBLEND_DECAL);
  EXPECT_EQ(dxvid.blend_lit, PLAT_TBLEND_MODULATE);
  EXPECT_EQ(dxvid.blend_translucent, PLAT_TBLEND_MODULATE_ALPHA);
  EXPECT_EQ(dxvid.clamp_address, PLAT_ADDRESS_CLAMP);
  EXPECT_EQ(dxvid.wrap_address, PLAT_ADDRESS_WRAP);
  EXPECT_EQ(dxvid.depth_compare, PLAT_CMP_LESS_EQUAL);
}

struct RefusalCase {
  const char *what;
  std::function<void(Records &)> change;
  uint32_t flags;
};

TEST_F(CheckTest, RecordsLackingWhatTheDriverNeedsAreRefused) {
  // Each case alters one thing in records that are otherwise accepted, so a refusal pins on that
  // one thing. The palettised case changes no record and is refused by its flag alone.
  const RefusalCase cases[] = {
      {"no 16-bit rendering", [](Records &r) { r.hardware.render_depths = PLAT_DEPTH_8; }, 0},
      {"no hardware", [](Records &r) { r.driver.caps |= PLAT_DCAPS_NO_HARDWARE; }, 0},
      {"no colour model stated", [](Records &r) { r.hardware.flags &= ~PLAT_DD_COLOUR_MODEL; }, 0},
      {"no device caps stated", [](Records &r) { r.hardware.flags &= ~PLAT_DD_DEVICE_CAPS; }, 0},
      {"no triangle caps stated", [](Records &r) { r.hardware.flags &= ~PLAT_DD_TRIANGLE_CAPS; }, 0},
      {"only mip filters",
       [](Records &r) {
         // The device keeps only the mip-level filters, with no plain nearest or linear filter,
         // and that is refused.
         r.hardware.triangle.filter = PLAT_FILTERCAPS_MIP_NEAREST | PLAT_FILTERCAPS_MIP_LINEAR;
       },
       0},
      {"no usable texture blend",
       [](Records &r) { r.hardware.triangle.texture_blend = PLAT_TBLENDCAPS_COPY; }, 0},
      {"palettised screen", [](Records &) {}, GFX_CFG_PALETTISED},
  };
  for (const auto &c : cases) {
    // A fresh copy for each case, so the changes never pile up.
    Records r = stand_in();
    c.change(r);
    EXPECT_EQ(check(r, c.flags).usable, 0) << c.what;
  }
}

struct DerivedCase {
  const char *what;
  std::function<void(Records &)> change;
  uint32_t flags;
  uint32_t caps_set, caps_clear, render_set, render_clear, filter;  // filter 0: not checked
};

TEST_F(CheckTest, DerivedWordsFollowTheRecords) {
  // Equal to the filter caps the mip device lists, so the expected filter word is just the
  // device's own filter caps.
  const uint32_t mip_filters = 0x3F;
  // This lambda is captureless, so one object serves two cases through std::function. With
  // GFX_CFG_NO_MIPMAP the same records lose caps bit 0x100000 and the filter word drops to 0xF:
  // the flag overrides the device.
  auto mip_device = [](Records &r) {
    r.hardware.triangle.filter = 0x3F;
    r.driver.surface_caps |= PLAT_SURF_MIPMAP;
  };
  const DerivedCase cases[] = {
      {"linear only, no mip-maps", [](Records &r) { r.hardware.triangle.filter = PLAT_FILTERCAPS_LINEAR; }, 0,
       0, 0x100000, 0, 0, 0x2 | 0x8},
      {"mip-mapping device", mip_device, 0, 0x100000, 0, 0, 0, mip_filters},
      {"mip-mapping device without mip-mapping", mip_device, GFX_CFG_NO_MIPMAP, 0, 0x100000, 0, 0, 0xF},
      {"no alpha blending",
       [](Records &r) {
         // Losing source alpha clears caps bit 0x8000 and the render flags RF_ALPHA and
         // RF_TRANSLUCENT.
         r.hardware.triangle.src_blend &= ~(PLAT_BLENDCAPS_SRC_ALPHA | PLAT_BLENDCAPS_BOTH_SRC_ALPHA);
       },
       0, 0, 0x8000, 0, RF_ALPHA | RF_TRANSLUCENT, 0},
      {"textures only from video memory",
       [](Records &r) { r.hardware.device_caps &= ~PLAT_DEVCAPS_TEXTURE_SYSTEM_MEMORY; }, 0, 0x400000, 0, 0,
       0, 0},
      {"no colour-keyed textures nor alpha blending",
       [](Records &r) {
         // Compared with the alpha-only case, removing colour-key transparency as well also clears
         // caps bit 0x4000 (0xC000 = 0x8000 | 0x4000) and render bits 0xC0.
         r.hardware.triangle.texture &= ~PLAT_TEXCAPS_TRANSPARENCY;
         r.hardware.triangle.src_blend &= ~PLAT_BLENDCAPS_SRC_ALPHA;
       },
       0, 0, 0xC000, 0, 0xC0, 0},
      {"z-buffer requested", [](Records &) {}, GFX_CFG_ZBUFFER, 0x2000000, 0, RF_ZBUFFER | RF_Z_ALWAYS, 0, 0},
      {"table fog only",
       [](Records &r) {
         // Vertex fog is swapped for table fog: caps gain 0x40000 and lose 0x80000, while render
         // flag RF_FOG stays.
         r.hardware.triangle.raster =
             (r.hardware.triangle.raster & ~PLAT_RASTER_FOG_VERTEX) | PLAT_RASTER_FOG_TABLE;
       },
       0, 0x40000, 0x80000, RF_FOG, 0, 0},
  };
  for (const auto &c : cases) {
    Records r = stand_in();
    c.change(r);
    Result out = check(r, c.flags);
    // ASSERT ends the loop on a refusal, since the comparisons after it would only read the
    // outputs of a refused check.
    ASSERT_EQ(out.usable, 1) << c.what;
    EXPECT_EQ(out.caps & c.caps_set, c.caps_set) << c.what;
    EXPECT_EQ(out.caps & c.caps_clear, 0u) << c.what;
    EXPECT_EQ(out.render & c.render_set, c.render_set) << c.what;
    EXPECT_EQ(out.render & c.render_clear, 0u) << c.what;
    if (c.filter) {
      EXPECT_EQ(out.filter, c.filter) << c.what;
    }
  }
}

TEST_F(CheckTest, CopyBlendOnADeviceWithoutItOnlyClearsTheFlag) {
  Result plain = check(stand_in(), 0);
  Result copy = check(stand_in(), GFX_CFG_COPY_BLEND);
  ASSERT_EQ(copy.usable, 1);
  EXPECT_EQ(copy.flags, 0u);
  EXPECT_EQ(copy.caps, plain.caps);
  EXPECT_EQ(copy.render, plain.render);
  EXPECT_EQ(copy.filter, plain.filter);
}

// ---- card fix-ups ----------------------------------------------------------------------------

TEST_F(CheckTest, CardNamesAreMatchedByTheirBeginning) {
  // "ATIRAGE" and "MATROXG200" install cards, which the later tests select as "ATI" and "MATROX",
  // so trailing characters still match. "S" installs nothing while "S3" does. An empty word and a
  // null pointer both return 0.
  const struct {
    const char *word;
    int installed;
  } cases[] = {{"ATIRAGE", 1}, {"S", 0},  {"3DLABS", 0},    {"PVR", 0},    {"MATROXG200", 1},
               {"3DFX", 1},    {"S3", 1}, {"RENDITION", 1}, {"NVIDIA", 0}, {"", 0}};
  for (const auto &c : cases) EXPECT_EQ(dxvid_select_card(c.word), c.installed) << c.word;
  EXPECT_EQ(dxvid_select_card(nullptr), 0);
}

TEST_F(CheckTest, AtiThenS3KeepsTheS3CheckAndTheAtiFormatHook) {
  // S3 is selected after ATI. S3's check replaces ATI's, but ATI's pixel-format hook stays
  // installed.
  ASSERT_EQ(dxvid_select_card("ATI"), 1);
  ASSERT_EQ(dxvid_select_card("S3"), 1);
  Records r = stand_in();
  // The result is ignored. The test reads what the check left in dxvid.hardware_desc: S3 sets both
  // blend words to exactly the pairs below.
  check(r, 0);
  EXPECT_EQ(dxvid.hardware_desc.triangle.src_blend, PLAT_BLENDCAPS_ONE | PLAT_BLENDCAPS_SRC_ALPHA);
  EXPECT_EQ(dxvid.hardware_desc.triangle.dst_blend, PLAT_BLENDCAPS_ZERO | PLAT_BLENDCAPS_INV_SRC_ALPHA);
  EXPECT_NE(dxvid.hardware_desc.triangle.texture_blend & PLAT_TBLENDCAPS_DECAL, 0u);  // ATI's check is gone
  // A format with an alpha mask but only the RGB flag. The hook is expected to add
  // PLAT_PF_ALPHA_PIXELS.
  sPlatPixelFormat f = {PLAT_PF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
  dxvid_run_format_hook(&f);
  EXPECT_NE(f.flags & PLAT_PF_ALPHA_PIXELS, 0u);
}

TEST_F(CheckTest, AtiRemovesMipFiltersAndDecal) {
  Records r = stand_in();
  r.hardware.triangle.filter = 0x3F;
  ASSERT_EQ(dxvid_select_card("ATI"), 1);
  check(r, 0);
  // 0x3F & ~0x34 = 0x0B: ATI clears bits 0x04, 0x10 and 0x20 of whatever filter caps the device
  // lists.
  EXPECT_EQ(dxvid.hardware_desc.triangle.filter, 0x3Fu & ~0x34u);
  EXPECT_EQ(dxvid.blend_opaque, PLAT_TBLEND_MODULATE);  // no decal left
}

TEST_F(CheckTest, MatroxRaisesTheSmallestTextureEvenForSoftwareDevices) {
  ASSERT_EQ(dxvid_select_card("MATROX"), 1);
  Records r = stand_in();
  // The full description is moved to the software slot and the hardware one is emptied, so the
  // Matrox minimum of 8 applies even with no hardware device.
  r.software = r.hardware;  // a software device: empty hardware description
  r.hardware = {};
  check(r, 0);
  EXPECT_EQ(gfx_min_texture_size, 8);
  r = stand_in();
  r.hardware.min_texture_width = 16;  // the device's own minimum raises it further
  check(r, 0);
  EXPECT_EQ(gfx_min_texture_size, 16);
  // The fix-up sets 8, also over a larger value left from an earlier check.
  r = stand_in();
  check(r, 0);
  EXPECT_EQ(gfx_min_texture_size, 8);
}

// ---- the device choice -----------------------------------------------------------------------

class ChooseTest : public ::testing::Test {
 protected:
  // The global driver list is swapped for an empty one, so choices see only the descriptors a test
  // adds. The 1024 x 768 x 16 desktop is what windowed choices measure against.
  void SetUp() override {
    pool_init();
    saved_list = gfx_driver_list;
    gfx_driver_list = list_new();
    dxvid.desktop_width = 1024;
    dxvid.desktop_height = 768;
    dxvid.desktop_bpp = 16;
  }
  void TearDown() override {
    // Descriptors and modes were made with new in add(), so they are freed with delete here.
    // gfx_current_driver is cleared because the choice may have left it pointing at a descriptor
    // just freed.
    while (!list_is_head(gfx_driver_list->next)) {
      auto *d = reinterpret_cast<sDriverDesc *>(list_pop_front(gfx_driver_list));
      while (d->modes && !list_is_head(d->modes->next))
        delete reinterpret_cast<sDisplayMode *>(list_pop_front(d->modes));
      if (d->modes) list_destroy(d->modes);
      delete d;
    }
    list_destroy(gfx_driver_list);
    gfx_driver_list = saved_list;
    gfx_current_driver = nullptr;
  }
  // Adds a descriptor at the front, as listing does (modes given largest first).
  sDriverDesc *add(uint32_t caps, std::initializer_list<sDisplayMode> modes, uint8_t id) {
    auto *d = new sDriverDesc{};
    d->type = GFX_SCREEN_D3D;
    d->caps = caps;
    // Every added descriptor gets the same masks, so results differ only through caps and modes.
    d->render_mask = 0xFFFF;
    d->filter_mask = 0xF;
    d->modes = list_new();
    for (const auto &m : modes)
      list_insert_before(reinterpret_cast<uintptr_t>(new sDisplayMode(m)), d->modes);
    // Byte 16 of the identity tags each descriptor. A choice copies it into cfg.identity, which is
    // how tests tell which descriptor was taken.
    d->identity[16] = id;
    list_push_front(reinterpret_cast<uintptr_t>(d), gfx_driver_list);
    return d;
  }
  sList *saved_list = nullptr;
};

// The two sorts of device differ only in bit 0x4.
constexpr uint32_t HARDWARE = 0x4 | 0x40 | 0x400;
constexpr uint32_t SOFTWARE = 0x40 | 0x400;

TEST_F(ChooseTest, FullScreenModeWalk) {
  add(HARDWARE, {{800, 600, 16}, {640, 480, 16}}, 1);
  const struct {
    int32_t w, h, want_w, want_h;
  } cases[] = {{0, 0, 640, 480},     {700, 500, 640, 480}, {1000, 700, 800, 600},
               {320, 200, 640, 480}, {800, 600, 800, 600}, {2000, 2000, 800, 600}};
  for (const auto &c : cases) {
    sScreenConfig cfg = {GFX_SCREEN_D3D, c.w, c.h, 16, GFX_CFG_FULLSCREEN | GFX_CFG_HARDWARE, 0, 0, 0, {}};
    ASSERT_EQ(dxvid_choose(&cfg), 1) << c.w << "x" << c.h;
    EXPECT_EQ(cfg.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(cfg.height, c.want_h) << c.w << "x" << c.h;
    // 2 means a nonzero requested width was changed (700 becomes 640). 1 covers an exact match
    // (800 stays 800) and a default request (0).
    EXPECT_EQ(gfx_config_changed, (c.w && c.w != c.want_w) ? 2 : 1) << c.w << "x" << c.h;
  }
}

TEST_F(ChooseTest, DefaultsBySortOfDevice) {
  add(SOFTWARE, {{640, 480, 16}, {512, 384, 16}}, 1);
  sScreenConfig cfg = {GFX_SCREEN_D3D, 0, 0, 16, GFX_CFG_FULLSCREEN, 0, 0, 0, {}};
  ASSERT_EQ(dxvid_choose(&cfg), 1);
  // A software device with no size asked for gets its smallest listed mode, 512 x 384, and render
  // flags 0x4C70 instead of the 0x6CFF of the hardware case below.
  EXPECT_EQ(cfg.width, 512);
  EXPECT_EQ(cfg.height, 384);
  EXPECT_EQ(cfg.render_flags, 0x4C70u);
  // A window as large as the desktop falls back to the default size.
  cfg = {GFX_SCREEN_D3D, 1024, 768, 16, 0, 0, 0, 0, {}};
  ASSERT_EQ(dxvid_choose(&cfg), 1);
  EXPECT_EQ(cfg.width, 512);
  EXPECT_EQ(cfg.flags & GFX_CFG_FULLSCREEN, 0u);
}

TEST_F(ChooseTest, PalettisedRequestOnAnRgbDeviceBecomes16Bits) {
  add(HARDWARE, {{640, 480, 16}}, 1);
  sScreenConfig cfg = {GFX_SCREEN_D3D, 640, 480, 8, GFX_CFG_HARDWARE | GFX_CFG_FULLSCREEN, 0, 0, 0, {}};
  ASSERT_EQ(dxvid_choose(&cfg), 1);
  EXPECT_EQ(cfg.bpp, 16);
  EXPECT_EQ(cfg.flags & GFX_CFG_PALETTISED, 0u);
  EXPECT_EQ(gfx_config_changed, 2);
}

TEST_F(ChooseTest, HardwareRequestTakesTheLastEnumeratedHardwareDevice) {
  add(HARDWARE, {{640, 480, 16}}, 1);
  // add() pushes to the front, so the list runs 3, 2, 1, and id 2 is the hardware device added
  // last. The choice marks it with caps bit 0x1.
  sDriverDesc *last = add(HARDWARE, {{640, 480, 16}}, 2);
  add(SOFTWARE, {{640, 480, 16}}, 3);
  sScreenConfig cfg = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE | GFX_CFG_SEPARATE_CARD, 0, 0, 0, {}};
  ASSERT_EQ(dxvid_choose(&cfg), 1);
  EXPECT_EQ(gfx_current_driver, last);
  EXPECT_EQ(cfg.identity[16], 2);
  EXPECT_NE(cfg.flags & GFX_CFG_IDENTITY, 0u);
  EXPECT_NE(cfg.flags & GFX_CFG_HARDWARE, 0u);
  EXPECT_NE(cfg.flags & GFX_CFG_NO_SYSMEM_BACK, 0u);
  EXPECT_EQ(cfg.flags & GFX_CFG_SEPARATE_CARD, 0u);  // it sits on the primary display
  EXPECT_EQ(cfg.render_flags, 0x6CFFu);
  EXPECT_EQ(cfg.mag_filter, FILTER_MIP_LINEAR);
  EXPECT_NE(last->caps & 0x1, 0u);
  // An identity naming no listed device falls through to the other rules.
  cfg = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_IDENTITY, 0, 0, 0, {}};
  cfg.identity[16] = 9;
  ASSERT_EQ(dxvid_choose(&cfg), 1);
  // With no hardware flag and an unknown identity, the software descriptor, id 3, is taken.
  EXPECT_EQ(cfg.identity[16], 3);  // neither hardware nor ramp
  EXPECT_EQ(gfx_config_changed, 2);
}

TEST_F(ChooseTest, ZBufferRequestsNeedTheDepths) {
  add(HARDWARE | 0x2000000 | 0x4000000, {{640, 480, 16}}, 1);
  const struct {
    uint32_t flags;
    int ok;
  } cases[] = {{GFX_CFG_ZBUFFER | GFX_CFG_Z16, 1},
               {GFX_CFG_ZBUFFER | GFX_CFG_Z16 | GFX_CFG_Z32, 0},
               {GFX_CFG_ZBUFFER, 0},
               {GFX_CFG_Z32, 1}};
  for (const auto &c : cases) {
    sScreenConfig cfg = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE | c.flags, 0, 0, 0, {}};
    EXPECT_EQ(dxvid_choose(&cfg), c.ok) << std::hex << c.flags;
  }
}

TEST_F(ChooseTest, NoModeOfTheDepthFailsAFullScreenChoice) {
  // A descriptor with an empty mode list leaves nothing for full screen, so the choice returns 0.
  add(HARDWARE, {}, 1);
  sScreenConfig cfg = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE | GFX_CFG_FULLSCREEN, 0, 0, 0, {}};
  EXPECT_EQ(dxvid_choose(&cfg), 0);
}

}  // namespace

namespace {

// The display modes device listing keeps: RGB formats only (palettised modes carry the RGB flag
// too), neither alpha-only nor FourCC, of a depth in the mask, standard VGA modes only at 8 bits,
// 320 wide or 200 high; descending by width, height and depth, each once.
TEST(ModeList, KeepsRgbModesOfTheAllowedDepthsInOrder) {
  pool_init();
  const sPlatPixelFormat rgb16 = plat_format_rgb565;
  const sPlatPixelFormat pal8 = {PLAT_PF_RGB | PLAT_PF_PALETTE_INDEXED, 8, 0, 0, 0, 0};
  const sPlatPixelFormat pal8_bare = {PLAT_PF_PALETTE_INDEXED, 8, 0, 0, 0, 0};
  const sPlatPixelFormat alpha_only = {PLAT_PF_RGB | PLAT_PF_ALPHA_ONLY, 16, 0, 0, 0, 0xFFFF};
  const sPlatPixelFormat fourcc = {PLAT_PF_RGB | PLAT_PF_FOURCC, 16, 0xF800, 0x07E0, 0x001F, 0};
  const sPlatDisplayMode modes[] = {
      {640, 480, 0, rgb16},
      {800, 600, 0, rgb16},
      {640, 480, 0, pal8},
      {640, 480, 0, rgb16},       // a duplicate
      {1024, 768, 0, pal8_bare},  // palettised without the RGB flag
      {512, 384, 0, alpha_only},
      {400, 300, 0, fourcc},
      {640, 400, PLAT_MODE_STANDARD_VGA, rgb16},  // standard VGA at 16 bits: dropped
      {320, 240, PLAT_MODE_STANDARD_VGA, rgb16},  // ... unless 320 wide
      {640, 200, PLAT_MODE_STANDARD_VGA, rgb16},  // ... or 200 high
  };
  struct Case {
    uint32_t mask;
    std::vector<std::vector<int>> want;  // width, height, depth
  };
  const Case cases[] = {
      {16, {{800, 600, 16}, {640, 480, 16}, {640, 200, 16}, {320, 240, 16}}},
      {24, {{800, 600, 16}, {640, 480, 16}, {640, 480, 8}, {640, 200, 16}, {320, 240, 16}}},
      {8, {{640, 480, 8}}},
  };
  for (const Case &c : cases) {
    sList *list = dxvid_mode_list_of(modes, static_cast<int>(std::size(modes)), c.mask);
    ASSERT_NE(list, nullptr);
    std::vector<std::vector<int>> got;
    // Each list is walked from the first node until the walk returns to the head, then freed
    // before the next mask is tried.
    for (sListNode *n = list->next; !list_is_head(n); n = n->next) {
      const auto *m = reinterpret_cast<const sDisplayMode *>(n->data);
      got.push_back({m->width, m->height, m->bpp});
    }
    EXPECT_EQ(got, c.want) << "mask " << c.mask;
    dxvid_mode_list_free(list);
  }
}

}  // namespace
