// One whole frame of the sample course through the recording driver: the sky panels first, then
// every record of the depth buckets far to near (scenery, a crate from the standard list, a
// particle, a streak), the rain last; every polygon inside the viewport, the road where the
// course has it, and nothing farther than an object drawn after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/ff.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"
#include "graphics/bsm.h"
#include "graphics/shape.h"
#include "render_fixture.h"
#include "tools/sample/sample.h"

namespace {

class CourseFrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ff_init();
    sym_init();
    objects_init();
    objects_init_world();
    base_ = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(base_, nullptr);
    saved_cwd_ = ff_cwd_dir;
    ff_cwd_dir = base_;
    common_root = ingame_root = nullptr;
    reset_draw_lists();
    ASSERT_NE(set_level_root("levels\\england"), nullptr);
    uint32_t size = 0;
    scenery_shape_list = load_bsm("england.BSM", &size);
    ASSERT_NE(scenery_shape_list, nullptr);
    load_background("england.BGN");
    load_shape_set("england.SS", level_root);
    crate_ = load_shape_mesh("crate.SM", nullptr);
    ASSERT_NE(crate_, nullptr);
    view_fov_factor = 2.0f;
    app_active = 1;

    // On the road's south straight, 2 units up, looking along +x and slightly down.
    const sAngles angles = {0x300, 0xC000, 0};
    sMatrix m;
    fix_mat_from_angles(&m, &angles);
    camera_ = {-4096, 2048, 0};
    set_view_camera(0, &camera_, &m);
    ASSERT_GT(view_camera_matrix[0].m[6], 4000) << "the camera looks along +x";
  }
  void TearDown() override {
    free_shape_meshes();
    list_destroy(special_draw_list);
    list_destroy(standard_draw_list);
    special_draw_list = standard_draw_list = nullptr;
    scenery_shape_list = nullptr;
    clear_bsm_sections();
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    common_root = ingame_root = level_root = nullptr;
    ff_cwd_dir = saved_cwd_;
    ff_shutdown();
    RenderTest::TearDown();
  }
  // A crate on the road ahead, in the standard list.
  void place_crate(int32_t x, int32_t z) {
    sClass *cls = class_find("World");
    ASSERT_NE(cls, nullptr);
    const uint32_t id = new_object(cls);
    sWorldData *w = world_data(id);
    w->base.x = x, w->base.y = 0, w->base.z = z;
    w->mesh = crate_;
    w->draw_distance = 100;
    list_insert_before(id, standard_draw_list);
  }
  // A point of the world seen at a recorded vertex: the inverse of the projection.
  sVector world_of(const sVertex &v) const {
    const double z = v.z;
    const double cx = (v.x - view_centre.x4) * z / view_depth_scale;
    const double cy = (view_centre.y4 - v.y) * z / view_depth_scale;
    const int32_t *e = view_camera_matrix[0].m;
    auto axis = [&](int i) { return (cx * e[i] + cy * e[3 + i] + z * e[6 + i]) / 4096.0; };
    return {static_cast<int32_t>(camera_.x + axis(0)), static_cast<int32_t>(camera_.y + axis(1)),
            static_cast<int32_t>(camera_.z + axis(2))};
  }
  static int32_t min_z(const sRecPrim &p) {
    int32_t z = p.vertices[0].z;
    for (const sVertex &v : p.vertices) z = std::min(z, v.z);
    return z;
  }
  static int32_t max_z(const sRecPrim &p) {
    int32_t z = p.vertices[0].z;
    for (const sVertex &v : p.vertices) z = std::max(z, v.z);
    return z;
  }

  sFFBaseDir *base_ = nullptr;
  sFFBaseDir *saved_cwd_ = nullptr;
  sShapeMesh *crate_ = nullptr;
  sVector camera_ = {};
};

