// Render settings: cameras, tints, the screen position, fog, face normals after a vertex moved,
// and full-screen pictures on both display pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/ff.h"
#include "render_fixture.h"
#include "tools/sample/sample.h"

namespace {

using SettingsTest = RenderTest;

// Positions are stored in renderer units, a shift right by 3: 800 gives 100, -16 gives -2 and 7
// gives 0. Views 2 and -1 do not exist, and view 0 keeps the origin that the fixture set.
TEST_F(SettingsTest, ViewCameraKeepsRendererUnitsAndAMatrixCopy) {
  sMatrix m = fix_identity;
  m.m[0] = 1234;
  const sVector pos = {800, -16, 7};
  set_view_camera(1, &pos, &m);
  m.m[0] = 0;  // the renderer keeps its own copy
  EXPECT_EQ(view_camera_pos[1].x, 100);
  EXPECT_EQ(view_camera_pos[1].y, -2);
  EXPECT_EQ(view_camera_pos[1].z, 0);
  EXPECT_EQ(view_camera_matrix[1].m[0], 1234);
  set_view_camera(2, &pos, &m);  // no third view
  set_view_camera(-1, &pos, &m);
  EXPECT_EQ(view_camera_pos[0].x, 0);
}

// Switching the tint off clears only the flag. The blend, alpha and colours passed with it are
// ignored, so the earlier values survive for the checks below.
TEST_F(SettingsTest, TintOffKeepsItsValues) {
  set_screen_tint(1, 0, 2, 100, 10, 20, 30);
  EXPECT_EQ(screen_tint[0].on, 1);
  EXPECT_EQ(screen_tint[0].blend, 2);
  set_screen_tint(0, 0, 7, 7, 7, 7, 7);
  EXPECT_EQ(screen_tint[0].on, 0);
  EXPECT_EQ(screen_tint[0].alpha, 100);
  EXPECT_EQ(screen_tint[0].blue, 30);
  // Switching on again takes all the values given then.
  set_screen_tint(1, 0, 1, 50, 1, 2, 3);
  EXPECT_EQ(screen_tint[0].alpha, 50);
  EXPECT_EQ(screen_tint[0].red, 1);
  // The view index 5 is out of range, so view 1's tint, switched off by the fixture, must stay
  // off.
  set_screen_tint(1, 5, 1, 1, 1, 1, 1);  // no such view: nothing
  EXPECT_EQ(screen_tint[1].on, 0);
}

// Both screen offsets are clamped to 0..64 and move one step per call. Pushing past either end
// leaves them unchanged.
TEST_F(SettingsTest, ScreenPositionStaysWithinItsRange) {
  screen_pos_x = screen_pos_y = 0;
  screen_pos_up();
  screen_pos_left();
  EXPECT_EQ(screen_pos_x, 0);
  EXPECT_EQ(screen_pos_y, 0);
  screen_pos_y = screen_pos_x = 64;
  screen_pos_down();
  screen_pos_right();
  EXPECT_EQ(screen_pos_x, 64);
  EXPECT_EQ(screen_pos_y, 64);
  screen_pos_up();
  screen_pos_left();
  EXPECT_EQ(screen_pos_x, 63);
  EXPECT_EQ(screen_pos_y, 63);
}

TEST_F(SettingsTest, FogOnAndOff) {
  gfx_driver_caps = 0x80000;  // vertex fog
  set_fog(10, 20, 30, 1000, 5000, 40);
  EXPECT_EQ(fog_on, 1);
  EXPECT_EQ(gfx_fog.type, 1);
  // Alpha 255 and the colours 10, 20 and 30 are packed one byte each, in the order alpha, red,
  // green, blue: 0xFF, 0x0A, 0x14, 0x1E.
  EXPECT_EQ(gfx_fog.colour, 0xFF0A141Eu);
  EXPECT_EQ(gfx_fog.start, 1000);
  EXPECT_EQ(gfx_fog.end, 5000);
  EXPECT_EQ(gfx_fog.density, 40);
  EXPECT_TRUE(gfx_render_enable & RF_FOG);
  clear_fog();
  EXPECT_EQ(fog_on, 0);
  EXPECT_FALSE(gfx_render_enable & RF_FOG);
  // The fixture's SetUp does not reset the driver caps, so the test puts them back itself.
  gfx_driver_caps = 0;
}

TEST_F(SettingsTest, FaceNormalsFollowAMovedVertex) {
  sample_mesh sm;
  sm.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {50, 50, 50}};
  sample_face f;
  f.v[0] = 0, f.v[1] = 1, f.v[2] = 2;
  sm.faces.push_back(f);
  // The second argument of mesh_face_normals names the moved vertex. Only faces that use it are
  // recomputed, and this face leaves vertex 2 out.
  f.v[0] = 3, f.v[1] = 1, f.v[2] = 3;  // does not use vertex 2
  sm.faces.push_back(f);
  const sample_bytes image = sample_mesh_image(sm);
  // A uint64_t vector gives the copied image 8-byte alignment for the cast to sShapeMesh. It is
  // rounded up to whole words, so a 20-byte image takes 3 words.
  std::vector<uint64_t> storage((image.size() + 7) / 8);
  std::memcpy(storage.data(), image.data(), image.size());
  auto *mesh = reinterpret_cast<sShapeMesh *>(storage.data());
  ASSERT_TRUE(relocate_shape_mesh(mesh, static_cast<uint32_t>(image.size())));
  sMeshFace *faces = shape_faces(mesh);
  mesh_face_normals(mesh, 2);
  EXPECT_EQ(faces[0].normal[0], 0);
  EXPECT_EQ(faces[0].normal[1], 4096);  // corners (0,0), (1,0), (0,1) on x, z face up
  EXPECT_EQ(faces[0].normal[2], 0);
  EXPECT_EQ(faces[1].normal[1], 0);  // untouched
  // Raise vertex 2: the face tilts toward -z.
  shape_vertices(mesh)[2].y = 100;
  mesh_face_normals(mesh, 2);
  EXPECT_GT(faces[0].normal[1], 0);
  EXPECT_LT(faces[0].normal[2], 0);
  EXPECT_EQ(faces[0].normal[0], 0);
}

