// The frame's triangle budget: shapes that may be left out wait in their buckets' order, are drawn
// nearest first while the records last, and the farthest go whole; kept shapes are drawn at once
// and keep the room held for them.
#include "mesh_fixture.h"

namespace {

const std::vector<sMeshVertex> kShapeTriangle = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {0, 100, 0, 0}};

class BudgetTest : public MeshTest {
 protected:
  void TearDown() override {
    mesh_keep_shapes(1);
    MeshTest::TearDown();
  }
  // A mesh of n faces over one triangle, in the colour; radius 150, far distance 200 units.
  static TestMesh faces(int n, uint16_t colour) {
    std::vector<sMeshFace> f(static_cast<size_t>(n), make_face(0, 1, 2, colour));
    return TestMesh(kShapeTriangle, f, 150, 200);
  }
  static void draw_at(TestMesh &m, int32_t z, int32_t x = 0) {
    sVector p = {x, 0, z};
    draw_mesh(m.mesh(), &p, &fix_identity);
  }
  // The red channel of every triangle in the chain, far to near.
  static std::vector<int> chain_reds() {
    std::vector<int> out;
    for (sPolyTriangle *t : chain_triangles()) out.push_back(t->vertices[0].colour.red);
    return out;
  }
};

// Kept and waiting shapes in one bucket, drawn in turn: the buckets hold every record in the order
// that drawing each at once gives, so a frame with room to spare looks as it always has.
TEST_F(BudgetTest, WaitingShapesTakeThePlacesTheyCameIn) {
  TestMesh a = faces(2, face_colour(1, 0, 0)), b = faces(1, face_colour(2, 0, 0)),
           c = faces(2, face_colour(3, 0, 0)), d = faces(1, face_colour(4, 0, 0));
  auto draw_all = [&] {
    draw_at(a, 81920);
    mesh_keep_shapes(1);
    draw_at(b, 81920);
    mesh_keep_shapes(0);
    draw_at(c, 81920);
    draw_at(d, 40960);
  };
  draw_all();
  const std::vector<int> at_once = chain_reds();
  ASSERT_EQ(at_once.size(), 6u);
  reset_depth_buckets();
  mesh_start_waiting();
  draw_all();
  EXPECT_EQ(polygon_count, 1) << "only the kept shape is drawn at once";
  mesh_shapes_draw_waiting();
  EXPECT_EQ(chain_reds(), at_once);
  EXPECT_EQ(mesh_shapes_left_out, 0);
  flush_depth_buckets();
  EXPECT_EQ(drawn.size(), 6u);
}

// When the records run short the farthest shapes are left out whole, even one that would still
// fit: the nearest are drawn, never part of a shape. The frame goes on.
TEST_F(BudgetTest, TheFarthestShapesAreLeftOutWholeWhenTheRecordsRunShort) {
  TestMesh m30 = faces(4, face_colour(3, 0, 0)), m10 = faces(4, face_colour(1, 0, 0)),
           m40 = faces(1, face_colour(4, 0, 0)), m20 = faces(4, face_colour(2, 0, 0));
  polygon_count = POLYGON_BUFFER_SIZE - 11;  // room for ten records
  mesh_start_waiting();
  draw_at(m30, 30 * 1024);
  draw_at(m10, 10 * 1024);
  draw_at(m40, 40 * 1024);
  draw_at(m20, 20 * 1024);
  EXPECT_EQ(fatal_text_of([] { mesh_shapes_draw_waiting(); }), "");
  EXPECT_EQ(polygon_count, POLYGON_BUFFER_SIZE - 11 + 8);
  EXPECT_EQ(chain_reds(), (std::vector<int>{16, 16, 16, 16, 8, 8, 8, 8}));
  EXPECT_EQ(mesh_waiting_shapes_drawn, 2);
  EXPECT_EQ(mesh_shapes_left_out, 2);
  EXPECT_EQ(mesh_left_out_depth, 30 * 1024);
  EXPECT_EQ(mesh_waiting_drawn_depth, 20 * 1024);
  EXPECT_TRUE(bucket_records(depth_bucket(30 * 4)).empty() ||
              bucket_records(depth_bucket(30 * 4))[0]->type == POLY_MARK);
  flush_depth_buckets();
  EXPECT_EQ(drawn.size(), 8u);
}