TEST_F(CourseFrameTest, WholeFrameOfTheSampleCourse) {
  place_crate(8192, 0);
  sTexture *spark = load_texture("pcsmoke", TEX_INGAME);
  ASSERT_NE(spark, nullptr);
  sParticle p = {};
  const int32_t px = 12288, half = 256;
  p.corners[0] = {px, 512 + half, -half};
  p.corners[1] = {px, 512 + half, half};
  p.corners[2] = {px, 512 - half, half};
  p.corners[3] = {px, 512 - half, -half};
  p.texture = spark;
  p.blend = 1;
  p.red = p.green = p.blue = 128;
  ASSERT_GE(add_particle(&p), 0);
  sStreak s = {};
  s.points[0] = {6000, 800, -300};
  s.points[1] = {7000, 900, 300};
  s.red0 = s.red1 = 255;
  s.blend = 255;
  ASSERT_GE(add_streak(&s), 0);
  weather_kind = 1;
  weather_drop_count[0] = 5;
  for (int i = 0; i < 5; i++) weather_drops[0][i] = {4096 + i * 2048, 1024, (i - 2) * 1024};
  weather_frozen = 1;
  weather_prev_camera[0] = view_camera_pos[0];  // the camera has not moved: straight drops

  render_frame();
  const std::vector<sRecPrim> prims = recdrv_prims;
  ASSERT_FALSE(prims.empty());

  // The sky first: gradients and translucent bands of the course's textures, at depth 5000.
  sTexture *sky1 = load_texture("sky1", TEX_LEVEL), *cloud1 = load_texture("cloud1", TEX_LEVEL);
  size_t sky = 0;
  int gradients = 0, skylines = 0, clouds = 0;
  while (sky < prims.size() && prims[sky].vertices[0].z == 5000 && prims[sky].vertices[0].mode == 19) {
    const sRecPrim &q = prims[sky++];
    if (!q.texture) {
      gradients++;
      EXPECT_EQ(q.poly_mode, 0);
    } else {
      EXPECT_EQ(q.poly_mode, 1);
      skylines += q.texture == sky1->surface;
      clouds += q.texture == cloud1->surface;
    }
  }
  EXPECT_GE(gradients, 3);
  EXPECT_GE(skylines, 2);
  EXPECT_GE(clouds, 1);

  // Then exactly the records of the depth buckets, each drawn once, all inside the viewport.
  const size_t after_sky = prims.size() - sky;
  EXPECT_EQ(after_sky, static_cast<size_t>(polygon_count + quad_count + line_count));
  for (size_t i = sky; i < prims.size(); i++)
    for (const sVertex &v : prims[i].vertices) {
      EXPECT_GE(v.x, view_viewport.left) << i;
      EXPECT_LE(v.x, view_viewport.right) << i;
      EXPECT_GE(v.y, view_viewport.top) << i;
      EXPECT_LE(v.y, view_viewport.bottom) << i;
      EXPECT_GE(v.z, VIEW_NEAR_DISTANCE - 1) << i;
    }

  // The road and the grass lie where the course has them: on the ground (rising beyond the
  // slope's crease), over tiles of their surface; grass goes on beyond the walls.
  sTexture *road = load_texture("road", TEX_LEVEL), *grass = load_texture("grass", TEX_LEVEL);
  int roads = 0, grasses = 0;
  for (size_t i = sky; i < prims.size(); i++) {
    const sRecPrim &q = prims[i];
    if (!q.texture || (q.texture != road->surface && q.texture != grass->surface)) continue;
    (q.texture == road->surface ? roads : grasses)++;
    double sx = 0, sz = 0;
    for (const sVertex &v : q.vertices) {
      const sVector w = world_of(v);
      EXPECT_NEAR(w.y, 8 * sample_course_height(w.x >> 3, w.z >> 3), 16 + v.z / 64) << "ground polygon " << i;
      sx += w.x, sz += w.z;
    }
    const auto n = static_cast<double>(q.vertices.size());
    const int surface =
        sample_course_surface(static_cast<int32_t>(sx / n) >> 3, static_cast<int32_t>(sz / n) >> 3);
    // Grass also covers the land beyond the walls, off the course's ground (no surface there).
    if (q.texture == grass->surface && surface == 0) continue;
    EXPECT_EQ(surface, q.texture == road->surface ? SAMPLE_SURFACE_TRACK : SAMPLE_SURFACE_GRASS) << i;
  }
  EXPECT_GE(roads, 10);
  EXPECT_GE(grasses, 4);

  // The crate's faces (the "crate" texture) are drawn after everything beyond it, and lie on the
  // crate: x 8192 and z 0 give or take its half size of 1024, from the ground up to 2048.
  sTexture *crate = load_texture("crate", TEX_LEVEL);
  size_t crate_first = prims.size();
  int crate_faces = 0;
  int32_t crate_far = 0;
  for (size_t i = sky; i < prims.size(); i++) {
    const sRecPrim &q = prims[i];
    if (q.count < 3 || q.texture != crate->surface) continue;
    for (const sVertex &v : q.vertices) {
      const sVector w = world_of(v);
      EXPECT_NEAR(w.x, 8192, 1024 + 32) << i;
      EXPECT_NEAR(w.z, 0, 1024 + 32) << i;
      EXPECT_NEAR(w.y, 1024, 1024 + 32) << i;
    }
    crate_first = std::min(crate_first, i);
    crate_far = std::max(crate_far, max_z(q));
    crate_faces++;
  }
  ASSERT_GT(crate_faces, 0);
  for (size_t i = crate_first; i < prims.size(); i++)
    if (prims[i].count >= 3) {
      EXPECT_LE(min_z(prims[i]), crate_far + 512) << i;
    }

  // The particle: one quad of its texture, additive, drawn after the farther scenery.
  size_t particle_at = prims.size();
  for (size_t i = sky; i < prims.size(); i++)
    if (prims[i].count == 4 && prims[i].texture == spark->surface) particle_at = i;
  ASSERT_LT(particle_at, prims.size());
  const int32_t particle_z = max_z(prims[particle_at]);
  EXPECT_NEAR(particle_z, px - camera_.x, 512);
  EXPECT_EQ(prims[particle_at].poly_mode, 1);  // additive blending is off: translucent
  for (size_t i = particle_at; i < prims.size(); i++)
    if (prims[i].count >= 3) {
      EXPECT_LE(min_z(prims[i]), particle_z + 512) << i;
    }

  // The streak is a line in the nearest bucket; the five rain lines come after everything.
  const auto lines = recdrv_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].vertices[0].colour.red, 255);
  for (size_t i = prims.size() - 5; i < prims.size(); i++) {
    EXPECT_EQ(prims[i].count, 2) << i;
    EXPECT_EQ(prims[i].vertices[0].colour.red, 128) << i;
    EXPECT_EQ(prims[i].poly_mode, 3) << i;  // additive
  }
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
}

TEST_F(CourseFrameTest, SameCameraSameFrame) {
  place_crate(8192, 0);
  render_frame();
  const std::vector<sRecPrim> first = recdrv_prims;
  recdrv_clear();
  render_frame();
  ASSERT_EQ(recdrv_prims.size(), first.size());
  for (size_t i = 0; i < first.size(); i++) {
    ASSERT_EQ(recdrv_prims[i].count, first[i].count) << i;
    EXPECT_EQ(std::memcmp(recdrv_prims[i].vertices.data(), first[i].vertices.data(),
                          first[i].vertices.size() * sizeof(sVertex)),
              0)
        << i;
  }
}

}  // namespace
