// Shape meshes and shape sets: loading once per name, relocation and texture kinds, the checks
// that refuse damaged images, set members in level memory, copies, freeing and names.
#include "graphics/shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/fix.h"
#include "core/view.h"
#include "graphics/mesh_local.h"
#include "graphics/render.h"
#include "tests/geometry/geometry_fixture.h"

namespace {

class ShapeTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    texture_file("level", "quad");
    texture_file("level", "crate");
    texture_file("other", "quad", 0xFF102030u);
    // Static memory for the sets: a small level.
    sample_bsm b;
    b.nodes.push_back({});
    b.has_grid = false;
    ASSERT_NE(load_level_bytes(sample_bsm_bytes(b)), nullptr);
  }
  static int entries() { return mesh_list ? list_count(mesh_list) : 0; }
  static sMeshEntry *entry(int i) {
    sListNode *n = mesh_list->next;
    while (i--) n = n->next;
    return reinterpret_cast<sMeshEntry *>(n->data);
  }
};

// A crate-like mesh with every optional array, one textured face and distinct face-order lists.
sample_mesh full_mesh() {
  sample_mesh m = sample_box_mesh(64, 32, 16, 0x1234, "", 0, 32, 0);
  m.faces[3].texture = "quad";
  m.centres = true;
  m.vertex_normals = true;
  m.far_distance = 77;
  return m;
}

TEST_F(ShapeTest, LoadedMeshMatchesTheImage) {
  const sample_mesh want = full_mesh();
  write("level/box.sm", sample_sm_bytes(want));
  sShapeMesh *m = load_shape_mesh("box.sm", nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->vertex_count, 8);
  ASSERT_EQ(m->face_count, 12);
  EXPECT_EQ(m->far_distance, 77);
  EXPECT_EQ(m->radius, 92);  // sqrt(64^2 + 64^2 + 16^2) rounded up
  for (int v = 0; v < 8; v++) {
    EXPECT_EQ(shape_vertices(m)[v].x, want.vertices[static_cast<size_t>(v)][0]);
    EXPECT_EQ(shape_vertices(m)[v].y, want.vertices[static_cast<size_t>(v)][1]);
  }
  for (int f = 0; f < 12; f++) {
    const sMeshFace &face = shape_faces(m)[f];
    const sample_face &wf = want.faces[static_cast<size_t>(f)];
    EXPECT_EQ(face.normal[0], wf.normal[0]);
    EXPECT_EQ(face.vertex[2], wf.v[2]);
    EXPECT_EQ(face.colour, 0x1234);
    EXPECT_EQ(mesh_face_texture(&face) != nullptr, f == 3);
  }
  sTexture *t = mesh_face_texture(&shape_faces(m)[3]);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "quad");
  ASSERT_NE(shape_centres(m, 0), nullptr);
  ASSERT_NE(shape_centres(m, 2), nullptr);
  ASSERT_NE(shape_normals(m, 1), nullptr);
  // Every list names each face once and ends with 255.
  for (int n = 0; n < 8; n++) {
    const uint8_t *list = shape_face_order(m, n);
    int count = 0;
    while (list[count] != FACE_LIST_END) EXPECT_LT(list[count++], 12);
    EXPECT_EQ(count, 12);
  }
  ASSERT_EQ(entries(), 1);
  EXPECT_STREQ(entry(0)->name, "box.sm");
  EXPECT_EQ(entry(0)->flags, 0);
  EXPECT_EQ(entry(0)->image_size, sample_mesh_image(want).size());
}

