// 2-D primitives (vertices, colours, modes and polygon-mode changes that reach the driver), 3-D
// sprites (near and depth limits, buckets, clipping with texture coordinates, colour rules), the
// screen-space edge clippers and the cloud-shadow projection.
#include "graphics/sprite.h"

#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

using Ints = std::vector<int64_t>;

// The apply_poly_mode calls of the memory driver's log, in order.
Ints applied_modes() {
  // Other operations in the log are skipped, and only the first argument, the mode, is kept.
  Ints out;
  for (const sMemCall &c : memdrv_calls)
    if (c.op == "apply_poly_mode") out.push_back(c.args[0]);
  return out;
}

// xs, ys, us and vs each take one field from every vertex of a recorded primitive, in vertex
// order, so all four corners of a quad can be compared against one list.
Ints xs(const sRecPrim &p) {
  Ints out;
  for (const sVertex &v : p.vertices) out.push_back(v.x);
  return out;
}
Ints ys(const sRecPrim &p) {
  Ints out;
  for (const sVertex &v : p.vertices) out.push_back(v.y);
  return out;
}
Ints us(const sRecPrim &p) {
  Ints out;
  for (const sVertex &v : p.vertices) out.push_back(v.u);
  return out;
}
Ints vs(const sRecPrim &p) {
  Ints out;
  for (const sVertex &v : p.vertices) out.push_back(v.v);
  return out;
}

using PrimitiveTest = RenderTest;

// One draw_rect kind, with the alpha and vertex mode that every vertex must carry and the polygon
// modes sent to the driver; an empty modes list means the kind changes no polygon mode.
struct RectCase {
  int kind;
  int alpha;
  uint32_t mode;
  Ints modes;  // polygon modes applied around the polygon
};

TEST_F(PrimitiveTest, DrawRectKindsSetAlphaModeAndPolygonMode) {
  // Coordinates come out four times the arguments: x 10 with width 30 spans 40..160, and y 20 with
  // height 40 spans 80..240. Kinds 1 to 4 each apply their own polygon mode and then mode 0, and
  // kind 0 applies none; kinds 1 and 4 also halve alpha to 128, and every kind but 0 uses vertex
  // mode 19.
  const RectCase cases[] = {{0, 255, 18, {}},
                            {1, 128, 19, {1, 0}},
                            {2, 255, 19, {3, 0}},
                            {3, 255, 19, {2, 0}},
                            {4, 128, 19, {3, 0}}};
  for (const RectCase &c : cases) {
    recdrv_clear();
    gfx_poly_mode = 2;  // kind 0 draws in whatever mode is current
    draw_rect(10, 20, 30, 40, 1, 2, 3, c.kind);
    ASSERT_EQ(recdrv_prims.size(), 1u) << c.kind;
    const sRecPrim &p = recdrv_prims[0];
    EXPECT_EQ(xs(p), (Ints{40, 160, 160, 40})) << c.kind;
    EXPECT_EQ(ys(p), (Ints{80, 80, 240, 240})) << c.kind;
    EXPECT_EQ(p.texture, nullptr);
    for (const sVertex &v : p.vertices) {
      EXPECT_EQ(v.colour.alpha, c.alpha) << c.kind;
      EXPECT_EQ(v.mode, c.mode) << c.kind;
      EXPECT_EQ(v.z, 1024);
      EXPECT_EQ(v.specular, 0xFF000000u);
      EXPECT_EQ(v.colour.red, 1);
      EXPECT_EQ(v.colour.green, 2);
      EXPECT_EQ(v.colour.blue, 3);
    }
    EXPECT_EQ(applied_modes(), c.modes) << c.kind;
    // Kind 0 leaves the global mode at the 2 set above; every other kind leaves it at 0, the last
    // mode it applied.
    EXPECT_EQ(gfx_poly_mode, c.kind == 0 ? 2 : 0) << c.kind;
  }
}

