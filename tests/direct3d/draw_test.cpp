// Drawing through the Direct3D driver on the stand-in device: the blend table, render states that
// reach the device only when they change, polygons that cannot be drawn, and blend pairs by
// polygon blend mode.
#include <gtest/gtest.h>

#include <utility>

#include "tests/direct3d/d3d_fixture.h"

namespace {

using DrawTest = D3DTest;

TEST_F(DrawTest, BlendTableOfTheStandInDevice) {
  // {alpha blending, blend pair slot, texture blend} for index 0..15: bit 0 translucent polygon,
  // bit 1 lit texture, bit 2 colour-keyed texture, bit 3 alpha texture.
  const sDxBlend decal = {0, 0, PLAT_TBLEND_DECAL}, lit = {0, 0, PLAT_TBLEND_MODULATE};
  const sDxBlend expected[16] = {
      decal,
      {1, 1, PLAT_TBLEND_DECAL},
      lit,
      {1, 1, PLAT_TBLEND_MODULATE},
      decal,  // a keyed texture needs no blending on a device that draws transformed vertices
      {1, 1, PLAT_TBLEND_DECAL},
      lit,
      {1, 1, PLAT_TBLEND_MODULATE},
      {1, 1, PLAT_TBLEND_DECAL},  // alpha texture: opaque alpha blend (decal with alpha textures)
      {1, 1, PLAT_TBLEND_MODULATE_ALPHA},
      {1, 1, PLAT_TBLEND_MODULATE},
      {1, 1, PLAT_TBLEND_MODULATE_ALPHA},
      {1, 1, PLAT_TBLEND_DECAL},
      {1, 1, PLAT_TBLEND_MODULATE_ALPHA},
      {1, 1, PLAT_TBLEND_MODULATE},
      {1, 1, PLAT_TBLEND_MODULATE_ALPHA},
  };
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(dxvid_blend_table[i].alpha, expected[i].alpha) << i;
    EXPECT_EQ(dxvid_blend_table[i].slot, expected[i].slot) << i;
    EXPECT_EQ(dxvid_blend_table[i].texture_blend, expected[i].texture_blend) << i;
  }
}

TEST_F(DrawTest, BlendTableOnADeviceThatCannotDrawTransformedVerticesAndHasNoAlphaTextures) {
  dxvid.driver_flags &= ~DXF_DRAWS_TL;
  dxvid.blend_opaque_alpha = dxvid.blend_lit_alpha = dxvid.blend_translucent;
  dxvid_install_drawing();
  for (int i = 0; i < 16; i++) {
    const bool b0 = i & 1, b1 = i & 2, b2 = i & 4, b3 = i & 8;
    EXPECT_EQ(dxvid_blend_table[i].alpha, (b0 || b2 || b3) ? 1u : 0u) << i;  // keyed textures blend too
    EXPECT_EQ(dxvid_blend_table[i].slot, (b0 || b3) ? 1u : 0u) << i;
    uint32_t tb = (b0 && b3) || b3 ? PLAT_TBLEND_MODULATE_ALPHA
                  : b1             ? PLAT_TBLEND_MODULATE
                                   : PLAT_TBLEND_DECAL;
    EXPECT_EQ(dxvid_blend_table[i].texture_blend, tb) << i;
  }
}