TEST_F(ShapeTest, OneMeshPerNameWhateverTheCase) {
  write("level/box.sm", sample_sm_bytes(full_mesh()));
  sShapeMesh *a = load_shape_mesh("box.sm", nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(load_shape_mesh("BOX.SM", nullptr), a);
  EXPECT_EQ(load_shape_mesh("Box.Sm", other), a);  // found by name before any root is looked at
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(load_shape_mesh("absent.sm", nullptr), nullptr);
  EXPECT_EQ(load_shape_mesh("a_name_too_long.sm", nullptr), nullptr);
  EXPECT_EQ(entries(), 1);
}

TEST_F(ShapeTest, TexturesOfAnExplicitRootAreInGameTextures) {
  write("other/box.sm", sample_sm_bytes(full_mesh()));
  sShapeMesh *m = load_shape_mesh("box.sm", other);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(mesh_texture_root, nullptr);
  sTexture *t = mesh_face_texture(&shape_faces(m)[3]);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->surface, nullptr);
  const uint8_t *p = memdrv_level_pixels(t->surface, 0);
  const uint16_t from_other = static_cast<uint16_t>(p[0] | p[1] << 8);
  // The in-game list owns it: freeing that list drops it, and the level asks its own folder.
  free_textures(TEX_INGAME);
  sTexture *level = load_texture("quad", TEX_LEVEL);
  ASSERT_NE(level, nullptr);
  const uint8_t *q = memdrv_level_pixels(level->surface, 0);
  EXPECT_NE(static_cast<uint16_t>(q[0] | q[1] << 8), from_other);
  // The level root given explicitly loads level textures.
  write("level/box2.sm", sample_sm_bytes(full_mesh()));
  sShapeMesh *m2 = load_shape_mesh("box2.sm", level_root);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(mesh_face_texture(&shape_faces(m2)[3]), level);
}

// Damaged images: each case changes a valid .SM and must be refused like a missing file.
struct BadImage {
  const char *name;
  std::function<void(sample_bytes &)> change;  // the file: a u32 size, then the image at 4
};

TEST_F(ShapeTest, DamagedMeshesAreRefused) {
  const sample_bytes good = sample_sm_bytes(full_mesh());
  constexpr size_t I = 4;  // image start in the file
  const uint32_t faces = get32(good, I + 8);
  const BadImage cases[] = {
      {"empty file", [](sample_bytes &b) { b.clear(); }},
      {"size only", [](sample_bytes &b) { b.resize(4); }},
      {"size zero", [](sample_bytes &b) { set32(b, 0, 0); }},
      {"image shorter than its size", [](sample_bytes &b) { b.resize(b.size() - 1); }},
      {"size beyond any mesh", [](sample_bytes &b) { set32(b, 0, 0xFFFFFFFFu); }},
      {"image shorter than a head", [](sample_bytes &b) { b.resize(I + 80), set32(b, 0, 80); }},
      {"257 vertices", [](sample_bytes &b) { set16(b, I, 257); }},
      {"vertices outside", [](sample_bytes &b) { set32(b, I + 4, get32(b, 0) - 16); }},
      {"faces outside", [](sample_bytes &b) { set16(b, I + 2, 5000); }},
      {"faces misaligned", [faces](sample_bytes &b) { set32(b, I + 8, faces + 2); }},
      {"faces over the head", [](sample_bytes &b) { set32(b, I + 8, 40); }},
      {"corner past the vertex count", [faces](sample_bytes &b) { b[I + faces + 10] = 8; }},
      {"texture name outside", [faces](sample_bytes &b) { set32(b, I + faces + 20, get32(b, 0)); }},
      {"centres outside", [](sample_bytes &b) { set32(b, I + 24, get32(b, 0) - 2); }},
      {"normals misaligned", [](sample_bytes &b) { set32(b, I + 76, get32(b, I + 76) + 1); }},
      {"list outside", [](sample_bytes &b) { set32(b, I + 40, get32(b, 0)); }},
      {"list naming face 12", [](sample_bytes &b) { b[I + get32(b, I + 52)] = 12; }},
      {"list inside the faces", [faces](sample_bytes &b) { set32(b, I + 56, faces + 23); }},
      {"list without an end",
       [](sample_bytes &b) {
         const uint32_t last = get32(b, I + 68);
         for (uint32_t i = last; i < get32(b, 0); i++) b[I + i] = 1;
       }},
  };
  for (const BadImage &c : cases) {
    sample_bytes bytes = good;
    c.change(bytes);
    write("level/bad.sm", bytes);
    EXPECT_EQ(load_shape_mesh("bad.sm", nullptr), nullptr) << c.name;
    EXPECT_EQ(entries(), 0) << c.name;
    EXPECT_EQ(mesh_texture_root, nullptr);
  }
  write("level/bad.sm", good);
  EXPECT_NE(load_shape_mesh("bad.sm", nullptr), nullptr);
}