TEST_F(PrimitiveTest, TexturedRectShiftsTexelsBySurfaceWidth) {
  const struct {
    int width;
    int shift;
  } cases[] = {{32, 11}, {64, 10}, {128, 9}, {256, 8}, {48, 8}};
  for (const auto &c : cases) {
    sTexture *t = texture(c.width, 32);
    recdrv_clear();
    // Texels run 2..18 across and 3..19 down, and u and v follow the corners in the same order as
    // the screen coordinates, starting from the top left.
    draw_textured_rect(t, 0, 0, 16, 16, 2, 3, 18, 19, 255, 255, 255);
    ASSERT_EQ(recdrv_prims.size(), 1u);
    const sRecPrim &p = recdrv_prims[0];
    EXPECT_EQ(p.texture, t->surface);
    EXPECT_EQ(us(p), (Ints{2 << c.shift, 18 << c.shift, 18 << c.shift, 2 << c.shift})) << c.width;
    EXPECT_EQ(vs(p), (Ints{3 << c.shift, 3 << c.shift, 19 << c.shift, 19 << c.shift})) << c.width;
    EXPECT_EQ(p.vertices[0].mode, 18u);
    EXPECT_EQ(p.vertices[0].colour.alpha, 255);
    // A textured rect uses vertex mode 18 and applies no polygon mode, unlike draw_rect kinds 1 to
    // 4.
    EXPECT_TRUE(applied_modes().empty());
  }
}

TEST_F(PrimitiveTest, TexturedOperationsWithoutTextureDrawNothing) {
  // A texture whose surface is null is treated the same as no texture at all.
  sTexture empty = {"none", nullptr};
  draw_textured_rect(nullptr, 0, 0, 8, 8, 0, 0, 8, 8, 1, 1, 1);
  draw_textured_rect_alpha(nullptr, 0, 0, 8, 8, 0, 0, 8, 8, 1, 1, 1);
  draw_rotated_rect(nullptr, 0, 0, -4, -4, 4, 4, 0, 0, 8, 8, 1, 1, 1, 100);
  draw_textured_rect(&empty, 0, 0, 8, 8, 0, 0, 8, 8, 1, 1, 1);
  draw_whole_texture(nullptr, 0, 0, 8, 8, 0);
  // None of the five calls reached the driver's log, not even as a polygon-mode change.
  EXPECT_TRUE(memdrv_calls.empty());
}

TEST_F(PrimitiveTest, AlphaRectLeavesTranslucentModeAndNudgesSmallGlyphs) {
  sTexture *t = texture(64, 64);
  for (int height : {16, 17}) {
    recdrv_clear();
    gfx_poly_mode = 0;
    // The texel rectangle is 0, 4 to 8, 20. For a glyph 16 high or less, the top row moves down
    // one texel, from 4 to 5; at 17 it stays at 4.
    draw_textured_rect_alpha(t, 0, 0, 8, height, 0, 4, 8, 20, 9, 9, 9);
    ASSERT_EQ(recdrv_prims.size(), 1u);
    const sRecPrim &p = recdrv_prims[0];
    const int top = height <= 16 ? 5 : 4;
    EXPECT_EQ(vs(p), (Ints{top << 10, top << 10, 20 << 10, 20 << 10})) << height;
    EXPECT_EQ(p.vertices[0].colour.alpha, 128);
    EXPECT_EQ(p.vertices[0].mode, 19u);
    // Alpha is fixed at 128 whatever colour is passed, and the primitive is drawn in polygon mode
    // 1.
    EXPECT_EQ(p.poly_mode, 1);
    EXPECT_EQ(gfx_poly_mode, 1);  // left at 1 until something sets it
  }
}

TEST_F(PrimitiveTest, RotatedRectTurnsCornersAboutTheCentre) {
  sTexture *t = texture(64, 64);
  // The centre (100, 50) becomes (400, 200) at four units per pixel, and corner offsets of -8..8
  // and -4..4 become ±32 and ±16, giving x 368..432 and y 184..216 at angle 0.
  draw_rotated_rect(t, 100, 50, -8, -4, 8, 4, 0, 0, 16, 8, 255, 255, 255, 0);
  draw_rotated_rect(t, 100, 50, -8, -4, 8, 4, 0, 0, 16, 8, 255, 255, 255, 0x4000);
  ASSERT_EQ(recdrv_prims.size(), 2u);
  EXPECT_EQ(xs(recdrv_prims[0]), (Ints{368, 432, 432, 368}));
  EXPECT_EQ(ys(recdrv_prims[0]), (Ints{184, 184, 216, 216}));
  // A quarter turn: (dx, dy) lands at (-dy, dx).
  EXPECT_EQ(xs(recdrv_prims[1]), (Ints{416, 416, 384, 384}));
  // Corner 0, at offset (-32, -16), turns to (16, -32) and so lands at (416, 168).
  EXPECT_EQ(ys(recdrv_prims[1]), (Ints{168, 232, 232, 168}));
  // |y0 - y1| <= 16: the top edge's v is one texel lower.
  EXPECT_EQ(vs(recdrv_prims[0]), (Ints{1 << 10, 1 << 10, 8 << 10, 8 << 10}));
}

