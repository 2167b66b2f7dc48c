// Frame rendering and the draw lists: start-up, the order of a 3-D frame and of a custom frame,
// the skipped frames, MSG_DRAW for the special list, the standard list's meshes with their own
// draw distances, and the fatal texts of broken list entries.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"
#include "render_fixture.h"
#include "tools/sample/sample.h"

namespace {

std::vector<std::string> events;  // what the hooks and handlers saw, in order
std::vector<uint32_t> drawn_ids;

void overlay() {
  events.push_back("overlay");
  draw_rect(1, 1, 2, 2, 11, 22, 33, 0);
}
void custom() {
  events.push_back("custom");
  sSprite s = {};
  s.z = 8192;
  s.width = s.height = 100;
  s.kind = -1;
  draw_sprite3d(&s);
}
int on_draw(uint32_t id, intptr_t, intptr_t) {
  drawn_ids.push_back(id);
  return 0;
}

// The frame's budget: what each object's drawing took and was refused, the object whose shapes
// are kept and the records held for it.
struct ObjectTake {
  int before = 0, records = 0, refused = 0, sprites = 0;
};
std::map<uint32_t, ObjectTake> takes;
uint32_t kept_object = 0;
int kept_object_records = 0;
sShapeMesh *kept_object_mesh = nullptr;

int kept_records(uint32_t id) { return id == kept_object ? kept_object_records : -1; }

// Draws, as sprites and particles are, what may be left out: rotated sprites across the view's
// left edge (each cut there into triangle records) until one is refused. The kept object draws
// its mesh.
int take_records(uint32_t id, intptr_t, intptr_t) {
  ObjectTake &t = takes[id];
  t.before = polygon_count;
  const int refused = polygon_refused;
  if (id == kept_object) {
    const sVector at = {0, 0, 8192};
    draw_mesh(kept_object_mesh, &at, &fix_identity);
  } else {
    sSprite s = {};
    s.x = -640 * 8;
    s.z = 8192;
    s.width = s.height = 1000;
    s.angle = 8192;
    s.kind = -1;
    while (t.sprites < 5000 && polygon_refused == refused && draw_sprite3d(&s)) t.sprites++;
  }
  t.records = polygon_count - t.before;
  t.refused = polygon_refused - refused;
  return 0;
}

class FrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ff_init();
    sym_init();
    objects_init();
    objects_init_world();
    drawer_ = class_create(CLASS_GAME_RECORD_SIZE, "Drawer", sizeof(sWorldData), world_class);
    class_add_method(drawer_, MSG_DRAW, 1, on_draw);
    reset_draw_lists();
    events.clear();
    drawn_ids.clear();
    app_active = 1;
    recdrv_clear();
  }
  void TearDown() override {
    list_destroy(special_draw_list);
    list_destroy(standard_draw_list);
    special_draw_list = standard_draw_list = nullptr;
    render_overlay_hook = render_custom_hook = nullptr;
    render_kept_records_hook = nullptr;
    scenery_shape_list = nullptr;
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    common_root = ingame_root = nullptr;
    ff_shutdown();
    RenderTest::TearDown();
  }
  // A box mesh built in memory and relocated (untextured), kept by the fixture.
  sShapeMesh *box(int half) {
    const sample_bytes image = sample_mesh_image(sample_box_mesh(half, half, half, face_colour(20, 10, 5)));
    auto &storage = meshes_.emplace_back((image.size() + 7) / 8);
    std::memcpy(storage.data(), image.data(), image.size());
    auto *mesh = reinterpret_cast<sShapeMesh *>(storage.data());
    EXPECT_TRUE(relocate_shape_mesh(mesh, static_cast<uint32_t>(image.size())));
    return mesh;
  }
  // n faces over one triangle, drawn from both sides, relocated and kept by the fixture.
  sShapeMesh *faces(int n) {
    sample_mesh m;
    m.vertices = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
    m.far_distance = 200;
    for (int i = 0; i < n; i++) sample_add_face(m, 0, 1, 2, face_colour(20, 10, 5), "", FACE_DOUBLE_SIDED);
    const sample_bytes image = sample_mesh_image(m);
    auto &storage = meshes_.emplace_back((image.size() + 7) / 8);
    std::memcpy(storage.data(), image.data(), image.size());
    auto *mesh = reinterpret_cast<sShapeMesh *>(storage.data());
    EXPECT_TRUE(relocate_shape_mesh(mesh, static_cast<uint32_t>(image.size())));
    return mesh;
  }
  // A course of one scenery node 8 units ahead: n faces over one triangle, drawn from both sides.
  sShapeMesh *course(int n) {
    constexpr size_t vertices_at = 88, faces_at = vertices_at + 3 * sizeof(sMeshVertex);
    auto &storage = meshes_.emplace_back((faces_at + n * sizeof(sMeshFace) + 7) / 8);
    auto *bytes = reinterpret_cast<uint8_t *>(storage.data());
    sShapeMesh head{};
    head.vertex_count = 3;
    head.face_count = static_cast<uint16_t>(n);
    head.vertex_array = vertices_at;
    head.face_array = faces_at;
    head.radius = 150;
    std::memcpy(bytes, &head, sizeof head);
    const int32_t position[3] = {0, 0, 1024};  // renderer units
    std::memcpy(bytes + 36, position, sizeof position);
    const sMeshVertex corners[3] = {{-100, -100, 0, 0}, {100, -100, 0, 0}, {0, 100, 0, 0}};
    std::memcpy(bytes + vertices_at, corners, sizeof corners);
    sMeshFace face{};
    face.normal[2] = -4096;
    face.colour = face_colour(5, 10, 20);
    face.vertex[1] = 1;
    face.vertex[2] = 2;
    face.flags = FACE_DOUBLE_SIDED;
    for (int i = 0; i < n; i++) std::memcpy(bytes + faces_at + i * sizeof face, &face, sizeof face);
    return reinterpret_cast<sShapeMesh *>(bytes);
  }
  uint32_t object(sShapeMesh *mesh, sVector at, int16_t distance, int16_t sort = 0) {
    const uint32_t id = new_object(drawer_);
    sWorldData *w = world_data(id);
    w->base.x = at.x, w->base.y = at.y, w->base.z = at.z;
    w->mesh = mesh;
    w->draw_distance = distance;
    w->sort_pos = sort;
    return id;
  }
  // The operations of the memory driver's log, without the ones that only report state.
  static std::vector<std::string> ops() {
    std::vector<std::string> out;
    for (const sMemCall &c : memdrv_calls) out.push_back(c.op);
    return out;
  }
  sClass *drawer_ = nullptr;
  std::vector<std::vector<uint64_t>> meshes_;
};

