// Polygon clipping: a face's corners are clipped against the near distance by bisection, against
// the mesh clip plane, then against the left/right and top/bottom frustum planes in camera space
// (Sutherland-Hodgman), and what is left is emitted as a fan of triangle records.
#include "graphics/clip.h"

#include <tuple>

#include "core/view.h"
#include "graphics/mesh_local.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"

int particle_blend_kind;  // blend kind of faces and lines without the is-object flag

namespace {

using meshw::add;
using meshw::sub;

// Working room of one polygon: every stage can at most double the count in the worst case of
// rounding, far more than the nine vertices a convex face reaches.
constexpr int CLIP_ROOM = 48;

struct sClipPolygon {
  sClipVertex v[CLIP_ROOM];
  int n = 0;
  void add(const sClipVertex &x) {
    if (n < CLIP_ROOM) v[n++] = x;
  }
};

int32_t mid(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

uint32_t outcode_x(int32_t sx) { return sx < view_viewport.left || sx > view_viewport.right ? OUT_X : 0; }
uint32_t outcode_y(int32_t sy) { return sy < view_viewport.top || sy > view_viewport.bottom ? OUT_Y : 0; }

void project(sClipVertex *v) {
  const int32_t q = view_depth_divisor(v->cam.z);
  v->sx = view_screen_x(v->cam.x, q);
  v->sy = view_screen_y(v->cam.y, q);
}

// The point where the edge start -> end meets a frustum plane (through the camera), with its
// texture coordinates; the fraction along the edge comes from fix_segment_plane in world units.
sClipVertex cut_side(const sClipVertex &s, const sClipVertex &e, const sVector &normal) {
  // The cut is worked out from the same end of the edge whichever way it is walked (not from the
  // end the walk starts at), so that two faces sharing the edge get the very same vertex and no
  // crack opens between them; the fixed-point fraction would otherwise round differently.
  const bool flip = std::tie(e.cam.x, e.cam.y, e.cam.z) < std::tie(s.cam.x, s.cam.y, s.cam.z);
  const sClipVertex &a = flip ? e : s, &b = flip ? s : e;
  sVector p = {a.cam.x >> 9, a.cam.y >> 9, a.cam.z >> 9};
  sVector d = {sub(b.cam.x >> 9, p.x), sub(b.cam.y >> 9, p.y), sub(b.cam.z >> 9, p.z)};
  sVector out;
  const int32_t t = fix_segment_plane(&normal, &p, &d, &out);
  sClipVertex r = s;
  r.cam = {out.x >> 3, out.y >> 3, out.z >> 3};  // 12 fraction bits on world units -> camera space
  r.u = add(a.u, meshw::mul(sub(b.u, a.u), t) >> 12);
  r.v = add(a.v, meshw::mul(sub(b.v, a.v), t) >> 12);
  return r;
}

// A cut on a left or right plane: x on the edge exactly, y projected.
sClipVertex cut_x(const sClipVertex &s, const sClipVertex &e, const sVector &normal, int32_t edge) {
  sClipVertex r = cut_side(s, e, normal);
  r.sx = edge;
  r.sy = view_screen_y(r.cam.y, view_depth_divisor(r.cam.z));
  r.outcode = outcode_y(r.sy);
  return r;
}

// A cut on a top or bottom plane: y on the edge exactly, x projected and kept in the viewport.
sClipVertex cut_y(const sClipVertex &s, const sClipVertex &e, const sVector &normal, int32_t edge) {
  sClipVertex r = cut_side(s, e, normal);
  r.sy = edge;
  int32_t x = view_screen_x(r.cam.x, view_depth_divisor(r.cam.z));
  r.sx = x < view_viewport.left ? view_viewport.left : x > view_viewport.right ? view_viewport.right : x;
  r.outcode = 0;
  return r;
}

// The plane value of a point: (a·X + b·Y + c·Z) >> 12 + d with camera coordinates >> 12.
int32_t plane_value(const sClipVertex &v, const sMeshPlane &p) {
  return add(meshw::dot(p.a, p.b, p.c, v.cam.x >> 12, v.cam.y >> 12, v.cam.z >> 12) >> 12, p.d);
}

// One Sutherland-Hodgman stage over the closed polygon with an edge clipper; bit is the outcode
// bit below which an edge passes untouched.
template <typename EdgeFn>
void clip_stage(const sClipPolygon &in, sClipPolygon &out, uint32_t bit, EdgeFn edge) {
  out.n = 0;
  for (int i = 0; i < in.n; i++) {
    sClipVertex s = in.v[i], e = in.v[(i + 1) % in.n];
    if (!((s.outcode | e.outcode) & bit)) {
      out.add(s);
      continue;
    }
    const int r = edge(&s, &e);
    if (r == 0) continue;
    out.add(s);
    if (r == 2) out.add(e);
  }
}

// The clip-plane stage: a vertex stays where the plane value is 0 or more; where an edge
// changes sides a new vertex is placed at the cut.
void plane_stage(const sClipPolygon &in, sClipPolygon &out, const sMeshPlane &plane) {
  out.n = 0;
  for (int i = 0; i < in.n; i++) {
    const sClipVertex &s = in.v[i], &e = in.v[(i + 1) % in.n];
    const bool s_in = plane_value(s, plane) >= 0, e_in = plane_value(e, plane) >= 0;
    if (s_in) out.add(s);
    if (s_in == e_in) continue;
    const int32_t t = plane_cut_fraction(&s, &e, &plane);
    sClipVertex n = s;
    n.cam = {add(s.cam.x, meshw::mul(t, sub(e.cam.x, s.cam.x) >> 12)),
             add(s.cam.y, meshw::mul(t, sub(e.cam.y, s.cam.y) >> 12)),
             add(s.cam.z, meshw::mul(t, sub(e.cam.z, s.cam.z) >> 12))};
    n.u = add(s.u, meshw::mul(sub(e.u, s.u), t) >> 12);
    n.v = add(s.v, meshw::mul(sub(e.v, s.v), t) >> 12);
    project(&n);
    n.outcode = outcode_x(n.sx) | outcode_y(n.sy);
    out.add(n);
  }
}

// A vertex of an emitted triangle from a clip vertex.
sVertex emitted_vertex(const sClipVertex &c) {
  sVertex v{};
  v.x = c.sx;
  v.y = c.sy;
  v.z = c.cam.z >> 9;
  v.u = c.u;
  v.v = c.v;
  v.specular = SPECULAR_BLACK;
  vertex_fog(&v);
  return v;
}

// Emits the polygon as a fan (0, i, i + 1) of triangle records into the bucket.
void emit_fan(const sClipPolygon &poly, sTexture *texture, uint16_t colour, int bucket, int is_object,
              int pass) {
  if (poly.n < 3) return;
  const bool textured = texture != nullptr;
  sSurface *surface = mesh_texture_surface(texture);
  const bool cloud = !is_object && mesh_state.cloud_pass && pass == CLIP_PASS_MAIN;
  for (int i = 1; i + 1 < poly.n; i++) {
    sPolyTriangle *rec = poly_take_triangles(cloud ? 2 : 1);
    if (!rec) return;  // no records left: the rest of the polygon is left out
    sPolyTriangle &main = rec[0];
    const sClipVertex *corner[3] = {&poly.v[0], &poly.v[i], &poly.v[i + 1]};
    for (int c = 0; c < 3; c++) {
      sVertex &v = main.vertices[c];
      v = emitted_vertex(*corner[c]);
      if (pass == CLIP_PASS_HIGHLIGHT) {
        const uint8_t grey = mesh_state.darken ? 32 : 128;
        v.colour = {grey, grey, grey, 255};
        v.mode = (textured ? 2u : 8u) | 1u;
      } else {
        mesh_face_colour(&v, colour, textured, 1);
      }
    }
    main.texture = surface;
    main.blend = 0;
    if (pass == CLIP_PASS_HIGHLIGHT) {
      main.blend = 2;
    } else {
      main.blend = mesh_apply_blend(main.vertices, 3, is_object ? mesh_state.blend : particle_blend_kind);
      if (is_object && mesh_state.darken) mesh_darken(main.vertices, 3);
    }
    if (cloud) {
      sPolyTriangle &s = rec[1];
      s = main;
      for (int c = 0; c < 3; c++) {
        sVertex &v = s.vertices[c];
        v.colour = {255, 255, 255, 128};
        v.mode |= 3;
        project_texture_uv(&v.u, &v.v, &corner[c]->cam);
        main.vertices[c].mode &= ~2u;
      }
      s.texture = mesh_texture_surface(cloud_texture);
      s.blend = 1;
      poly_link(&s.head, bucket);
    }
    poly_link(&main.head, bucket);
  }
}

}  // namespace

void clip_face_core(const sVector *const corners[3], const sMeshFace *face, const uint8_t *uv,
                    uint16_t colour, sTexture *texture, int bucket, int is_object, const sMeshPlane *plane,
                    int pass) {
  sClipPolygon a, b;
  for (int c = 0; c < 3; c++) {
    const int i = face->vertex[c];
    sClipVertex v;
    v.cam = *corners[c];
    v.sx = mesh_vertex[i].x;
    v.sy = mesh_vertex[i].y;
    v.outcode = mesh_outcode[i];
    v.u = uv[2 * c] * 256;
    v.v = uv[2 * c + 1] * 256;
    if (v.outcode & OUT_FAR) return;  // faces reaching beyond the far limit are dropped whole
    a.add(v);
  }
  clip_stage(a, b, OUT_NEAR, clip_edge_near);
  if (plane) {
    plane_stage(b, a, *plane);
    clip_stage(a, b, OUT_X, clip_edge_sides);
  } else {
    clip_stage(b, a, OUT_X, clip_edge_sides);
    b = a;
  }
  clip_stage(b, a, OUT_Y, clip_edge_top_bottom);
  emit_fan(a, texture, colour, bucket, is_object, pass);
}

void clip_face(const sVector *c0, const sVector *c1, const sVector *c2, const sMeshFace *face,
               uint16_t colour, int bucket, int is_object) {
  if (!face) return;
  const sVector *corners[3] = {c0, c1, c2};
  clip_face_core(corners, face, face->uv, colour, mesh_face_texture(face), bucket, is_object, nullptr,
                 CLIP_PASS_MAIN);
}

void clip_face_plane(const sVector *c0, const sVector *c1, const sVector *c2, const sMeshFace *face,
                     uint16_t colour, int bucket, int is_object, const sMeshPlane *plane) {
  if (!face) return;
  const sVector *corners[3] = {c0, c1, c2};
  clip_face_core(corners, face, face->uv, colour, mesh_face_texture(face), bucket, is_object, plane,
                 CLIP_PASS_MAIN);
}

int clip_edge_near(sClipVertex *start, sClipVertex *end) {
  const int32_t near_z = mesh_near_limit_of_view();
  sClipVertex *behind = start->cam.z <= end->cam.z ? start : end;
  sClipVertex *front = behind == start ? end : start;
  if (front->cam.z <= near_z) return 0;
  if (behind->cam.z >= near_z) return 1;
  sClipVertex b = *behind, f = *front;
  // The z interval spans at least two units until b lands on the near distance exactly; the
  // count only bounds the loop.
  for (int step = 0; step < 64 && b.cam.z < near_z; step++) {
    sClipVertex m = b;
    m.cam = {mid(b.cam.x, f.cam.x), mid(b.cam.y, f.cam.y), mid(b.cam.z, f.cam.z)};
    m.u = mid(b.u, f.u);
    m.v = mid(b.v, f.v);
    if (m.cam.z > near_z)
      f = m;
    else
      b = m;
  }
  project(&b);
  b.outcode = outcode_x(b.sx) | outcode_y(b.sy);
  *behind = b;
  return behind == start ? 1 : 2;
}

int clip_edge_sides(sClipVertex *start, sClipVertex *end) {
  const int32_t a = start->sx, b = end->sx, left = view_viewport.left, right = view_viewport.right;
  const sVector &ln = view_frustum.left.normal, &rn = view_frustum.right.normal;
  if (b < a) {
    if (a > right) {
      if (b > right) return 0;
      *start = cut_x(*start, *end, rn, right);
    }
    if (b < left) {
      if (a < left) return 0;
      if (a != left) {
        *end = cut_x(*start, *end, ln, left);
        return 2;
      }
    }
    return 1;
  }
  if (a < left) {
    if (b < left) return 0;
    *start = cut_x(*start, *end, ln, left);
  }
  if (b > right) {
    if (a > right) return 0;
    if (a != right) {
      *end = cut_x(*start, *end, rn, right);
      return 2;
    }
  }
  return 1;
}

int clip_edge_top_bottom(sClipVertex *start, sClipVertex *end) {
  const int32_t a = start->sy, b = end->sy, top = view_viewport.top, bottom = view_viewport.bottom;
  const sVector &tn = view_frustum.top.normal, &bn = view_frustum.bottom.normal;
  if (b < a) {
    if (a > bottom) {
      if (b > bottom) return 0;
      *start = cut_y(*start, *end, bn, bottom);
    }
    if (b < top) {
      if (a < top) return 0;
      if (a != top) {
        *end = cut_y(*start, *end, tn, top);
        return 2;
      }
    }
    return 1;
  }
  if (a < top) {
    if (b < top) return 0;
    *start = cut_y(*start, *end, tn, top);
  }
  if (b > bottom) {
    if (a > bottom) return 0;
    if (a != bottom) {
      *end = cut_y(*start, *end, bn, bottom);
      return 2;
    }
  }
  return 1;
}

int32_t plane_cut_fraction(const sClipVertex *start, const sClipVertex *end, const sMeshPlane *plane) {
  int64_t e0 = plane_value(*start, *plane), e1 = plane_value(*end, *plane);
  e0 = e0 < 0 ? -e0 : e0;
  e1 = e1 < 0 ? -e1 : e1;
  if (e0 + e1 == 0) return 4096;
  // Exact in 64 bits; the fraction always lies in 0..4096.
  return static_cast<int32_t>(e0 * 4096 / (e0 + e1));
}