TEST_F(PrimitiveTest, WholeTextureShiftsRowsBySurfaceHeight) {
  const struct {
    int height;
    int shift;
  } cases[] = {{64, 10}, {128, 9}, {32, 8}};
  for (const auto &c : cases) {
    sTexture *t = texture(64, c.height);
    recdrv_clear();
    // Row 5 with a height of 10 gives v from 5 << shift to 15 << shift, while u spans the full
    // width, 0 to 65535.
    draw_whole_texture(t->surface, 1, 2, 64, 10, 5);
    ASSERT_EQ(recdrv_prims.size(), 1u);
    const sRecPrim &p = recdrv_prims[0];
    EXPECT_EQ(us(p), (Ints{0, 65535, 65535, 0}));
    EXPECT_EQ(vs(p), (Ints{5 << c.shift, 5 << c.shift, 15 << c.shift, 15 << c.shift})) << c.height;
    EXPECT_EQ(p.vertices[0].mode, 16u);
    EXPECT_EQ(p.vertices[0].colour.red, 255);
    EXPECT_EQ(p.vertices[0].colour.alpha, 255);
  }
}

TEST_F(PrimitiveTest, ScreenTintCoversTheViewportAndLeavesModeOne) {
  const struct {
    int kind;
    int64_t mode;
  } cases[] = {{1, 3}, {2, 2}, {0, 1}, {7, 1}};
  for (const auto &c : cases) {
    recdrv_clear();
    draw_screen_tint(100, 10, 20, 30, c.kind);
    ASSERT_EQ(recdrv_prims.size(), 1u);
    const sRecPrim &p = recdrv_prims[0];
    // The quad covers the whole viewport, 0..2559 by 0..1919, and the first argument, 100, becomes
    // the alpha.
    EXPECT_EQ(xs(p), (Ints{0, 2559, 2559, 0}));
    EXPECT_EQ(ys(p), (Ints{0, 0, 1919, 1919}));
    EXPECT_EQ(p.vertices[0].colour.alpha, 100);
    EXPECT_EQ(p.vertices[0].mode, 17u);
    EXPECT_EQ(p.poly_mode, c.mode) << c.kind;
    EXPECT_EQ(applied_modes(), (Ints{c.mode, 1})) << c.kind;
  }
}

// ---- screen-space clippers -------------------------------------------------------------------

sVertex at(int32_t x, int32_t y, uint8_t red = 0) {
  // u is ten times x, so a clipped vertex's u shows where along the edge it was interpolated; v
  // stays 0, and the colour carries only red with full alpha.
  sVertex v = {};
  v.x = x;
  v.y = y;
  v.u = x * 10;
  v.colour = {0, 0, red, 255};
  return v;
}

TEST_F(PrimitiveTest, EdgeClipperX) {
  // The left edge is 0 and the right edge 2559. A result of 0 rejects the edge and leaves both
  // points as they were; 2 is expected where the end point moved, and 1 where only the start moved
  // or nothing did. In "start left" the edge crosses x 0 halfway, so y becomes 100; in "end right"
  // it crosses 2559 halfway, so y becomes 50.
  const struct {
    const char *what;
    sVertex s, e;
    int result;
    int32_t sx, sy, ex, ey;
  } cases[] = {
      {"inside", at(10, 0), at(20, 40), 1, 10, 0, 20, 40},
      {"start left", at(-100, 0), at(100, 200), 1, 0, 100, 100, 200},
      {"end right", at(2459, 0), at(2659, 100), 2, 2459, 0, 2559, 50},
      {"both left", at(-5, 0), at(-1, 9), 0, -5, 0, -1, 9},
      {"both right", at(2600, 0), at(2700, 9), 0, 2600, 0, 2700, 9},
      {"right to left", at(2659, 0), at(-100, 2759), 2, 2559, 100, 0, 2659},
      {"start on left edge, end beyond", at(0, 0), at(-10, 10), 1, 0, 0, -10, 10},
  };
  for (const auto &c : cases) {
    sVertex s = c.s, e = c.e;
    EXPECT_EQ(clip_edge_2d_x(&s, &e), c.result) << c.what;
    // A rejected edge has no clipped coordinates to check.
    if (c.result == 0) continue;
    EXPECT_EQ(s.x, c.sx) << c.what;
    EXPECT_EQ(s.y, c.sy) << c.what;
    EXPECT_EQ(e.x, c.ex) << c.what;
    EXPECT_EQ(e.y, c.ey) << c.what;
  }
}

