// The 3-D device stand-in around the rasteriser: its listing and capability record, texture
// formats, render states, scenes, texture handles, materials and viewport clears.
#include <gtest/gtest.h>

#include <string>

#include "tests/device/device_fixture.h"

namespace {

// Gathers what the device listing reports: how many devices it named, the last name, and copies of
// the hardware and emulation descriptions.
struct Listed {
  int count = 0;
  std::string name;
  sPlatDeviceDesc hw = {}, emu = {};
};

// Counts each reported device, keeps copies of its name and both descriptions, and checks that its
// 16-byte id equals plat_device_id.
int collect_device(const uint8_t *id, const char *, const char *name, const sPlatDeviceDesc *hw,
                   const sPlatDeviceDesc *emu, void *ctx) {
  auto *l = static_cast<Listed *>(ctx);
  ++l->count;
  l->name = name;
  l->hw = *hw;
  l->emu = *emu;
  EXPECT_EQ(std::memcmp(id, plat_device_id, 16), 0);
  return 1;
}

TEST(DeviceList, OneHardwareRgbDeviceAtSixteenBits) {
  Listed l;
  // The count of 1 checked below also shows that this failing call reported no device.
  EXPECT_EQ(plat_device_enumerate(collect_device, &l), PLAT_ERR_INVALID_OBJECT);  // display not open
  ASSERT_EQ(plat_display_open(nullptr), PLAT_OK);
  ASSERT_EQ(plat_device_enumerate(collect_device, &l), PLAT_OK);
  EXPECT_EQ(l.count, 1);
  // Hardware: the hardware description is stated, the emulation one empty.
  EXPECT_NE(l.hw.flags, 0u);
  EXPECT_EQ(l.emu.flags, 0u);
  // These are the four description fields that the hardware record must flag as filled in. Any
  // other flags it sets are ignored.
  const uint32_t stated =
      PLAT_DD_COLOUR_MODEL | PLAT_DD_DEVICE_CAPS | PLAT_DD_TRIANGLE_CAPS | PLAT_DD_RENDER_DEPTHS;
  EXPECT_EQ(l.hw.flags & stated, stated);
  EXPECT_EQ(l.hw.colour_model, PLAT_COLOUR_RGB);
  EXPECT_TRUE(l.hw.render_depths & PLAT_DEPTH_16);
  EXPECT_TRUE(l.hw.device_caps & PLAT_DEVCAPS_DRAW_TL_VERTEX);
  const sPlatPrimCaps &t = l.hw.triangle;
  EXPECT_EQ(t.texture_blend & 0xB, 0xBu);  // decal, modulate, modulate-alpha
  // Nearest and linear, each also from the nearest mip level (no blend between two levels).
  EXPECT_EQ(t.filter, PLAT_FILTERCAPS_NEAREST | PLAT_FILTERCAPS_LINEAR | PLAT_FILTERCAPS_MIP_NEAREST |
                          PLAT_FILTERCAPS_MIP_LINEAR);
  EXPECT_TRUE(t.texture & PLAT_TEXCAPS_TRANSPARENCY);
  EXPECT_TRUE(t.texture & PLAT_TEXCAPS_PERSPECTIVE);
  EXPECT_TRUE(t.raster & PLAT_RASTER_FOG_VERTEX);
  EXPECT_FALSE(t.raster & PLAT_RASTER_FOG_TABLE);
  EXPECT_TRUE((t.src_blend & PLAT_BLENDCAPS_SRC_ALPHA) && (t.dst_blend & PLAT_BLENDCAPS_INV_SRC_ALPHA));
  EXPECT_TRUE(t.dst_blend & PLAT_BLENDCAPS_ONE);
  EXPECT_EQ(t.texture_address, PLAT_TADDRESSCAPS_WRAP | PLAT_TADDRESSCAPS_CLAMP);
  EXPECT_TRUE(t.z_compare & PLAT_CMPCAPS_LESS_EQUAL);
  EXPECT_NE(l.hw.line.shade, 0u);
  // The display caps come as a driver record and an emulation record. Both must offer source
  // colour-key blits, and the driver must offer full scaling.
  sPlatDisplayCaps drv, emu;
  ASSERT_EQ(plat_display_get_caps(&drv, &emu), PLAT_OK);
  EXPECT_TRUE(drv.caps & PLAT_DCAPS_3D);
  EXPECT_FALSE(drv.caps & PLAT_DCAPS_NO_HARDWARE);
  EXPECT_TRUE(drv.ckey_caps & PLAT_CKEYCAPS_SRC_BLT);
  EXPECT_TRUE(emu.ckey_caps & PLAT_CKEYCAPS_SRC_BLT);
  // This masks before comparing, so every bit of the scale-all set must be present, not just one
  // of them.
  EXPECT_EQ(drv.fx_caps & PLAT_FXCAPS_SCALE_ALL, uint32_t{PLAT_FXCAPS_SCALE_ALL});
  plat_display_close();
}

// Appends each format in the order the device gives them, so the test below checks the order as
// well as the count.
int collect_format(const sPlatPixelFormat *f, void *ctx) {
  static_cast<std::vector<sPlatPixelFormat> *>(ctx)->push_back(*f);
  return 1;
}

TEST_F(DeviceTest, TextureFormatsAre565And1555And4444) {
  std::vector<sPlatPixelFormat> formats;
  ASSERT_EQ(plat_device_enum_texture_formats(dev, collect_format, &formats), PLAT_OK);
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_TRUE(plat_format_equal(&formats[0], &plat_format_rgb565));
  EXPECT_TRUE(plat_format_equal(&formats[1], &plat_format_argb1555));
  EXPECT_TRUE(plat_format_equal(&formats[2], &plat_format_argb4444));
}

TEST_F(DeviceTest, RenderStatesAreStoredAndCounted) {
  uint32_t before = plat_device_state_calls(dev);
  rs(PLAT_RS_FOG_COLOUR, 0x123456);
  rs(PLAT_RS_FOG_COLOUR, 0x123456);  // the device does not shadow: both calls arrive
  EXPECT_EQ(plat_device_state_calls(dev), before + 2);
  uint32_t v = 0;
  ASSERT_EQ(plat_device_get_render_state(dev, PLAT_RS_FOG_COLOUR, &v), PLAT_OK);
  EXPECT_EQ(v, 0x123456u);
  // Setting the combined texture-address state also sets the V address that is read back here.
  rs(PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_CLAMP);
  ASSERT_EQ(plat_device_get_render_state(dev, PLAT_RS_TEXTURE_ADDRESS_V, &v), PLAT_OK);
  EXPECT_EQ(v, uint32_t{PLAT_ADDRESS_CLAMP});
  // Id 0 and PLAT_RS_COUNT both lie outside the valid range of states and are rejected.
  EXPECT_EQ(plat_device_set_render_state(dev, 0, 1), PLAT_ERR_INVALID_PARAMS);
  EXPECT_EQ(plat_device_set_render_state(dev, PLAT_RS_COUNT, 1), PLAT_ERR_INVALID_PARAMS);
  EXPECT_EQ(plat_rs_to_float(plat_rs_float(0.75f)), 0.75f);
}

// SetUp leaves a scene open, so beginning again fails. The final begin reopens it for the
// end_scene in close.
TEST_F(DeviceTest, ScenesDoNotNest) {
  EXPECT_EQ(plat_device_begin_scene(dev), PLAT_ERR_SCENE_IN_SCENE);
  ASSERT_EQ(plat_device_end_scene(dev), PLAT_OK);
  EXPECT_EQ(plat_device_end_scene(dev), PLAT_ERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(plat_device_begin_scene(dev), PLAT_OK);
}

TEST_F(DeviceTest, ViewportClearUsesTheBackgroundMaterialAndTheZBuffer) {
  close();
  // The clear test needs a depth surface, so the page is rebuilt with a 16-bit z-buffer attached.
  open(true);
  sPlatMaterial *m = nullptr;
  ASSERT_EQ(plat_material_create(dev, &m), PLAT_OK);
  sPlatMaterialDesc md = {1.0f, 0.5f, 0.0f, 1.0f, 0, 1};
  ASSERT_EQ(plat_material_set(m, &md), PLAT_OK);
  uint32_t h = 0;
  ASSERT_EQ(plat_material_get_handle(m, dev, &h), PLAT_OK);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(plat_viewport_set_background(vp, h), PLAT_OK);
  write_pixels(zbuf, std::vector<uint16_t>(W * H, 0x1234));
  // Clipped to the 64x64 viewport, this covers columns 0 to 9 and rows 60 to 63. The pixel checks
  // below show the right and bottom edges are excluded.
  sPlatRect r = {-10, 60, 10, 100};  // clipped to the viewport
  ASSERT_EQ(plat_viewport_clear(vp, 1, &r, PLAT_CLEAR_TARGET | PLAT_CLEAR_ZBUFFER), PLAT_OK);
  std::vector<uint16_t> px = read_pixels(page), z = read_pixels(zbuf);
  // The material colour (1.0, 0.5, 0.0) becomes red 255>>3 = 31 and green 128>>2 = 32, which packs
  // to 0xFC00.
  EXPECT_EQ(px[63 * W + 9], rgb565(255, 128, 0));
  EXPECT_EQ(px[63 * W + 10], 0);
  EXPECT_EQ(px[59 * W + 0], 0);
  // Only the clipped area of the depth buffer is cleared to 0xFFFF. Row 59 keeps the 0x1234
  // written above.
  EXPECT_EQ(z[63 * W + 0], 0xFFFF);
  EXPECT_EQ(z[59 * W + 0], 0x1234);
  // A value that the material did not return is rejected as a background.
  EXPECT_EQ(plat_viewport_set_background(vp, h + 7), PLAT_ERR_INVALID_PARAMS);
  plat_material_release(m);
}

TEST_F(DeviceTest, TextureHandlesFollowTheirSurface) {
  sPlatSurface *t = texture(1, 1, plat_format_rgb565, {0xF800});
  uint32_t h1 = 0, h2 = 0;
  ASSERT_EQ(plat_texture_get_handle(dev, t, &h1), PLAT_OK);
  ASSERT_EQ(plat_texture_get_handle(dev, t, &h2), PLAT_OK);
  EXPECT_EQ(h1, h2);
  // The page has no texture caps, so it can't get a handle.
  EXPECT_EQ(plat_texture_get_handle(dev, page, &h2), PLAT_ERR_INVALID_CAPS);  // not a texture
  // Decal shows the texel regardless of the green vertex colour. Drawing it therefore proves that
  // the texture was used.
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  ASSERT_EQ(quad(0, 0, 4, 4, 0xFF00FF00u), PLAT_OK);
  EXPECT_EQ(at(1, 1), 0xF800);
  // New pixels reach the device through a lock.
  write_pixels(t, {0x001F});
  ASSERT_EQ(quad(0, 0, 4, 4, 0xFF00FF00u), PLAT_OK);
  EXPECT_EQ(at(1, 1), 0x001F);
  // Once the surface is gone the handle draws untextured (the vertex colour).
  plat_surface_release(t);
  ASSERT_EQ(quad(0, 0, 4, 4, 0xFF00FF00u), PLAT_OK);
  // The vertex colour 0xFF00FF00 is full green, which packs to 0x07E0.
  EXPECT_EQ(at(1, 1), 0x07E0);
}

TEST_F(DeviceTest, TextureLoadCopiesPixelsBetweenEqualSurfaces) {
  // sys and vid are created without a format argument, so they share the default format and the
  // load can copy between them. The 4444 surface differs in format, so its load is rejected.
  sPlatSurface *sys = make_surface(PLAT_SURF_TEXTURE | PLAT_SURF_SYSTEM_MEMORY, 2, 1);
  sPlatSurface *vid =
      make_surface(PLAT_SURF_TEXTURE | PLAT_SURF_VIDEO_MEMORY | PLAT_SURF_ALLOC_ON_LOAD, 2, 1);
  sPlatSurface *other = make_surface(PLAT_SURF_TEXTURE, 2, 1, &plat_format_argb4444);
  write_pixels(sys, {1, 2});
  ASSERT_EQ(plat_texture_load(vid, sys), PLAT_OK);
  EXPECT_EQ(read_pixels(vid), (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(plat_texture_load(other, sys), PLAT_ERR_INVALID_PARAMS);
}

TEST_F(DeviceTest, FlatShadingTakesTheFirstVertexColour) {
  rs(PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_FLAT);
  // Point (10,10) lies inside this triangle. Flat shading paints it in the first vertex's red
  // (0xF800), while Gouraud shading blends in the other corners.
  sPlatTLVertex v[3] = {vtx(0, 0, 0, 0, 0xFFFF0000u), vtx(32, 0, 0, 0, 0xFF00FF00u),
                        vtx(0, 32, 0, 0, 0xFF0000FFu)};
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 3, 0), PLAT_OK);
  EXPECT_EQ(at(10, 10), 0xF800);
  rs(PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_GOURAUD);
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 3, 0), PLAT_OK);
  EXPECT_NE(at(10, 10), 0xF800);
}

