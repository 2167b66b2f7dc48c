// The depth-sorted polygon buffer: bucket mapping, the chain after a reset, insertion order within
// a bucket, the flush far to near with texture selection and blend modes, the record limits,
// vertex fog, texture size shifts and face texture indices.
#include "mesh_fixture.h"

namespace {

using BufferTest = MeshTest;

TEST_F(BufferTest, DepthValuesMapToBuckets) {
  const struct {
    int32_t depth;
    int bucket;
  } cases[] = {{INT32_MIN, 998}, {-5, 998}, {0, 998}, {1, 998},  {2, 997},      {500, 499},
               {997, 2},         {998, 1},  {999, 1}, {5000, 1}, {INT32_MAX, 1}};
  for (const auto &c : cases) EXPECT_EQ(depth_bucket(c.depth), c.bucket) << c.depth;
}

TEST_F(BufferTest, ResetLinksTheSentinelsInOrderAndEmptiesTheBuffers) {
  polygon_count = 17, quad_count = 3, line_count = 9;
  reset_depth_buckets();
  EXPECT_EQ(polygon_count, 0);
  EXPECT_EQ(quad_count, 0);
  EXPECT_EQ(line_count, 0);
  for (int i = 0; i < DEPTH_CHAIN_SIZE; i++) {
    EXPECT_EQ(depth_chain[i].type, POLY_SENTINEL);
    EXPECT_EQ(depth_chain[i].next, i < 999 ? &depth_chain[i + 1] : nullptr) << i;
  }
}

// A one-colour triangle record in a bucket, its colour marking it.
sPolyTriangle *add_triangle(int bucket, uint8_t mark, sSurface *texture = nullptr, uint16_t blend = 0) {
  sPolyTriangle *t = poly_take_triangles(1);
  for (sVertex &v : t->vertices) v = sVertex{0, 0, 0, 0, 0, {mark, 0, 0, 255}, 0, 0};
  t->texture = texture;
  t->blend = blend;
  poly_link(&t->head, bucket);
  return t;
}

TEST_F(BufferTest, FlushDrawsFarToNearAndOneBucketInReverseInsertion) {
  add_triangle(500, 1);
  add_triangle(998, 2);  // nearest
  add_triangle(1, 3);    // farthest
  add_triangle(500, 4);  // inserted after 1 into the same bucket: drawn before it
  sPolyLine *rain = poly_take_line();
  rain->vertices[0] = rain->vertices[1] = sVertex{};
  rain->vertices[0].colour.blue = 5;
  rain->blend = 0;
  poly_link(&rain->head, DEPTH_LAST);  // after everything
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 5u);
  const uint8_t order[] = {3, 4, 1, 2, 5};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(drawn[i].vertices[0].colour.blue, order[i]) << i;
  EXPECT_TRUE(drawn[4].line);
  EXPECT_EQ(memdrv_count("draw_polygon"), 4);
  EXPECT_EQ(memdrv_count("draw_line3d"), 1);
}

TEST_F(BufferTest, FlushSelectsTexturesOnlyWhenTheyChangeAndLinesDrawUntextured) {
  sTexture *a = make_texture("a", 64), *b = make_texture("b", 64);
  add_triangle(10, 0, a->surface);
  add_triangle(11, 0, a->surface);
  add_triangle(12, 0, b->surface);
  sPolyLine *l = poly_take_line();
  l->vertices[0] = l->vertices[1] = sVertex{};
  l->blend = 0;
  poly_link(&l->head, 13);
  add_triangle(14, 0, b->surface);
  flush_depth_buckets();
  std::vector<int64_t> selected;
  for (const sMemCall &c : memdrv_calls_of("select_texture")) selected.push_back(c.args[0]);
  const auto addr = [](sSurface *s) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(s)); };
  // None at the start, a once, b, none for the line, b again.
  EXPECT_EQ(selected, (std::vector<int64_t>{0, addr(a->surface), addr(b->surface), 0, addr(b->surface)}));
  EXPECT_EQ(drawn[3].texture, nullptr);
}

TEST_F(BufferTest, BlendKindsSetThePolygonModeAroundTheirPolygonOnly) {
  sTexture *keyed = make_texture("key", 32, 0x2);
  add_triangle(10, 0, nullptr, 1);
  add_triangle(11, 0, nullptr, 2);
  add_triangle(12, 0, nullptr, 3);
  add_triangle(13, 0, nullptr, 0);
  add_triangle(14, 0, keyed->surface, 0);  // an opaque colour-keyed texture is drawn translucent
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 5u);
  const int32_t modes[] = {1, 3, 2, 0, 1};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(drawn[i].poly_mode, modes[i]) << i;
  std::vector<int64_t> applied;
  for (const sMemCall &c : memdrv_calls_of("apply_poly_mode")) applied.push_back(c.args[0]);
  EXPECT_EQ(applied, (std::vector<int64_t>{1, 0, 3, 0, 2, 0, 1, 0}));
  EXPECT_EQ(gfx_poly_mode, 0);
}

