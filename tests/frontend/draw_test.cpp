// The 2-D layer and the menu frame through the recording driver: colours, clipping, texture
// coordinates, layer order, the quad pool, text, the flush's blend modes, and a whole main-menu
// frame by layer.
#include <vector>

#include "core/cd.h"
#include "game/pause.h"
#include "tests/frontend/fe_fixture.h"

namespace {

sTexture *sprite_of_width(int w) {
  static sTexture t;
  static sSurface s;
  s = {};
  s.width = uint16_t(w);
  s.height = uint16_t(w);
  t.surface = &s;
  return &t;
}

// The quads as the flush hands them to the driver.
std::vector<sRecPrim> flushed() {
  recdrv_clear();
  fe_flush_quads();
  return recdrv_polygons();
}

}  // namespace

TEST_F(FeTest, SpriteAndFlatColours) {
  const std::pair<int, int> cases[] = {{128, 255}, {200, 255}, {255, 255}, {64, 128}, {0, 0}};
  for (auto [in, out] : cases) {
    fe_reset_quads();
    fe_set_sprite(sprite_of_width(64));
    fe_draw_sprite_quad(0, 0, 8, 8, 0, 0, in, in, in);
    ASSERT_EQ(fe_quad_count, 1);
    EXPECT_EQ(fe_quad_pool[0].vertices[0].colour.red, out) << in;
    EXPECT_EQ(fe_quad_pool[0].vertices[2].colour.blue, out) << in;
    EXPECT_EQ(fe_quad_pool[0].vertices[0].mode, 18u);
  }
  fe_reset_quads();
  fe_draw_flat_quad(0, 0, 8, 8, 190, 175, 22);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].colour.red, 190);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].colour.green, 175);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].colour.blue, 22);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].colour.alpha, 255);
  EXPECT_EQ(fe_quad_pool[0].surface, nullptr);
}

TEST_F(FeTest, BlendKindsGiveAlphaModeAndPolyMode) {
  struct Case {
    int blend, alpha;
    uint32_t mode;
    int32_t poly_mode;
  };
  const Case cases[] = {{0, 255, 18, 0}, {1, 128, 19, 1}, {2, 255, 19, 3},
                        {3, 255, 19, 2}, {4, 64, 19, 3},  {7, 255, 19, 1}};
  for (const Case &c : cases) {
    fe_reset_quads();
    fe_set_sprite(sprite_of_width(64));
    fe_blend = c.blend;
    fe_draw_sprite_quad(0, 0, 8, 8, 0, 0, 128, 128, 128);
    fe_reset_blend();
    EXPECT_EQ(fe_quad_pool[0].vertices[1].colour.alpha, c.alpha) << c.blend;
    EXPECT_EQ(fe_quad_pool[0].vertices[1].mode, c.mode) << c.blend;
    const auto prims = flushed();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].poly_mode, c.poly_mode) << c.blend;
    EXPECT_EQ(gfx_poly_mode, 0);
  }
}

TEST_F(FeTest, TextureCoordinatesFollowTheSpriteWidth) {
  const std::pair<int, int> cases[] = {{32, 2048}, {64, 1024}, {128, 512}, {256, 256}, {16, 256}};
  for (auto [w, step] : cases) {
    fe_reset_quads();
    fe_set_sprite(sprite_of_width(w));
    fe_draw_sprite_quad(10, 10, 4, 4, 2, 3, 128, 128, 128);
    const sVertex *v = fe_quad_pool[0].vertices;
    EXPECT_EQ(v[0].u, 2 * step + 32) << w;
    EXPECT_EQ(v[0].v, 3 * step + 32) << w;
    EXPECT_EQ(v[2].u, 6 * step + 32) << w;
    EXPECT_EQ(v[2].x, 56);
    EXPECT_EQ(v[2].y, 56);
    EXPECT_EQ(v[0].z, 1024);
  }
  // Stretch: half a texel added, mirrored when the corners say so.
  fe_reset_quads();
  fe_set_sprite(sprite_of_width(64));
  fe_draw_sprite_stretch(0, 0, 128, 128, 63, 0, 0, 63, 128, 128, 128);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].u, 63 * 1024 + 512);
  EXPECT_EQ(fe_quad_pool[0].vertices[1].u, 512);
}

