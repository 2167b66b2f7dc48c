// Shared set-up of the renderer tests (see mesh_fixture.h).
#include "mesh_fixture.h"

// Filled by record_polygon and record_line in draw order and emptied by each SetUp.
std::vector<DrawnPolygon> drawn;

namespace {

// The surface last passed to drv_select_texture, stamped onto every polygon or line recorded after
// it.
sSurface *selected_texture;
// The memory driver's own entry points, saved by SetUp before the recorders replace them.
int32_t (*memdrv_select)(sSurface *, int32_t);
void (*memdrv_polygon)(int32_t, const sVertex *);
void (*memdrv_line3d)(const sVertex *, const sVertex *);

// Forwards to the saved driver so the memory driver's call log still sees each selection.
int32_t record_select(sSurface *s, int32_t level) {
  selected_texture = s;
  return memdrv_select(s, level);
}
// The vertices are copied into the record, together with the texture and gfx_poly_mode current at
// this call.
void record_polygon(int32_t count, const sVertex *v) {
  drawn.push_back({std::vector<sVertex>(v, v + count), selected_texture, gfx_poly_mode, false});
  memdrv_polygon(count, v);
}
void record_line(const sVertex *a, const sVertex *b) {
  drawn.push_back({{*a, *b}, selected_texture, gfx_poly_mode, true});
  memdrv_line3d(a, b);
}

template <typename T>
size_t put(std::vector<uint8_t> &bytes, const T *data, size_t count) {
  // Rounds the write offset up to a multiple of 4; for example, a 10-byte image puts the next
  // array at 12. The returned offset is measured from the start of the image, which is where the
  // head sits.
  size_t at = (bytes.size() + 3) & ~size_t{3};
  bytes.resize(at + sizeof(T) * count);
  // An empty vector may have a null data(), so memcpy is skipped when there is nothing to copy.
  if (count) std::memcpy(bytes.data() + at, data, sizeof(T) * count);
  return at;
}

}  // namespace

TestMesh::TestMesh(const std::vector<sMeshVertex> &vertices, const std::vector<sMeshFace> &faces,
                   uint16_t radius, uint16_t far_distance) {
  std::vector<uint8_t> bytes(SHAPE_HEAD_SIZE, 0);
  sShapeMesh head{};
  head.vertex_count = static_cast<uint16_t>(vertices.size());
  head.face_count = static_cast<uint16_t>(faces.size());
  head.radius = radius;
  head.far_distance = far_distance;
  head.vertex_array = static_cast<int32_t>(put(bytes, vertices.data(), vertices.size()));
  head.face_array = static_cast<int32_t>(put(bytes, faces.data(), faces.size()));
  std::vector<uint8_t> order;
  // Face indices are stored as single bytes, followed by FACE_LIST_END.
  for (size_t i = 0; i < faces.size(); i++) order.push_back(static_cast<uint8_t>(i));
  order.push_back(FACE_LIST_END);
  int32_t list = static_cast<int32_t>(put(bytes, order.data(), order.size()));
  // Every face-order slot points at the same list.
  for (int32_t &o : head.face_order) o = list;
  // The head is copied in only after the puts, because its offset fields are known only then.
  std::memcpy(bytes.data(), &head, sizeof head);
  // Room for the centre arrays that set_centres may add.
  bytes.resize(((bytes.size() + 7) & ~size_t{7}) + 4 * faces.size() + 64);
  // Stored as 64-bit words so the image is 8-byte aligned; 100 bytes become 13 words, which is 104
  // bytes.
  storage_.assign((bytes.size() + 7) / 8, 0);
  std::memcpy(storage_.data(), bytes.data(), bytes.size());
}

void TestMesh::set_node(uint16_t flags, int32_t x, int32_t y, int32_t z) {
  mesh()->flags = flags;
  int32_t p[3] = {x, y, z};
  // The position goes in as three int32 values starting at byte 36 of the head.
  std::memcpy(reinterpret_cast<uint8_t *>(mesh()) + 36, p, sizeof p);
}

void TestMesh::link_next(TestMesh &next) {
  // A signed byte distance between the two heads, so both meshes must stay alive and unresized
  // while linked.
  mesh()->next =
      static_cast<int32_t>(reinterpret_cast<uint8_t *>(next.mesh()) - reinterpret_cast<uint8_t *>(mesh()));
}

