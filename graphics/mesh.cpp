// The mesh renderer: draw_mesh for shape meshes and draw_scenery_shapes for the level's scenery
// chain cull against the view, transform every vertex into camera space, cull faces, colour,
// fog and store them as triangle records in their depth buckets, with the damage-overlay,
// highlight and cloud-shadow passes. Faces crossing the view's edges go to the clipper.
#include "graphics/mesh.h"

#include "core/cmdline.h"
#include "core/view.h"
#include "graphics/clip.h"
#include "graphics/gfx.h"
#include "graphics/mesh_local.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"

// ---- per-mesh settings and working arrays ------------------------------------------------------
int32_t mesh_depth_bias;             // signed bucket bias of the next mesh
uint32_t mesh_overlay_mask;          // overlay regions of the next mesh
sTexture *mesh_overlay_textures[6];  // overlay texture per region
sTexture *cloud_texture;             // "cloudy" of the course
sTexture *blob_texture;              // "blob" of the course
sVector mesh_cloud_offset;           // cloud-plane offsets of the scenery node being drawn
sVector mesh_camera[MESH_MAX_VERTICES];
sVertex mesh_vertex[MESH_MAX_VERTICES];
uint8_t mesh_outcode[MESH_MAX_VERTICES];
sMeshState mesh_state;