TEST_F(DrawTest, StatesReachTheDeviceOnlyWhenTheyChange) {
  gfx_set_scene(SCENE_3D);
  uint32_t calls = plat_device_state_calls(dxvid.device);
  drv_set_render_flags(gfx_driver_render_flags);
  drv_set_shading(gfx_driver_mag_filter, gfx_driver_min_filter);
  EXPECT_EQ(plat_device_state_calls(dxvid.device), calls);

  EXPECT_EQ(drv_set_render_flag(RF_GOURAUD, 0), 1);
  EXPECT_EQ(plat_device_state_calls(dxvid.device), calls + 1);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_SHADE_MODE), PLAT_SHADE_MODE_FLAT);
  EXPECT_EQ(drv_set_render_flag(RF_GOURAUD, 0), 0);  // unchanged: nothing sent
  EXPECT_EQ(plat_device_state_calls(dxvid.device), calls + 1);
  drv_set_render_flag(RF_GOURAUD, 1);

  sSurface *t = gfx_surface_create(SURF_TEXTURE, 8, 8, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(drv_select_texture(t, 0), 1);
  calls = plat_device_state_calls(dxvid.device);
  EXPECT_EQ(drv_select_texture(t, 0), 1);  // the same texture again: every state is in force
  EXPECT_EQ(plat_device_state_calls(dxvid.device), calls);

  calls = plat_device_state_calls(dxvid.device);
  drv_set_state(DRV_STATE_FOG_MODE, 2);  // accepted, nothing sent
  EXPECT_EQ(plat_device_state_calls(dxvid.device), calls);
  EXPECT_EQ(drv_set_state(99, 1), -1);
  gfx_set_scene(SCENE_2D);
}

TEST_F(DrawTest, TexturingOffSelectsNoTexture) {
  sSurface *t = gfx_surface_create(SURF_TEXTURE, 8, 8, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  gfx_set_scene(SCENE_3D);
  drv_set_render_flag(RF_TEXTURE, 0);
  EXPECT_EQ(drv_select_texture(t, 0), 1);
  EXPECT_EQ(dxvid_selected, nullptr);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_TEXTURE_HANDLE), 0u);
  EXPECT_EQ(t->flags & SURF_IS_TEXTURE, 0);
  drv_set_render_flag(RF_TEXTURE, 1);
  EXPECT_EQ(drv_select_texture(t, 0), 1);
  EXPECT_EQ(dxvid_selected, t);
  EXPECT_NE(dxvid_get_rs(PLAT_RS_TEXTURE_HANDLE), 0u);
  drv_texture_release(t);
  EXPECT_EQ(t->flags & SURF_IS_TEXTURE, 0);
  drv_texture_release(t);  // not a texture any more: nothing happens
  gfx_set_scene(SCENE_2D);
}

sVertex vertex(int32_t x, int32_t y, int32_t z, uint32_t mode = 0) {
  return {x * 4, y * 4, z, 0, 0, {255, 255, 255, 255}, 0xFF000000u, mode};
}

struct SelectCase {
  uint16_t flags;         // surface flags: key mode (bits 0-1), wrap (0x200)
  uint32_t render_off;    // driver render flags cleared before selecting
  uint32_t address, key;  // texture addressing and colour-key enable on the device
  uint32_t blend_bits;    // polygon blend bits 2-3 after the selection
};

