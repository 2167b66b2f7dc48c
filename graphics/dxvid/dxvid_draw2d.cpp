// The Direct3D driver's 2-D drawing on a locked draw target: plots, spans, patterned spans,
// lines and filled polygons in an 8-bit and a 16-bit variant. The target's level 0 stays locked
// from the first drawing until the target changes, a blit or fill runs, the page is presented,
// the scene begins or ends, or the driver is torn down.
#include <cstring>
#include <utility>

#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"
#include "graphics/gfx.h"

// ---- shared with the software driver ---------------------------------------------------------
int32_t gfx_reciprocal_table[GFX_RECIPROCAL_ENTRIES];  // 65536 / n rounded; entry 0 is 0

namespace {

constexpr int ROW_STACK_SIZE = 769;

sLockDesc target_lock;  // level 0 of the target, whole level
int target_open;        // 1 while target_lock holds a lock
int variant_bits = 16;  // 8 or 16: the variant installed

// The locked target, or null when it cannot be locked (the operation then draws nothing).
const sLockDesc *open_target() {
  if (target_open) return &target_lock;
  sSurface *target = gfx_screen_surface;
  if (!target || !target->driver_data) return nullptr;
  std::memset(&target_lock, 0, sizeof target_lock);
  target_lock.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY;
  target_lock.level = 0;
  if (!drv_lock(target, &target_lock)) return nullptr;
  target_open = 1;
  return &target_lock;
}

uint32_t packed(const sColour *colour) {
  sSurface *target = gfx_screen_surface;
  return target && target->pack ? target->pack(target, colour) : 0;
}

// Writes pixels x0..x1 of row y, clipped to the locked level: callers clip to gfx_clip, but a
// coordinate outside the surface must never reach memory.
void fill_span(const sLockDesc *lock, int32_t x0, int32_t x1, int32_t y, uint32_t value) {
  if (y < 0 || y >= lock->height) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= lock->width) x1 = lock->width - 1;
  if (x1 < x0) return;
  uint8_t *row = lock->pixels + static_cast<intptr_t>(y) * lock->pitch;
  if (variant_bits == 8) {
    std::memset(row + x0, static_cast<int>(value & 0xFF), static_cast<size_t>(x1 - x0 + 1));
    return;
  }
  auto *p = reinterpret_cast<uint16_t *>(row) + x0;
  uint16_t v = static_cast<uint16_t>(value);
  for (int32_t n = x1 - x0 + 1; n > 0; n--) *p++ = v;
}

void put_pixel(const sLockDesc *lock, int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || y < 0 || x >= lock->width || y >= lock->height) return;
  uint8_t *row = lock->pixels + static_cast<intptr_t>(y) * lock->pitch;
  if (variant_bits == 8)
    row[x] = static_cast<uint8_t>(value);
  else
    reinterpret_cast<uint16_t *>(row)[x] = static_cast<uint16_t>(value);
}

// ---- the slots -------------------------------------------------------------------------------

sSurface *set_draw_target(sSurface *surface) {
  sSurface *previous = gfx_screen_surface;
  dxvid_close_target_lock();
  dxvid_install_draw2d_variant(surface);
  gfx_screen_surface = surface;
  return previous;
}

void fill_target_rows(int32_t first, int32_t last, const sColour *colour) {
  drv_fill_rows(gfx_screen_surface, 0, first, last, colour);
}

void fill_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour) {
  sRect r = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  drv_fill_rect(gfx_screen_surface, 0, &r, colour);
}

void plot(int32_t x, int32_t y, const sColour *colour) {
  const sLockDesc *lock = open_target();
  if (!lock || x < 0 || y < 0 || x >= lock->width || y >= lock->height) return;
  lock->write_colours(lock, x, y, 1, colour);
}

void plot_list(int32_t count, const sPoint *points, const sColour *colours) {
  const sLockDesc *lock = open_target();
  if (!lock) return;
  for (int32_t i = 0; i < count; i++) {
    int32_t x = points[i].x, y = points[i].y;
    if (x < 0 || y < 0 || x >= lock->width || y >= lock->height) continue;
    lock->write_colours(lock, x, y, 1, &colours[i]);
  }
}

void hspan(int32_t x0, int32_t x1, int32_t y, const sColour *colour) {
  const sLockDesc *lock = open_target();
  if (!lock || x1 < x0) return;
  fill_span(lock, x0, x1, y, packed(colour));
}

void hspan_pattern(int32_t x, int32_t y, int32_t length, uint32_t pattern, const sColour *colour) {
  const sLockDesc *lock = open_target();
  if (!lock) return;
  uint32_t value = packed(colour);
  for (int32_t i = 0; i < length; i++) {
    if (pattern & 0x8000) put_pixel(lock, x + i, y, value);
    pattern = (pattern << 1) & 0xFFFF;
  }
}

