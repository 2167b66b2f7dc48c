// The frame's triangle budget: shapes that may be left out wait, each marked in its bucket, until
// every object has drawn; then they are drawn nearest first into their marks while the records
// last, and the farthest that do not fit are left out of the frame whole.
#include <algorithm>
#include <climits>
#include <iterator>

#include "graphics/mesh.h"
#include "graphics/mesh_local.h"
#include "graphics/shape.h"

int mesh_shape_kept = 1;
int mesh_records_held;
int mesh_waiting_shapes_drawn;
int mesh_shapes_left_out;
int32_t mesh_left_out_depth = INT32_MAX;
int32_t mesh_waiting_drawn_depth = INT32_MIN;
int mesh_waiting_on;

namespace {

// A shape that waits: its mark in the bucket, what draw_mesh was given and the per-mesh settings
// in force then (the mesh's far distance too: objects sharing a mesh each set their own).
struct sWaitingShape {
  sPolyRecord mark;
  sShapeMesh *mesh;
  sVector position;
  sMatrix matrix;
  bool has_matrix;
  uint16_t far_distance;
  int32_t depth;
  sMeshState state;
  int32_t depth_bias;
  uint32_t overlay_mask;
  sTexture *overlay_textures[6];
};

sWaitingShape waiting[MESH_WAITING_MAX];
uint16_t order[MESH_WAITING_MAX];
int waiting_count;

void left_out(int32_t depth) {
  mesh_shapes_left_out++;
  mesh_left_out_depth = std::min(mesh_left_out_depth, depth);
}

// What is drawn at once and is not kept stops short of the records held for the kept shapes.
void set_polygon_limit() {
  polygon_limit =
      mesh_waiting_on && !mesh_shape_kept ? POLYGON_BUFFER_SIZE - mesh_records_held : POLYGON_BUFFER_SIZE;
}

}  // namespace

void mesh_keep_shapes(int kept) {
  mesh_shape_kept = kept;
  set_polygon_limit();
}

void mesh_hold_records(int records) {
  mesh_records_held = std::clamp(records, 0, POLYGON_BUFFER_SIZE);
  set_polygon_limit();
}

sPolyTriangle *poly_take_spare_triangles(int count) {
  const int limit = polygon_limit;
  polygon_limit = std::min(limit, POLYGON_BUFFER_SIZE - (mesh_waiting_on ? mesh_records_held : 0));
  sPolyTriangle *taken = poly_take_triangles(count);
  polygon_limit = limit;
  return taken;
}

void mesh_start_waiting() {
  mesh_waiting_on = 1;
  waiting_count = 0;
  mesh_waiting_shapes_drawn = mesh_shapes_left_out = 0;
  mesh_left_out_depth = INT32_MAX;
  mesh_waiting_drawn_depth = INT32_MIN;
  mesh_records_held = 0;
  mesh_keep_shapes(0);
}

void mesh_add_waiting_shape(sShapeMesh *mesh, const sVector *position, const sMatrix *matrix, int32_t depth,
                            int bucket) {
  if (waiting_count >= MESH_WAITING_MAX) {
    left_out(depth);
    return;
  }
  sWaitingShape &w = waiting[waiting_count++];
  w.mark.type = POLY_MARK;
  w.mesh = mesh;
  w.position = *position;
  w.has_matrix = matrix != nullptr;
  if (matrix) w.matrix = *matrix;
  w.far_distance = mesh->far_distance;
  w.depth = depth;
  w.state = mesh_state;
  w.depth_bias = mesh_depth_bias;
  w.overlay_mask = mesh_overlay_mask;
  std::copy(std::begin(mesh_overlay_textures), std::end(mesh_overlay_textures), w.overlay_textures);
  poly_link(&w.mark, bucket);
}

void mesh_shapes_draw_waiting() {
  mesh_waiting_on = 0;
  mesh_records_held = 0;
  mesh_keep_shapes(1);
  for (int i = 0; i < waiting_count; i++) order[i] = static_cast<uint16_t>(i);
  std::sort(order, order + waiting_count, [](uint16_t a, uint16_t b) {
    return waiting[a].depth != waiting[b].depth ? waiting[a].depth < waiting[b].depth : a < b;
  });
  bool full = false;
  for (int k = 0; k < waiting_count; k++) {
    sWaitingShape &w = waiting[order[k]];
    if (full) {
      left_out(w.depth);
      continue;
    }
    mesh_state = w.state;
    mesh_depth_bias = w.depth_bias;
    mesh_overlay_mask = w.overlay_mask;
    std::copy(std::begin(w.overlay_textures), std::end(w.overlay_textures), mesh_overlay_textures);
    w.mesh->far_distance = w.far_distance;
    const int used = polygon_count, refused = polygon_refused;
    sPolyRecord *const after = w.mark.next;
    poly_link_place = &w.mark;
    draw_mesh(w.mesh, &w.position, w.has_matrix ? &w.matrix : nullptr);
    poly_link_place = nullptr;
    if (polygon_refused != refused) {
      // A face found no record: the whole shape goes, and every farther one with it.
      polygon_count = used;
      w.mark.next = after;
      full = true;
      left_out(w.depth);
      continue;
    }
    mesh_waiting_shapes_drawn++;
    mesh_waiting_drawn_depth = std::max(mesh_waiting_drawn_depth, w.depth);
  }
  // A mesh shared by several objects keeps the far distance of the last that came, as when each
  // is drawn at once.
  for (int i = 0; i < waiting_count; i++) waiting[i].mesh->far_distance = waiting[i].far_distance;
  waiting_count = 0;
  mesh_state = {};
  mesh_depth_bias = 0;
  mesh_overlay_mask = 0;
}