// Texture selection sets the per-texture states: wrap or clamp by surface flag 0x200, the colour
// key by the format, and the keyed and alpha blend bits, alpha only under render flag 0x80 and
// both only under 0x40. Selecting no texture takes the bits away again, and an untextured polygon
// is then drawn without blending.
TEST_F(DrawTest, TextureSelectionSetsAddressingKeyAndBlendBits) {
  const SelectCase cases[] = {
      {0, 0, PLAT_ADDRESS_CLAMP, 0, 0x0},
      {0x200, 0, PLAT_ADDRESS_WRAP, 0, 0x0},
      {1, 0, PLAT_ADDRESS_CLAMP, 1, 0x4},
      {1 | 0x200, 0, PLAT_ADDRESS_WRAP, 1, 0x4},
      {2, 0, PLAT_ADDRESS_CLAMP, 0, 0x8},
      {2, RF_ALPHA, PLAT_ADDRESS_CLAMP, 0, 0x0},
      {1, RF_COLOUR_KEY, PLAT_ADDRESS_CLAMP, 1, 0x0},
      {2, RF_COLOUR_KEY, PLAT_ADDRESS_CLAMP, 0, 0x0},
  };
  gfx_set_scene(SCENE_3D);
  const uint32_t flags = gfx_driver_render_flags;
  for (const SelectCase &c : cases) {
    sSurface *t =
        gfx_surface_create(static_cast<uint16_t>(SURF_TEXTURE | c.flags), 8, 8, 0, 0, 256, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    drv_set_render_flags(flags & ~c.render_off);
    ASSERT_EQ(drv_select_texture(t, 0), 1);
    EXPECT_EQ(dxvid_get_rs(PLAT_RS_TEXTURE_ADDRESS), c.address) << std::hex << c.flags;
    EXPECT_EQ(dxvid_get_rs(PLAT_RS_COLOUR_KEY_ENABLE), c.key) << std::hex << c.flags;
    EXPECT_EQ(dxvid_blend_bits & 0xC, c.blend_bits) << std::hex << c.flags << " " << c.render_off;
    drv_set_render_flags(flags);
    drv_select_texture(nullptr, 0);
    EXPECT_EQ(dxvid_blend_bits & 0xC, 0u) << std::hex << c.flags;
    drv_texture_release(t);
    gfx_surface_destroy(t);
  }
  // After an alpha texture, an untextured polygon draws opaque.
  sSurface *t = gfx_surface_create(SURF_TEXTURE | 2, 8, 8, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  drv_select_texture(t, 0);
  drv_select_texture(nullptr, 0);
  const sVertex p[3] = {{40, 40, 100, 0, 0, {0, 0, 255, 0}, 0xFF000000u, 8},
                        {200, 40, 100, 0, 0, {0, 0, 255, 0}, 0xFF000000u, 8},
                        {40, 200, 100, 0, 0, {0, 0, 255, 0}, 0xFF000000u, 8}};
  drv_draw_polygon(3, p);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_ALPHA_BLEND_ENABLE), 0u);
  gfx_set_scene(SCENE_2D);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 15, 15), 0xF800);  // red, in spite of its alpha of 0
  gfx_surface_destroy(t);
}

TEST_F(DrawTest, PolygonsThatCannotBeDrawnLeaveThePageAlone) {
  drv_clear(&gfx_black);
  gfx_set_scene(SCENE_3D);
  drv_select_texture(nullptr, 0);
  const sVertex zero_depth[4] = {vertex(10, 10, 100), vertex(50, 10, 0), vertex(50, 50, 100),
                                 vertex(10, 50, 100)};
  drv_draw_polygon(4, zero_depth);
  const sVertex too_few[2] = {vertex(10, 10, 100), vertex(50, 10, 100)};
  drv_draw_polygon(2, too_few);
  sVertex many[40];
  for (int i = 0; i < 40; i++) many[i] = vertex(30 + (i % 2) * 20, 30 + i, 100);
  drv_draw_polygon(40, many);  // more vertices than the device takes: refused
  gfx_set_scene(SCENE_2D);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 30, 30), 0);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 40, 45), 0);

  gfx_set_scene(SCENE_3D);
  const sVertex ok[4] = {vertex(10, 10, 100), vertex(50, 10, 100), vertex(50, 50, 100), vertex(10, 50, 100)};
  drv_draw_polygon(4, ok);
  gfx_set_scene(SCENE_2D);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 30, 30), 0xFFFF);
  // Vertices far off the page never write outside it (the sanitizer watches the page's edges);
  // the page itself lies wholly inside that triangle and is filled corner to corner.
  drv_clear(&gfx_black);
  gfx_set_scene(SCENE_3D);
  const sVertex huge[3] = {vertex(-100000, -100000, 100), vertex(100000, -5, 1), vertex(5, 100000, 100000)};
  drv_draw_polygon(3, huge);
  gfx_set_scene(SCENE_2D);
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
    EXPECT_EQ(pixel_at(gfx_screen_surface, x, y), 0xFFFF) << x << "," << y;
}