TEST_F(PrimitiveTest, EdgeClipperInterpolatesTextureAndColour) {
  // Red 0..200 and u -1000..1000, spread over x -100..100, are both halfway along at x 0.
  sVertex s = at(-100, 0, 0), e = at(100, 0, 200);
  ASSERT_EQ(clip_edge_2d_x(&s, &e), 1);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.u, 0);  // halfway between -1000 and 1000
  EXPECT_EQ(s.colour.red, 100);
  EXPECT_EQ(s.colour.alpha, 255);
  // In the vertical case, v runs 0..2019 while y runs -50..1969, one v per unit of y. Clipping to
  // y 0 therefore gives v 50, and clipping to the bottom edge 1919 gives v 1969.
  sVertex a = at(0, -50), b = at(0, 1969);
  b.v = 2019;
  ASSERT_EQ(clip_edge_2d_y(&a, &b), 2);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(b.y, 1919);
  EXPECT_EQ(a.v, 50);
  EXPECT_EQ(b.v, 1969);
}

TEST_F(PrimitiveTest, PolygonClipperKeepsWhatIsInside) {
  // A square straddling the left and top edges, another across both sides at once.
  const sVertex corner[4] = {at(-100, -100), at(100, -100), at(100, 100), at(-100, 100)};
  // out is sized for the clipper's largest possible result.
  sVertex out[CLIP2D_MAX_VERTICES];
  int n = clip_polygon_2d(corner, 4, out);
  // Cut by the left and top edges, the square keeps four corners, all at 0 or further inside.
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; i++) {
    EXPECT_GE(out[i].x, 0);
    EXPECT_GE(out[i].y, 0);
  }
  const sVertex wide[4] = {at(-100, 10), at(2700, 10), at(2700, 20), at(-100, 20)};
  n = clip_polygon_2d(wide, 4, out);
  // The strip is trimmed to x 0 on the left and 2559 on the right and still has four vertices.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[1].x, 2559);
  const sVertex off[4] = {at(-100, 10), at(-50, 10), at(-50, 20), at(-100, 20)};
  // A square lying wholly left of the viewport leaves no vertices.
  EXPECT_EQ(clip_polygon_2d(off, 4, out), 0);
}

// ---- 3-D sprites -----------------------------------------------------------------------------

using SpriteTest = RenderTest;

// The sprite has half size 1000, texels 0..64 each way, colour 64 in each channel and kind -1,
// which the colour test below expects to draw opaque.
sSprite sprite_at(int32_t x, int32_t y, int32_t z, int32_t half = 1000) {
  sSprite s = {};
  s.x = x;
  s.y = y;
  s.z = z;
  s.kind = -1;
  s.width = s.height = half;
  s.u_left = 0;
  s.v_top = 0;
  s.u_right = 64;
  s.v_bottom = 64;
  s.red = s.green = s.blue = 64;
  return s;
}

TEST_F(SpriteTest, NearAndFarDistancesAreStrict) {
  // The near distance is 256 world units (32 renderer units), the far 204800 (25600).
  sSprite s = sprite_at(0, 0, 256);
  // At the near limit itself (256 world units, 32 renderer units) nothing is drawn; one renderer
  // unit further, at 264, the sprite is drawn.
  EXPECT_EQ(draw_sprite3d(&s), 0);
  s.z = 264;
  EXPECT_EQ(draw_sprite3d(&s), 1);
  // 204800 is exactly the far limit and is refused; 204792, one renderer unit nearer, is drawn
  // with a depth bias of -1000.
  s.z = 204800;
  EXPECT_EQ(draw_sprite3d(&s), 0);
  s.z = 204792;
  s.depth_bias = -1000;
  EXPECT_EQ(draw_sprite3d(&s), 1);
  s.z = -8192;  // behind the camera
  EXPECT_EQ(draw_sprite3d(&s), 0);
  // Only the two accepted sprites, at 264 and 204792, added a quad.
  EXPECT_EQ(quad_count, 2);
}