TEST_F(FrameTest, StartUpGivesEmptyListsAndTheFarDistance) {
  EXPECT_EQ(list_count(special_draw_list), 0);
  EXPECT_EQ(list_count(standard_draw_list), 0);
  EXPECT_EQ(view_far_dist, 204800);
  sParticle p = {};
  add_particle(&p);
  render_custom_hook = custom;
  split_screen = 1;
  list_insert_before(5, special_draw_list);
  reset_draw_lists();
  EXPECT_EQ(list_count(special_draw_list), 0);
  EXPECT_EQ(render_custom_hook, nullptr);
  EXPECT_EQ(particle_count, 0);
  EXPECT_EQ(split_screen, 0);
}

TEST_F(FrameTest, EmptyFrameClearsDrawsOverlayThenTint) {
  render_overlay_hook = overlay;
  set_screen_tint(1, 0, 0, 77, 200, 100, 50);
  set_screen_tint(1, 1, 0, 99, 1, 1, 1);  // view 1's tint is never drawn here
  render_frame();
  const auto o = ops();
  ASSERT_FALSE(o.empty());
  EXPECT_EQ(memdrv_calls_of("clear").at(0).args[0], 0xFF000000);
  EXPECT_EQ(events, std::vector<std::string>{"overlay"});
  // The last two polygons: the overlay's rectangle, then the tint over the viewport.
  const auto p = recdrv_polygons();
  ASSERT_GE(p.size(), 2u);
  const sRecPrim &rect = p[p.size() - 2], &tint = p.back();
  EXPECT_EQ(rect.vertices[0].colour.red, 11);
  EXPECT_EQ(tint.vertices[0].colour.alpha, 77);
  EXPECT_EQ(tint.vertices[0].colour.red, 200);
  EXPECT_EQ(tint.vertices[2].x, view_viewport.right);
  for (const sRecPrim &q : p) EXPECT_NE(q.vertices[0].colour.alpha, 99) << "view 1's tint";
  // The frame ends with no texture and 2-D drawing; it does not present.
  EXPECT_EQ(memdrv_calls_of("select_texture").back().args[0], 0);
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
  EXPECT_EQ(memdrv_count("present"), 0);
  // The clear comes first of all drawing.
  size_t first_draw = 0;
  while (first_draw < o.size() && o[first_draw] != "draw_polygon") first_draw++;
  size_t clear_at = 0;
  while (clear_at < o.size() && o[clear_at] != "clear") clear_at++;
  EXPECT_LT(clear_at, first_draw);
}

TEST_F(FrameTest, FramesAreSkippedWhenInactiveOrLost) {
  render_overlay_hook = overlay;
  gfx_screen_flags = GFX_CFG_FULLSCREEN;
  app_active = 0;
  render_frame();
  render_custom_frame();
  EXPECT_TRUE(memdrv_calls.empty());
  gfx_screen_flags = 0;
  recdrv_restore_result = 0;
  render_frame();
  render_custom_frame();
  EXPECT_EQ(ops(), (std::vector<std::string>{"restore_surfaces", "restore_surfaces"}));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
}