TEST_F(DrawTest, AdditiveModeWithoutAdditiveBlendingUsesTranslucency) {
  gfx_render_mask &= ~RF_ADDITIVE;
  gfx_set_scene(SCENE_3D);
  drv_select_texture(nullptr, 0);
  gfx_poly_mode = 3;
  drv_apply_poly_mode();
  const sVertex p[3] = {vertex(10, 10, 100, 1), vertex(50, 10, 100, 1), vertex(10, 50, 100, 1)};
  drv_draw_polygon(3, p);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_SRC_BLEND), PLAT_BLEND_SRC_ALPHA);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_DST_BLEND), PLAT_BLEND_INV_SRC_ALPHA);
  gfx_render_mask |= RF_ADDITIVE;
  drv_apply_poly_mode();
  drv_draw_polygon(3, p);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_DST_BLEND), PLAT_BLEND_ONE);
  // Every following polygon takes the mode's pair, translucent or not.
  const sVertex q[3] = {vertex(10, 10, 100, 0), vertex(50, 10, 100, 0), vertex(10, 50, 100, 0)};
  drv_draw_polygon(3, q);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_DST_BLEND), PLAT_BLEND_ONE);
  gfx_poly_mode = -1;
  drv_apply_poly_mode();
  drv_draw_polygon(3, q);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_SRC_BLEND), PLAT_BLEND_ONE);
  EXPECT_EQ(dxvid_get_rs(PLAT_RS_DST_BLEND), PLAT_BLEND_ZERO);
  gfx_poly_mode = 0;
  gfx_set_scene(SCENE_2D);
}

TEST_F(DrawTest, SceneStatesAndTheirFaults) {
  EXPECT_EQ(dxvid_scene_state(), SCENE_2D);
  EXPECT_EQ(drv_set_state(DRV_STATE_SCENE, SCENE_CLOSED), SCENE_2D);
  EXPECT_EQ(drv_set_state(DRV_STATE_SCENE, SCENE_CLOSED), SCENE_CLOSED);  // a warning only
  EXPECT_EQ(fatal_text_of([] { drv_set_state(DRV_STATE_SCENE, 7); }), "Illegal scene type requested");
  drv_set_state(DRV_STATE_SCENE, SCENE_2D);
  // The library's scene switch passes an unknown state on to the driver, which refuses it.
  for (int32_t bad : {0, 4, -1})
    EXPECT_EQ(fatal_text_of([bad] { gfx_set_scene(bad); }), "Illegal scene type requested") << bad;
  drv_set_state(DRV_STATE_SCENE, SCENE_2D);
  gfx_scene_state = SCENE_2D;
}

struct ConvertCase {
  int32_t z, u, v;
  float rhw, depth, tu, tv;
};

