// draw_mesh and draw_scenery_shapes: culling against the view and the far distance, buckets,
// face colours, the per-mesh settings and their lifetime, extra passes, the record limit, and
// the order in which polygons reach the driver.
#include "graphics/sprite.h"
#include "mesh_fixture.h"

namespace {

const std::vector<sMeshVertex> kTriangle = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {0, 100, 0, 0}};

class DrawMeshTest : public MeshTest {
 protected:
  // A one-face mesh with the colour and texture; radius 150, far distance 200 units.
  TestMesh one_face(uint16_t colour, sTexture *texture = nullptr, uint16_t flags = 0) {
    return TestMesh(kTriangle, {make_face(0, 1, 2, colour, mesh_texture_index(texture), flags)}, 150, 200);
  }
  // Draws at (0, 0, z) world units with the identity orientation.
  void draw_at(TestMesh &m, int32_t z, int32_t x = 0, int32_t y = 0) {
    sVector p = {x, y, z};
    EXPECT_EQ(draw_mesh(m.mesh(), &p, &fix_identity), 0);
  }
};

TEST_F(DrawMeshTest, MeshAheadIsOneTriangleInTheBucketOfItsDepth) {
  TestMesh m = one_face(face_colour(10, 20, 30));
  draw_at(m, 81920);
  // Zc = 81920 world units: depth value 81920 >> 8 = 320.
  auto records = bucket_records(depth_bucket(320));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(polygon_count, 1);
  auto *t = reinterpret_cast<sPolyTriangle *>(records[0]);
  EXPECT_EQ(t->texture, nullptr);
  EXPECT_EQ(t->blend, 0);
  // Corners projected with the view: camera space is renderer units << 12.
  for (int c = 0; c < 3; c++) {
    const sVertex &v = t->vertices[c];
    const int32_t z = 10240 * 4096, q = view_depth_divisor(z);
    EXPECT_EQ(v.x, view_screen_x(kTriangle[c].x * 4096, q)) << c;
    EXPECT_EQ(v.y, view_screen_y(kTriangle[c].y * 4096, q)) << c;
    EXPECT_EQ(v.z, 81920);
    EXPECT_EQ(v.specular, 0xFF000000u);
    EXPECT_EQ(v.colour.red, 80);  // untextured: c5 x 8
    EXPECT_EQ(v.colour.green, 160);
    EXPECT_EQ(v.colour.blue, 240);
    EXPECT_EQ(v.colour.alpha, 255);
    EXPECT_EQ(v.mode, 8u);
  }
  EXPECT_LT(t->vertices[2].y, view_centre.y4);  // up in the world is up the screen
}

TEST_F(DrawMeshTest, UnclippedFaceColours) {
  sTexture *tex = make_texture("crate", 64);
  const struct {
    int r, g, b;
    bool textured;
    uint8_t red, green, blue;
    uint32_t mode;
  } cases[] = {
      {15, 15, 14, true, 240, 240, 224, 2}, {15, 15, 15, true, 255, 255, 255, 2},
      {16, 31, 1, true, 255, 255, 16, 2},   {15, 15, 14, false, 120, 120, 112, 8},
      {31, 0, 15, false, 248, 0, 120, 8},
  };
  for (const auto &c : cases) {
    reset_depth_buckets();
    TestMesh m = one_face(face_colour(c.r, c.g, c.b), c.textured ? tex : nullptr);
    draw_at(m, 81920);
    ASSERT_EQ(polygon_count, 1);
    const sPolyTriangle &t = polygon_buffer[0];
    EXPECT_EQ(t.texture, c.textured ? tex->surface : nullptr);
    for (const sVertex &v : t.vertices) {
      EXPECT_EQ(v.colour.red, c.red) << c.r << " " << c.g << " " << c.b;
      EXPECT_EQ(v.colour.green, c.green);
      EXPECT_EQ(v.colour.blue, c.blue);
      EXPECT_EQ(v.mode, c.mode);
    }
    if (c.textured) {
      // The face's texture bytes x 256.
      EXPECT_EQ(t.vertices[1].u, 255 * 256);
      EXPECT_EQ(t.vertices[2].v, 255 * 256);
    }
  }
}

