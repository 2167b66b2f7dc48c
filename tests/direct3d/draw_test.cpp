// Drawing through the Direct3D driver on the stand-in device: the blend table, render states that
// reach the device only when they change, polygons that cannot be drawn, and blend pairs by
// polygon blend mode.
#include <gtest/gtest.h>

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
  uint16_t flags;          // surface flags: key mode (bits 0-1), wrap (0x200)
  uint32_t render_off;     // driver render flags cleared before selecting
  uint32_t address, key;   // texture addressing and colour-key enable on the device
  uint32_t blend_bits;     // polygon blend bits 2-3 after the selection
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
    sSurface *t = gfx_surface_create(static_cast<uint16_t>(SURF_TEXTURE | c.flags), 8, 8, 0, 0, 256, nullptr,
                                     nullptr);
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
  // Vertices far off the page never write outside it.
  gfx_set_scene(SCENE_3D);
  const sVertex huge[3] = {vertex(-100000, -100000, 100), vertex(100000, -5, 1), vertex(5, 100000, 100000)};
  drv_draw_polygon(3, huge);
  gfx_set_scene(SCENE_2D);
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

TEST_F(DrawTest, ClearFillsThePageWithTheColour) {
  const sColour blue = {255, 0, 0, 255};
  drv_clear(&blue);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 0, 0), 0x001F);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 639, 479), 0x001F);
  drv_clear(&gfx_black);
  EXPECT_EQ(pixel_at(gfx_screen_surface, 320, 240), 0);
}

}  // namespace