TEST_F(FeTest, QuadsClipToTheViewport) {
  fe_reset_quads();
  fe_set_sprite(sprite_of_width(64));
  fe_draw_sprite_quad(-10, 0, 20, 8, 0, 0, 128, 128, 128);
  const sVertex *v = fe_quad_pool[0].vertices;
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[1].x, 40);
  EXPECT_EQ(v[0].u, 32 + 10 * 1024);  // half way across
  // A quad wholly outside is dropped; one touching the far bound is kept.
  fe_reset_quads();
  fe_draw_sprite_quad(-30, 0, 20, 8, 0, 0, 128, 128, 128);
  fe_draw_sprite_quad(640, 0, 20, 8, 0, 0, 128, 128, 128);
  EXPECT_EQ(fe_quad_count, 0);
  fe_draw_sprite_quad(639, 479, 20, 8, 0, 0, 128, 128, 128);
  EXPECT_EQ(fe_quad_count, 1);
  EXPECT_EQ(fe_quad_pool[0].vertices[2].x, 639 * 4 + 3);
  // Flat quads clamp instead.
  fe_reset_quads();
  fe_draw_flat_quad(-8, -8, 16, 16, 1, 2, 3);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].x, 0);
  EXPECT_EQ(fe_quad_pool[0].vertices[2].x, 32);
  // No sprite, nothing queued.
  fe_reset_quads();
  fe_set_sprite(nullptr);
  fe_draw_sprite_quad(0, 0, 8, 8, 0, 0, 128, 128, 128);
  EXPECT_EQ(fe_quad_count, 0);
}

// A menu file may give coordinates, sizes and texels anywhere in the int range: the quarter-pixel
// edges and texture coordinates never overflow, a quad is kept or dropped by where it really lies,
// and texture coordinates keep their low 32 bits.
TEST_F(FeTest, QuadsFromAnywhereInTheIntRange) {
  const int far = 1000000000;
  const auto low32 = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
  fe_set_sprite(sprite_of_width(64));
  // Straddling the screen from a billion pixels either side: clipped to the viewport, the left
  // texel a billion across, the span over the screen 256 units a quarter pixel.
  fe_reset_quads();
  fe_draw_sprite_quad(-far, 0, 2 * far, 8, 0, 0, 128, 128, 128);
  ASSERT_EQ(fe_quad_count, 1);
  const sVertex *v = fe_quad_pool[0].vertices;
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[1].x, 639 * 4 + 3);
  EXPECT_EQ(v[0].u, low32(int64_t{far} * 1024 + 32));
  EXPECT_EQ(uint32_t(v[1].u) - uint32_t(v[0].u), uint32_t((639 * 4 + 3) * 256));
  // Texels at the ends of the range, plain and stretched.
  fe_reset_quads();
  fe_draw_sprite_quad(0, 0, 8, 8, INT32_MAX, INT32_MIN, 128, 128, 128);
  fe_draw_sprite_stretch(0, 0, 8, 8, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 128, 128, 128);
  ASSERT_EQ(fe_quad_count, 2);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].u, low32(int64_t{INT32_MAX} * 1024 + 32));
  EXPECT_EQ(fe_quad_pool[0].vertices[2].u, low32(int64_t{INT32_MAX} * 1024 + 32 + 8 * 1024));
  EXPECT_EQ(fe_quad_pool[0].vertices[0].v, low32(int64_t{INT32_MIN} * 1024 + 32));
  EXPECT_EQ(fe_quad_pool[1].vertices[0].u, low32(int64_t{INT32_MIN} * 1024 + 512));
  EXPECT_EQ(fe_quad_pool[1].vertices[2].u, low32(int64_t{INT32_MAX} * 1024 + 512));
  // Quads that only a wrapped sum would bring on screen are dropped.
  const struct {
    int x, y, w, h;
  } off[] = {{INT32_MAX, 0, INT32_MAX, 8},
             {INT32_MIN, 0, INT32_MAX, 8},
             {0, INT32_MAX, 8, 10},
             {0, INT32_MIN, 8, -10},
             {far, far, far, far}};
  fe_reset_quads();
  for (const auto &q : off) {
    fe_draw_sprite_quad(q.x, q.y, q.w, q.h, 0, 0, 128, 128, 128);
    fe_draw_flat_quad(q.x, q.y, q.w, q.h, 1, 2, 3);
  }
  EXPECT_EQ(fe_quad_count, 0);
  // Flat quads clamp from anywhere.
  fe_draw_flat_quad(-far, -far, 2 * far, 2 * far, 1, 2, 3);
  ASSERT_EQ(fe_quad_count, 1);
  EXPECT_EQ(fe_quad_pool[0].vertices[0].x, 0);
  EXPECT_EQ(fe_quad_pool[0].vertices[2].x, 639 * 4 + 3);
  EXPECT_EQ(fe_quad_pool[0].vertices[2].y, 479 * 4 + 3);
  // Text at the ends of the range draws nothing, wherever its glyphs wrap to.
  fe_reset_quads();
  fe_draw_text("ABAB", INT32_MAX - 8, 0, 128, 128, 128);
  fe_draw_text_centred("ABAB", INT32_MIN + 8, 0, 128, 128, 128);
  EXPECT_EQ(fe_quad_count, 0);
}