// Projected vertices become transformed-and-lit ones: x and y in pixels (quarter pixels / 4),
// reciprocal w = N / (z x 256), depth = A - A x rhw with A = F / (F - N), never below 0, the
// colours as they are, u and v / 65536 while a texture is selected and 0 without one.
TEST_F(DrawTest, VertexConversionForTheDevice) {
  drv_projection_changed(0, 0, 2559, 1919, 1024, 66560);  // N = 1024, F = 66560: A = 1.015625
  sSurface *t = gfx_surface_create(SURF_TEXTURE, 8, 8, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  const ConvertCase cases[] = {
      {16, 0x8000, 0x4000, 0.25f, 0.76171875f, 0.5f, 0.25f},
      {4, 0xFFFF, 0, 1.0f, 0.0f, 65535.0f / 65536.0f, 0.0f},
      {1, 0x10000, 0x20000, 4.0f, 0.0f, 1.0f, 2.0f},  // nearer than N: depth 0, not negative
      {1024, -0x8000, 0x18000, 1.0f / 256, 1.01165771484375f, -0.5f, 1.5f},
  };
  gfx_set_scene(SCENE_3D);
  for (bool textured : {true, false}) {
    drv_select_texture(textured ? t : nullptr, 0);
    for (const ConvertCase &c : cases) {
      sVertex p[3] = {{41, 42, c.z, c.u, c.v, {10, 20, 30, 40}, 0x80123456u, 0},
                      {400, 43, c.z, c.u, c.v, {10, 20, 30, 40}, 0x80123456u, 0},
                      {41, 400, c.z, c.u, c.v, {10, 20, 30, 40}, 0x80123456u, 0}};
      drv_draw_polygon(3, p);
      const sPlatTLVertex *out = nullptr;
      ASSERT_EQ(plat_device_test_last_vertices(dxvid.device, &out), 3);
      EXPECT_EQ(out[0].x, 10.25f);
      EXPECT_EQ(out[0].y, 10.5f);
      EXPECT_EQ(out[0].rhw, c.rhw) << c.z;
      EXPECT_EQ(out[0].z, c.depth) << c.z;
      EXPECT_EQ(out[0].colour, 0x281E140Au);  // alpha, red, green, blue
      EXPECT_EQ(out[0].specular, 0x80123456u);
      EXPECT_EQ(out[0].u, textured ? c.tu : 0.0f) << c.z;
      EXPECT_EQ(out[0].v, textured ? c.tv : 0.0f) << c.z;
    }
  }
  gfx_set_scene(SCENE_2D);
  gfx_surface_destroy(t);
}

struct FogCase {
  int32_t id, value, previous;
  uint32_t state;  // the device state it sets
  float device_value;
};

// Fog values reach the device as table fog: start and end as depths A x (1 - N / d) (0 for a
// distance of 0 or less), density / 255, the colour as it is; each operation returns the value
// it replaced, the fog mode is accepted without effect.
TEST_F(DrawTest, FogStatesBecomeTableFogValues) {
  drv_projection_changed(0, 0, 2559, 1919, 1024, 66560);  // A = 1.015625
  const FogCase cases[] = {
      {DRV_STATE_FOG_START, 2048, 0, PLAT_RS_FOG_TABLE_START, 0.5078125f},
      {DRV_STATE_FOG_END, 4096, 0, PLAT_RS_FOG_TABLE_END, 0.76171875f},
      {DRV_STATE_FOG_START, 1024, 2048, PLAT_RS_FOG_TABLE_START, 0.0f},
      {DRV_STATE_FOG_END, 0, 4096, PLAT_RS_FOG_TABLE_END, 0.0f},
      {DRV_STATE_FOG_END, -5, 0, PLAT_RS_FOG_TABLE_END, 0.0f},
      {DRV_STATE_FOG_DENSITY, 51, 0, PLAT_RS_FOG_TABLE_DENSITY, 0.2f},
      {DRV_STATE_FOG_DENSITY, 255, 51, PLAT_RS_FOG_TABLE_DENSITY, 1.0f},
  };
  drv_set_state(DRV_STATE_FOG_START, 0);
  drv_set_state(DRV_STATE_FOG_END, 0);
  drv_set_state(DRV_STATE_FOG_DENSITY, 0);
  for (const FogCase &c : cases) {
    EXPECT_EQ(drv_set_state(c.id, c.value), c.previous) << c.id << " " << c.value;
    uint32_t word = 0;
    ASSERT_EQ(plat_device_get_render_state(dxvid.device, c.state, &word), PLAT_OK);
    EXPECT_EQ(plat_rs_to_float(word), c.device_value) << c.id << " " << c.value;
  }
  EXPECT_EQ(drv_set_state(DRV_STATE_FOG_COLOUR, 0x00406080),
            static_cast<int32_t>(dxvid_get_rs(PLAT_RS_FOG_COLOUR)));
  EXPECT_EQ(drv_set_state(DRV_STATE_FOG_COLOUR, 0x00102030), 0x00406080);
  uint32_t colour = 0;
  ASSERT_EQ(plat_device_get_render_state(dxvid.device, PLAT_RS_FOG_COLOUR, &colour), PLAT_OK);
  EXPECT_EQ(colour, 0x00102030u);
  EXPECT_EQ(drv_set_state(DRV_STATE_FOG_MODE, 3), 0);
}

TEST_F(DrawTest, ClearFillsThePageWithTheColour) {
  const sColour blue = {255, 0, 0, 255};
  drv_clear(&blue);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 0, 0), 0x001F);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 639, 479), 0x001F);
  drv_clear(&gfx_black);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 320, 240), 0);
}

}  // namespace