void TestMesh::set_centres(const std::vector<int16_t> &x, const std::vector<int16_t> &z) {
  uint8_t *base = reinterpret_cast<uint8_t *>(storage_.data());
  size_t room = storage_.size() * 8;
  // Places the arrays 64 bytes before the end of the reserved room, 4 bytes per face. With 200
  // bytes and 3 faces, x sits at 124 to 130 and z at 130 to 136. centre_array[1] is left
  // untouched.
  size_t at = room - 64 - 4 * x.size();
  at &= ~size_t{3};
  std::memcpy(base + at, x.data(), 2 * x.size());
  std::memcpy(base + at + 2 * x.size(), z.data(), 2 * z.size());
  mesh()->centre_array[0] = static_cast<int32_t>(at);
  mesh()->centre_array[2] = static_cast<int32_t>(at + 2 * x.size());
}

sMeshFace make_face(uint8_t a, uint8_t b, uint8_t c, uint16_t colour, uint32_t texture, uint16_t flags) {
  sMeshFace f{};
  // -4096 is -1 in 4.12. The uv bytes put the corners at (0,0), (255,0) and (0,255).
  f.normal[2] = -4096;
  f.colour = colour;
  f.vertex[0] = a;
  f.vertex[1] = b;
  f.vertex[2] = c;
  const uint8_t uv[6] = {0, 0, 255, 0, 0, 255};
  std::memcpy(f.uv, uv, 6);
  f.flags = flags;
  f.texture = texture;
  return f;
}

void MeshTest::SetUp() {
  fatal_trap_install();
  // memdrv_install must come first, because the drv_ pointers saved next are the ones it sets.
  memdrv_install();
  memdrv_select = drv_select_texture;
  memdrv_polygon = drv_draw_polygon;
  memdrv_line3d = drv_draw_line3d;
  drv_select_texture = record_select;
  drv_draw_polygon = record_polygon;
  drv_draw_line3d = record_line;
  selected_texture = nullptr;
  memdrv_clear_calls();
  drawn.clear();
  fix_trig_init();
  fix_mat_depth = 0;
  fix_mat_reset();
  view_near_dist = VIEW_NEAR_DISTANCE;
  // The view distances are set before fix_set_viewport, so its projection report to the driver
  // carries them.
  view_far_dist = 204800;
  fix_set_viewport(0, 639, 0, 479);
  fix_set_view_centre(320, 240);
  fix_set_view_scale(2.0f);
  view_camera_pos[0] = {0, 0, 0};
  view_camera_matrix[0] = fix_identity;
  gfx_render_flags = 0x6CFF;
  gfx_poly_mode = 0;
  fog_on = 0;
  gfx_fog = {};
  mesh_state = {};
  mesh_depth_bias = 0;
  mesh_overlay_mask = 0;
  for (sTexture *&t : mesh_overlay_textures) t = nullptr;
  cloud_texture = blob_texture = nullptr;
  particle_blend_kind = 0;
  scenery_draw_distance[0] = 204800;
  reset_depth_buckets();
}

void MeshTest::TearDown() {
  view_far_dist = 0;
  fatal_trap_remove();
}

sTexture *MeshTest::make_texture(const char *name, uint16_t width, uint16_t flags) {
  auto surface = std::make_unique<sSurface>();
  surface->width = width;
  surface->height = width;
  surface->flags = flags;
  auto texture = std::make_unique<sTexture>();
  std::snprintf(texture->name, sizeof texture->name, "%s", name);
  texture->surface = surface.get();
  // The fixture owns the surface and texture, so the returned pointer lives as long as the test.
  surfaces_.push_back(std::move(surface));
  textures_.push_back(std::move(texture));
  return textures_.back().get();
}

std::vector<sPolyRecord *> MeshTest::bucket_records(int bucket) {
  std::vector<sPolyRecord *> out;
  // Starts after the bucket's own head and stops at a sentinel, so records from later buckets are
  // excluded.
  for (sPolyRecord *r = depth_chain[bucket].next; r && r->type != POLY_SENTINEL; r = r->next)
    out.push_back(r);
  return out;
}

std::vector<sPolyTriangle *> MeshTest::chain_triangles() {
  std::vector<sPolyTriangle *> out;
  // Walks the whole chain from bucket 0, past sentinels, and keeps only the triangle records.
  for (sPolyRecord *r = depth_chain[0].next; r; r = r->next)
    if (r->type == POLY_TRIANGLE) out.push_back(reinterpret_cast<sPolyTriangle *>(r));
  return out;
}