TEST_F(DrawMeshTest, CullingSkipsMeshesBehindBesideAndBeyondTheirDistance) {
  TestMesh m = one_face(face_colour(1, 1, 1));
  draw_at(m, -81920);             // behind the camera
  draw_at(m, 81920, 400000);      // far to the right
  draw_at(m, 81920, 0, -400000);  // far below
  draw_at(m, 300000);             // beyond 200 units
  m.mesh()->far_distance = 50;
  draw_at(m, 81920);  // beyond its own 50 units
  EXPECT_EQ(polygon_count, 0);
  m.mesh()->far_distance = 200;
  draw_at(m, 81920);
  EXPECT_EQ(polygon_count, 1);
}

TEST_F(DrawMeshTest, FacesTurnedAwayAreCulledUnlessDoubleSided) {
  TestMesh away = one_face(face_colour(1, 1, 1));
  away.faces()[0].normal[2] = 4096;
  draw_at(away, 81920);
  EXPECT_EQ(polygon_count, 0);
  away.faces()[0].flags = FACE_DOUBLE_SIDED;
  draw_at(away, 81920);
  EXPECT_EQ(polygon_count, 1);
  away.faces()[0].flags = FACE_HIDDEN | FACE_DOUBLE_SIDED;
  draw_at(away, 81920);
  EXPECT_EQ(polygon_count, 1);
}

// Zc of a position (renderer units) as draw_mesh computes it.
int32_t camera_z(const sVector &p) {
  const sMatrix &c = view_camera_matrix[0];
  return meshw::dot(p.x, p.y, p.z, c.m[6], c.m[7], c.m[8]) >> 9;
}

TEST_F(DrawMeshTest, MeshWhoseSphereEndsExactlyAtTheFarDistanceIsNotDrawn) {
  // The camera turned by 30 degrees, so that the far test, not the box test, decides. The mesh
  // has radius 0 (G = 16) and its face well inside, so only the centre's distance matters.
  sAngles a = {0, 30 * 182, 0};
  fix_mat_from_angles(&view_camera_matrix[0], &a);
  const std::vector<sMeshVertex> near_face = {
      {-100, -100, -2000, 0}, {100, -100, -2000, 0}, {0, 100, -2000, 0}};
  TestMesh m(near_face, {make_face(0, 1, 2, face_colour(1, 1, 1), 0, FACE_DOUBLE_SIDED)}, 0, 200);
  const int32_t far_dist = 204800, big = 16;
  sVector at{};
  bool found = false;
  for (int32_t z = 20000; z < 24000 && !found; z++)
    for (int32_t x = z * view_camera_matrix[0].m[6] / view_camera_matrix[0].m[8] - 8;
         x < z * view_camera_matrix[0].m[6] / view_camera_matrix[0].m[8] + 8 && !found; x++)
      if (camera_z({x, 0, z}) - big == far_dist) at = {x, 0, z}, found = true;
  ASSERT_TRUE(found);
  sVector world = {at.x * 8, 0, at.z * 8};
  draw_mesh(m.mesh(), &world, &fix_identity);
  EXPECT_EQ(polygon_count, 0);
  // One renderer unit nearer along the view it is drawn.
  sVector nearer = {world.x, 0, world.z - 8};
  ASSERT_LT(camera_z({at.x, 0, at.z - 1}) - big, far_dist);
  draw_mesh(m.mesh(), &nearer, &fix_identity);
  EXPECT_EQ(polygon_count, 1);
}