TEST_F(ShapeTest, SetMembersLiveInLevelMemory) {
  uint8_t *start = level_static_free;
  const sample_bytes set = sample_ss_bytes({{"crate", sample_crate_mesh()}, {"tree", sample_tree_mesh()}});
  write("level/course.ss", set);
  load_shape_set("course.ss", level_root);
  ASSERT_EQ(entries(), 2);
  EXPECT_STREQ(entry(0)->name, "crate.SM");
  EXPECT_EQ(entry(0)->flags, MESH_SET_MEMBER);
  EXPECT_EQ(entry(1)->image_size, sample_mesh_image(sample_tree_mesh()).size());
  // The images are the file's bytes in the static memory, which is claimed (rounded to 4).
  EXPECT_EQ(reinterpret_cast<uint8_t *>(entry(0)->mesh), start + get32(set, 16) + 4);
  EXPECT_EQ(level_static_free, start + ((set.size() + 3) & ~size_t{3}));
  sShapeMesh *crate = load_shape_mesh("Crate.sm", nullptr);
  ASSERT_EQ(crate, entry(0)->mesh);
  EXPECT_EQ(crate->vertex_count, 8);
  EXPECT_NE(mesh_face_texture(&shape_faces(crate)[0]), nullptr);
  // Freeing a member forgets it without returning its image to the pool.
  const size_t in_use = pool_stats.in_use;
  free_shape_mesh(crate, 0);
  EXPECT_EQ(entries(), 1);
  EXPECT_LT(pool_stats.in_use, in_use);  // only the entry went back
  EXPECT_GE(pool_stats.in_use + 64, in_use);
}

TEST_F(ShapeTest, MembersWithTheirOwnFileOrAlreadyLoadedAreSkipped) {
  write("level/tree.sm", sample_sm_bytes(full_mesh()));
  write("level/cone.sm", sample_sm_bytes(full_mesh()));
  sShapeMesh *cone = load_shape_mesh("CONE.SM", nullptr);
  write("level/course.ss",
        sample_ss_bytes(
            {{"crate", sample_crate_mesh()}, {"tree", sample_tree_mesh()}, {"cone", sample_tree_mesh()}}));
  load_shape_set("course.ss", level_root);
  ASSERT_EQ(entries(), 3);
  EXPECT_EQ(load_shape_mesh("cone.sm", nullptr), cone);
  sShapeMesh *tree = load_shape_mesh("tree.sm", nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->vertex_count, 8);  // the separate file's box, not the set's tree
  EXPECT_EQ(entry(2)->flags, 0);
  EXPECT_EQ(entry(1)->flags, MESH_SET_MEMBER);
}