// A frame never ends the game: a take that would bring the count to 5000 gets none, its records
// are counted, and it writes nothing; the caller leaves its face out.
TEST_F(BufferTest, TriangleLimitRefusesWhenTheCountWouldReach5000BeforeWriting) {
  polygon_count = 4998;
  EXPECT_NE(poly_take_triangles(1), nullptr);  // the 4999th record
  EXPECT_EQ(polygon_count, 4999);
  EXPECT_EQ(polygon_refused, 0);
  polygon_buffer[4999].head.type = POLY_SENTINEL;
  sPolyTriangle *none = nullptr;
  EXPECT_EQ(fatal_text_of([&] { none = poly_take_triangles(1); }), "");
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(polygon_count, 4999);
  EXPECT_EQ(polygon_buffer[4999].head.type, POLY_SENTINEL);
  EXPECT_EQ(polygon_refused, 1);
  // A record with passes is refused as a whole when its passes would reach the end.
  polygon_count = 4997;
  EXPECT_EQ(fatal_text_of([&] { none = poly_take_triangles(3); }), "");
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(polygon_count, 4997);
  EXPECT_EQ(polygon_refused, 1 + 3);
  // A lowered limit refuses in the same way; the next frame starts with no take refused.
  polygon_count = 100;
  polygon_limit = 101;
  EXPECT_EQ(poly_take_triangles(1), nullptr);
  polygon_limit = POLYGON_BUFFER_SIZE;
  EXPECT_NE(poly_take_triangles(1), nullptr);
  reset_depth_buckets();
  EXPECT_EQ(polygon_refused, 0);
}

TEST_F(BufferTest, QuadAndLineBuffersDropRecordsBeyondTheirLimit) {
  for (int i = 0; i < QUAD_BUFFER_SIZE; i++) ASSERT_EQ(poly_take_quad(), &quad_buffer[i]);
  EXPECT_EQ(poly_take_quad(), nullptr);
  EXPECT_EQ(quad_count, QUAD_BUFFER_SIZE);
  for (int i = 0; i < LINE_BUFFER_SIZE; i++) ASSERT_EQ(poly_take_line(), &line_buffer[i]);
  EXPECT_EQ(poly_take_line(), nullptr);
  EXPECT_EQ(line_count, LINE_BUFFER_SIZE);
  EXPECT_EQ(quad_buffer[0].head.type, POLY_QUAD);
  EXPECT_EQ(line_buffer[0].head.type, POLY_LINE);
}

TEST_F(BufferTest, QuadsDrawWithFourVertices) {
  sPolyQuad *q = poly_take_quad();
  for (sVertex &v : q->vertices) v = sVertex{};
  q->texture = nullptr;
  q->blend = 2;
  poly_link(&q->head, 400);
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].vertices.size(), 4u);
  EXPECT_EQ(drawn[0].poly_mode, 3);
}

TEST_F(BufferTest, VertexFogFollowsStartEndAndDensity) {
  const struct {
    int on, vertex;
    int32_t z;
    uint32_t alpha;
  } cases[] = {
      {1, 1, 1000, 255},                                     // before the start: unchanged
      {1, 1, 2000, 255},                                     // at the start
      {1, 1, 6000, 40},                                      // at the end: the density
      {1, 1, 90000, 40},                                     // beyond it
      {1, 1, 4000, (6000 - 4000) * (255 - 40) / 4000 + 40},  // between
      {0, 1, 6000, 255},                                     // fog off
      {1, 0, 6000, 255},                                     // no vertex fog in force
  };
  for (const auto &c : cases) {
    fog_on = c.on;
    gfx_fog = {1, 0, 2000, 6000, 40, c.vertex};
    sVertex v{};
    v.z = c.z;
    v.specular = 0xFF000000u;
    vertex_fog(&v);
    EXPECT_EQ(v.specular >> 24, c.alpha) << c.z;
    EXPECT_EQ(v.specular & 0xFFFFFF, 0u);
  }
}

TEST_F(BufferTest, TextureSizeShiftByWidth) {
  EXPECT_EQ(texture_size_shift(make_texture("t32", 32)), 11);
  EXPECT_EQ(texture_size_shift(make_texture("t64", 64)), 10);
  EXPECT_EQ(texture_size_shift(make_texture("t128", 128)), 9);
  EXPECT_EQ(texture_size_shift(make_texture("t256", 256)), 8);
  EXPECT_EQ(texture_size_shift(make_texture("t16", 16)), 8);
  EXPECT_EQ(texture_size_shift(nullptr), 8);
}

TEST_F(BufferTest, FaceTextureIndicesAreStablePerTexture) {
  sTexture *a = make_texture("a", 64), *b = make_texture("b", 64);
  EXPECT_EQ(mesh_texture_index(nullptr), 0u);
  uint32_t ia = mesh_texture_index(a), ib = mesh_texture_index(b);
  EXPECT_NE(ia, 0u);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(mesh_texture_index(a), ia);
  EXPECT_EQ(mesh_texture_at(ia), a);
  EXPECT_EQ(mesh_texture_at(ib), b);
  EXPECT_EQ(mesh_texture_at(0), nullptr);
  EXPECT_EQ(mesh_texture_at(0xFFFFFFFFu), nullptr);  // an index never handed out
}

}  // namespace
