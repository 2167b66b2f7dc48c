// The polygon clipper: the near stage by bisection, the side slabs, the clip plane, the fan that
// is emitted, and the colours and blends of clipped faces.
#include "graphics/clip.h"

#include "mesh_fixture.h"

namespace {

// Camera space: world units << 9.
sVector cam(int32_t x, int32_t y, int32_t z) { return {x * 512, y * 512, z * 512}; }

// Adds helpers that fill the shared working arrays (mesh_camera, mesh_vertex, mesh_outcode) at
// indices 0 to 2 and run the clipper on them; every test reads its results back from
// polygon_buffer and polygon_count.
class ClipTest : public MeshTest {
 protected:
  // Puts a corner into the working arrays with its projection and outcode, as the renderer does.
  void place(int i, const sVector &c) {
    mesh_camera[i] = c;
    // Zeroed first, so a corner behind the near limit keeps screen position 0, 0 instead of
    // whatever an earlier call left there.
    mesh_vertex[i] = {};
    uint8_t out = 0;
    // A corner nearer than the near limit gets OUT_NEAR alone and is never projected; the far, X
    // and Y bits are only computed for corners in front.
    if (c.z < mesh_near_limit_of_view()) {
      out = OUT_NEAR;
    } else {
      const int32_t q = view_depth_divisor(c.z);
      mesh_vertex[i].x = view_screen_x(c.x, q);
      mesh_vertex[i].y = view_screen_y(c.y, q);
      // The far bound is 204800 world units scaled by 512, as cam() scales. For example, cam(0, 0,
      // 300000) is beyond it and gets OUT_FAR, which the far test checks.
      if (c.z > (204800 << 9)) out |= OUT_FAR;
      // The comparisons are strict, so a corner exactly on a viewport edge counts as inside.
      if (mesh_vertex[i].x < view_viewport.left || mesh_vertex[i].x > view_viewport.right) out |= OUT_X;
      if (mesh_vertex[i].y < view_viewport.top || mesh_vertex[i].y > view_viewport.bottom) out |= OUT_Y;
    }
    mesh_outcode[i] = out;
  }
  // Clips the face of corners 0, 1, 2 into bucket 500.
  void clip(const sVector &a, const sVector &b, const sVector &c, uint16_t colour = face_colour(15, 15, 14),
            sTexture *texture = nullptr, int is_object = 1, const sMeshPlane *plane = nullptr) {
    // Corners are placed at 0, 1 and 2 so that make_face's indices refer to them.
    place(0, a), place(1, b), place(2, c);
    // A null texture gives index 0.
    face_ = make_face(0, 1, 2, colour, mesh_texture_index(texture));
    // With a plane, clip_face_plane runs the extra plane stage. Without one, clip_face runs only
    // the view stages.
    if (plane)
      clip_face_plane(&mesh_camera[0], &mesh_camera[1], &mesh_camera[2], &face_, colour, 500, is_object,
                      plane);
    else
      clip_face(&mesh_camera[0], &mesh_camera[1], &mesh_camera[2], &face_, colour, 500, is_object);
  }
  // Gathers the corners of every triangle record from 0 to polygon_count in buffer order, whatever
  // bucket each was linked into.
  std::vector<sVertex> emitted() const {
    std::vector<sVertex> out;
    for (int i = 0; i < polygon_count; i++)
      for (const sVertex &v : polygon_buffer[i].vertices) out.push_back(v);
    return out;
  }
  sMeshFace face_{};
};

TEST_F(ClipTest, FaceInsideIsEmittedAsItIs) {
  // All three corners lie 10240 units ahead and well inside the viewport, so every outcode is 0
  // and no stage cuts.
  clip(cam(-500, -500, 10240), cam(500, -500, 10240), cam(0, 500, 10240));
  ASSERT_EQ(polygon_count, 1);
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(polygon_buffer[0].vertices[c].x, mesh_vertex[c].x);
    EXPECT_EQ(polygon_buffer[0].vertices[c].y, mesh_vertex[c].y);
    // The vertex depth is in world units (10240), not the camera units of mesh_camera.
    EXPECT_EQ(polygon_buffer[0].vertices[c].z, 10240);
  }
  EXPECT_EQ(bucket_records(500).size(), 1u);
}