TEST_F(SpriteTest, DepthValueAboveTheLastBucketIsNotDrawnBelowOneIsNearest) {
  sTexture *t = texture(64, 64);
  sSprite s = sprite_at(0, 0, 8192);  // Z = 1024 renderer units: depth value 32 + bias
  s.texture = t;
  // A bias of 967 brings the depth value to 999, past the last bucket 998, so the sprite is
  // refused.
  s.depth_bias = 998 - 32 + 1;
  EXPECT_EQ(draw_sprite3d(&s), 0);
  s.depth_bias = 998 - 32;
  EXPECT_EQ(draw_sprite3d(&s), 1);
  // Buckets run in reverse: depth value d goes to bucket 999 - d, so 998 lands in bucket 1 and the
  // unbiased 32 lands in bucket 967.
  EXPECT_EQ(bucket(1).size(), 1u);
  // A depth value below 1 is not refused but goes to bucket 998, the bucket that depth value 1
  // would use.
  s.depth_bias = -5000;
  EXPECT_EQ(draw_sprite3d(&s), 1);
  EXPECT_EQ(bucket(998).size(), 1u);
  s.depth_bias = 0;
  EXPECT_EQ(draw_sprite3d(&s), 1);
  EXPECT_EQ(bucket(999 - 32).size(), 1u);
}

TEST_F(SpriteTest, HalfOutsideTheLeftEdgeKeepsTheRightHalfWithTexelsCut) {
  // Z = 1024: divisor (1024 << 12) / 2049 = 2047; half size 1000 -> 250 quarter pixels;
  // x = -640 renderer units -> centre 1282 - 1280 = 2, so the quad spans -248..252.
  sSprite s = sprite_at(-640 * 8, 0, 1024 * 8);
  s.texture = texture(64, 64);
  ASSERT_EQ(draw_sprite3d(&s), 1);
  ASSERT_EQ(quad_count, 1);
  const sPolyQuad &q = quad_buffer[0];
  // After clipping at x 0, y spans 712..1212, the 500-unit height around its centre. u starts
  // 248/500 of the way across the texture, cutting away the part that lay left of the edge.
  const int32_t x[4] = {0, 252, 252, 0};
  const int32_t y[4] = {712, 712, 1212, 1212};
  const int32_t u[4] = {248 * 65536 / 500, 65536, 65536, 248 * 65536 / 500};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(q.vertices[i].x, x[i]) << i;
    EXPECT_EQ(q.vertices[i].y, y[i]) << i;
    EXPECT_EQ(q.vertices[i].u, u[i]) << i;
    // z keeps the world-unit depth that was passed in, not the renderer's 1024.
    EXPECT_EQ(q.vertices[i].z, 1024 * 8);
  }
  EXPECT_EQ(q.texture, s.texture->surface);
}

TEST_F(SpriteTest, EntirelyOutsideTheViewportDrawsNothing) {
  // At -2000 renderer units the sprite lies wholly left of the viewport, so no quad is stored.
  sSprite s = sprite_at(-2000 * 8, 0, 1024 * 8);
  EXPECT_EQ(draw_sprite3d(&s), 0);
  EXPECT_EQ(quad_count, 0);
}

