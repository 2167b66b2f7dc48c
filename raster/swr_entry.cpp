// The polygon entries: screen lock, rounding mode, magnification test, tint, path choice, vertex
// and edge records, and the triangle, quad and fan walks that hand triangles (or a trapezoid) to
// the specialised scan converters. One implementation serves both pixel formats.
#include <cfenv>
#include <cstdlib>
#include <initializer_list>

#include "graphics/gfx.h"
#include "raster/swr_local.h"

namespace {
void swr_edge_roles(const sSwrEdge *a, const sSwrEdge *b, const sSwrEdge *c, const sSwrEdge **upper,
                    const sSwrEdge **lon, const sSwrEdge **lower);
}  // namespace

// ---- rasteriser state (see swr_raster.h) --------------------------------------------------------
namespace {
// A descriptor that holds no lock.
sLockDesc unlocked(uint32_t flags) {
  sLockDesc d{};
  d.flags = flags | LOCK_FAILED;
  return d;
}
}  // namespace
sLockDesc swr_draw_lock = unlocked(LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY);
int32_t swr_screen_locked;
sSurface *swr_texture;
sLockDesc swr_texture_lock = unlocked(0);
float swr_tex_u_scale, swr_tex_v_scale;
uint32_t swr_tex_u_mask, swr_tex_v_mask, swr_tex_v_shift, swr_tex_width, swr_tex_outside_mask;
int32_t swr_colour_key, swr_tint_enabled, swr_mag_filter_enabled;
int32_t swr_translucent, swr_blend_additive;
int32_t swr_magnified, swr_tint_on;
uint32_t swr_tint_level_red, swr_tint_level_green, swr_tint_level_blue;
uint32_t swr_tint_second_red, swr_tint_second_green, swr_tint_second_blue;
uint32_t swr_tint_shift_red1, swr_tint_shift_green1, swr_tint_shift_blue1;
sSwrVertex swr_vertices[SWR_MAX_VERTICES];
sSwrEdge swr_edges[SWR_MAX_VERTICES];
uint16_t swr_span_buffer[SWR_SPAN_MAX];