TEST_F(FeTest, LayersAndQueueOrder) {
  fe_reset_quads();
  fe_layer = 3;
  fe_draw_flat_quad(0, 0, 1, 1, 1, 0, 0);  // first in layer 3: drawn last of its layer
  fe_draw_flat_quad(0, 0, 1, 1, 2, 0, 0);
  fe_layer = 1;
  fe_draw_flat_quad(0, 0, 1, 1, 3, 0, 0);
  fe_layer = 5;
  fe_draw_flat_quad(0, 0, 1, 1, 4, 0, 0);
  const auto prims = flushed();
  ASSERT_EQ(prims.size(), 4u);
  const int order[4] = {4, 2, 1, 3};
  for (int i = 0; i < 4; i++) EXPECT_EQ(prims[size_t(i)].vertices[0].colour.red, order[i]) << i;
}

TEST_F(FeTest, PoolDropsQuadsPastItsEnd) {
  fe_reset_quads();
  for (int i = 0; i < FE_QUAD_POOL + 100; i++) fe_draw_flat_quad(0, 0, 1, 1, 1, 1, 1);
  EXPECT_EQ(fe_quad_count, FE_QUAD_POOL);
  EXPECT_EQ(flushed().size(), size_t(FE_QUAD_POOL));
}

TEST_F(FeTest, TextAdvancesByTheMap) {
  fe_reset_quads();
  fe_blend = 2;
  fe_draw_text("", 0, 0, 128, 128, 128);
  EXPECT_EQ(fe_quad_count, 0);
  EXPECT_EQ(fe_blend, 0);
  EXPECT_EQ(fe_text_width("\x01\x02\x03"), 33);
  fe_draw_text("\x01\x02", 0, 0, 128, 128, 128);
  EXPECT_EQ(fe_quad_count, 0);
  EXPECT_EQ(fe_text_width("AB"), int(fe_cmap[int{'A'}].advance + fe_cmap[int{'B'}].advance));
  fe_draw_text("AB", 100, 50, 128, 128, 128);
  ASSERT_EQ(fe_quad_count, 2);
  // Pushed at the head: the second glyph is first in the layer list.
  EXPECT_EQ(fe_quad_pool[0].vertices[0].x, 400);
  EXPECT_EQ(fe_quad_pool[1].vertices[0].x, 4 * (100 + int(fe_cmap[int{'A'}].advance)));
  EXPECT_EQ(fe_quad_pool[0].vertices[0].u, int(fe_cmap[int{'A'}].u) * 256 + 32);
}

// A whole main-menu frame: background first (layer 5: tiles, the wash under them), then the
// screen, then the top bar; the bar's flat rectangle is drawn before its logo and texts.
TEST_F(FeTest, MainMenuFrameByLayer) {
  game_frame_ms = 20;
  recdrv_clear();
  fe_render();
  const auto prims = recdrv_polygons();
  ASSERT_GT(prims.size(), 150u);
  // The paper: the tiles of style 0, its wash first (queued after the tiles).
  EXPECT_EQ(prims[0].texture, nullptr);
  EXPECT_EQ(prims[0].vertices[0].y, 256);
  // Tiles wholly right of or below the screen are dropped: 70 of the 120 remain.
  for (int i = 1; i <= 70; i++) EXPECT_NE(prims[size_t(i)].texture, nullptr) << i;
  // The top bar: its yellow rectangle, then only textured quads (logo, edge, texts).
  size_t bar = prims.size();
  for (size_t i = 0; i < prims.size(); i++)
    if (!prims[i].texture && prims[i].vertices[0].colour.red == 190 &&
        prims[i].vertices[0].colour.green == 175)
      bar = i;
  ASSERT_LT(bar, prims.size());
  EXPECT_EQ(prims[bar].vertices[0].x, 0);
  EXPECT_EQ(prims[bar].vertices[2].x, 639 * 4 + 3);
  EXPECT_EQ(prims[bar].vertices[2].y, 64 * 4);
  size_t after = 0;
  for (size_t i = bar + 1; i < prims.size(); i++) {
    if (prims[i].poly_mode == 3 && !prims[i].texture) continue;  // particles
    EXPECT_NE(prims[i].texture, nullptr) << i;
    after++;
  }
  EXPECT_GT(after, 13u);  // 3 logo pieces, 10 edge pieces, the hint
  // The selection glow (layer 4, additive) lies between the paper and the bar.
  bool glow = false;
  for (size_t i = 71; i < bar; i++) glow |= prims[i].poly_mode == 3 && prims[i].texture;
  EXPECT_TRUE(glow);
}