TEST_F(DrawMeshTest, PolygonsReachTheDriverFarToNear) {
  TestMesh near_mesh = one_face(face_colour(1, 0, 0)), far_mesh = one_face(face_colour(2, 0, 0)),
           mid_mesh = one_face(face_colour(3, 0, 0));
  draw_at(near_mesh, 20480);
  draw_at(far_mesh, 163840);
  draw_at(mid_mesh, 81920);
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].vertices[0].colour.red, 16);
  EXPECT_EQ(drawn[1].vertices[0].colour.red, 24);
  EXPECT_EQ(drawn[2].vertices[0].colour.red, 8);
  for (const DrawnPolygon &p : drawn) EXPECT_EQ(p.vertices.size(), 3u);
}

TEST_F(DrawMeshTest, FacesOfOneObjectFollowItsFaceOrderList) {
  const std::vector<sMeshVertex> v = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {0, 100, 0, 0}};
  TestMesh m(v, {make_face(0, 1, 2, face_colour(1, 0, 0)), make_face(0, 1, 2, face_colour(2, 0, 0))}, 150,
             200);
  // The camera lies at (0, 0, -z) in the object's axes, every coordinate <= 0: list 7. Give it
  // the faces in reverse.
  uint8_t *list7 = shape_at(m.mesh(), m.mesh()->face_order[7]);
  list7[0] = 1, list7[1] = 0;
  draw_at(m, 81920);
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 2u);
  // One bucket: the list's first face is inserted first and drawn last.
  EXPECT_EQ(drawn[0].vertices[0].colour.red, 8);
  EXPECT_EQ(drawn[1].vertices[0].colour.red, 16);
}

TEST_F(DrawMeshTest, DepthBiasMovesTheMeshBucketAndIsConsumed) {
  TestMesh m = one_face(face_colour(1, 1, 1));
  mesh_depth_bias = -100;
  draw_at(m, 81920);
  EXPECT_EQ(bucket_records(depth_bucket(220)).size(), 1u);
  EXPECT_EQ(mesh_depth_bias, 0);
  draw_at(m, 81920);
  EXPECT_EQ(bucket_records(depth_bucket(320)).size(), 1u);
}

TEST_F(DrawMeshTest, BlendSettingsAndTheirFallback) {
  TestMesh m = one_face(face_colour(15, 15, 15), make_texture("t", 64));
  // Blend type -> record kind, alpha, mode bit 0; with and without render flag 0x8000.
  const struct {
    int32_t type;
    uint32_t flags;
    uint16_t kind;
    uint8_t alpha;
  } cases[] = {
      {0, 0x6CFF, 1, 128}, {1, 0x6CFF, 1, 128}, {1, 0xECFF, 2, 255}, {2, 0x6CFF, 3, 255}, {3, 0x6CFF, 2, 64},
  };
  for (const auto &c : cases) {
    reset_depth_buckets();
    gfx_render_flags = c.flags;
    set_mesh_blend(c.type);
    draw_at(m, 81920);
    ASSERT_EQ(polygon_count, 1);
    EXPECT_EQ(polygon_buffer[0].blend, c.kind) << c.type << " " << c.flags;
    for (const sVertex &v : polygon_buffer[0].vertices) {
      EXPECT_EQ(v.colour.alpha, c.alpha);
      EXPECT_EQ(v.mode, 3u);
    }
  }
  // The setting was consumed: the next mesh is opaque.
  reset_depth_buckets();
  draw_at(m, 81920);
  EXPECT_EQ(polygon_buffer[0].blend, 0);
  EXPECT_EQ(polygon_buffer[0].vertices[0].mode, 2u);
}

TEST_F(DrawMeshTest, AdditiveTypeWithoutTheFlagDrawsExactlyAsTranslucent) {
  TestMesh m = one_face(face_colour(9, 4, 2), make_texture("t", 64));
  set_mesh_blend(0);
  draw_at(m, 81920);
  set_mesh_blend(1);
  draw_at(m, 81920);
  ASSERT_EQ(polygon_count, 2);
  EXPECT_EQ(std::memcmp(&polygon_buffer[0].vertices, &polygon_buffer[1].vertices, sizeof(sVertex) * 3), 0);
  EXPECT_EQ(polygon_buffer[0].blend, polygon_buffer[1].blend);
}