TEST_F(SpriteTest, ColourAlphaModeAndBlendFollowTheKind) {
  sTexture *smoke = texture(64, 64);
  smoke_texture = smoke;
  // Each channel is doubled and capped at 255: red 100 becomes 200, green 200 becomes 255, and
  // blue 50 becomes 100. Kind -1 is opaque, with vertex mode 2 and blend 0. Translucent cases
  // halve alpha to 128 and use mode 3. RF_ADDITIVE gives kinds 1 and 3 blend 2 with full alpha.
  // Kind 3 without it, and the smoke texture, replace the colour with white and a fixed alpha.
  const struct {
    const char *what;
    int kind;
    uint32_t flags;
    int translucent;
    bool smoky;
    sColour colour;  // blue, green, red, alpha
    uint32_t mode;
    uint16_t blend;
  } cases[] = {
      {"opaque", -1, 0, 0, false, {100, 255, 200, 255}, 2, 0},
      {"translucent", 0, 0, 0, false, {100, 255, 200, 128}, 3, 1},
      {"additive kind 1", 1, RF_ADDITIVE, 0, false, {100, 255, 200, 255}, 3, 2},
      {"kind 1 without additive", 1, 0, 0, false, {100, 255, 200, 255}, 3, 1},
      {"kind 1 translucent", 1, 0, 1, false, {100, 255, 200, 128}, 3, 1},
      {"smoke", 1, 0, 0, true, {255, 255, 255, 116}, 3, 1},
      {"glow without additive", 3, 0, 0, false, {255, 255, 255, 46}, 3, 1},
      {"glow additive", 3, RF_ADDITIVE, 0, false, {100, 255, 200, 255}, 3, 2},
      {"second translucent", 2, 0, 0, false, {100, 255, 200, 255}, 3, 3},
  };
  for (const auto &c : cases) {
    // The buckets are reset so that quad_buffer[0] below holds this case's quad.
    reset_depth_buckets();
    gfx_render_flags = c.flags;
    sprite_translucent = c.translucent;
    sSprite s = sprite_at(0, 0, 8192);
    s.kind = c.kind;
    s.red = 100;
    s.green = 200;  // 128 or more: 255
    s.blue = 50;
    // A fresh texture for each case keeps every sprite except the smoke one from matching
    // smoke_texture.
    s.texture = c.smoky ? smoke : texture(64, 64);
    ASSERT_EQ(draw_sprite3d(&s), 1) << c.what;
    const sPolyQuad &q = quad_buffer[0];
    EXPECT_EQ(q.vertices[0].colour.red, c.colour.red) << c.what;
    EXPECT_EQ(q.vertices[0].colour.green, c.colour.green) << c.what;
    EXPECT_EQ(q.vertices[0].colour.blue, c.colour.blue) << c.what;
    EXPECT_EQ(q.vertices[0].colour.alpha, c.colour.alpha) << c.what;
    EXPECT_EQ(q.vertices[0].mode, c.mode) << c.what;
    EXPECT_EQ(q.blend, c.blend) << c.what;
  }
}

TEST_F(SpriteTest, RotatedSpriteInsideIsOneQuadAcrossAnEdgeAFan) {
  sSprite s = sprite_at(0, 0, 1024 * 8);
  s.angle = 0x2000;  // an eighth of a turn
  ASSERT_EQ(draw_sprite3d(&s), 1);
  // Rotated but wholly inside the viewport, the sprite is still one quad.
  EXPECT_EQ(quad_count, 1);
  EXPECT_EQ(polygon_count, 0);
  // The buckets are emptied so that the counts that follow belong to the second draw alone.
  reset_depth_buckets();
  s.x = -640 * 8;  // the centre near the left edge
  ASSERT_EQ(draw_sprite3d(&s), 1);
  EXPECT_EQ(quad_count, 0);
  // Across the left edge, the rotated sprite is clipped into polygons instead of a quad, and every
  // vertex must lie within the viewport's left and right.
  ASSERT_GE(polygon_count, 1);
  for (int i = 0; i < polygon_count; i++)
    for (const sVertex &v : polygon_buffer[i].vertices) {
      EXPECT_GE(v.x, view_viewport.left);
      EXPECT_LE(v.x, view_viewport.right);
    }
}

// ---- cloud-shadow projection -----------------------------------------------------------------

TEST_F(SpriteTest, CloudProjectionFollowsTheViewRayToTheCloudPlane) {
  // The cloud plane lies 1000 above the camera; the offset is put back at the end so later tests
  // see none.
  mesh_cloud_offset = {0, 1000, 0};
  int32_t u = 0, v = 0;
  // Looking down at 45 degrees: the ray from (0, -1000, 1000) meets the plane 2000 further on.
  const sVector down = {0, -1000 << 12, 1000 << 12};
  project_texture_uv(&u, &v, &down);
  // With no sideways part to the ray, u stays at the centre, 32768, and v grows by a quarter of
  // 2000 plus the offset's 1000.
  EXPECT_EQ(u, 32768);
  EXPECT_EQ(v, 32768 + (2000 + 1000) / 4);
  // A level ray never meets the plane.
  const sVector level = {1000 << 12, 0, 0};
  project_texture_uv(&u, &v, &level);
  EXPECT_EQ(u, 32768);
  EXPECT_EQ(v, 32768);
  // Far away, the coordinates stop at the edge of the range.
  const sVector far = {0, -50000 << 12, 100000 << 12};
  project_texture_uv(&u, &v, &far);
  // v stops at 65536, the top of the range, however far away the ray meets the plane.
  EXPECT_EQ(v, 65536);
  mesh_cloud_offset = {0, 0, 0};
}

}  // namespace