TEST_F(FeTest, PaperScrollsAtHalfTheViewSpeed) {
  fe_view_x = 300;
  fe_view_y = 0;
  fe_reset_quads();
  fe_draw_background();
  // The first tile's first quad (top-left tile, row 0, column 0) starts at x -22 (150 & 127).
  int min_x = 1 << 30;
  for (int i = 0; i < fe_quad_count; i++)
    if (fe_quad_pool[i].surface) min_x = std::min(min_x, fe_quad_pool[i].vertices[0].x);
  EXPECT_EQ(min_x, 0);  // clipped at the viewport
  EXPECT_EQ(fe_quad_pool[0].vertices[1].x, 4 * (-22 + 64));
  EXPECT_EQ(fe_quad_pool[0].vertices[0].y, 4 * 64);
}

TEST_F(FeTest, ColourRampsCycle) {
  fe_ramp_kind = 1;
  fe_build_colour_ramps();
  struct Case {
    int ms, r, g, b;
  };
  const Case cases[] = {{0, 105, 51, 51},    {1023, 105, 104, 51}, {1024, 105, 105, 51}, {2047, 51, 105, 51},
                        {2048, 51, 105, 51}, {3072, 51, 51, 105},  {4095, 104, 51, 51}};
  for (const Case &c : cases) {
    EXPECT_EQ(fe_ramp_red[c.ms], c.r) << c.ms;
    EXPECT_EQ(fe_ramp_green[c.ms], c.g) << c.ms;
    EXPECT_EQ(fe_ramp_blue[c.ms], c.b) << c.ms;
  }
  // The wash takes the phase a quarter period apart per corner, or one colour when flat.
  fe_ramp_phase = 0;
  fe_layer = 5;
  for (int flat : {0, 1}) {
    sky_variant_option = flat;
    fe_reset_quads();
    fe_draw_colour_wash();
    const sVertex *v = fe_quad_pool[0].vertices;
    EXPECT_EQ(v[1].colour.green, flat ? 51 : 105);
    EXPECT_EQ(v[2].colour.blue, flat ? 51 : 51);
    EXPECT_EQ(v[2].colour.green, flat ? 51 : 105);
    EXPECT_EQ(v[3].colour.red, flat ? 105 : 51);
  }
  sky_variant_option = 0;
}

// A notice adds its glyphs to one frame's top bar; the next frame is as it was without it.
TEST_F(FeTest, NoticeShowsForOneFrame) {
  auto frame = [] {
    fe_anim_clock = 0;  // the same blink phase every frame
    fe_render();
    return fe_quad_count;
  };
  fe_notice[0] = 0;
  const int plain = frame();
  std::strcpy(fe_notice, "HELLO");
  const int with = frame();
  EXPECT_EQ(fe_notice[0], 0);
  EXPECT_EQ(with, plain + 5);  // one glyph for each letter
  EXPECT_EQ(frame(), plain);
}

TEST_F(FeTest, MessageStatesDrawOnlyTheBox) {
  fe_set_message(gui_text(144));
  fe_state = FE_STATE_MESSAGE_ACTION;
  fe_reset_quads();
  fe_draw_screen(0, 0, 0, 0);
  EXPECT_EQ(fe_quad_count, int(std::strlen(gui_text(144))));  // the glyphs of the line, nothing else
}

// Every entry loads the sprites again: after a course unload freed the level's textures, the
// menus draw as before.
TEST_F(FeTest, SpritesLoadAgainAfterTheLevelTexturesWereFreed) {
  fe_render();
  const int before = fe_quad_count;
  free_textures(TEX_LEVEL);
  enter_front_end();
  ASSERT_NE(fe_spr("bubble"), nullptr);
  EXPECT_NE(fe_spr("bubble")->surface, nullptr);
  fe_render();
  EXPECT_EQ(fe_quad_count, before);
}