TEST_F(DrawMeshTest, DarkenHalvesColoursForOneMesh) {
  TestMesh m = one_face(face_colour(31, 20, 5));
  set_mesh_darken();
  draw_at(m, 81920);
  draw_at(m, 81920);
  EXPECT_EQ(polygon_buffer[0].vertices[0].colour.red, 124);
  EXPECT_EQ(polygon_buffer[0].vertices[0].colour.green, 80);
  EXPECT_EQ(polygon_buffer[0].vertices[0].colour.blue, 20);
  EXPECT_EQ(polygon_buffer[1].vertices[0].colour.red, 248);
}

TEST_F(DrawMeshTest, GroupDepthKeepsSettingsAndBucketUntilItEnds) {
  TestMesh m = one_face(face_colour(31, 0, 0));
  mesh_depth_bias = 5;
  sVector group = {0, 0, 40960};  // z >> 3 >> 5 = 160, + bias 5
  set_group_depth(&group);
  EXPECT_EQ(mesh_depth_bias, 0);
  sVector other = {0, 0, 1000};
  set_group_depth(&other);  // ignored while a group is active
  set_mesh_darken();
  set_mesh_blend(0);
  draw_at(m, 81920);
  draw_at(m, 163840);
  auto records = bucket_records(depth_bucket(165));
  ASSERT_EQ(records.size(), 2u);
  for (sPolyRecord *r : records) {
    auto *t = reinterpret_cast<sPolyTriangle *>(r);
    EXPECT_EQ(t->vertices[0].colour.red, 124);
    EXPECT_EQ(t->blend, 1);
  }
  end_group_depth();
  draw_at(m, 81920);
  const sPolyTriangle &t = polygon_buffer[2];
  EXPECT_EQ(t.vertices[0].colour.red, 248);
  EXPECT_EQ(t.blend, 0);
  EXPECT_EQ(bucket_records(depth_bucket(320)).size(), 1u);
}

// The face that would bring the count to 5000 is left out, and the frame goes on.
TEST_F(DrawMeshTest, EmissionReachingTheRecordLimitLeavesTheFaceOut) {
  TestMesh m = one_face(face_colour(1, 1, 1));
  polygon_count = 4998;
  draw_at(m, 81920);  // the 4999th record
  EXPECT_EQ(polygon_count, 4999);
  EXPECT_EQ(bucket_records(depth_bucket(320)).size(), 1u);
  EXPECT_EQ(fatal_text_of([&] { draw_at(m, 81920); }), "");
  EXPECT_EQ(polygon_count, 4999);
  EXPECT_EQ(polygon_refused, 1);
  EXPECT_EQ(bucket_records(depth_bucket(320)).size(), 1u);
  flush_depth_buckets();
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(DrawMeshTest, OverlayPassIsDrawnAfterTheMainFace) {
  sTexture *base = make_texture("tank", 64), *dent = make_texture("dent", 64);
  TestMesh m = one_face(face_colour(15, 15, 15), base);
  m.faces()[0].overlay = 0x04;
  mesh_overlay_textures[2] = dent;
  mesh_overlay_mask = 0x04;
  draw_at(m, 81920);
  EXPECT_EQ(mesh_overlay_mask, 0u);  // consumed
  ASSERT_EQ(polygon_count, 2);
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].texture, base->surface);
  EXPECT_EQ(drawn[1].texture, dent->surface);
  // Region 0x04 maps u from 256·x and v from 256·z.
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(drawn[1].vertices[c].u, 256 * kTriangle[c].x + 32768);
    EXPECT_EQ(drawn[1].vertices[c].v, 32768);
    EXPECT_EQ(drawn[1].vertices[c].colour.red, 255);
  }
  // A region outside the mask gets no pass.
  reset_depth_buckets();
  mesh_overlay_mask = 0x01;
  draw_at(m, 81920);
  EXPECT_EQ(polygon_count, 1);
}