// A waiting shape is drawn with the settings it was given (blend, darken, depth bias, a group's
// bucket), and they still end with it: the next shape is plain.
TEST_F(BudgetTest, AWaitingShapeKeepsItsSettings) {
  TestMesh m = faces(1, face_colour(31, 31, 31));
  mesh_start_waiting();
  set_mesh_blend(0);
  set_mesh_darken();
  mesh_depth_bias = 5;
  draw_at(m, 81920);
  draw_at(m, 81920, 1024);
  const sVector group = {0, 0, 40960};
  set_group_depth(&group);
  draw_at(m, 81920, 2048);
  end_group_depth();
  mesh_shapes_draw_waiting();
  auto first = bucket_records(depth_bucket(325));
  ASSERT_EQ(first.size(), 2u);  // the mark, then the record
  const auto *t = reinterpret_cast<const sPolyTriangle *>(first[1]);
  EXPECT_EQ(t->blend, 1);
  EXPECT_EQ(t->vertices[0].colour.red, 124);
  EXPECT_EQ(t->vertices[0].colour.alpha, 128);
  auto plain = bucket_records(depth_bucket(320));
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(reinterpret_cast<const sPolyTriangle *>(plain[1])->blend, 0);
  EXPECT_EQ(reinterpret_cast<const sPolyTriangle *>(plain[1])->vertices[0].colour.red, 248);
  EXPECT_EQ(bucket_records(depth_bucket(160)).size(), 2u) << "the group's bucket";
  EXPECT_EQ(mesh_state.blend, 0);
  EXPECT_EQ(mesh_state.darken, 0);
  EXPECT_EQ(mesh_state.group_active, 0);
}

// While shapes wait, what is drawn at once and may be left out (sprites, particles) leaves the
// records held to the kept shapes; a kept shape takes them, and so do the waiting shapes once the
// kept ones are in.
TEST_F(BudgetTest, RoomIsHeldForTheKeptShapes) {
  TestMesh m = faces(1, face_colour(1, 0, 0));
  mesh_start_waiting();
  mesh_hold_records(2500);
  polygon_count = POLYGON_BUFFER_SIZE - 2500 - 2;
  EXPECT_NE(poly_take_triangles(1), nullptr);
  EXPECT_EQ(poly_take_triangles(1), nullptr);
  mesh_keep_shapes(1);
  polygon_count = POLYGON_BUFFER_SIZE - 3;
  draw_at(m, 81920);
  EXPECT_EQ(polygon_count, POLYGON_BUFFER_SIZE - 2);
  mesh_keep_shapes(0);
  draw_at(m, 40960);
  polygon_count = POLYGON_BUFFER_SIZE - 3;
  mesh_shapes_draw_waiting();
  EXPECT_EQ(polygon_count, POLYGON_BUFFER_SIZE - 2);
  EXPECT_EQ(mesh_shapes_left_out, 0);
  EXPECT_EQ(polygon_limit, POLYGON_BUFFER_SIZE);
}

// More shapes than can wait: the rest are left out, and the frame goes on.
TEST_F(BudgetTest, ShapesBeyondTheWaitingTableAreLeftOut) {
  TestMesh m = faces(1, face_colour(1, 0, 0));
  mesh_start_waiting();
  for (int i = 0; i < MESH_WAITING_MAX + 3; i++) draw_at(m, 81920);
  mesh_shapes_draw_waiting();
  EXPECT_EQ(polygon_count, MESH_WAITING_MAX);
  EXPECT_EQ(mesh_shapes_left_out, 3);
}

}  // namespace