namespace {

constexpr int32_t DEPTH_SHIFT = 8;              // depths are taken as z << 8
constexpr float COORD_SCALE = 1.0f / 65536.0f;  // 16.16 texture coordinates to whole textures

// The scan converters of one format.
struct Converters {
  const SwrTriTable *affine;
  const SwrTrapTable *trap;
  const SwrTriTable *persp;
};
const Converters CONVERTERS_555 = {&swr_tri_affine_555, &swr_trap_affine_555, &swr_tri_persp_555};
const Converters CONVERTERS_565 = {&swr_tri_affine_565, &swr_trap_affine_565, &swr_tri_persp_565};

// What one polygon draws with: the context and the one specialised kind.
struct Poly {
  SwrCtx ctx;
  swr_tri_fn tri;
  swr_trap_fn trap;  // affine only
  bool persp;
};

// The two shifts of a two-term level: 3/4, 5/8 or 3/8.
void two_shifts(uint32_t level, uint32_t *a, uint32_t *b) {
  if (level > 160)
    *a = 1, *b = 2;
  else if (level == 160)
    *a = 1, *b = 3;
  else
    *a = 2, *b = 3;
}

// ---- edges ------------------------------------------------------------------------------------
void make_edge(sSwrEdge *e, sSwrVertex *first, sSwrVertex *second, bool persp) {
  const float dy = second->y - first->y;
  if (dy == 0.0f) {
    e->dx = e->du = e->dv = 0.0f;
    if (persp) e->dq = 0.0f;
  } else {
    const float r = 1.0f / dy;
    e->dx = (second->x - first->x) * r;
    e->du = (second->u - first->u) * r;
    e->dv = (second->v - first->v) * r;
    if (persp) e->dq = (second->q - first->q) * r;
  }
  if (first->y > second->y) {
    e->top = second;
    e->bottom = first;
  } else {
    e->top = first;
    e->bottom = second;
  }
}

// The diagonal of two edges that share one vertex: from the other end of a to the other end of b.
void diagonal(sSwrEdge *d, const sSwrEdge *a, const sSwrEdge *b, bool persp) {
  sSwrVertex *p, *q;
  if (b->top == a->top)
    p = a->bottom, q = b->bottom;
  else if (b->bottom == a->top)
    p = a->bottom, q = b->top;
  else if (a->bottom == b->top)
    p = a->top, q = b->bottom;
  else
    p = a->top, q = b->top;
  make_edge(d, p, q, persp);
}

void triangle(const Poly &p, const sSwrEdge *a, const sSwrEdge *b, const sSwrEdge *c) {
  const sSwrEdge *u, *l, *d;
  swr_edge_roles(a, b, c, &u, &l, &d);
  p.tri(p.ctx, u, l, d);
}

// Triangles (0, 1, 2), (0, 2, 3) .. (0, n - 2, n - 1); slots 1 .. n - 3 are left holding the
// diagonals from vertex 0.
void fan(const Poly &p, int32_t n, sSwrEdge *edges) {
  for (int32_t k = 0; k < n - 3; k++) {
    sSwrEdge d;
    diagonal(&d, &edges[k], &edges[k + 1], p.persp);
    triangle(p, &edges[k], &edges[k + 1], &d);
    edges[k + 1] = d;
  }
  triangle(p, &edges[n - 3], &edges[n - 2], &edges[n - 1]);
}

bool horizontal(const sSwrEdge *e) { return e->top->y == e->bottom->y; }

// Four vertices: the trapezoid pass when exactly two sides are horizontal (affine), else the two
// triangles on either side of the diagonal from vertex 0 to vertex 2.
void quad(const Poly &p, sSwrEdge *e) {
  if (!p.persp) {
    int flat = 0;
    for (int i = 0; i < 4; i++) flat += horizontal(&e[i]);
    if (flat == 2) {
      const sSwrEdge *a = nullptr, *b = nullptr;
      if (!horizontal(&e[0])) a = &e[0];
      if (!horizontal(&e[1])) b = &e[1];
      for (int i = 2; i < 4; i++)
        if (!horizontal(&e[i])) (a ? b : a) = &e[i];
      p.trap(p.ctx, a, b);
      return;
    }
  }
  sSwrEdge d;
  diagonal(&d, &e[0], &e[1], p.persp);
  triangle(p, &e[0], &e[1], &d);
  triangle(p, &e[2], &e[3], &d);
}

void convert(const Poly &p, sSwrVertex *out, const sVertex &v) {
  out->x = static_cast<float>((static_cast<uint32_t>(v.x) & 0xFFFF) >> 2);
  out->y = static_cast<float>((static_cast<uint32_t>(v.y) & 0xFFFF) >> 2);
  out->u = static_cast<float>(v.u) * COORD_SCALE * swr_tex_u_scale;
  out->v = static_cast<float>(v.v) * COORD_SCALE * swr_tex_v_scale;
  if (p.persp) {
    out->q = 1.0f / static_cast<float>(int64_t{v.z} << DEPTH_SHIFT);
    out->u = out->u * out->q;
    out->v = out->v * out->q;
  }
}

// Converts the polygon's vertices into the work arrays and draws it: up to eight vertices as a
// triangle, quad or fan; longer ones as fan pieces (vertex 0 with up to seven consecutive
// vertices) that draw the same triangles as the whole fan would.
void draw(const Poly &p, int32_t count, const sVertex *v) {
  if (count <= SWR_MAX_VERTICES) {
    for (int32_t i = 0; i < count; i++) convert(p, &swr_vertices[i], v[i]);
    for (int32_t i = 0; i < count; i++)
      make_edge(&swr_edges[i], &swr_vertices[i], &swr_vertices[(i + 1) % count], p.persp);
    if (count == 3)
      triangle(p, &swr_edges[0], &swr_edges[1], &swr_edges[2]);
    else if (count == 4)
      quad(p, swr_edges);
    else
      fan(p, count, swr_edges);
    return;
  }
  for (int32_t k = 1; k < count - 1; k += SWR_MAX_VERTICES - 2) {
    int32_t m = count - k + 1;  // vertex 0 and vertices k .. count - 1
    if (m > SWR_MAX_VERTICES) m = SWR_MAX_VERTICES;
    const bool last = k + m - 1 == count;
    convert(p, &swr_vertices[0], v[0]);
    for (int32_t i = 1; i < m; i++) convert(p, &swr_vertices[i], v[k + i - 1]);
    for (int32_t i = 0; i < m - 1; i++)
      make_edge(&swr_edges[i], &swr_vertices[i], &swr_vertices[i + 1], p.persp);
    // The closing side of the whole polygon, or the diagonal from vertex 0 the whole fan builds.
    if (last)
      make_edge(&swr_edges[m - 1], &swr_vertices[m - 1], &swr_vertices[0], p.persp);
    else
      make_edge(&swr_edges[m - 1], &swr_vertices[0], &swr_vertices[m - 1], p.persp);
    if (m == 3)
      triangle(p, &swr_edges[0], &swr_edges[1], &swr_edges[2]);
    else
      fan(p, m, swr_edges);
  }
}

// The per-polygon state: magnification, bounding box, tint, path; then the context.
bool prepare(const Converters &cv, int32_t count, const sVertex *v, Poly *p) {
  if (swr_mag_filter_enabled == 1) {
    int64_t screen = 0, texture = 0;
    for (int32_t i = 0; i < count; i++) {
      const sVertex &a = v[i], &b = v[(i + 1) % count];
      screen += int64_t{a.y >> 2} * (b.x >> 2) - int64_t{a.x >> 2} * (b.y >> 2);
      const float ua = static_cast<float>(a.u) * COORD_SCALE * swr_tex_u_scale;
      const float va = static_cast<float>(a.v) * COORD_SCALE * swr_tex_v_scale;
      const float ub = static_cast<float>(b.u) * COORD_SCALE * swr_tex_u_scale;
      const float vb = static_cast<float>(b.v) * COORD_SCALE * swr_tex_v_scale;
      texture += swr_f2i(va * ub - ua * vb);
    }
    swr_magnified = std::llabs(texture) < std::llabs(screen) ? 1 : 0;
  } else {
    swr_magnified = 0;
  }

  int32_t min_x = v[count - 1].x, max_x = min_x, min_y = v[count - 1].y, max_y = min_y;
  int32_t min_z = v[count - 1].z, max_z = min_z;
  uint32_t red = 0, green = 0, blue = 0;
  for (int32_t i = count - 1; i >= 0; i--) {
    const sVertex &a = v[i];
    min_x = a.x < min_x ? a.x : min_x, max_x = a.x > max_x ? a.x : max_x;
    min_y = a.y < min_y ? a.y : min_y, max_y = a.y > max_y ? a.y : max_y;
    min_z = a.z < min_z ? a.z : min_z, max_z = a.z > max_z ? a.z : max_z;
    red += a.colour.red + 1u, green += a.colour.green + 1u, blue += a.colour.blue + 1u;
  }
  swr_tint_on = 0;
  if (swr_tint_enabled == 1) {
    const uint32_t n = static_cast<uint32_t>(count);
    swr_tint_level_red = (red / n) & ~31u;
    swr_tint_level_green = (green / n) & ~31u;
    swr_tint_level_blue = (blue / n) & ~31u;
    if (swr_tint_level_red + swr_tint_level_green + swr_tint_level_blue != 768) {
      swr_tint_on = 1;
      // Seven eighths would need a third term: it is drawn as three quarters.
      for (uint32_t *l : {&swr_tint_level_red, &swr_tint_level_green, &swr_tint_level_blue})
        if (*l == 224) *l = 192;
      swr_tint_second_red = swr_tint_shifts_565(swr_tint_level_red, &swr_tint_shift_red1);
      swr_tint_second_green = swr_tint_shifts_565(swr_tint_level_green, &swr_tint_shift_green1);
      swr_tint_second_blue = swr_tint_shifts_565(swr_tint_level_blue, &swr_tint_shift_blue1);
    }
  }

  // A depth of 0 or less has no reciprocal: such polygons are drawn affine.
  const int64_t w = (int64_t{max_x} - min_x) >> 2, h = (int64_t{max_y} - min_y) >> 2;
  p->persp = (gfx_render_mask & RF_PERSPECTIVE) && w * h >= SWR_PERSP_MIN_AREA &&
             int64_t{max_z} - min_z >= SWR_PERSP_MIN_DEPTH && min_z > 0;

  SwrCtx &c = p->ctx;
  c.screen = swr_draw_lock.pixels;
  c.pitch = swr_draw_lock.pitch & ~intptr_t{1};
  c.width = swr_draw_lock.width < SWR_SPAN_MAX ? swr_draw_lock.width : SWR_SPAN_MAX;
  c.height = swr_draw_lock.height;
  c.tex = reinterpret_cast<const uint16_t *>(swr_texture_lock.pixels);
  c.umask = swr_tex_u_mask;
  c.vmask = swr_tex_v_mask;
  c.vshift = swr_tex_v_shift;
  c.texw = swr_tex_width;
  c.outside = swr_tex_outside_mask;
  const uint32_t levels[3] = {swr_tint_level_red, swr_tint_level_green, swr_tint_level_blue};
  const uint32_t shifts[3] = {swr_tint_shift_red1, swr_tint_shift_green1, swr_tint_shift_blue1};
  for (int i = 0; i < 3; i++) {
    c.shift[i] = shifts[i] > 31 ? 31 : shifts[i];
    two_shifts(levels[i], &c.first[i], &c.second[i]);
  }
  if (!c.screen || !c.tex || c.width <= 0 || c.height <= 0) return false;

  int group = 0;
  if (swr_tint_on == 1)
    group = 1 + static_cast<int>(((swr_tint_second_red & 1) << 2) | ((swr_tint_second_green & 1) << 1) |
                                 (swr_tint_second_blue & 1));
  int blend = SWR_PLAIN;
  if (swr_translucent == 1)
    blend = swr_blend_additive == 1 ? SWR_ADD : SWR_AVERAGE;
  else if (swr_colour_key == 1)
    blend = SWR_KEYED;
  else if (swr_magnified == 1)
    blend = SWR_MAGNIFIED;
  p->tri = (p->persp ? cv.persp : cv.affine)->fn[group][blend];
  p->trap = cv.trap->fn[group][blend];
  return true;
}

int32_t draw_polygon(const Converters &cv, int32_t count, const sVertex *v) {
  // Fewer than three vertices enclose nothing.
  if (count < 3 || !v) return 0;
  if (!swr_screen_locked) {
    // The draw target is locked whole, level 0, write-only.
    swr_draw_lock.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY;
    swr_draw_lock.level = 0;
    if (drv_lock(gfx_screen_surface, &swr_draw_lock)) swr_screen_locked = 1;
  }
  if (!swr_screen_locked || !swr_texture) return 0;
  const int saved = std::fegetround();
  std::fesetround(FE_DOWNWARD);
  Poly p;
  if (prepare(cv, count, v, &p)) draw(p, count, v);
  std::fesetround(saved);
  return 1;
}

// The roles of a triangle's three edges: the upper edge (top to middle), the long edge (top to
// bottom) and the lower edge (middle to bottom); ties are broken by argument order.
void swr_edge_roles(const sSwrEdge *a, const sSwrEdge *b, const sSwrEdge *c, const sSwrEdge **upper,
                    const sSwrEdge **lon, const sSwrEdge **lower) {
  const float ba = a->bottom->y, bb = b->bottom->y, bc = c->bottom->y;
  if (ba < bb && ba < bc) {
    *upper = a;
    *lon = b->top == a->top ? b : c;
    *lower = *lon == b ? c : b;
  } else if (bb < ba && bb < bc) {
    *upper = b;
    *lon = a->top == b->top ? a : c;
    *lower = *lon == a ? c : a;
  } else if (bc < ba && bc < bb) {
    *upper = c;
    *lon = a->top == c->top ? a : b;
    *lower = *lon == a ? b : a;
  } else if (horizontal(a)) {
    *lower = a, *upper = b, *lon = c;
  } else if (horizontal(b)) {
    *lower = b, *upper = a, *lon = c;
  } else {
    *lower = c, *upper = a, *lon = b;
  }
}

}  // namespace

void swr_draw_polygon(int32_t count, const sVertex *vertices) {
  draw_polygon(CONVERTERS_555, count, vertices);
}

int32_t swr_draw_polygon_565(int32_t count, const sVertex *vertices) {
  return draw_polygon(CONVERTERS_565, count, vertices);
}

int32_t swr_tint_shifts(uint32_t level, uint32_t *first, uint32_t *second, uint32_t *third) {
  switch (level) {
    case 0: *first = 5; return 0;
    case 32: *first = 3; return 0;
    case 64: *first = 2; return 0;
    case 96: *first = 2, *second = 3; return 1;
    case 128: *first = 1; return 0;
    case 160: *first = 1, *second = 3; return 1;
    case 192: *first = 1, *second = 2; return 1;
    case 224: *first = 1, *second = 2, *third = 3; return 2;
    default: *first = 0; return 0;
  }
}

uint32_t swr_tint_shifts_565(uint32_t level, uint32_t *shift) {
  uint32_t second = 0, third = 0;
  return swr_tint_shifts(level, shift, &second, &third) > 0 ? 1 : 0;
}

int32_t swr_float_to_int(float f) { return swr_f2i(f); }
