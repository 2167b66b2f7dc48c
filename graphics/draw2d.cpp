// 2-D spans and lines clipped to gfx_clip, the digit glyphs and the segment geometry.
#include "graphics/draw2d.h"

#include <algorithm>

#include "graphics/drv.h"
#include "graphics/gfx.h"

// ---- glyph state -----------------------------------------------------------------------------
sDigitTable draw2d_digit_table;  // the set chosen for the screen width
// Each entry joins two points of the 3 x 3 grid. The top, middle and bottom rows are each split
// into two halves, and so are the left, centre and right columns. Four diagonals meet at the
// centre point (1, 1).
const sSegment draw2d_segment_grid[DRAW2D_SEGMENTS] = {
    {0, 0, 1, 0}, {1, 0, 2, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1},
    {2, 0, 2, 1}, {0, 1, 1, 1}, {1, 1, 2, 1}, {0, 1, 0, 2}, {1, 1, 0, 2}, {1, 1, 1, 2},
    {1, 1, 2, 2}, {2, 1, 2, 2}, {0, 2, 1, 2}, {1, 2, 2, 2},
};
sSegment draw2d_segments[DRAW2D_SEGMENTS];  // the grid scaled to the cell
int32_t draw2d_segment_width, draw2d_segment_height, draw2d_segment_value;

namespace {

// Products first, then a division truncating toward zero; in 64 bits so that no product wraps.
int64_t along(int64_t delta, int64_t num, int64_t den) { return delta * num / den; }

// The bounds are inclusive, matching the clip rectangle the driver is given.
void plot(int32_t x, int32_t y, const sColour *c) {
  if (x >= gfx_clip.x0 && x <= gfx_clip.x1 && y >= gfx_clip.y0 && y <= gfx_clip.y1) drv_plot(x, y, c);
}

// A column over rows y0..y1: a lone pixel is plotted, a longer run is a clipped line.
void column(int32_t x, int32_t y0, int32_t y1, const sColour *c) {
  // A run of one row goes to plot rather than a line from a point to itself.
  if (y0 == y1)
    plot(x, y0, c);
  else
    draw2d_vline(y0, y1, x, c);
}

// The strokes of a cell with half width W and half height H (small set 1 x 2, large set 2 x 4).
template <int W, int H>
struct Glyph {
  // The large cell gives digits 3 and 4 different shapes from the small cell.
  static constexpr bool large = W == 2;
  static void top(int32_t x, int32_t y, const sColour *c) { draw2d_hspan(x - W, x + W, y - H, c); }
  static void middle(int32_t x, int32_t y, const sColour *c) { draw2d_hspan(x - W, x + W, y, c); }
  static void bottom(int32_t x, int32_t y, const sColour *c) { draw2d_hspan(x - W, x + W, y + H, c); }
  // The side strokes cover only the rows strictly between the top, middle and bottom strokes, so
  // no corner pixel is drawn twice. For the small cell (H 2) that is the single row y-1; for the
  // large cell (H 4) it is rows y-3 to y-1.
  static void upper_left(int32_t x, int32_t y, const sColour *c) { column(x - W, y - H + 1, y - 1, c); }
  static void upper_right(int32_t x, int32_t y, const sColour *c) { column(x + W, y - H + 1, y - 1, c); }
  static void lower_left(int32_t x, int32_t y, const sColour *c) { column(x - W, y + 1, y + H - 1, c); }
  static void lower_right(int32_t x, int32_t y, const sColour *c) { column(x + W, y + 1, y + H - 1, c); }

  static void d0(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    bottom(x, y, c);
    // Full-height sides run between the top and bottom strokes, leaving the middle row empty.
    column(x - W, y - H + 1, y + H - 1, c);
    column(x + W, y - H + 1, y + H - 1, c);
  }
  // A single centred column over the cell's whole height; W plays no part.
  static void d1(int32_t x, int32_t y, const sColour *c) { draw2d_vline(y - H, y + H, x, c); }
  static void d2(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    upper_right(x, y, c);
    middle(x, y, c);
    lower_left(x, y, c);
    bottom(x, y, c);
  }
  static void d3(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    upper_right(x, y, c);
    // The large 3's middle bar is three pixels (x-1..x+1) instead of the full five, so it does not
    // meet the left edge.
    if (large)
      draw2d_hspan(x - 1, x + 1, y, c);
    else
      middle(x, y, c);
    lower_right(x, y, c);
    bottom(x, y, c);
  }
  static void d4(int32_t x, int32_t y, const sColour *c) {
    // Small 4: left column y-2..y at x-1, bar x..x+1 on row y, right column y-1..y+2 at x+1. Large
    // 4: left column y-4..y-1 at x-2, full middle bar, right column y-2..y+4 at x+2.
    draw2d_vline(y - H, large ? y - 1 : y, x - W, c);
    if (large)
      middle(x, y, c);
    else
      draw2d_hspan(x, x + 1, y, c);
    draw2d_vline(large ? y - 2 : y - 1, y + H, x + W, c);
  }
  static void d5(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    upper_left(x, y, c);
    middle(x, y, c);
    lower_right(x, y, c);
    bottom(x, y, c);
  }
  static void d6(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    upper_left(x, y, c);
    middle(x, y, c);
    lower_left(x, y, c);
    lower_right(x, y, c);
    bottom(x, y, c);
  }
  static void d7(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    // The right side starts one row below the top stroke, so the corner pixel is drawn only once.
    draw2d_vline(y - H + 1, y + H, x + W, c);
  }
  static void d8(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    upper_left(x, y, c);
    upper_right(x, y, c);
    middle(x, y, c);
    lower_left(x, y, c);
    lower_right(x, y, c);
    bottom(x, y, c);
  }
  static void d9(int32_t x, int32_t y, const sColour *c) {
    top(x, y, c);
    upper_left(x, y, c);
    upper_right(x, y, c);
    middle(x, y, c);
    lower_right(x, y, c);
    bottom(x, y, c);
  }
  static constexpr sDigitTable table(int32_t advance) {
    return sDigitTable{{d0, d1, d2, d3, d4, d5, d6, d7, d8, d9}, advance};
  }
};

// The small cell is 3 x 5 pixels with an advance of 4, leaving one blank column between digits.
// The large cell is 5 x 9 with an advance of 7, leaving two.
constexpr sDigitTable small_digits = Glyph<1, 2>::table(4);
constexpr sDigitTable large_digits = Glyph<2, 4>::table(7);

}  // namespace