TEST_F(DrawMeshTest, HighlightPassNeedsTheAdditiveFlagAndAnUpwardFace) {
  sTexture *blob = make_texture("blob", 32);
  blob_texture = blob;
  TestMesh m = one_face(face_colour(15, 15, 15), make_texture("t", 64));
  m.faces()[0].normal[1] = 2000;
  m.faces()[0].normal[2] = -3000;
  set_env_map(1);  // without 0x8000: off
  draw_at(m, 81920);
  EXPECT_EQ(polygon_count, 1);
  gfx_render_flags |= RF_ADDITIVE;
  set_env_map(1);
  draw_at(m, 81920);
  ASSERT_EQ(polygon_count, 3);
  const sPolyTriangle &h = polygon_buffer[2];
  EXPECT_EQ(h.texture, blob->surface);
  EXPECT_EQ(h.blend, 2);
  EXPECT_EQ(h.vertices[0].colour.red, 128);
  EXPECT_EQ(h.vertices[0].mode, 3u);
  // Without vertex normals the environment coordinates are the texture's middle.
  EXPECT_EQ(h.vertices[0].u, 32768);
  // Downward-facing faces get none.
  m.faces()[0].normal[1] = 1500;
  set_env_map(1);
  draw_at(m, 81920);
  EXPECT_EQ(polygon_count, 4);
}

TEST_F(DrawMeshTest, FaceCrossingTheScreenEdgeIsClippedWithClippedColours) {
  TestMesh m = one_face(face_colour(15, 15, 14), make_texture("t", 64));
  // At 10 units ahead, 4 units right of the centre the triangle's right corner leaves the screen.
  draw_at(m, 10240, 6200);
  ASSERT_GT(polygon_count, 0);
  for (int i = 0; i < polygon_count; i++)
    for (const sVertex &v : polygon_buffer[i].vertices) {
      EXPECT_LE(v.x, view_viewport.right);
      EXPECT_EQ(v.colour.red, 255);
      EXPECT_EQ(v.colour.green, 255);
      EXPECT_EQ(v.colour.blue, 224);
    }
  bool on_edge = false;
  for (int i = 0; i < polygon_count; i++)
    for (const sVertex &v : polygon_buffer[i].vertices) on_edge |= v.x == view_viewport.right;
  EXPECT_TRUE(on_edge);
}

TEST_F(DrawMeshTest, ShadowPlaneKeepsThePartAboveIt) {
  TestMesh m = one_face(face_colour(4, 4, 4));
  const sMeshPlane plane = {0, 4096, 0, 0};  // keep y >= 0
  set_shadow_plane(&plane);
  draw_at(m, 81920);
  ASSERT_GT(polygon_count, 0);
  for (int i = 0; i < polygon_count; i++)
    for (const sVertex &v : polygon_buffer[i].vertices) EXPECT_LE(v.y, view_centre.y4);
  // Consumed: the next mesh is whole.
  const int before = polygon_count;
  draw_at(m, 81920);
  EXPECT_EQ(polygon_count, before + 1);
}

TEST_F(DrawMeshTest, BillboardFacesTurnToTheCamera) {
  const std::vector<sMeshVertex> v = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 200, 0, 0}};
  TestMesh node(v, {make_face(0, 1, 2, face_colour(8, 8, 8), 0, 1 << FACE_BILLBOARD_SHIFT)}, 300, 0);
  node.set_centres({0}, {0});
  node.set_node(0, 0, 0, 10240);
  draw_scenery_shapes(node.mesh());
  ASSERT_EQ(polygon_count, 1);
  // billboard_table[1] = the camera's x axis (4096, 0, 0) >> 6: corners at x -64, +64, +64.
  const int32_t q = view_depth_divisor(10240 * 4096);
  EXPECT_EQ(polygon_buffer[0].vertices[0].x, view_screen_x(-64 * 4096, q));
  EXPECT_EQ(polygon_buffer[0].vertices[1].x, view_screen_x(64 * 4096, q));
  EXPECT_EQ(polygon_buffer[0].vertices[2].x, view_screen_x(64 * 4096, q));
  EXPECT_EQ(polygon_buffer[0].vertices[2].y, view_screen_y(200 * 4096, q));
}