// Pictures are read from the sample directory through a replaced current root. They are drawn onto
// a 640 x 480 memory surface that stands in for the screen.
class PictureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ff_init();
    base_ = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(base_, nullptr);
    saved_cwd_root_ = ff_cwd_root;
    ff_cwd_root = ff_open_root("", base_);
    screen_ = gfx_surface_create(0, 640, 480, 0, 1, 256, nullptr, nullptr);
    ASSERT_NE(screen_, nullptr);
    gfx_screen_surface = screen_;
    recdrv_clear();
  }
  // The screen surface and the saved root are restored before the base TearDown, because that
  // TearDown destroys every surface.
  void TearDown() override {
    gfx_screen_surface = &gfx_screen_record;
    ff_cwd_root = saved_cwd_root_;
    ff_shutdown();
    RenderTest::TearDown();
  }
  sFFBaseDir *base_ = nullptr;
  sFFRoot *saved_cwd_root_ = nullptr;
  sSurface *screen_ = nullptr;
};

TEST_F(PictureTest, PictureGoesOnBothPagesWithOnePresent) {
  show_picture("loadall");
  const auto blits = memdrv_calls_of("blit_stretch");
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(memdrv_count("present"), 1);
  // The present comes between the two blits: the second page is left for the next frame.
  int order = 0;
  for (const sMemCall &c : memdrv_calls) {
    if (c.op == "blit_stretch" || c.op == "present") {
      EXPECT_EQ(c.op, order == 1 ? "present" : "blit_stretch") << order;
      order++;
    }
  }
}

// When the picture is missing, each page is cleared to opaque black and presented on its own. The
// scene state is then left in 2D.
TEST_F(PictureTest, MissingPictureLeavesBothPagesBlack) {
  show_picture("nosuchpicture");
  EXPECT_EQ(memdrv_count("blit_stretch"), 0);
  const auto clears = memdrv_calls_of("clear");
  ASSERT_EQ(clears.size(), 2u);
  for (const sMemCall &c : clears) EXPECT_EQ(c.args[0], 0xFF000000);
  EXPECT_EQ(memdrv_count("present"), 2);
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
}

}  // namespace