void draw2d_hspan(int32_t x0, int32_t x1, int32_t y, const sColour *colour) {
  if (y < gfx_clip.y0 || y > gfx_clip.y1) return;
  // The ends are ordered before clipping, because drv_hspan draws nothing when x1 < x0.
  if (x0 > x1) std::swap(x0, x1);
  if (x1 < gfx_clip.x0 || x0 > gfx_clip.x1) return;
  drv_hspan(std::max(x0, gfx_clip.x0), std::min(x1, gfx_clip.x1), y, colour);
}

void draw2d_vline(int32_t y0, int32_t y1, int32_t x, const sColour *colour) {
  if (x < gfx_clip.x0 || x > gfx_clip.x1) return;
  if (y0 > y1) std::swap(y0, y1);
  if (y1 < gfx_clip.y0 || y0 > gfx_clip.y1) return;
  drv_line(x, std::max(y0, gfx_clip.y0), x, std::min(y1, gfx_clip.y1), colour);
}

void draw2d_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour) {
  // Axis-aligned lines go to the span and column routines, which clip without any division.
  if (y0 == y1) return draw2d_hspan(x0, x1, y0, colour);
  if (x0 == x1) return draw2d_vline(y0, y1, x0, colour);
  // (ax, ay) is the left end, (bx, by) the right end.
  int64_t ax = x0, ay = y0, bx = x1, by = y1;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t dx = bx - ax, dy = by - ay;
  const int64_t L = gfx_clip.x0, T = gfx_clip.y0, R = gfx_clip.x1, B = gfx_clip.y1;

  if (ax < L) {
    if (bx < L) return;
    // Moves the left end to the left edge along the line. Example: (-10, 0) to (10, 20) with L = 0
    // gives ay += 10 * 20 / 20 = 10, so the end becomes (0, 10). The division truncates toward
    // zero.
    ay += along(L - ax, dy, dx);
    ax = L;
  }
  if (bx > R) {
    if (ax > R) return;
    by += along(R - bx, dy, dx);
    bx = R;
  }
  // After the x clip the ends are still ordered left to right. Which end the top and bottom edges
  // clip depends on the sign of dy.
  if (dy < 0) {  // rising to the right: the left end is the lower one
    if (ay > B) {
      if (by > B) return;
      // Both B - ay and dy are negative here, so ax moves right.
      ax += along(B - ay, dx, dy);
      ay = B;
    }
    if (by < T) {
      if (ay < T) return;
      bx += along(T - by, dx, dy);
      by = T;
    }
  } else {  // falling to the right
    if (ay < T) {
      if (by < T) return;
      ax += along(T - ay, dx, dy);
      ay = T;
    }
    if (by > B) {
      if (ay > B) return;
      bx += along(B - by, dx, dy);
      by = B;
    }
  }
  // Every end now lies between the original ends, so it fits 32 bits again.
  drv_line(static_cast<int32_t>(ax), static_cast<int32_t>(ay), static_cast<int32_t>(bx),
           static_cast<int32_t>(by), colour);
}

// Below a width of 512 the small set is used; for example, 320 gives small digits and 640 gives
// large ones.
void draw2d_select_digits() { draw2d_digit_table = gfx_screen_width >= 512 ? large_digits : small_digits; }

void draw2d_set_segment_size(int32_t width, int32_t height, int32_t value) {
  draw2d_segment_width = width;
  draw2d_segment_height = height;
  draw2d_segment_value = value;
  // The half step maps grid 0..2 onto 0..width-1. Example: width 9 gives sx = 4 and columns 0, 4,
  // 8; height 15 gives sy = 7 and rows 0, 7, 14. An even width of 8 gives sx = 3, so the glyph
  // spans 0..6.
  int32_t sx = (width - 1) >> 1, sy = (height - 1) >> 1;
  for (int i = 0; i < DRAW2D_SEGMENTS; i++) {
    const sSegment &g = draw2d_segment_grid[i];
    draw2d_segments[i] = {g.x0 * sx, g.y0 * sy, g.x1 * sx, g.y1 * sy};
  }
}