// Bresenham from the left end (x0 <= x1): along x when the line is flatter than 45 degrees,
// else along y; rows go up or down by the sign of y1 - y0.
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour) {
  const sLockDesc *lock = open_target();
  if (!lock) return;
  if (x1 < x0) {  // the contract asks for x0 <= x1; a reversed pair is drawn the same way
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  uint32_t value = packed(colour);
  int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  int32_t step = dy < 0 ? -1 : 1;
  int64_t ady = dy < 0 ? -dy : dy;
  int32_t x = x0, y = y0;
  if (ady < dx) {
    int64_t error = dx / 2;
    for (int64_t n = dx + 1; n > 0; n--) {
      put_pixel(lock, x, y, value);
      x++;
      error -= ady;
      if (error < 0) {
        y += step;
        error += dx;
      }
    }
  } else {
    int64_t error = ady / 2;
    for (int64_t n = ady + 1; n > 0; n--) {
      put_pixel(lock, x, y, value);
      y += step;
      error -= dx;
      if (error < 0) {
        x++;
        error += ady;
      }
    }
  }
}

int32_t reciprocal(int64_t n) {
  if (n < 1) return 0;
  if (n >= GFX_RECIPROCAL_ENTRIES) n = GFX_RECIPROCAL_ENTRIES - 1;
  return gfx_reciprocal_table[n];
}

// Edges are walked from the last point to the first, then in order. Rows of edges going one
// way are stacked; edges going the other way pop them and fill the span on their own row.
void fill_polygon(int32_t count, const sPoint *points, const sColour *colour) {
  const sLockDesc *lock = open_target();
  if (!lock || count < 1 || !points) return;
  uint32_t value = packed(colour);

  bool flat = true;
  for (int32_t i = 1; i < count; i++)
    if (points[i].y != points[0].y) flat = false;
  if (flat) {
    int32_t y = points[count - 1].y;
    for (int32_t i = 0; i < count; i++) {
      const sPoint &a = points[i == 0 ? count - 1 : i - 1], &b = points[i];
      if (a.x != b.x) fill_span(lock, a.x < b.x ? a.x : b.x, a.x < b.x ? b.x : a.x, y, value);
    }
    return;
  }

  static int64_t stack[ROW_STACK_SIZE];
  int depth = 0;
  int push_dir = 0;  // direction whose rows are stacked (0 until the first edge with height)
  for (int32_t i = 0; i < count; i++) {
    const sPoint &a = points[i == 0 ? count - 1 : i - 1], &b = points[i];
    int64_t dy = int64_t{b.y} - a.y, dx = int64_t{b.x} - a.x;
    if (dy == 0) continue;
    int dir = dy > 0 ? 1 : -1;
    int64_t rows = dy > 0 ? dy : -dy;
    int64_t x = int64_t{a.x} * 65536 + (dir > 0 ? 0xFFFF : 0);
    int64_t step = dx * reciprocal(rows + 1);
    if (push_dir == 0) push_dir = dir;
    int64_t y = a.y;
    for (int64_t r = 0; r < rows; r++, y += dir, x += step) {
      if (dir != push_dir) {
        if (depth > 0) {
          int64_t other = stack[--depth];
          int64_t xa = other >> 16, xb = x >> 16;
          if (y >= INT32_MIN && y <= INT32_MAX && xa >= INT32_MIN && xa <= INT32_MAX && xb >= INT32_MIN &&
              xb <= INT32_MAX)
            fill_span(lock, static_cast<int32_t>(xa < xb ? xa : xb), static_cast<int32_t>(xa < xb ? xb : xa),
                      static_cast<int32_t>(y), value);
          continue;
        }
        push_dir = dir;  // the stack ran empty: the rest of this edge is stacked
      }
      if (depth < ROW_STACK_SIZE) stack[depth++] = x;
    }
  }
}

}  // namespace

void dxvid_close_target_lock() {
  if (!target_open) return;
  target_open = 0;
  drv_unlock(&target_lock);
}

void dxvid_close_target_lock_for(const sLockDesc *d) {
  if (target_open && d != &target_lock) dxvid_close_target_lock();
}

void dxvid_install_draw2d_variant(const sSurface *target) {
  if (gfx_reciprocal_table[1] == 0)
    for (int n = 1; n < GFX_RECIPROCAL_ENTRIES; n++) gfx_reciprocal_table[n] = (65536 + n / 2) / n;
  variant_bits = target && (target->format & PIXFMT_DEPTH_MASK) == 8 ? 8 : 16;
  drv_set_draw_target = set_draw_target;
  drv_fill_target_rows = fill_target_rows;
  drv_plot = plot;
  drv_plot_list = plot_list;
  drv_hspan = hspan;
  drv_hspan_pattern = hspan_pattern;
  drv_line = line;
  drv_fill_box = fill_box;
  drv_fill_polygon = fill_polygon;
}