TEST_F(ClipTest, OneCornerBehindTheNearDistanceGivesTwoTriangles) {
  // Corner 2 is behind the camera. The near stage replaces it with two corners on the near
  // distance, giving four corners and a fan of two triangles.
  clip(cam(-512, -512, 10240), cam(512, -512, 10240), cam(0, 0, -1024));
  ASSERT_EQ(polygon_count, 2);
  int on_near = 0;
  for (const sVertex &v : emitted()) {
    EXPECT_GE(v.z, VIEW_NEAR_DISTANCE);
    on_near += v.z == VIEW_NEAR_DISTANCE;
    EXPECT_GE(v.x, view_viewport.left);
    EXPECT_LE(v.x, view_viewport.right);
  }
  // The fan (0, 1, 2), (0, 2, 3) uses each of the two new corners once; the second in both.
  EXPECT_EQ(on_near, 3);
}

TEST_F(ClipTest, TwoCornersBehindStayOneTriangle) {
  // Corners 0 and 1 are both behind. Each slides along its edge to corner 2, so three corners
  // remain.
  clip(cam(-64, 0, -1024), cam(64, 0, -1024), cam(0, 200, 10240));
  ASSERT_EQ(polygon_count, 1);
  // The near stage yields (corner 1 moved, corner 2, corner 0 moved).
  const sPolyTriangle &t = polygon_buffer[0];
  EXPECT_EQ(t.vertices[0].z, VIEW_NEAR_DISTANCE);
  EXPECT_EQ(t.vertices[1].z, 10240);
  EXPECT_EQ(t.vertices[2].z, VIEW_NEAR_DISTANCE);
  // Corner 1 starts at x +64 and moves toward corner 2 at x 0, so it stays right of the centre;
  // corner 0 mirrors it on the left.
  EXPECT_GT(t.vertices[0].x, view_centre.x4);
  EXPECT_LT(t.vertices[2].x, view_centre.x4);
}

TEST_F(ClipTest, FacesWhollyBehindOrReachingBeyondTheFarLimitEmitNothing) {
  // All three corners are behind the near limit, so nothing is emitted.
  clip(cam(-64, 0, -1024), cam(64, 0, -1024), cam(0, 200, -10));
  EXPECT_EQ(polygon_count, 0);
  // One corner beyond the far bound drops the whole face; there is no cut at the far distance.
  clip(cam(-500, -500, 10240), cam(500, -500, 10240), cam(0, 500, 300000));
  EXPECT_EQ(mesh_outcode[2], OUT_FAR);
  EXPECT_EQ(polygon_count, 0);
  // Entirely right of the screen.
  clip(cam(20000, 0, 10240), cam(30000, 0, 10240), cam(25000, 500, 10240));
  EXPECT_EQ(polygon_count, 0);
}