TEST_F(DrawMeshTest, SceneryNodesDrawByTheirFacesDepthAndSkipHiddenNodes) {
  const std::vector<sMeshVertex> v = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {0, 100, 800, 0}};
  TestMesh a(v,
             {make_face(0, 1, 2, face_colour(1, 0, 0)),
              make_face(0, 1, 2, face_colour(2, 0, 0), 0, FACE_BIAS_ADD | (3 << FACE_BIAS_SHIFT))},
             1000, 0);
  TestMesh hidden(v, {make_face(0, 1, 2, face_colour(3, 0, 0))}, 1000, 0);
  TestMesh b(v, {make_face(0, 1, 2, face_colour(4, 0, 0), 0, 2 << FACE_BIAS_SHIFT)}, 1000, 0);
  a.set_node(0, 0, 0, 10240);
  hidden.set_node(SCENERY_HIDDEN, 0, 0, 10240);
  b.set_node(0, 0, 0, 20480);
  a.link_next(hidden);
  hidden.link_next(b);
  draw_scenery_shapes(a.mesh());
  ASSERT_EQ(polygon_count, 3);
  // Depth value: the largest corner depth (world units) >> 8, biased.
  const int32_t da = ((10240 + 800) * 8) >> 8, db = ((20480 + 800) * 8) >> 8;
  EXPECT_EQ(bucket_records(depth_bucket(da)).size(), 1u);
  EXPECT_EQ(bucket_records(depth_bucket(da + 3)).size(), 1u);
  EXPECT_EQ(bucket_records(depth_bucket(db - 2)).size(), 1u);
  for (int i = 0; i < polygon_count; i++) EXPECT_NE(polygon_buffer[i].vertices[0].colour.red, 24);
}

TEST_F(DrawMeshTest, CloudShadowPassOnFlaggedNodes) {
  sTexture *cloud = make_texture("cloudy", 128), *ground = make_texture("grass", 64);
  cloud_texture = cloud;
  const std::vector<sMeshVertex> v = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {0, 100, 0, 0}};
  TestMesh node(v, {make_face(0, 1, 2, face_colour(15, 15, 15), mesh_texture_index(ground))}, 300, 0);
  node.set_node(SCENERY_CLOUD, 0, 0, 10240);
  draw_scenery_shapes(node.mesh());
  ASSERT_EQ(polygon_count, 2);
  flush_depth_buckets();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].texture, ground->surface);
  EXPECT_EQ(drawn[0].vertices[0].mode, 0u);  // the main face loses its modulation
  EXPECT_EQ(drawn[1].texture, cloud->surface);
  EXPECT_EQ(drawn[1].poly_mode, 1);
  EXPECT_EQ(drawn[1].vertices[0].colour.alpha, 128);
  EXPECT_EQ(drawn[1].vertices[0].mode, 3u);
  int32_t u, vv;
  sVector cam = {-100 * 4096, -100 * 4096, 10240 * 4096};
  mesh_cloud_offset = {0, 25600, 10240};
  project_texture_uv(&u, &vv, &cam);
  EXPECT_EQ(drawn[1].vertices[0].u, u);
  EXPECT_EQ(drawn[1].vertices[0].v, vv);
  // Without the course's cloud texture there is no pass.
  reset_depth_buckets();
  cloud_texture = nullptr;
  draw_scenery_shapes(node.mesh());
  EXPECT_EQ(polygon_count, 1);
}

}  // namespace