// The music screens' caption: the chosen track's name from the caption table, none for tracks
// past it or with fewer than five tracks; the second music screen shows it only while asked to.
// The arrows blink: drawn with the blink on, above and below as there are tracks either way.
TEST_F(FeTest, MusicCaptionAndItsArrows) {
  struct Case {
    uint32_t kind;
    uint32_t choice;
    int last_track;
    uint32_t show;  // fe_show_track_caption
    bool blink;
    bool caption;
    int arrows;
  };
  const Case cases[] = {
      {8, 2, 25, 0, false, true, 0},   {8, 11, 25, 0, false, true, 0}, {8, 12, 25, 0, false, false, 0},
      {8, 24, 25, 0, false, false, 0}, {8, 3, 4, 0, true, false, 0},   {9, 3, 25, 0, true, false, 0},
      {9, 3, 25, 1, false, true, 0},   {8, 2, 25, 0, true, true, 1},   {8, 5, 25, 0, true, true, 2},
      {8, 25, 25, 0, true, false, 1},
  };
  for (const Case &c : cases) {
    sGuiScreen s{};
    s.kind = c.kind;
    fe_music_choice = c.choice;
    cd_last_track = c.last_track;
    fe_show_track_caption = c.show;
    fe_anim_clock = c.blink ? 0 : 512;
    // The caption: one glyph for each of its characters in the character map, in its order.
    std::vector<int> want_u;
    if (c.caption)
      for (const char *p = music_track_captions[c.choice]; *p; p++)
        if (fe_cmap[uint8_t(*p)].present) want_u.push_back(int(fe_cmap[uint8_t(*p)].u) * 256 + 32);
    ASSERT_TRUE(!c.caption || !want_u.empty()) << c.choice;
    fe_reset_quads();
    fe_draw_music_caption(&s, 320, 200);
    EXPECT_EQ(fe_quad_count, int(want_u.size()) + c.arrows)
        << "kind " << c.kind << " track " << c.choice << " of " << c.last_track << " blink " << c.blink;
    // The glyphs follow the arrows.
    std::vector<int> got_u;
    for (int q = c.arrows; q < fe_quad_count; q++) got_u.push_back(fe_quad_pool[q].vertices[0].u);
    EXPECT_EQ(got_u, want_u) << "track " << c.choice;
  }
  cd_last_track = 0;
  fe_show_track_caption = 0;
  fe_music_choice = 2;
}

// The centre of a screen's visible items and widgets (items count 64 around their position,
// widgets 64 across and 16 up and down); a screen with nothing visible is not moved.
TEST_F(FeTest, ScreenCentreOfTheVisibleItems) {
  struct Pos {
    int x, y;
    bool visible;
  };
  struct Case {
    const char *name;
    std::vector<Pos> items, widgets;
    int dx, dy;
  };
  const Case cases[] = {
      {"nothing", {}, {}, 0, 0},
      {"nothing visible", {{100, 50, false}}, {{10, 20, false}}, 0, 0},
      {"one item", {{100, 50, true}}, {}, 100, 50},
      {"two items", {{0, 0, true}, {200, 100, true}}, {}, 100, 50},
      {"a hidden item does not count", {{0, 0, true}, {400, 400, false}}, {}, 0, 0},
      {"one widget", {}, {{10, 20, true}}, 10, 20},
      {"an item and a widget", {{0, 0, true}}, {{300, 100, true}}, 150, 26},
      {"halves round down", {{-100, 0, true}, {-1, 1, true}}, {}, -51, 0},
  };
  for (const Case &c : cases) {
    sample_gui g = small_gui(1);
    for (const Pos &p : c.items) add_item(g, p.x, p.y);
    for (const Pos &p : c.widgets) {
      sample_gui_widget &w = add_widget(g, 6);
      w.x = p.x, w.y = p.y;
    }
    load_gui(g);
    for (size_t i = 0; i < c.items.size(); i++) gui_screens[0].buttons[i].visible = c.items[i].visible;
    for (size_t i = 0; i < c.widgets.size(); i++) gui_screens[0].widgets[i].visible = c.widgets[i].visible;
    int dx = 7, dy = 7;
    fe_screen_centre(&gui_screens[0], &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.name;
    EXPECT_EQ(dy, c.dy) << c.name;
  }
}