TEST_F(DeviceTest, CullingDropsTrianglesByWinding) {
  sPlatTLVertex cw[3] = {vtx(0, 0), vtx(16, 0), vtx(0, 16)};  // clockwise on screen
  sPlatTLVertex ccw[3] = {vtx(0, 0), vtx(0, 16), vtx(16, 0)};
  const struct {
    uint32_t mode;
    bool cw_drawn, ccw_drawn;
  } cases[] = {{PLAT_CULL_NONE, true, true}, {PLAT_CULL_CW, false, true}, {PLAT_CULL_CCW, true, false}};
  for (const auto &c : cases) {
    rs(PLAT_RS_CULL_MODE, c.mode);
    // Clearing to 0 before each draw means that a nonzero pixel at (2,2) shows the triangle was
    // drawn.
    fill(0);
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, cw, 3, 0), PLAT_OK);
    EXPECT_EQ(at(2, 2) != 0, c.cw_drawn) << c.mode;
    fill(0);
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, ccw, 3, 0), PLAT_OK);
    EXPECT_EQ(at(2, 2) != 0, c.ccw_drawn) << c.mode;
  }
}

TEST_F(DeviceTest, ReleasingTheTargetStopsDrawing) {
  sPlatSurface *p = page;
  // The fixture's pointer is cleared first, so TearDown's close does not release the page a second
  // time.
  page = nullptr;
  plat_surface_release(p);
  EXPECT_EQ(quad(0, 0, 8, 8), PLAT_ERR_INVALID_OBJECT);
}

}  // namespace