namespace {

// Near and far limits of the outcodes in camera space (distance with low 3 bits cleared, << 9);
// the near limit is the same for every mesh and particle (mesh_near_limit_of_view).
int32_t mesh_near_limit, mesh_far_limit;

// Environment texture coordinates per vertex (u, v 16 bits each).
uint16_t mesh_env_uv[MESH_MAX_VERTICES][2];

using meshw::add;
using meshw::sub;

// billboard_table[k] = k x the camera's horizontal x axis >> 6 (renderer units); [0] stays 0.
sVector billboard_table[16];

// Scenery chains are checked when the geometry is read; this only bounds a walk.
constexpr int MAX_SCENERY_NODES = 1 << 16;
// Face-order lists end with 255; a list is never longer than the faces a byte can name.
constexpr int MAX_FACE_LIST = 256;

enum EmitMode { EMIT_PLAIN, EMIT_CLIPPED, EMIT_PLANE };

// The far limit in camera space of an effective far distance.
int32_t far_limit_of(int32_t far_dist) { return meshw::shl(far_dist & ~7, 9); }

int32_t min_far(int32_t far_dist) { return far_dist < view_far_dist ? far_dist : view_far_dist; }

// Transforms one vertex (mesh coordinates) into the working arrays at index i: camera space,
// depth, white, fog, and the projection with or without outcodes.
void place_vertex(int i, int32_t x, int32_t y, int32_t z, int is_object, int outcodes) {
  const sMatrix *m = fix_mat_current;
  sVector &cam = mesh_camera[i];
  if (is_object) {
    cam = {add(meshw::dot(x, y, z, m->m[0], m->m[3], m->m[6]), m->trans.x),
           add(meshw::dot(x, y, z, m->m[1], m->m[4], m->m[7]), m->trans.y),
           add(meshw::dot(x, y, z, m->m[2], m->m[5], m->m[8]), m->trans.z)};
  } else {
    // Scenery vertices are relative to their node: move to the camera first, then rotate.
    const sVector &p = mesh_state.node_pos;
    const sVector &c = view_camera_pos[0];
    int32_t rx = sub(add(x, p.x), c.x), ry = sub(add(y, p.y), c.y), rz = sub(add(z, p.z), c.z);
    cam = {meshw::dot(rx, ry, rz, m->m[0], m->m[3], m->m[6]),
           meshw::dot(rx, ry, rz, m->m[1], m->m[4], m->m[7]),
           meshw::dot(rx, ry, rz, m->m[2], m->m[5], m->m[8])};
  }
  sVertex &v = mesh_vertex[i];
  v = {};
  v.z = cam.z >> 9;
  v.colour = {255, 255, 255, 255};
  v.specular = SPECULAR_BLACK;
  vertex_fog(&v);
  uint8_t out = 0;
  if (outcodes && cam.z < mesh_near_limit) {
    out = OUT_NEAR;
  } else {
    const int32_t q = view_depth_divisor(cam.z);
    v.x = view_screen_x(cam.x, q);
    v.y = view_screen_y(cam.y, q);
    if (outcodes) {
      if (cam.z > mesh_far_limit) out |= OUT_FAR;
      if (v.x < view_viewport.left || v.x > view_viewport.right) out |= OUT_X;
      if (v.y < view_viewport.top || v.y > view_viewport.bottom) out |= OUT_Y;
    }
  }
  mesh_outcode[i] = out;
}

// Environment coordinates of every vertex from its normal through the matrix's rotation.
void env_map_uv(const sShapeMesh *mesh, const sMatrix *m, int count) {
  const int16_t *nx = shape_normals(mesh, 0), *ny = shape_normals(mesh, 1), *nz = shape_normals(mesh, 2);
  for (int i = 0; i < count; i++) {
    if (!nx || !ny || !nz) {
      mesh_env_uv[i][0] = mesh_env_uv[i][1] = 32768;
      continue;
    }
    int32_t u = meshw::dot(nx[i], ny[i], nz[i], m->m[0], m->m[1], m->m[2]) >> 9;
    int32_t v = meshw::dot(nx[i], ny[i], nz[i], m->m[6], m->m[7], m->m[8]) >> 9;
    mesh_env_uv[i][0] = static_cast<uint16_t>(add(u, 32768));
    mesh_env_uv[i][1] = static_cast<uint16_t>(add(v, 32768));
  }
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Slot of the overlay texture: the number of the region byte's highest set bit of the six.
int overlay_slot(uint8_t region) {
  int slot = 0;
  for (int b = 0; b < 6; b++)
    if (region & (1 << b)) slot = b;
  return slot;
}

// Overlay texture coordinates (16 bits) of a vertex from its mesh coordinates.
void overlay_uv(uint8_t region, const sMeshVertex &p, int32_t *u, int32_t *v) {
  *u = clamp((region & 0x03) ? 256 * p.z : 256 * p.x, -32768, 32767) + 32768;
  *v = clamp((region & 0x0C) ? 256 * p.z : 512 * p.y, -32768, 32767) + 32768;
}

// The same mapping as texture bytes, for a face that goes to the clipper.
void overlay_face_uv(uint8_t region, const sMeshVertex *verts, const uint8_t *index, uint8_t *uv) {
  for (int c = 0; c < 3; c++) {
    const sMeshVertex &p = verts[index[c]];
    uv[2 * c] = static_cast<uint8_t>(clamp((region & 0x03) ? p.z : p.x, -128, 127) + 128);
    uv[2 * c + 1] = static_cast<uint8_t>(clamp((region & 0x0C) ? p.z : 2 * p.y, -128, 127) + 128);
  }
}

// Rebuilds the three corners of a billboard face around its centre, facing the camera.
void billboard_face(const sShapeMesh *mesh, int f, const sMeshFace &face, int k, int is_object,
                    int outcodes) {
  const int16_t *cx = shape_centres(mesh, 0), *cz = shape_centres(mesh, 2);
  if (!cx || !cz) return;  // a billboard without centres keeps its corners
  const sMeshVertex *verts = shape_vertices(mesh);
  const sVector &d = billboard_table[k];
  const int32_t x = cx[f], z = cz[f];
  const int32_t sx[3] = {-1, 1, (face.flags & FACE_BILLBOARD_FLIP) ? -1 : 1};
  for (int c = 0; c < 3; c++) {
    const int i = face.vertex[c];
    place_vertex(i, add(x, sx[c] * d.x), verts[i].y, add(z, sx[c] * d.z), is_object, outcodes);
  }
}

// Sends a face and its passes to the clipper; the passes first, so that the main polygons are
// drawn before them.
void clip_face_with_passes(const sShapeMesh *mesh, const sMeshFace &face, int bucket, int is_object,
                           const sMeshPlane *plane, bool overlay, bool highlight) {
  const sVector *corners[3] = {&mesh_camera[face.vertex[0]], &mesh_camera[face.vertex[1]],
                               &mesh_camera[face.vertex[2]]};
  if (highlight) {
    uint8_t uv[6];
    for (int c = 0; c < 3; c++) {
      uv[2 * c] = static_cast<uint8_t>(mesh_env_uv[face.vertex[c]][0] >> 8);
      uv[2 * c + 1] = static_cast<uint8_t>(mesh_env_uv[face.vertex[c]][1] >> 8);
    }
    clip_face_core(corners, &face, uv, face.colour, blob_texture, bucket, is_object, plane,
                   CLIP_PASS_HIGHLIGHT);
  }
  if (overlay) {
    uint8_t uv[6];
    overlay_face_uv(face.overlay, shape_vertices(mesh), face.vertex, uv);
    clip_face_core(corners, &face, uv, face.colour, mesh_overlay_textures[overlay_slot(face.overlay)], bucket,
                   is_object, plane, CLIP_PASS_MAIN);
  }
  clip_face_core(corners, &face, face.uv, face.colour, mesh_face_texture(&face), bucket, is_object, plane,
                 CLIP_PASS_MAIN);
}

// One face: culling, bucket, colours, passes and the record (or the clipper).
void emit_face(const sShapeMesh *mesh, int f, int is_object, EmitMode mode, const sMeshPlane *plane) {
  const sMeshFace &face = shape_faces(mesh)[f];
  if (face.flags & FACE_HIDDEN) return;
  const int n = mesh->vertex_count;
  if (face.vertex[0] >= n || face.vertex[1] >= n || face.vertex[2] >= n) return;
  const int outcodes = mode != EMIT_PLAIN;
  const int k = (face.flags & FACE_BILLBOARD_MASK) >> FACE_BILLBOARD_SHIFT;
  if (k) billboard_face(mesh, f, face, k, is_object, outcodes);

  if (!(face.flags & (FACE_DOUBLE_SIDED | FACE_BILLBOARD_MASK))) {
    sVector normal = {face.normal[0], face.normal[1], face.normal[2]};
    fix_mat_apply(&normal, &normal);
    const sVector &p = mesh_camera[face.vertex[0]];
    if (meshw::dot(normal.x, normal.y, normal.z, p.x >> 9, p.y >> 9, p.z >> 9) >= 0) return;
  }

  int bucket;
  if (is_object) {
    bucket = mesh_state.group_active ? mesh_state.group_bucket : mesh_state.mesh_bucket;
  } else {
    int32_t depth = mesh_vertex[face.vertex[0]].z;
    for (int c = 1; c < 3; c++)
      if (mesh_vertex[face.vertex[c]].z > depth) depth = mesh_vertex[face.vertex[c]].z;
    depth >>= 8;
    if (face.flags & (FACE_BIAS_MASK | FACE_BIAS_ADD)) {
      const int32_t amount = (face.flags & FACE_BIAS_MASK) >> FACE_BIAS_SHIFT;
      depth = (face.flags & FACE_BIAS_ADD) ? add(depth, amount) : sub(depth, amount);
    }
    bucket = depth_bucket(depth);
  }

  const bool overlay = is_object && (face.overlay & mesh_overlay_mask & 0x3F);
  const bool highlight = is_object && mesh_state.env_mode && face.normal[1] > 1500;
  const bool cloud = !is_object && mesh_state.cloud_pass;

  if (mode == EMIT_PLANE ||
      (mode == EMIT_CLIPPED &&
       (mesh_outcode[face.vertex[0]] | mesh_outcode[face.vertex[1]] | mesh_outcode[face.vertex[2]]))) {
    clip_face_with_passes(mesh, face, bucket, is_object, mode == EMIT_PLANE ? plane : nullptr, overlay,
                          highlight);
    return;
  }

  sPolyTriangle *rec = poly_take_triangles(1 + overlay + highlight + cloud);
  if (!rec) return;  // no records left: the face is left out
  sPolyTriangle &main = rec[0];
  sTexture *texture = mesh_face_texture(&face);
  for (int c = 0; c < 3; c++) {
    sVertex &v = main.vertices[c];
    v = mesh_vertex[face.vertex[c]];
    mesh_face_colour(&v, face.colour, texture != nullptr, 0);
    if (texture) {
      v.u = face.uv[2 * c] * 256;
      v.v = face.uv[2 * c + 1] * 256;
    }
  }
  main.texture = mesh_texture_surface(texture);
  main.blend = 0;
  if (is_object && mesh_state.darken) mesh_darken(main.vertices, 3);

  // Extra passes follow the main record in the buffer and are linked before it, so that the
  // flush draws the main record first, then the overlay, then the highlight.
  sPolyTriangle *passes[3];
  int pass_count = 0, slot = 1;
  if (overlay) {
    sPolyTriangle &o = rec[slot++];
    o = main;
    const sMeshVertex *verts = shape_vertices(mesh);
    for (int c = 0; c < 3; c++)
      overlay_uv(face.overlay, verts[face.vertex[c]], &o.vertices[c].u, &o.vertices[c].v);
    o.texture = mesh_texture_surface(mesh_overlay_textures[overlay_slot(face.overlay)]);
    passes[pass_count++] = &o;
  }
  if (highlight) {
    sPolyTriangle &h = rec[slot++];
    h = main;
    const uint8_t grey = mesh_state.darken ? 32 : 128;
    for (int c = 0; c < 3; c++) {
      sVertex &v = h.vertices[c];
      v.colour = {grey, grey, grey, 255};
      v.mode |= 1;
      v.u = mesh_env_uv[face.vertex[c]][0];
      v.v = mesh_env_uv[face.vertex[c]][1];
    }
    h.texture = mesh_texture_surface(blob_texture);
    h.blend = 2;
    passes[pass_count++] = &h;
  }
  if (cloud) {
    sPolyTriangle &s = rec[slot++];
    s = main;
    for (int c = 0; c < 3; c++) {
      sVertex &v = s.vertices[c];
      v.colour = {255, 255, 255, 128};
      v.mode |= 3;
      project_texture_uv(&v.u, &v.v, &mesh_camera[face.vertex[c]]);
      main.vertices[c].mode &= ~2u;
    }
    s.texture = mesh_texture_surface(cloud_texture);
    s.blend = 1;
    passes[pass_count++] = &s;
  }
  if (is_object) main.blend = mesh_apply_blend(main.vertices, 3, mesh_state.blend);
  for (int i = pass_count - 1; i >= 0; i--) poly_link(&passes[i]->head, bucket);
  poly_link(&main.head, bucket);
}

// Vertex stage and face stage of one mesh placed in the matrix stack.
void emit(sShapeMesh *mesh, int is_object, EmitMode mode, const sMeshPlane *plane) {
  if (!mesh) return;
  const int n = mesh->vertex_count < MESH_MAX_VERTICES ? mesh->vertex_count : MESH_MAX_VERTICES;
  const int outcodes = mode != EMIT_PLAIN;
  if (outcodes) {
    mesh_near_limit = mesh_near_limit_of_view();
    mesh_far_limit = far_limit_of(mesh_state.effective_far);
  }
  const sMeshVertex *verts = shape_vertices(mesh);
  for (int i = 0; i < n; i++) place_vertex(i, verts[i].x, verts[i].y, verts[i].z, is_object, outcodes);

  const int faces = mesh->face_count;
  if (is_object) {
    const uint8_t *list = mesh_state.face_list;
    for (int i = 0; list && i < MAX_FACE_LIST && list[i] != FACE_LIST_END; i++)
      if (list[i] < faces) emit_face(mesh, list[i], is_object, mode, plane);
  } else {
    for (int f = 0; f < faces; f++) emit_face(mesh, f, is_object, mode, plane);
  }
}

// Signed distances (world units, positive inside) of a camera-space centre from the side
// planes on its side horizontally and vertically.
void side_distances(int32_t x, int32_t y, int32_t z, int32_t *horizontal, int32_t *vertical) {
  const sVector &h = (x > 0 ? view_frustum.right : view_frustum.left).normal;
  const sVector &v = (y > 0 ? view_frustum.top : view_frustum.bottom).normal;
  *horizontal = meshw::dot(h.x, h.y, h.z, x, y, z) >> 12;
  *vertical = meshw::dot(v.x, v.y, v.z, x, y, z) >> 12;
}

// Where a shape reaching g (renderer units) around p stands in view 0: the stack's top, the
// camera, is translated to p once p is near enough; seen or not, with its camera depth (world
// units) and the signed distances of its centre from the side planes.
struct sViewPlace {
  bool seen;
  int32_t zc, big, horizontal, vertical;
};
sViewPlace place_in_view(const sVector &p, int32_t g, int32_t far_dist) {
  const sVector &c = view_camera_pos[0];
  const int32_t box = far_dist / 8;
  sViewPlace v = {false, 0, 8 * g, 0, 0};
  if (!(sub(meshw::abs(sub(c.x, p.x)), g) < box && sub(meshw::abs(sub(c.y, p.y)), g) < box &&
        sub(meshw::abs(sub(c.z, p.z)), g) < box))
    return v;
  fix_mat_translate(sub(p.x, c.x), sub(p.y, c.y), sub(p.z, c.z));
  v.zc = fix_mat_current->trans.z >> 9;
  if (!(sub(v.zc, v.big) < far_dist && add(v.zc, v.big) > view_near_dist)) return v;
  side_distances(fix_mat_current->trans.x >> 9, fix_mat_current->trans.y >> 9, v.zc, &v.horizontal,
                 &v.vertical);
  v.seen = v.horizontal > -v.big && v.vertical > -v.big;
  return v;
}

// Whether all of it lies inside the view's side planes, near and far distances: no face is cut.
bool whole_in_view(const sViewPlace &v, int32_t far_dist) {
  return v.horizontal >= v.big && v.vertical >= v.big && sub(v.zc, v.big) >= view_near_dist &&
         add(v.zc, v.big) <= far_dist;
}

// The settings that draw_mesh consumes.
void clear_mesh_settings() {
  if (!mesh_state.group_active) {
    mesh_state.darken = 0;
    mesh_state.clip_on = 0;
    mesh_depth_bias = 0;
    mesh_state.blend = 0;
  }
  mesh_state.env_mode = 0;
  mesh_overlay_mask = 0;
}

// Pushes the stack with the world-to-camera rotation on top.
void push_camera() {
  fix_mat_push(nullptr);
  fix_mat_transpose(fix_mat_current, &view_camera_matrix[0]);
  fix_mat_current->trans = {0, 0, 0};
}

// billboard_table from the camera's x axis without its roll.
void build_billboard_table() {
  sMatrix m = view_camera_matrix[0];
  sAngles a{};
  fix_mat_to_angles(&m, &a);
  fix_mat_rotate_z(&m, -a.z);
  sVector x = {4096, 0, 0};
  fix_mat_mul_vec(&x, &x, &m);
  for (int k = 1; k < 16; k++) billboard_table[k] = {meshw::mul(k, x.x) >> 6, 0, meshw::mul(k, x.z) >> 6};
  billboard_table[0] = {0, 0, 0};
}

}  // namespace

int32_t mesh_near_limit_of_view() { return meshw::shl(view_near_dist & ~7, 9); }

// ---- per-mesh settings ------------------------------------------------------------------------

void set_mesh_darken() { mesh_state.darken = 1; }

void set_shadow_plane(const sMeshPlane *plane) {
  mesh_state.clip_on = plane != nullptr;
  if (plane) mesh_state.clip_plane = *plane;
}

void set_mesh_blend(int32_t type) {
  if (type == 1 && !(gfx_render_flags & RF_ADDITIVE)) type = 0;
  mesh_state.blend = type + 1;
}

void set_env_map(int32_t mode) { mesh_state.env_mode = (gfx_render_flags & RF_ADDITIVE) ? mode : 0; }

void set_group_depth(const sVector *position) {
  if (mesh_state.group_active || !position) return;
  mesh_state.group_active = 1;
  const sVector &c = view_camera_pos[0];
  sVector v = {sub(position->x >> 3, c.x), sub(position->y >> 3, c.y), sub(position->z >> 3, c.z)};
  fix_mat_tmul_vec(&v, &v, &view_camera_matrix[0]);
  mesh_state.group_bucket = depth_bucket(add(v.z >> 5, mesh_depth_bias));
  mesh_depth_bias = 0;
}

void end_group_depth() {
  mesh_state.group_active = 0;
  mesh_state.darken = 0;
  mesh_state.clip_on = 0;
  mesh_state.blend = 0;
}

// ---- drawing ----------------------------------------------------------------------------------

int draw_mesh(sShapeMesh *mesh, const sVector *position, const sMatrix *matrix) {
  mesh_state.node = nullptr;
  mesh_state.cloud_pass = 0;
  if (!mesh || !position) {
    clear_mesh_settings();
    return 0;
  }
  push_camera();
  const int32_t g = 2 * mesh->radius + 2;
  const int32_t far_dist = min_far(meshw::mul(mesh->far_distance, 1024));
  mesh_state.effective_far = far_dist;
  const sVector &c = view_camera_pos[0];
  const sVector p = {position->x >> 3, position->y >> 3, position->z >> 3};
  const sViewPlace place = place_in_view(p, g, far_dist);
  const bool drawn = place.seen;
  const int32_t zc = place.zc;
  if (drawn && !mesh_state.group_active) mesh_state.mesh_bucket = depth_bucket(add(zc >> 8, mesh_depth_bias));
  if (!drawn || (mesh_waiting_on && !mesh_shape_kept)) {
    fix_mat_pop();
    // A shape in view that may be left out waits, with the settings it was given, for the end
    // of the objects' drawing.
    if (drawn)
      mesh_add_waiting_shape(mesh, position, matrix, zc,
                             mesh_state.group_active ? mesh_state.group_bucket : mesh_state.mesh_bucket);
    clear_mesh_settings();
    return 0;
  }

  sVector eye = {sub(c.x, p.x), sub(c.y, p.y), sub(c.z, p.z)};
  fix_mat_tmul_vec(&eye, &eye, matrix);
  const int list = 4 * (eye.x <= 0) + 2 * (eye.y <= 0) + (eye.z <= 0);
  mesh_state.face_list = shape_face_order(mesh, list);

  fix_mat_push(nullptr);
  fix_mat_premul(matrix);
  const int n = mesh->vertex_count < MESH_MAX_VERTICES ? mesh->vertex_count : MESH_MAX_VERTICES;
  if (mesh_state.env_mode == 1 && matrix) env_map_uv(mesh, matrix, n);
  if (mesh_state.env_mode == 2) env_map_uv(mesh, fix_mat_current, n);

  if (mesh_state.clip_on) {
    // The plane relative to the camera: its normal in camera axes, d moved to the camera.
    const sMeshPlane &w = mesh_state.clip_plane;
    sVector normal = {w.a, w.b, w.c};
    sVector cam_normal;
    fix_mat_tmul_vec(&normal, &cam_normal, &view_camera_matrix[0]);
    sMeshPlane rel = {cam_normal.x, cam_normal.y, cam_normal.z,
                      add(w.d, meshw::dot(w.a, w.b, w.c, c.x, c.y, c.z) >> 12)};
    draw_mesh_shadow(mesh, &rel);
  } else if (whole_in_view(place, far_dist)) {
    emit_mesh(mesh, 1);
  } else {
    emit_mesh_clipped(mesh, 1);
  }
  fix_mat_pop();
  fix_mat_pop();
  clear_mesh_settings();
  return 0;
}

int mesh_records_per_face(const sVector *position, int32_t reach, int clip_plane) {
  if (!position) return 0;
  push_camera();
  // A little more than the reach: the vertices' outcodes are rounded otherwise than the centre's.
  const int32_t g = add(add(reach, reach / 8), 2);
  const sViewPlace place =
      place_in_view({position->x >> 3, position->y >> 3, position->z >> 3}, g, view_far_dist);
  // Each plane that can cut a face adds at most one corner to it, and one record to its fan.
  int records = place.seen ? 1 + (clip_plane != 0) : 0;
  if (place.seen && !whole_in_view(place, view_far_dist)) {
    const sVector c = {fix_mat_current->trans.x >> 9, fix_mat_current->trans.y >> 9, place.zc};
    const sFrustumSide *sides[4] = {&view_frustum.left, &view_frustum.right, &view_frustum.top,
                                    &view_frustum.bottom};
    for (const sFrustumSide *side : sides)
      records +=
          (meshw::dot(side->normal.x, side->normal.y, side->normal.z, c.x, c.y, c.z) >> 12) < place.big;
    records += sub(place.zc, place.big) < view_near_dist;
  }
  fix_mat_pop();
  return records;
}

void draw_scenery_shapes(sShapeMesh *first) {
  build_billboard_table();
  push_camera();
  const sVector &c = view_camera_pos[0];
  int guard = 0;
  for (sShapeMesh *node = first; node && guard < MAX_SCENERY_NODES; node = scenery_next(node), guard++) {
    mesh_state.node = node;
    const int32_t far_dist = min_far(scenery_draw_distance[0]);
    mesh_state.effective_far = far_dist;
    const int32_t g = 2 * node->radius;
    const sNodePosition np = scenery_position(node);
    const sVector p = {np.x, np.y, np.z};
    mesh_state.node_pos = p;
    const int32_t box = far_dist / 8;
    if (!(sub(meshw::abs(sub(c.x, p.x)), g) < box && sub(meshw::abs(sub(c.y, p.y)), g) < box &&
          sub(meshw::abs(sub(c.z, p.z)), g) < box))
      continue;
    if (node->flags & SCENERY_HIDDEN) continue;
    fix_mat_translate(sub(p.x, c.x), sub(p.y, c.y), sub(p.z, c.z));
    const int32_t zc = fix_mat_current->trans.z >> 9;
    const int32_t big = 8 * g + 8 * g / 32;
    if (sub(zc, big) >= far_dist || add(zc, big) <= view_near_dist) continue;
    if ((node->flags & SCENERY_CLOUD) && cloud_texture) {
      mesh_state.cloud_pass = 1;
      mesh_cloud_offset = {sub(p.x, c.x), sub(25600, c.y), sub(p.z, c.z)};
    }
    int32_t horizontal, vertical;
    side_distances(fix_mat_current->trans.x >> 9, fix_mat_current->trans.y >> 9, zc, &horizontal, &vertical);
    if (horizontal > -big && vertical > -big) {
      if (horizontal >= big && vertical >= big && sub(zc, big) >= view_near_dist && add(zc, big) <= far_dist)
        emit_mesh(node, 0);
      else
        emit_mesh_clipped(node, 0);
    }
    mesh_state.cloud_pass = 0;
  }
  mesh_state.node = nullptr;
  fix_mat_pop();
}

void emit_mesh(sShapeMesh *mesh, int is_object) { emit(mesh, is_object, EMIT_PLAIN, nullptr); }

void emit_mesh_clipped(sShapeMesh *mesh, int is_object) { emit(mesh, is_object, EMIT_CLIPPED, nullptr); }

void draw_mesh_shadow(sShapeMesh *mesh, const sMeshPlane *plane) { emit(mesh, 1, EMIT_PLANE, plane); }
