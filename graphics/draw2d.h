// 2-D drawing around the driver interface: spans and lines clipped to gfx_clip, the built-in
// digit glyphs (two sizes, chosen by screen width) and the 16-segment glyph geometry. The screen
// API sets them up; the software driver's 3-D lines draw through draw2d_line.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

using draw2d_digit_fn = void (*)(int32_t x, int32_t y, const sColour *colour);

// The digit routines (0 to 9, each centred on x, y) and the advance between digit centres.
struct sDigitTable {
  draw2d_digit_fn digits[10];
  int32_t advance;
};
extern sDigitTable draw2d_digit_table;

// One glyph segment between two points of a 3 x 3 grid, and scaled to pixel offsets.
struct sSegment {
  int32_t x0, y0, x1, y1;
};
constexpr int DRAW2D_SEGMENTS = 16;
extern const sSegment draw2d_segment_grid[DRAW2D_SEGMENTS];  // grid columns and rows 0..2
extern sSegment draw2d_segments[DRAW2D_SEGMENTS];            // scaled by draw2d_set_segment_size
extern int32_t draw2d_segment_width, draw2d_segment_height, draw2d_segment_value;

// Pixels x0..x1 of row y (ends in either order), clipped.
void draw2d_hspan(int32_t x0, int32_t x1, int32_t y, const sColour *colour);
// Rows y0..y1 of column x (ends in either order), clipped.
void draw2d_vline(int32_t y0, int32_t y1, int32_t x, const sColour *colour);
// A line between two points, clipped; drawn from its left end to its right end.
void draw2d_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour);
// Large digits (advance 7) from a screen width of 512, else small digits (advance 4).
void draw2d_select_digits();
// Stores the cell size and a third value and scales the segment geometry to the cell.
void draw2d_set_segment_size(int32_t width, int32_t height, int32_t value);
