/*
 * Rebuilds the menu frame's pixels from the frontend's queued quads so layout tests can read
 * colours. take() records the drawing order from the layer lists, under() picks the quads drawn
 * before a given quad that meet a rectangle, and colour_at() lays them pixel by pixel through
 * texel_at(), which samples texels that menu_texels() reads from each surface once. The texel
 * cache is keyed by surface pointer, so menu_texels_forget() must run whenever surfaces are freed,
 * or a new surface at a reused address returns old texels.
 */
#include "tests/frontend/menu_picture.h"

#include <algorithm>
#include <cmath>

#include "graphics/gfx.h"

double menu_luminance(const MenuRgb &c) {
  // The linear value of each 8-bit channel value (channels are rounded to one).
  static const std::vector<double> linear = [] {
    std::vector<double> t(256);
    for (int i = 0; i < 256; i++) {
      const double v = i / 255.0;
      t[size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  auto lin = [](double v) { return linear[size_t(std::lround(std::clamp(v, 0.0, 255.0)))]; };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Lighter over darker, each plus 0.05: white on black gives 1.05 / 0.05 = 21, equal luminances
// give 1.
double menu_contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

bool MenuTexels::at(int u, int v, sColour *c) const {
  // Out-of-range texels count as transparent; otherwise the colour is copied out even where the
  // texel is keyed.
  if (u < 0 || v < 0 || u >= width || v >= height) return false;
  const size_t i = size_t(v) * size_t(width) + size_t(u);
  if (c) *c = colour[i];
  return opaque[i];
}

namespace {
// std::map never moves its elements on insert, so the pointer kept in last stays valid until the
// cache is cleared.
std::map<const sSurface *, MenuTexels> texel_cache;
// Pixels of one quad ask for one surface many times in a row.
const sSurface *last_surface;
const MenuTexels *last;
}  // namespace

void menu_texels_forget() {
  texel_cache.clear();
  last_surface = nullptr, last = nullptr;
}

const MenuTexels &menu_texels(const sSurface *surface) {
  // The one-entry shortcut is tried first, then the map.
  if (last && surface == last_surface) return *last;
  auto found = texel_cache.find(surface);
  if (found != texel_cache.end()) {
    last_surface = surface, last = &found->second;
    return found->second;
  }
  // The entry is created before reading, so a null surface or a failed lock leaves empty texels
  // whose at() is always false, and the failure is not retried.
  MenuTexels &t = texel_cache[surface];
  last_surface = surface, last = &t;
  if (!surface) return t;
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
  if (!gfx_surface_lock(const_cast<sSurface *>(surface), &d)) return t;
  t.width = d.width, t.height = d.height;
  t.colour.resize(size_t(d.width) * size_t(d.height));
  t.opaque.resize(t.colour.size());
  // On a keyed surface a texel with zero alpha is transparent; an unkeyed surface is opaque
  // everywhere.
  const bool keyed = (surface->flags & SURF_KEY_MASK) != 0;
  for (int y = 0; y < d.height; y++) {
    sColour *row = &t.colour[size_t(y) * size_t(d.width)];
    d.read_colours(&d, 0, y, d.width, row);
    for (int x = 0; x < d.width; x++)
      t.opaque[size_t(y) * size_t(d.width) + size_t(x)] = !keyed || row[x].alpha != 0;
  }
  gfx_surface_unlock(&d);
  return t;
}

void MenuPicture::take() {
  order_.clear();
  // Quads that are not in any layer list keep rank -1.
  rank_.assign(size_t(fe_quad_count), -1);
  for (int layer = FE_LAYERS - 1; layer >= 0; layer--)
    for (const sFeQuad *q = fe_layer_lists[layer]; q; q = q->next) {
      const int i = int(q - fe_quad_pool);
      rank_[size_t(i)] = int(order_.size());
      order_.push_back(i);
    }
}

bool MenuPicture::texel_at(const sFeQuad &q, int x, int y, MenuRgb *out, const MenuTexels *texels) {
  const sVertex &a = q.vertices[0], &b = q.vertices[2];
  // Vertex positions are in quarter pixels and a pixel is sampled at its centre: pixel (10, 5)
  // tests point (42, 22), and vertices 0 and 2 are taken as the top-left and bottom-right corners.
  const int32_t px = 4 * x + 2, py = 4 * y + 2;
  if (px < a.x || px >= b.x || py < a.y || py >= b.y) return false;
  const sColour &vc = a.colour;
  if (!q.surface) {
    *out = {double(vc.red), double(vc.green), double(vc.blue)};
    return true;
  }
  const MenuTexels &t = texels ? *texels : menu_texels(q.surface);
  // u and v are interpolated linearly and hold 16-bit fractions of the texture size: u 32768 on a
  // 64-texel-wide surface gives texel 32.
  const int64_t u = a.u + int64_t(px - a.x) * (b.u - a.u) / (b.x - a.x);
  const int64_t v = a.v + int64_t(py - a.y) * (b.v - a.v) / (b.y - a.y);
  sColour c{};
  if (!t.at(int(u * t.width >> 16), int(v * t.height >> 16), &c)) return false;
  *out = {c.red * vc.red / 255.0, c.green * vc.green / 255.0, c.blue * vc.blue / 255.0};
  return true;
}

std::vector<int> MenuPicture::under(int l, int t, int r, int b, int before,
                                    bool (*skip)(const sFeQuad &)) const {
  std::vector<int> out;
  // Only quads ranked before quad `before` are kept; a before that is -1 or out of range keeps
  // every quad, and one that take() never saw has rank -1 and yields an empty list.
  const int last = before >= 0 && size_t(before) < rank_.size() ? rank_[size_t(before)] : int(order_.size());
  for (int k = 0; k < last && k < int(order_.size()); k++) {
    const sFeQuad &q = fe_quad_pool[order_[size_t(k)]];
    if (skip && skip(q)) continue;
    const sVertex &a = q.vertices[0], &c = q.vertices[2];
    // Half-open overlap of the quad with the rectangle, both in quarter pixels.
    if (a.x < 4 * r && c.x > 4 * l && a.y < 4 * b && c.y > 4 * t) out.push_back(order_[size_t(k)]);
  }
  return out;
}

MenuRgb MenuPicture::colour_at(int x, int y, const std::vector<int> &quads) {
  // Starts from black. Blend 0 replaces, blends 2 and 4 add the texel scaled by vertex alpha and
  // cap each channel at 255, and any other blend mixes by alpha: alpha 0.5 with red 200 over 100
  // gives 150.
  MenuRgb c{0, 0, 0};
  for (int i : quads) {
    const sFeQuad &q = fe_quad_pool[i];
    const int32_t px = 4 * x + 2, py = 4 * y + 2;
    if (px < q.vertices[0].x || px >= q.vertices[2].x || py < q.vertices[0].y || py >= q.vertices[2].y)
      continue;
    MenuRgb s;
    if (!texel_at(q, x, y, &s)) continue;
    const double a = q.vertices[0].colour.alpha / 255.0;
    switch (q.blend) {
      case 0: c = s; break;
      case 2:
      case 4:
        c = {std::min(255.0, c.r + s.r * a), std::min(255.0, c.g + s.g * a), std::min(255.0, c.b + s.b * a)};
        break;
      default: c = {s.r * a + c.r * (1 - a), s.g * a + c.g * (1 - a), s.b * a + c.b * (1 - a)}; break;
    }
  }
  return c;
}