TEST_F(ClipTest, FaceAcrossBothSidesIsCutAtBothEdges) {
  // Corners at x -20000 and +20000 pass both sides. Each side cut adds a corner, giving five
  // corners and three fan triangles.
  clip(cam(-20000, 0, 10240), cam(20000, 0, 10240), cam(0, 500, 10240));
  // Five corners: three triangles.
  ASSERT_EQ(polygon_count, 3);
  bool left = false, right = false;
  for (const sVertex &v : emitted()) {
    EXPECT_GE(v.x, view_viewport.left);
    EXPECT_LE(v.x, view_viewport.right);
    left |= v.x == view_viewport.left;
    right |= v.x == view_viewport.right;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

TEST_F(ClipTest, FaceAcrossTheTopIsCutAtTheEdgeWithXInTheViewport) {
  // Corner 2 goes past the top of the screen at x 3000, so the cut point's x must also be brought
  // inside the viewport.
  clip(cam(-500, 0, 10240), cam(500, 0, 10240), cam(3000, 20000, 10240));
  ASSERT_GE(polygon_count, 2);
  bool top = false;
  for (const sVertex &v : emitted()) {
    EXPECT_GE(v.y, view_viewport.top);
    EXPECT_GE(v.x, view_viewport.left);
    EXPECT_LE(v.x, view_viewport.right);
    top |= v.y == view_viewport.top;
  }
  EXPECT_TRUE(top);
}

// Untextured components become c × 8 with mode 8 (15 gives 120). Textured ones here come out as 14
// gives 224, while 15, 16 and 31 give 255, with mode 2.
TEST_F(ClipTest, ClippedColoursDifferFromUnclippedForFifteen) {
  sTexture *tex = make_texture("t", 64);
  const struct {
    int r, g, b;
    bool textured;
    uint8_t red, green, blue;
    uint32_t mode;
  } cases[] = {
      {15, 15, 14, true, 255, 255, 224, 2},
      {15, 15, 15, true, 255, 255, 255, 2},
      {14, 16, 31, true, 224, 255, 255, 2},
      {15, 15, 14, false, 120, 120, 112, 8},
  };
  for (const auto &c : cases) {
    // Reset per case so that polygon_buffer[0] and the count belong to this case alone.
    reset_depth_buckets();
    clip(cam(-512, -512, 10240), cam(512, -512, 10240), cam(0, 0, -1024), face_colour(c.r, c.g, c.b),
         c.textured ? tex : nullptr);
    ASSERT_EQ(polygon_count, 2);
    for (const sVertex &v : emitted()) {
      EXPECT_EQ(v.colour.red, c.red) << c.r << " " << c.g << " " << c.b;
      EXPECT_EQ(v.colour.green, c.green);
      EXPECT_EQ(v.colour.blue, c.blue);
      EXPECT_EQ(v.colour.alpha, 255);
      EXPECT_EQ(v.mode, c.mode);
    }
    EXPECT_EQ(polygon_buffer[0].texture, c.textured ? tex->surface : nullptr);
  }
}

// Objects take their blend from set_mesh_blend(setting - 1) with the particle kind cleared, and
// particles take it from particle_blend_kind with mesh_state.blend cleared. Particle setting 4
// yields kind 2 with alpha 64, while object setting 3 yields kind 3 with alpha 255.
TEST_F(ClipTest, BlendsOfObjectsAndParticles) {
  const struct {
    int is_object, setting;
    uint16_t kind;
    uint8_t alpha;
  } cases[] = {{1, 1, 1, 128}, {1, 3, 3, 255}, {0, 1, 1, 128}, {0, 2, 2, 255}, {0, 4, 2, 64}, {0, 0, 0, 255}};
  for (const auto &c : cases) {
    reset_depth_buckets();
    if (c.is_object) {
      set_mesh_blend(c.setting - 1);
      particle_blend_kind = 0;
    } else {
      mesh_state.blend = 0;
      particle_blend_kind = c.setting;
    }
    clip(cam(-512, -512, 10240), cam(512, -512, 10240), cam(0, 0, -1024), face_colour(8, 8, 8), nullptr,
         c.is_object);
    ASSERT_EQ(polygon_count, 2);
    EXPECT_EQ(polygon_buffer[0].blend, c.kind) << c.is_object << " " << c.setting;
    EXPECT_EQ(polygon_buffer[0].vertices[0].colour.alpha, c.alpha);
    EXPECT_EQ(polygon_buffer[0].vertices[0].mode, c.kind ? 9u : 8u);
  }
  // particle_blend_kind is global, so it is cleared for the tests that follow.
  particle_blend_kind = 0;
}

TEST_F(ClipTest, DarkenAppliesToObjectsOnly) {
  // Untextured red 20 gives 20 × 8 = 160. With darken on, the object gets half of that, 80, and
  // the particle keeps 160.
  mesh_state.darken = 1;
  clip(cam(-512, -512, 10240), cam(512, -512, 10240), cam(0, 0, -1024), face_colour(20, 10, 4), nullptr, 1);
  EXPECT_EQ(polygon_buffer[0].vertices[0].colour.red, 80);
  reset_depth_buckets();
  clip(cam(-512, -512, 10240), cam(512, -512, 10240), cam(0, 0, -1024), face_colour(20, 10, 4), nullptr, 0);
  EXPECT_EQ(polygon_buffer[0].vertices[0].colour.red, 160);
}

TEST_F(ClipTest, ClipPlaneStageKeepsTheNonNegativeSide) {
  // A normal of 4096 along x with d = -30 gives a non-negative distance only for x ≥ 30 renderer
  // units.
  const sMeshPlane plane = {4096, 0, 0, -30};  // keep x >= 30 renderer units
  clip(cam(-500, -500, 10240), cam(500, -500, 10240), cam(0, 500, 10240), face_colour(1, 1, 1), nullptr, 1,
       &plane);
  ASSERT_GT(polygon_count, 0);
  const int32_t q = view_depth_divisor(10240 * 512);
  // Screen x is checked against x = 30 renderer units projected at the face's depth, with 2 pixels
  // of slack for rounding at the cut.
  for (const sVertex &v : emitted()) EXPECT_GE(v.x, view_screen_x(30 * 4096, q) - 2);
  // A plane that keeps nothing emits nothing; one that keeps everything emits the face.
  reset_depth_buckets();
  // A zero normal makes the distance equal d everywhere. With -1 every corner is dropped, and with
  // 0 every corner counts as kept.
  const sMeshPlane none = {0, 0, 0, -1}, all = {0, 0, 0, 0};
  clip(cam(-500, -500, 10240), cam(500, -500, 10240), cam(0, 500, 10240), face_colour(1, 1, 1), nullptr, 1,
       &none);
  EXPECT_EQ(polygon_count, 0);
  clip(cam(-500, -500, 10240), cam(500, -500, 10240), cam(0, 500, 10240), face_colour(1, 1, 1), nullptr, 1,
       &all);
  EXPECT_EQ(polygon_count, 1);
}

TEST_F(ClipTest, PlaneCutFraction) {
  const sMeshPlane plane = {0, 0, 4096, -1000};  // z - 1000 renderer units
  const struct {
    int32_t z0, z1, t;
  } cases[] = {{0, 2000, 2048}, {500, 2500, 1024}, {1000, 1000, 4096}, {1000, 3000, 0}, {0, 1000, 4096}};
  for (const auto &c : cases) {
    sClipVertex a{}, b{};
    // Camera z uses 4096 per renderer unit, the same scale as the plane's normal.
    a.cam.z = c.z0 * 4096;
    b.cam.z = c.z1 * 4096;
    EXPECT_EQ(plane_cut_fraction(&a, &b, &plane), c.t) << c.z0 << " " << c.z1;
  }
}

// Everything except the camera position and u is zero, including outcode, sx and sy.
sClipVertex clip_vertex(const sVector &c, int32_t u) {
  sClipVertex v{};
  v.cam = c;
  v.u = u;
  return v;
}

TEST_F(ClipTest, NearEdgeResultsAndInterpolation) {
  const int32_t near_z = mesh_near_limit_of_view();
  // Both behind: 0; both in front: 1 unchanged.
  sClipVertex a = clip_vertex(cam(0, 0, -100), 0), b = clip_vertex(cam(0, 0, 100), 0);
  EXPECT_EQ(clip_edge_near(&a, &b), 0);
  a = clip_vertex(cam(0, 0, 1000), 7), b = clip_vertex(cam(0, 0, 2000), 9);
  EXPECT_EQ(clip_edge_near(&a, &b), 1);
  EXPECT_EQ(a.u, 7);
  EXPECT_EQ(a.cam.z, cam(0, 0, 1000).z);
  // The start behind: replaced, result 1; the end behind: replaced, result 2. The new vertex lies
  // on the near distance exactly, its texture coordinate in proportion.
  a = clip_vertex(cam(-1000, 0, -768), 0), b = clip_vertex(cam(1000, 0, 1280), 65280);
  EXPECT_EQ(clip_edge_near(&a, &b), 1);
  EXPECT_EQ(a.cam.z, near_z);
  EXPECT_NEAR(a.u, 32640, 64);
  EXPECT_NEAR(a.cam.x, 0, 600);
  EXPECT_EQ(a.outcode, 0u);
  // Reversed, the end is the one behind, so it is replaced, the result is 2, and the start's u
  // stays 65280.
  a = clip_vertex(cam(1000, 0, 1280), 65280), b = clip_vertex(cam(-1000, 0, -768), 0);
  EXPECT_EQ(clip_edge_near(&a, &b), 2);
  EXPECT_EQ(b.cam.z, near_z);
  EXPECT_EQ(a.u, 65280);
}

TEST_F(ClipTest, SideEdgeCanReplaceBothEnds) {
  // Both ends lie beyond opposite sides, and the result is still 2 with both ends moved onto the
  // edges.
  sClipVertex a = clip_vertex(cam(-20000, 0, 10240), 0), b = clip_vertex(cam(20000, 0, 10240), 65536);
  place(0, a.cam), place(1, b.cam);
  a.sx = mesh_vertex[0].x, b.sx = mesh_vertex[1].x;
  EXPECT_EQ(clip_edge_sides(&a, &b), 2);
  EXPECT_EQ(a.sx, view_viewport.left);
  EXPECT_EQ(b.sx, view_viewport.right);
  // The edge is symmetric about x = 0, so the left cut's u and the right cut's u add up to about
  // the full 65536.
  EXPECT_NEAR(a.u + b.u, 65536, 200);  // nearly symmetric cuts
  EXPECT_EQ(a.sy, view_centre.y4);
  // Both beyond the same edge: nothing left, either way round.
  a = clip_vertex(cam(-20000, 0, 10240), 0), b = clip_vertex(cam(-30000, 0, 10240), 0);
  // Only sx decides here. Both ends are beyond the left edge, so the result is 0 in either order.
  a.sx = -5000, b.sx = -9000;
  EXPECT_EQ(clip_edge_sides(&a, &b), 0);
  EXPECT_EQ(clip_edge_sides(&b, &a), 0);
}

TEST_F(ClipTest, TopBottomEdgeClampsXIntoTheViewport) {
  // The end lies beyond both the top and the right. Cutting at the top must also clamp its x into
  // the viewport and clear its outcode.
  sClipVertex a = clip_vertex(cam(0, 0, 10240), 0), b = clip_vertex(cam(40000, 40000, 10240), 0);
  place(0, a.cam), place(1, b.cam);
  a.sx = mesh_vertex[0].x, a.sy = mesh_vertex[0].y, b.sx = mesh_vertex[1].x, b.sy = mesh_vertex[1].y;
  EXPECT_EQ(clip_edge_top_bottom(&a, &b), 2);
  EXPECT_EQ(b.sy, view_viewport.top);
  EXPECT_GE(b.sx, view_viewport.left);
  EXPECT_LE(b.sx, view_viewport.right);
  EXPECT_EQ(b.outcode, 0u);
}

// Two faces that share an edge walk it in opposite directions; the cut on a side or on the top or
// bottom must be the same point both ways, or a crack of background opens along the edge.
TEST_F(ClipTest, ASharedEdgeIsCutAtTheSamePointEitherWayRound) {
  // Odd, unrounded coordinates make any difference in rounding between the two directions show up.
  const struct {
    sVector inside, outside;
  } edges[] = {
      {{1234567, -987654, 4567891}, {-3456789, -2345678, 2222222}},  // across the left edge
      {{-765432, 123456, 3141592}, {9876543, 654321, 2718281}},      // across the right edge
      {{345678, -456789, 5000003}, {1111111, -7777777, 4000001}},    // across the bottom
      {{-98765, 87654, 2500001}, {-1234567, 6543210, 3300007}},      // across the top
      {{2000001, -1500003, 6000007}, {9000011, -8000009, 3500017}},  // across the bottom right corner
  };
  for (const auto &e : edges) {
    place(0, e.inside), place(1, e.outside);
    sClipVertex in = clip_vertex(e.inside, 1000), out = clip_vertex(e.outside, 60000);
    in.sx = mesh_vertex[0].x, in.sy = mesh_vertex[0].y, in.outcode = mesh_outcode[0];
    out.sx = mesh_vertex[1].x, out.sy = mesh_vertex[1].y, out.outcode = mesh_outcode[1];
    ASSERT_EQ(in.outcode, 0u);
    ASSERT_NE(out.outcode, 0u);
    // a to b walks the edge inside to outside, and c to d walks the same edge outside to inside.
    sClipVertex a = in, b = out, c = out, d = in;
    // The bottom-right corner case has OUT_X set, so it goes through the side clipper like the
    // pure side cases.
    const bool sides = out.outcode & OUT_X;
    const int forward = sides ? clip_edge_sides(&a, &b) : clip_edge_top_bottom(&a, &b);
    const int backward = sides ? clip_edge_sides(&c, &d) : clip_edge_top_bottom(&c, &d);
    ASSERT_EQ(forward, 2);   // the end replaced
    ASSERT_EQ(backward, 1);  // the start replaced
    // The comparisons are exact, with no tolerance: any difference of one unit would leave a
    // crack.
    EXPECT_EQ(b.sx, c.sx) << e.outside.x;
    EXPECT_EQ(b.sy, c.sy) << e.outside.x;
    EXPECT_EQ(b.cam.x, c.cam.x) << e.outside.x;
    EXPECT_EQ(b.cam.y, c.cam.y) << e.outside.x;
    EXPECT_EQ(b.cam.z, c.cam.z) << e.outside.x;
    EXPECT_EQ(b.u, c.u) << e.outside.x;
  }
}

}  // namespace
