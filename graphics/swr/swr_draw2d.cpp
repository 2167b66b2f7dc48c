// The software driver's 2-D drawing on the draw target through its lock (plots, spans, patterned
// spans, lines, boxes, flat polygons), the 3-D points and lines, clears, and the render flags and
// texture filters in force.
#include <algorithm>
#include <climits>

#include "graphics/draw2d.h"
#include "graphics/drv.h"
#include "graphics/swr/swr_local.h"
#include "raster/swr_raster.h"

namespace {

void put(int32_t x, int32_t y, const sColour *c) {
  if (swr_lock_target()) swr_draw_lock.write_colours(&swr_draw_lock, x, y, 1, c);
}

// A target wider than the rasteriser's spans is refused (null; the target stays), rather than
// drawn cut at the span's end.
sSurface *set_draw_target(sSurface *s) {
  if (s && s->width > SWR_SPAN_MAX) return nullptr;
  swr_release_target();
  sSurface *previous = gfx_screen_surface;
  if (s) gfx_screen_surface = s;
  return previous;
}

void fill_target_rows(int32_t first, int32_t last, const sColour *colour) {
  sSurface *t = gfx_screen_surface;
  if (!t) return;
  sRect r = swr_rect(0, first, t->width, int64_t{last} - first + 1);
  drv_fill_rect(t, 0, &r, colour);
}

void plot(int32_t x, int32_t y, const sColour *colour) {
  if (colour) put(x, y, colour);
}

void plot_list(int32_t count, const sPoint *points, const sColour *colours) {
  if (!points || !colours) return;
  for (int32_t i = 0; i < count; i++) put(points[i].x, points[i].y, &colours[i]);
}

void hspan(int32_t x0, int32_t x1, int32_t y, const sColour *colour) {
  if (!colour || x1 < x0 || !swr_lock_target()) return;
  if (x0 < 0) x0 = 0;
  for (int32_t x = x0; x <= x1 && x < swr_draw_lock.width; x++)
    swr_draw_lock.write_colours(&swr_draw_lock, x, y, 1, colour);
}

void hspan_pattern(int32_t x, int32_t y, int32_t length, uint32_t pattern, const sColour *colour) {
  if (!colour || !swr_lock_target()) return;
  for (int32_t i = 0; i < length && i < 16; i++, pattern <<= 1)
    if ((pattern & 0x8000) && int64_t{x} + i <= INT32_MAX)
      swr_draw_lock.write_colours(&swr_draw_lock, x + i, y, 1, colour);
}

// Bresenham, both ends included.
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour) {
  if (!colour || !swr_lock_target()) return;
  int64_t dx = x1 > x0 ? int64_t{x1} - x0 : int64_t{x0} - x1, sx = x0 < x1 ? 1 : -1;
  int64_t dy = y1 > y0 ? int64_t{y0} - y1 : int64_t{y1} - y0, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy, x = x0, y = y0;
  // A line far longer than any target is not walked pixel by pixel past it.
  for (int64_t n = 0; n <= 8192; n++) {
    swr_draw_lock.write_colours(&swr_draw_lock, static_cast<int32_t>(x), static_cast<int32_t>(y), 1, colour);
    if (x == x1 && y == y1) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void fill_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour) {
  if (!gfx_screen_surface) return;
  sRect r = swr_rect(x0, y0, int64_t{x1} - x0 + 1, int64_t{y1} - y0 + 1);
  drv_fill_rect(gfx_screen_surface, 0, &r, colour);
}

// A flat polygon: each edge stepped down its rows in 16.16, each row filled between the leftmost
// and rightmost edge crossing (top rows included, bottom rows not).
void fill_polygon(int32_t count, const sPoint *points, const sColour *colour) {
  if (count < 3 || !points || !colour || !swr_lock_target()) return;
  int32_t top = points[0].y, bottom = points[0].y;
  for (int32_t i = 1; i < count; i++)
    top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
  top = std::max(top, 0);
  bottom = std::min(bottom, swr_draw_lock.height);
  for (int32_t y = top; y < bottom; y++) {
    int64_t left = INT64_MAX, right = INT64_MIN;
    for (int32_t i = 0; i < count; i++) {
      sPoint a = points[i], b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      if (y < a.y || y >= b.y) continue;
      const __int128 step = (static_cast<__int128>(int64_t{b.x} - a.x) << 16) / (int64_t{b.y} - a.y);
      const int64_t x =
          static_cast<int64_t>(((static_cast<__int128>(a.x) << 16) + step * (int64_t{y} - a.y)) >> 16);
      left = std::min(left, x), right = std::max(right, x);
    }
    if (left > right) continue;
    left = std::max<int64_t>(left, 0);
    right = std::min<int64_t>(right, swr_draw_lock.width - 1);
    for (int64_t x = left; x <= right; x++)
      swr_draw_lock.write_colours(&swr_draw_lock, static_cast<int32_t>(x), y, 1, colour);
  }
}

int32_t set_render_flag(uint32_t bit, int32_t on) {
  const int32_t previous = (gfx_driver_render_flags & bit) ? 1 : 0;
  if (on)
    gfx_driver_render_flags |= bit;
  else
    gfx_driver_render_flags &= ~bit;
  return previous;
}

uint32_t set_render_flags(uint32_t flags) {
  const uint32_t previous = gfx_driver_render_flags;
  gfx_driver_render_flags = flags;
  return previous;
}

void set_shading(int32_t mag, int32_t min) {
  if (mag == FILTER_MIP_LINEAR || mag == FILTER_LINEAR_MIP_LINEAR) mag = FILTER_LINEAR;
  if (min == FILTER_LINEAR_MIP_NEAREST) min = FILTER_MIP_NEAREST;
  gfx_driver_mag_filter = mag & 7;
  gfx_driver_min_filter = min & 7;
}

void clear(const sColour *colour) {
  sSurface *t = gfx_screen_surface;
  if (!t) return;
  sRect r = {0, 0, t->width, gfx_screen_height};
  drv_fill_rect(t, 0, &r, colour);
}

void draw_points(int32_t count, const sVertex *v) {
  if (!v) return;
  for (int32_t i = 0; i < count; i++) put(v[i].x >> 2, v[i].y >> 2, &v[i].colour);
}

void draw_line3d(const sVertex *a, const sVertex *b) {
  if (a && b) draw2d_line(a->x >> 2, a->y >> 2, b->x >> 2, b->y >> 2, &a->colour);
}

// count vertex pairs, as the slot is defined and as the null driver reads it.
void draw_lines(int32_t count, const sVertex *pairs) {
  if (!pairs) return;
  for (int32_t i = 0; i < count; i++) draw_line3d(&pairs[2 * i], &pairs[2 * i + 1]);
}

void draw_polygon_555(int32_t count, const sVertex *v) { swr_draw_polygon(count, v); }
void draw_polygon_565(int32_t count, const sVertex *v) { swr_draw_polygon_565(count, v); }

}  // namespace

void swr_install_draw2d() {
  drv_set_draw_target = set_draw_target;
  drv_fill_target_rows = fill_target_rows;
  drv_plot = plot;
  drv_plot_list = plot_list;
  drv_hspan = hspan;
  drv_hspan_pattern = hspan_pattern;
  drv_line = line;
  drv_fill_box = fill_box;
  drv_fill_polygon = fill_polygon;
  drv_set_render_flag = set_render_flag;
  drv_set_render_flags = set_render_flags;
  drv_set_shading = set_shading;
  drv_clear = clear;
  drv_draw_points = draw_points;
  drv_draw_line3d = draw_line3d;
  drv_draw_lines = draw_lines;
  drv_draw_polygon = swr.format565 ? draw_polygon_565 : draw_polygon_555;
}