TEST_F(ShapeTest, SampleCourseSetAndItsSeparateTree) {
  sFFBaseDir *sample = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ASSERT_NE(sample, nullptr);
  level_root = ff_open_root("levels\\england", sample);
  ASSERT_NE(level_root, nullptr);
  load_shape_set("england.SS", level_root);
  sShapeMesh *tree = load_shape_mesh("tree.sm", nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_GT(tree->vertex_count, sample_tree_mesh().vertices.size());  // the course's own, taller tree
  sShapeMesh *crate = load_shape_mesh("crate.sm", nullptr);
  ASSERT_NE(crate, nullptr);
  EXPECT_GE(reinterpret_cast<uint8_t *>(crate), level_buffer);
  EXPECT_LT(reinterpret_cast<uint8_t *>(crate), level_buffer + LEVEL_BUFFER_SIZE);
  sTexture *t = mesh_face_texture(&shape_faces(crate)[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "crate");
  ASSERT_NE(load_shape_mesh("cone.sm", nullptr), nullptr);
  // The in-game set and a tank set from their roots.
  sFFRoot *ingame = ff_open_root("ingame", sample);
  load_shape_set("INGAME.SS", ingame);
  for (const char *name : {"Cpara.sm", "Omine.sm", "emine.sm", "ufo_beam.sm", "homing.sm", "shield.sm",
                           "shadow.sm", "flame4.sm", "chevron.sm", "handsign.sm", "umbrella.sm"})
    EXPECT_NE(load_shape_mesh(name, ingame), nullptr) << name;
  EXPECT_EQ(load_shape_mesh("shadow.sm", ingame)->vertex_count, 4);
  // The power-up crates wear pictures of their own on every face (their shatter pieces are
  // those faces).
  for (const char *name :
       {"cshell", "cmine", "cemine", "chomer", "cconc", "cturbo", "cshield", "cufo", "cwarp"}) {
    sShapeMesh *m = load_shape_mesh((std::string(name) + ".sm").c_str(), ingame);
    ASSERT_NE(m, nullptr) << name;
    for (uint32_t f = 0; f < m->face_count; f++) {
      const sTexture *ft = mesh_face_texture(&shape_faces(m)[f]);
      ASSERT_NE(ft, nullptr) << name << " face " << f;
      EXPECT_STREQ(ft->name, name) << name << " face " << f;
    }
  }
  sFFRoot *bronze = ff_open_root("tanks\\bronze", sample);
  load_shape_set("TANKB.SS", bronze);
  for (const char *name : {"tgun.sm", "tltrack.sm", "trtrack.sm", "tfbottom.sm"})
    EXPECT_NE(load_shape_mesh(name, bronze), nullptr) << name;
  // Each team's hull, turret and distance model, painted in the team's own picture.
  for (int team = 1; team <= SAMPLE_TEAMS; team++)
    for (const char *part : {"tbody", "tturret", "tdist"}) {
      const std::string name = part + std::to_string(team) + ".sm";
      sShapeMesh *m = load_shape_mesh(name.c_str(), bronze);
      ASSERT_NE(m, nullptr) << name;
      const sTexture *paint = mesh_face_texture(&shape_faces(m)[0]);
      ASSERT_NE(paint, nullptr) << name;
      EXPECT_EQ(paint->name, sample_tank_paint_name(team)) << name;
    }
  EXPECT_NE(shape_normals(load_shape_mesh("tbody1.sm", bronze), 0), nullptr);
}

// The most triangle records the mesh takes, lying at the origin, drawn from a camera a few units
// away and above it, all round it, as a 640 x 480 view sees it in the middle and at its edges.
int most_records_in_view(sShapeMesh *m) {
  fix_trig_init();
  fix_mat_depth = 0;
  fix_mat_reset();
  view_near_dist = VIEW_NEAR_DISTANCE;
  view_far_dist = 204800;
  fix_set_viewport(0, 639, 0, 479);
  fix_set_view_centre(320, 240);
  fix_set_view_scale(2.0f);
  gfx_render_flags = 0x6CFF;
  fog_on = 0;
  mesh_state = {};
  int most = 0, views = 0;
  for (int step = 0; step < 32; step++)
    for (const double d : {2.0, 4.0, 8.0, 17.0})
      for (const double h : {1.0, 2.5, 6.0})
        for (const double aside : {0.0, 0.4, -0.4, 0.55}) {
          // The camera stands back from the mine along its line of sight (the matrix's third
          // row), looking down at it, then turns aside by a share of a radian.
          const double dist = std::hypot(d, h), pitch = std::atan2(h, d) / (2 * M_PI) * 65536;
          auto angle = [](double a) { return static_cast<int32_t>(a / (2 * M_PI) * 65536) & 0xFFFF; };
          sAngles a = {static_cast<int32_t>(pitch), angle(2 * M_PI * step / 32), 0};
          sMatrix cam;
          fix_mat_from_angles(&cam, &a);
          if (cam.m[7] > 0) {  // looking up: the other sign of pitch looks down
            a.x = -a.x;
            fix_mat_from_angles(&cam, &a);
          }
          const sVector at = {static_cast<int32_t>(-cam.m[6] * dist / 4),
                              static_cast<int32_t>(-cam.m[7] * dist / 4),
                              static_cast<int32_t>(-cam.m[8] * dist / 4)};
          a.y = angle(2 * M_PI * step / 32 + aside);
          fix_mat_from_angles(&cam, &a);
          set_view_camera(0, &at, &cam);
          reset_depth_buckets();
          m->far_distance = 36;
          const sVector p = {0, 0, 0};
          draw_mesh(m, &p, &fix_identity);
          views += polygon_count > 0;
          most = std::max(most, polygon_count);
        }
  EXPECT_GT(views, 32 * 4 * 3) << "the mesh was out of most views";
  return most;
}

// The mines are flat discs with a striped rim and a dome, not cubes; their collision box comes from
// their extents, which stay about a unit across. The chickens are birds: white bodies, red combs,
// feathered wings.
TEST_F(ShapeTest, SampleMinesAndChickensAreModelled) {
  sFFBaseDir *sample = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ASSERT_NE(sample, nullptr);
  level_root = ff_open_root("levels\\england", sample);
  sFFRoot *ingame = ff_open_root("ingame", sample);
  load_shape_set("INGAME.SS", ingame);
  constexpr uint32_t CUBE_FACES = 12;
  auto textures = [](const sShapeMesh *m) {
    std::vector<std::string> names;
    for (uint32_t f = 0; f < m->face_count; f++)
      if (const sTexture *t = mesh_face_texture(&shape_faces(m)[f])) names.push_back(t->name);
    return names;
  };
  for (const auto &[name, rim] : {std::pair{"Omine.sm", "mstripe"}, std::pair{"emine.sm", "estripe"}}) {
    sShapeMesh *m = load_shape_mesh(name, ingame);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_GT(m->face_count, CUBE_FACES) << name;
    // Four machines' mines, 120, may lie in view beside the tanks: each may cost the frame's
    // 5,000 triangle records at most 25, seen from all round, near and far, high and low, in
    // the middle of the view and across its edges.
    EXPECT_LE(most_records_in_view(m), 25) << name << ": 120 mines in view with the tanks";
    sVector lo, hi;
    mesh_bounds(m, &lo, &hi);
    EXPECT_LT(hi.y - lo.y, (hi.x - lo.x) / 2) << name << ": not flat";
    // As wide as the races were tuned with (the collision box comes from these extents): 96
    // units across, along both axes.
    for (int32_t e : {lo.x, lo.z, -hi.x, -hi.z}) EXPECT_EQ(e, -48) << name;
    const std::vector<std::string> t = textures(m);
    EXPECT_NE(std::find(t.begin(), t.end(), rim), t.end()) << name;
  }
  sShapeMesh *chicken = load_shape_mesh("chicken.sm", ingame);
  ASSERT_NE(chicken, nullptr);
  EXPECT_GT(chicken->face_count, CUBE_FACES);
  bool white = false, red = false;
  for (uint32_t f = 0; f < chicken->face_count; f++) {
    const uint16_t c = shape_faces(chicken)[f].colour;
    const int r = c >> 1 & 31, g = c >> 6 & 31, b = c >> 11 & 31;
    white |= r >= 28 && g >= 28 && b >= 28;
    red |= r >= 28 && g < 8 && b < 8;
  }
  EXPECT_TRUE(white);
  EXPECT_TRUE(red);
  const std::vector<std::string> t = textures(chicken);
  EXPECT_NE(std::find(t.begin(), t.end(), "feather"), t.end());
  sVector lo, hi;
  mesh_bounds(chicken, &lo, &hi);
  EXPECT_LE(hi.x - lo.x, 128);  // a unit long at most
}

// Damaged sets give no members and claim nothing.
TEST_F(ShapeTest, DamagedSetsGiveNoMembers) {
  const sample_bytes good = sample_ss_bytes({{"crate", sample_crate_mesh()}, {"tree", sample_tree_mesh()}});
  const uint32_t m0 = get32(good, 16), m1 = get32(good, 28);
  const BadImage cases[] = {
      {"empty", [](sample_bytes &b) { b.clear(); }},
      {"header cut", [](sample_bytes &b) { b.resize(6); }},
      {"count past the file", [](sample_bytes &b) { set32(b, 4, 100000); }},
      {"keep beyond the file", [](sample_bytes &b) { set32(b, 0, static_cast<uint32_t>(b.size() + 4)); }},
      {"keep short of a member", [m1](sample_bytes &b) { set32(b, 0, m1 + 8); }},
      {"member outside", [](sample_bytes &b) { set32(b, 28, static_cast<uint32_t>(b.size())); }},
      {"member misaligned", [m1](sample_bytes &b) { set32(b, 28, m1 + 2); }},
      {"member over the table", [](sample_bytes &b) { set32(b, 16, 12); }},
      {"members overlap", [m0](sample_bytes &b) { set32(b, 28, m0); }},
      {"member size past the file", [m1](sample_bytes &b) { set32(b, m1, 0x7FFFFFF0u); }},
      {"member image damaged", [m1](sample_bytes &b) { set16(b, m1 + 4, 300); }},
      {"member name with a path", [](sample_bytes &b) { b[10] = '/'; }},
  };
  for (const BadImage &c : cases) {
    sample_bytes bytes = good;
    c.change(bytes);
    write("level/bad.ss", bytes);
    uint8_t *free_before = level_static_free;
    load_shape_set("bad.ss", level_root);
    EXPECT_EQ(entries(), 0) << c.name;
    EXPECT_EQ(level_static_free, free_before) << c.name;
  }
  load_shape_set("absent.ss", level_root);
  EXPECT_EQ(entries(), 0);
  write("level/good.ss", good);
  load_shape_set("good.ss", level_root);
  EXPECT_EQ(entries(), 2);
}

TEST_F(ShapeTest, SetBeforeAnyLevelIsFatal) {
  write("level/good.ss", sample_ss_bytes({{"crate", sample_crate_mesh()}}));
  forget_level();
  EXPECT_EQ(fatal_text_of([&] { load_shape_set("good.ss", level_root); }),
            "static_level_alloc cannot be called after level loading");
  EXPECT_EQ(fatal_text_of([&] { load_shape_set("absent.ss", level_root); }), "");
}

TEST_F(ShapeTest, CopiesFromThePoolAndFromLevelMemory) {
  write("level/box.sm", sample_sm_bytes(full_mesh()));
  sShapeMesh *src = load_shape_mesh("box.sm", nullptr);
  ASSERT_NE(src, nullptr);
  const uint32_t image = entry(0)->image_size;
  uint32_t free_size = 0;
  sShapeMesh *copy = copy_shape_mesh("box.sm", nullptr, &free_size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(free_size, (image + 511) / 512 * 512);
  EXPECT_EQ(std::memcmp(copy, src, image), 0);
  // The copy's arrays are its own; its textures are shared.
  EXPECT_EQ(reinterpret_cast<uint8_t *>(shape_vertices(copy)) - reinterpret_cast<uint8_t *>(copy),
            reinterpret_cast<uint8_t *>(shape_vertices(src)) - reinterpret_cast<uint8_t *>(src));
  shape_vertices(copy)[0].y = 999;
  EXPECT_NE(shape_vertices(src)[0].y, 999);
  EXPECT_EQ(mesh_face_texture(&shape_faces(copy)[3]), mesh_face_texture(&shape_faces(src)[3]));
  char name[16];
  shape_mesh_name(copy, name);
  EXPECT_STREQ(name, "nil");
  free_shape_mesh(copy, free_size);

  level_static_mode = 1;
  uint8_t *free_before = level_static_free;
  sShapeMesh *fixed = copy_shape_mesh("BOX.SM", nullptr, &free_size);
  EXPECT_EQ(free_size, MESH_STATIC_COPY);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(fixed), free_before);
  EXPECT_EQ(level_static_free, free_before + ((image + 3) & ~3u));
  const size_t in_use = pool_stats.in_use;
  free_shape_mesh(fixed, MESH_STATIC_COPY);  // releases nothing
  EXPECT_EQ(pool_stats.in_use, in_use);
  EXPECT_EQ(entries(), 1);
}

TEST_F(ShapeTest, CopyAndFreeFatalTexts) {
  EXPECT_EQ(fatal_text_of([] { copy_shape_mesh("absent.sm", nullptr, nullptr); }),
            "Trying to copy a copy of a shape (absent.sm). Not a very good idea my son.");
  write("level/box.sm", sample_sm_bytes(full_mesh()));
  ASSERT_NE(load_shape_mesh("box.sm", nullptr), nullptr);
  entry(0)->flags |= MESH_UNRESOLVED;
  EXPECT_EQ(fatal_text_of([] { copy_shape_mesh("box.sm", nullptr, nullptr); }),
            "Trying to copy unresolved shape mesh - please call copy_shape_mesh later!");
  entry(0)->flags = 0;
  alignas(8) uint8_t loose[64] = {};
  EXPECT_EQ(fatal_text_of([&] { free_shape_mesh(reinterpret_cast<sShapeMesh *>(loose), 0); }),
            "Don't know how much to free in free_shape_mesh!");
}

TEST_F(ShapeTest, FreeingEveryMeshKeepsTheKeptOnes) {
  // The list and the textures the meshes name stay: take them first.
  EXPECT_EQ(load_shape_mesh("absent.sm", nullptr), nullptr);
  ASSERT_NE(load_texture("quad", TEX_LEVEL), nullptr);
  ASSERT_NE(load_texture("crate", TEX_LEVEL), nullptr);
  const size_t in_use = pool_stats.in_use;
  write("level/a.sm", sample_sm_bytes(full_mesh()));
  write("level/b.sm", sample_sm_bytes(sample_crate_mesh()));
  write("level/c.sm", sample_sm_bytes(sample_tree_mesh()));
  sShapeMesh *a = load_shape_mesh("a.sm", nullptr);
  sShapeMesh *b = load_shape_mesh("b.sm", nullptr);
  ASSERT_NE(load_shape_mesh("c.sm", nullptr), nullptr);
  entry(1)->flags |= MESH_KEPT;
  free_shape_meshes();
  ASSERT_EQ(entries(), 1);
  EXPECT_EQ(entry(0)->mesh, b);
  EXPECT_EQ(load_shape_mesh("b.sm", nullptr), b);
  EXPECT_NE(load_shape_mesh("a.sm", nullptr), nullptr);  // loaded anew
  (void)a;
  entry(0)->flags = 0;
  free_shape_meshes();
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(pool_stats.in_use, in_use);
}

TEST_F(ShapeTest, NamesWithoutExtension) {
  write("level/Crate.sm", sample_sm_bytes(sample_crate_mesh()));
  write("level/longname9.sm", sample_sm_bytes(sample_crate_mesh()));
  write("level/noext", sample_sm_bytes(sample_crate_mesh()));
  char name[16];
  shape_mesh_name(load_shape_mesh("Crate.sm", nullptr), name);
  EXPECT_STREQ(name, "Crate");
  shape_mesh_name(load_shape_mesh("longname9.sm", nullptr), name);
  EXPECT_STREQ(name, "longname");
  shape_mesh_name(load_shape_mesh("noext", nullptr), name);
  EXPECT_STREQ(name, "noext");
  shape_mesh_name(nullptr, name);
  EXPECT_STREQ(name, "nil");
}

}  // namespace