TEST_F(FrameTest, CustomFrameDoesNotClearAndFlushesAfterTheOverlay) {
  render_custom_hook = custom;
  render_overlay_hook = overlay;
  render_custom_frame();
  EXPECT_EQ(memdrv_count("clear"), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"custom", "overlay"}));
  // The overlay draws at once; the custom hook's sprite waits in its bucket for the flush.
  const auto p = recdrv_polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].vertices[0].colour.red, 11);
  EXPECT_EQ(p[1].vertices[0].z, 8192);
  EXPECT_EQ(gfx_scene_state, SCENE_2D);
}

TEST_F(FrameTest, SpecialListObjectsDrawThemselvesInOrder) {
  const uint32_t a = new_object(drawer_), b = new_object(drawer_);
  list_insert_before(b, special_draw_list);
  list_insert_before(a, special_draw_list);
  render_frame();
  EXPECT_EQ(drawn_ids, (std::vector<uint32_t>{b, a}));
  EXPECT_EQ(list_count(special_draw_list), 2);  // the renderer never removes an id
}

TEST_F(FrameTest, BrokenListEntriesAreFatal) {
  list_insert_before(4321, special_draw_list);
  EXPECT_EQ(fatal_text_of([] { render_frame(); }), "NULL pointer in special_draw_list");
  list_clear(special_draw_list);
  const uint32_t shapeless = object(nullptr, {0, 0, 8192}, 100);
  list_insert_before(shapeless, standard_draw_list);
  EXPECT_EQ(fatal_text_of([] { render_frame(); }), "NULL pointer in standard_draw_list");
  list_clear(standard_draw_list);
  list_insert_before(4321, standard_draw_list);
  EXPECT_EQ(fatal_text_of([] { render_frame(); }), "NULL pointer in standard_draw_list");
}

TEST_F(FrameTest, SharedMeshTakesEachObjectsDrawDistance) {
  sShapeMesh *mesh = box(64);
  // Both 40 units ahead, one left and one right of the centre line; only the left one may be
  // seen from that far.
  const uint32_t left = object(mesh, {-8192, 0, 40960}, 100);
  const uint32_t right = object(mesh, {8192, 0, 40960}, 10);
  list_insert_before(left, standard_draw_list);
  list_insert_before(right, standard_draw_list);
  render_frame();
  const auto p = recdrv_polygons();
  int boxes = 0;
  for (const sRecPrim &prim : p) {
    if (prim.vertices[0].z != 40960 - 512 && prim.vertices[0].z != 40960 + 512) continue;
    boxes++;
    for (const sVertex &v : prim.vertices) EXPECT_LT(v.x, view_centre.x4);
  }
  EXPECT_GT(boxes, 0);
  EXPECT_EQ(mesh->far_distance, 10);  // copied in before each draw: the last object's
  // A nearer distance for the left one hides it in the next frame.
  world_data(left)->draw_distance = 10;
  recdrv_clear();
  render_frame();
  for (const sRecPrim &prim : recdrv_polygons()) EXPECT_NE(prim.vertices[0].z, 40960 - 512);
}

// A course whose view alone takes more than half the frame's records: the sprites of an object
// whose shapes may be left out still take what is free, short of the records held for a kept
// object still to draw; that one draws whole, and what it did not take goes to the objects after
// it.
TEST_F(FrameTest, SpritesTakeWhatTheKeptObjectsStillToDrawLeaveFree) {
  scenery_shape_list = course(2600);
  kept_object_mesh = faces(200);
  sClass *taker = class_create(CLASS_GAME_RECORD_SIZE, "Taker", sizeof(sWorldData), world_class);
  class_add_method(taker, MSG_DRAW, 1, take_records);
  const uint32_t before = new_object(taker), kept = new_object(taker), after = new_object(taker);
  for (uint32_t id : {before, kept, after}) list_insert_before(id, special_draw_list);
  kept_object = kept;
  kept_object_records = 300;  // it can take 300 and takes 200
  render_kept_records_hook = kept_records;
  takes.clear();
  render_frame();

  EXPECT_EQ(takes[before].before, 2600) << "the course's records";
  EXPECT_GT(takes[before].sprites, 0)
      << "sprites dropped with " << POLYGON_BUFFER_SIZE - 2600 << " records free";
  EXPECT_EQ(takes[before].before + takes[before].records, POLYGON_BUFFER_SIZE - 1 - 300)
      << "the sprites took the records held for the kept object";
  EXPECT_EQ(takes[kept].records, 200);
  EXPECT_EQ(takes[kept].refused, 0) << "the kept object lost faces";
  EXPECT_GT(takes[after].sprites, 0);
  EXPECT_EQ(polygon_count, POLYGON_BUFFER_SIZE - 1);
  EXPECT_EQ(mesh_records_held, 0);
  EXPECT_EQ(mesh_shapes_left_out, 0);
}

}  // namespace
