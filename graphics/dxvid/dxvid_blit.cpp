// The Direct3D driver's rectangle operations: fills, plain and colour-keyed blits, constant-alpha
// blits and stretches. Each has a table of routines by memory combination and destination depth;
// rows where the display's blitter can do the job use it, every other 8- and 16-bit cell uses the
// pixel loops below on locked surfaces.
#include <cstring>
#include <vector>

#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"
#include "graphics/gfx.h"

namespace {

// The display's blitter and which routine rows it serves (defined at the end).
int dxvid_blt_fill(sSurface *s, int32_t level, const sRect &r, uint32_t value);
int dxvid_blt_copy(sSurface *src, int32_t sl, const sRect &sr, sSurface *dst, int32_t dl, const sRect &dr,
                   int keyed);
// Fills one entry per routine row, reporting whether the blitter can fill, do keyed blits and
// stretch there.
int dxvid_blit_caps(sBlitCaps caps[4]);

using fill_fn = int (*)(sSurface *s, int32_t level, const sRect *r, uint32_t value);
using blit_fn = int (*)(sSurface *src, int32_t sl, const sRect *sr, sSurface *dst, int32_t dl, int32_t x,
                        int32_t y, int32_t arg);
using stretch_fn = int (*)(sSurface *src, int32_t sl, const sRect *sr, sSurface *dst, int32_t dl,
                           const sRect *dr);

// Rows come from row_of: 0 both in system memory, 1 only the destination in video memory, 2 only
// the source, 3 both. Columns come from column_of by destination depth: 1 for 2 bits, 2 for 4, 3
// for 8, 4 for 16, 0 for any other depth.
constexpr int ROWS = 4, COLUMNS = 5;
// A null entry makes the slot do nothing for that combination, without any report.
fill_fn fill_table[ROWS][COLUMNS];
blit_fn blit_table[ROWS][COLUMNS];
blit_fn alpha_table[ROWS][COLUMNS];
stretch_fn stretch_table[ROWS][COLUMNS];

int column_of(const sSurface *s) {
  switch (s->format & PIXFMT_DEPTH_MASK) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return 0;
  }
}

int row_of(const sSurface *src, const sSurface *dst) {
  return (dxvid_in_video_memory(src) ? 2 : 0) + (dxvid_in_video_memory(dst) ? 1 : 0);
}

bool formats_agree(const sSurface *a, const sSurface *b) {
  // Blits never convert pixels. The low seven format bits and the layout must match, or the slots
  // return without drawing.
  return ((a->format ^ b->format) & 0x7F) == 0 && std::memcmp(&a->layout, &b->layout, sizeof a->layout) == 0;
}

int level_width(const sSurface *s, int32_t level) { return level >= 0 && level < 16 ? s->width >> level : 0; }
int level_height(const sSurface *s, int32_t level) {
  return level >= 0 && level < 16 ? s->height >> level : 0;
}

// Clips a rectangle to a level; false when nothing is left.
bool clip_to_level(const sSurface *s, int32_t level, sRect *r) {
  // Sums are taken in 64 bits so that x + width cannot wrap before the comparison.
  int64_t x0 = r->x, y0 = r->y, x1 = int64_t{r->x} + r->width, y1 = int64_t{r->y} + r->height;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > level_width(s, level)) x1 = level_width(s, level);
  if (y1 > level_height(s, level)) y1 = level_height(s, level);
  // An empty rectangle, or one wholly outside the level, gives false. Callers count that as done,
  // returning 1 without drawing.
  if (x1 <= x0 || y1 <= y0) return false;
  *r = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
        static_cast<int32_t>(y1 - y0)};
  return true;
}

// Unlike clip_to_level, this tests the rectangle untouched; it is used by stretches, which must
// keep both rectangles whole.
bool within_level(const sSurface *s, int32_t level, const sRect &r) {
  return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 &&
         int64_t{r.x} + r.width <= level_width(s, level) && int64_t{r.y} + r.height <= level_height(s, level);
}

// Every depth above 8 counts as two bytes; only the 8- and 16-bit columns reach the software
// routines.
int bytes_per_pixel(const sSurface *s) { return (s->format & PIXFMT_DEPTH_MASK) > 8 ? 2 : 1; }

// The descriptor is zeroed and filled with the level and rectangle. drv_lock then supplies pixels
// and pitch.
bool lock_rect(sSurface *s, int32_t level, const sRect &r, uint32_t flags, sLockDesc *d) {
  std::memset(d, 0, sizeof *d);
  d->flags = flags;
  d->level = static_cast<uint32_t>(level);
  d->x = r.x;
  d->y = r.y;
  d->width = r.width;
  d->height = r.height;
  return drv_lock(s, d) != 0;
}

// A source and a destination rectangle locked for a software routine: one lock of their union
// when both are the same level of one surface.
struct PairLock {
  sLockDesc src, dst;
  // When set, only dst holds a lock, and src_pixels and dst_pixels both point into it.
  int shared = 0;
  int src_open = 0, dst_open = 0;
  uint8_t *src_pixels = nullptr, *dst_pixels = nullptr;
  int32_t src_pitch = 0, dst_pitch = 0;

  bool open(sSurface *s, int32_t sl, const sRect &sr, sSurface *d, int32_t dl, const sRect &dr) {
    // Example: source {0, 0, 10, 10} and destination {5, 5, 10, 10} lock the union {0, 0, 15, 15}.
    // The source starts at the lock's origin; the destination starts 5 rows down and 5 pixels in.
    if (s == d && sl == dl) {
      int32_t x0 = sr.x < dr.x ? sr.x : dr.x, y0 = sr.y < dr.y ? sr.y : dr.y;
      int32_t x1 = sr.x + sr.width > dr.x + dr.width ? sr.x + sr.width : dr.x + dr.width;
      int32_t y1 = sr.y + sr.height > dr.y + dr.height ? sr.y + sr.height : dr.y + dr.height;
      sRect u = {x0, y0, x1 - x0, y1 - y0};
      // The union is both read and written, so it is locked with no read-only or write-only flag.
      if (!lock_rect(d, dl, u, 0, &dst)) return false;
      shared = dst_open = 1;
      int bpp = bytes_per_pixel(d);
      src_pixels = dst.pixels + static_cast<intptr_t>(sr.y - y0) * dst.pitch + (sr.x - x0) * bpp;
      dst_pixels = dst.pixels + static_cast<intptr_t>(dr.y - y0) * dst.pitch + (dr.x - x0) * bpp;
      src_pitch = dst_pitch = dst.pitch;
      return true;
    }
    if (!lock_rect(s, sl, sr, LOCK_READ_ONLY, &src)) return false;
    src_open = 1;
    // If this lock fails, src_open is already set, so the destructor still unlocks the source.
    if (!lock_rect(d, dl, dr, LOCK_WRITE_ONLY, &dst)) return false;
    dst_open = 1;
    src_pixels = src.pixels;
    src_pitch = src.pitch;
    dst_pixels = dst.pixels;
    dst_pitch = dst.pitch;
    return true;
  }
  // A shared lock was taken through dst alone, so src is unlocked only when it was locked
  // separately.
  ~PairLock() {
    if (dst_open) drv_unlock(&dst);
    if (src_open && !shared) drv_unlock(&src);
  }
};

// ---- software routines (8 and 16 bits) -------------------------------------------------------

int soft_fill(sSurface *s, int32_t level, const sRect *rect, uint32_t value) {
  sRect r = *rect;
  // Nothing left after clipping counts as success. A failed lock returns 0, which fill_rect
  // reports.
  if (!clip_to_level(s, level, &r)) return 1;
  sLockDesc d;
  if (!lock_rect(s, level, r, LOCK_WRITE_ONLY, &d)) return 0;
  for (int32_t y = 0; y < r.height; y++) {
    uint8_t *row = d.pixels + static_cast<intptr_t>(y) * d.pitch;
    if (bytes_per_pixel(s) == 1) {
      // An 8-bit fill uses only the low byte of the packed value.
      std::memset(row, static_cast<int>(value & 0xFF), static_cast<size_t>(r.width));
    } else {
      auto *p = reinterpret_cast<uint16_t *>(row);
      for (int32_t x = 0; x < r.width; x++) p[x] = static_cast<uint16_t>(value);
    }
  }
  drv_unlock(&d);
  return 1;
}

// Clips a blit's source rectangle and destination position together; false when nothing is left.
bool clip_blit(const sSurface *src, int32_t sl, sRect *sr, const sSurface *dst, int32_t dl, int32_t *x,
               int32_t *y) {
  // The source origin is remembered so that any shift from source clipping moves the destination
  // too. Example: source x -3 with width 10 and destination x 20 becomes source x 0, width 7,
  // destination x 23.
  int32_t ox = sr->x, oy = sr->y;
  if (!clip_to_level(src, sl, sr)) return false;
  int64_t dx = int64_t{*x} + (sr->x - ox), dy = int64_t{*y} + (sr->y - oy);
  sRect d = {0, 0, sr->width, sr->height};
  int64_t x0 = dx, y0 = dy, x1 = dx + sr->width, y1 = dy + sr->height;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > level_width(dst, dl)) x1 = level_width(dst, dl);
  if (y1 > level_height(dst, dl)) y1 = level_height(dst, dl);
  if (x1 <= x0 || y1 <= y0) return false;
  d = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
       static_cast<int32_t>(y1 - y0)};
  // Destination clipping shifts the source start by the same amount. The destination rectangle
  // starts from the clipped source size, so the final size fits both.
  sr->x += static_cast<int32_t>(x0 - dx);
  sr->y += static_cast<int32_t>(y0 - dy);
  sr->width = d.width;
  sr->height = d.height;
  *x = d.x;
  *y = d.y;
  return true;
}

template <typename Pixel>
void copy_rows(PairLock &p, int32_t w, int32_t h, bool keyed) {
  // Rows are copied in the order that keeps an overlapping copy within one surface correct.
  bool backwards = p.shared && p.dst_pixels > p.src_pixels;
  for (int32_t i = 0; i < h; i++) {
    int32_t row = backwards ? h - 1 - i : i;
    auto *s = reinterpret_cast<const Pixel *>(p.src_pixels + static_cast<intptr_t>(row) * p.src_pitch);
    auto *d = reinterpret_cast<Pixel *>(p.dst_pixels + static_cast<intptr_t>(row) * p.dst_pitch);
    if (!keyed) {
      std::memmove(d, s, static_cast<size_t>(w) * sizeof(Pixel));
    } else if (backwards) {
      for (int32_t x = w - 1; x >= 0; x--)
        if (s[x] != 0) d[x] = s[x];
    } else {
      for (int32_t x = 0; x < w; x++)
        if (s[x] != 0) d[x] = s[x];
    }
  }
}

int soft_blit(sSurface *src, int32_t sl, const sRect *rect, sSurface *dst, int32_t dl, int32_t x, int32_t y,
              int32_t keyed) {
  sRect r = *rect;
  if (!clip_blit(src, sl, &r, dst, dl, &x, &y)) return 1;
  PairLock p;
  if (!p.open(src, sl, r, dst, dl, {x, y, r.width, r.height})) return 0;
  // Only bit 0 of keyed turns keying on.
  if (bytes_per_pixel(dst) == 1)
    copy_rows<uint8_t>(p, r.width, r.height, keyed & 1);
  else
    copy_rows<uint16_t>(p, r.width, r.height, keyed & 1);
  return 1;
}

template <typename Pixel>
void stretch_rows(PairLock &p, const sRect &sr, const sRect &dr) {
  // Each destination row advances the source by qy rows, plus one more whenever the accumulated
  // remainder ey reaches zero. Example: 10 source rows onto 4 gives qy 2 and ry 2, and reads
  // source rows 0, 2, 5, 7. Columns step the same way with qx, rx and ex.
  int32_t qy = sr.height / dr.height, ry = sr.height % dr.height, ey = -dr.height, sy = 0;
  int32_t qx = sr.width / dr.width, rx = sr.width % dr.width;
  for (int32_t y = 0; y < dr.height; y++) {
    auto *s = reinterpret_cast<const Pixel *>(p.src_pixels + static_cast<intptr_t>(sy) * p.src_pitch);
    auto *d = reinterpret_cast<Pixel *>(p.dst_pixels + static_cast<intptr_t>(y) * p.dst_pitch);
    int32_t ex = -dr.width, sx = 0;
    for (int32_t x = 0; x < dr.width; x++) {
      d[x] = s[sx];
      sx += qx;
      ex += rx;
      if (ex >= 0) {
        sx++;
        ex -= dr.width;
      }
    }
    sy += qy;
    ey += ry;
    if (ey >= 0) {
      sy++;
      ey -= dr.height;
    }
  }
}

// A stretch needs both rectangles inside their levels (the library clips them); one that is not
// is refused rather than read or written outside a surface. Within one level the union of the
// two rectangles is locked once.
int soft_stretch(sSurface *src, int32_t sl, const sRect *sr, sSurface *dst, int32_t dl, const sRect *dr) {
  // A rectangle outside its level returns 0, which the slot reports as a failed stretch.
  if (!within_level(src, sl, *sr) || !within_level(dst, dl, *dr)) return 0;
  PairLock p;
  if (!p.open(src, sl, *sr, dst, dl, *dr)) return 0;
  std::vector<uint8_t> copy;
  if (p.shared) {
    // Within one level the rectangles may overlap: the stretch reads the source as it was, from a
    // copy, as a blitter would, instead of pixels it has already written.
    const int32_t row_bytes = sr->width * bytes_per_pixel(dst);
    // The destination's pixel size serves for the source as well, since the slot has already
    // required matching formats.
    copy.resize(static_cast<size_t>(row_bytes) * static_cast<size_t>(sr->height));
    for (int32_t y = 0; y < sr->height; y++)
      std::memcpy(&copy[static_cast<size_t>(y) * static_cast<size_t>(row_bytes)],
                  p.src_pixels + static_cast<intptr_t>(y) * p.src_pitch, static_cast<size_t>(row_bytes));
    p.src_pixels = copy.data();
    p.src_pitch = row_bytes;
  }
  if (bytes_per_pixel(dst) == 1)
    stretch_rows<uint8_t>(p, *sr, *dr);
  else
    stretch_rows<uint16_t>(p, *sr, *dr);
  return 1;
}

template <typename Pixel>
void mix_rows(PairLock &p, const sSurface *src, const sSurface *dst, int32_t w, int32_t h, int32_t alpha) {
  for (int32_t y = 0; y < h; y++) {
    auto *s = reinterpret_cast<const Pixel *>(p.src_pixels + static_cast<intptr_t>(y) * p.src_pitch);
    auto *d = reinterpret_cast<Pixel *>(p.dst_pixels + static_cast<intptr_t>(y) * p.dst_pitch);
    for (int32_t x = 0; x < w; x++) {
      sColour a, b;
      src->unpack(src, s[x], &a);
      dst->unpack(dst, d[x], &b);
      sColour out;
      // The result is each channel weighted by 255 - alpha and alpha, shifted down by 8. Example:
      // alpha 255 over black with a source red of 255 gives (255 * 255) >> 8 = 254.
      out.red = static_cast<uint8_t>((b.red * (255 - alpha) + a.red * alpha) >> 8);
      out.green = static_cast<uint8_t>((b.green * (255 - alpha) + a.green * alpha) >> 8);
      out.blue = static_cast<uint8_t>((b.blue * (255 - alpha) + a.blue * alpha) >> 8);
      out.alpha = 255;
      d[x] = static_cast<Pixel>(dst->pack(dst, &out));
    }
  }
}

int soft_alpha(sSurface *src, int32_t sl, const sRect *rect, sSurface *dst, int32_t dl, int32_t x, int32_t y,
               int32_t alpha) {
  sRect r = *rect;
  if (!clip_blit(src, sl, &r, dst, dl, &x, &y)) return 1;
  // This check comes after clipping, so an empty blit returns 1 even when the surfaces lack pack
  // or unpack.
  if (!src->unpack || !dst->unpack || !dst->pack) return 0;
  // The opacity is clamped to 0..255; -5 becomes 0 and 300 becomes 255.
  alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  PairLock p;
  if (!p.open(src, sl, r, dst, dl, {x, y, r.width, r.height})) return 0;
  if (bytes_per_pixel(dst) == 1)
    mix_rows<uint8_t>(p, src, dst, r.width, r.height, alpha);
  else
    mix_rows<uint16_t>(p, src, dst, r.width, r.height, alpha);
  return 1;
}

// ---- hardware routines (the display's blitter) -----------------------------------------------

int hard_fill(sSurface *s, int32_t level, const sRect *rect, uint32_t value) {
  sRect r = *rect;
  if (!clip_to_level(s, level, &r)) return 1;
  return dxvid_blt_fill(s, level, r, value);
}

int hard_blit(sSurface *src, int32_t sl, const sRect *rect, sSurface *dst, int32_t dl, int32_t x, int32_t y,
              int32_t keyed) {
  sRect r = *rect;
  if (!clip_blit(src, sl, &r, dst, dl, &x, &y)) return 1;
  // A copy of equal-sized rectangles makes the blitter copy without scaling; bit 0 of keyed
  // selects source keying.
  return dxvid_blt_copy(src, sl, r, dst, dl, {x, y, r.width, r.height}, keyed & 1);
}

int hard_stretch(sSurface *src, int32_t sl, const sRect *sr, sSurface *dst, int32_t dl, const sRect *dr) {
  if (!within_level(src, sl, *sr) || !within_level(dst, dl, *dr)) return 0;
  return dxvid_blt_copy(src, sl, *sr, dst, dl, *dr, 0);
}

// ---- the slots -------------------------------------------------------------------------------

void fill_rect(sSurface *s, int32_t level, const sRect *rect, const sColour *colour) {
  // Every slot first closes the draw target's open lock, before any argument check, and so even
  // when it draws nothing.
  dxvid_close_target_lock();
  if (!s || !s->driver_data || !rect || !colour || !s->pack) return;
  // A fill has a single surface, so only row 0 (system memory) or row 3 (video memory) is used.
  fill_fn fn = fill_table[dxvid_in_video_memory(s) ? 3 : 0][column_of(s)];
  if (!fn) return;
  // The colour is packed into the surface's own pixel value before the routine gets it.
  if (!fn(s, level, rect, s->pack(s, colour))) dxvid_report(1, "Colour fill failed");
}

void fill_rows(sSurface *s, int32_t level, int32_t first, int32_t last, const sColour *colour) {
  // A null surface only closes the target lock.
  if (!s) {
    dxvid_close_target_lock();
    return;
  }
  // The rows are inclusive and span the level's full width. Example: rows 10 to 19 give a
  // rectangle of height 10.
  sRect r = {0, first, level_width(s, level), last - first + 1};
  fill_rect(s, level, &r, colour);
}

void blit(sSurface *src, int32_t sl, const sRect *r, sSurface *dst, int32_t dl, int32_t x, int32_t y,
          int32_t keyed) {
  dxvid_close_target_lock();
  // A missing driver part or a format mismatch makes the slot return quietly, without a report.
  if (!src || !dst || !r || !src->driver_data || !dst->driver_data || !formats_agree(src, dst)) return;
  // The row comes from where both surfaces live; the column comes from the destination's depth.
  blit_fn fn = blit_table[row_of(src, dst)][column_of(dst)];
  if (fn && !fn(src, sl, r, dst, dl, x, y, keyed)) dxvid_report(1, "Blit failed");
}

void blit_alpha(sSurface *src, int32_t sl, const sRect *r, sSurface *dst, int32_t dl, int32_t x, int32_t y,
                int32_t alpha) {
  dxvid_close_target_lock();
  if (!src || !dst || !r || !src->driver_data || !dst->driver_data || !formats_agree(src, dst)) return;
  blit_fn fn = alpha_table[row_of(src, dst)][column_of(dst)];
  if (fn && !fn(src, sl, r, dst, dl, x, y, alpha)) dxvid_report(1, "Alpha constant blit failed");
}

void blit_stretch(sSurface *src, int32_t sl, const sRect *sr, sSurface *dst, int32_t dl, const sRect *dr) {
  dxvid_close_target_lock();
  if (!src || !dst || !sr || !dr || !src->driver_data || !dst->driver_data || !formats_agree(src, dst))
    return;
  stretch_fn fn = stretch_table[row_of(src, dst)][column_of(dst)];
  if (fn && !fn(src, sl, sr, dst, dl, dr)) dxvid_report(1, "Stretch blit failed");
}

void blit_fx(sSurface *, int32_t, const sRect *, sSurface *, int32_t, int32_t, int32_t, int32_t) {
  dxvid_close_target_lock();
  // Apart from closing the target lock, this slot only issues a warning; nothing is copied.
  gfx_warning("WARNING", "Call to unimplemented function blit_fx_prim");
}

}  // namespace

int dxvid_install_blits() {
  sBlitCaps caps[ROWS];
  // If the caps query fails, no slot is assigned and 0 is returned.
  if (!dxvid_blit_caps(caps)) {
    dxvid_report(1, "Unable to get Direct Draw driver capabilities for blit selection");
    return 0;
  }
  for (int row = 0; row < ROWS; row++) {
    for (int col = 0; col < COLUMNS; col++) {
      // Software routines cover only the 8- and 16-bit columns; every other depth stays null
      // unless the blitter takes the row.
      bool soft = col == 3 || col == 4;
      fill_table[row][col] = soft ? soft_fill : nullptr;
      blit_table[row][col] = soft ? soft_blit : nullptr;
      alpha_table[row][col] = soft ? soft_alpha : nullptr;
      stretch_table[row][col] = soft ? soft_stretch : nullptr;
    }
    // A hardware routine replaces the whole row.
    for (int col = 0; col < COLUMNS; col++) {
      if (caps[row].fill) fill_table[row][col] = hard_fill;
      // hard_blit is chosen only when the blitter can do source-keyed blits, and it then serves
      // unkeyed blits too.
      if (caps[row].keyed_blit) blit_table[row][col] = hard_blit;
      if (caps[row].stretch) stretch_table[row][col] = hard_stretch;
    }
  }
  drv_fill_rows = fill_rows;
  drv_fill_rect = fill_rect;
  drv_blit = blit;
  drv_blit_alpha = blit_alpha;
  drv_blit_stretch = blit_stretch;
  drv_blit_fx = blit_fx;
  return 1;
}

// Resets all four tables to the software-only layout. The drv_* slots are left as they are.
void dxvid_blit_force_software() {
  for (int row = 0; row < ROWS; row++)
    for (int col = 0; col < COLUMNS; col++) {
      bool soft = col == 3 || col == 4;
      fill_table[row][col] = soft ? soft_fill : nullptr;
      blit_table[row][col] = soft ? soft_blit : nullptr;
      alpha_table[row][col] = soft ? soft_alpha : nullptr;
      stretch_table[row][col] = soft ? soft_stretch : nullptr;
    }
}

namespace {

// Which routine rows the blitter serves.
int dxvid_blit_caps(sBlitCaps caps[4]) {
  sPlatDisplayCaps drv{}, emu{};
  if (!dxvid_ok(plat_display_get_caps(&drv, &emu))) return 0;
  for (int row = 0; row < 4; row++) {
    uint32_t c = 0, ck = 0, fx = 0;
    // Row 3 (both in video memory) takes the general caps of the driver and the emulation
    // combined. The other rows use a side's per-row caps only if that side can blit system memory.
    if (row == 3) {
      c = drv.caps | emu.caps;
      ck = drv.ckey_caps | emu.ckey_caps;
      fx = drv.fx_caps | emu.fx_caps;
    } else {
      if (drv.caps & PLAT_DCAPS_CAN_BLT_SYSMEM)
        c |= drv.row_caps[row], ck |= drv.row_ckey_caps[row], fx |= drv.row_fx_caps[row];
      if (emu.caps & PLAT_DCAPS_CAN_BLT_SYSMEM)
        c |= emu.row_caps[row], ck |= emu.row_ckey_caps[row], fx |= emu.row_fx_caps[row];
    }
    caps[row].fill = (c & PLAT_DCAPS_BLT_COLOUR_FILL) != 0;
    caps[row].keyed_blit = (c & PLAT_DCAPS_COLOUR_KEY) && (ck & PLAT_CKEYCAPS_SRC_BLT);
    // A stretch needs every scaling bit of PLAT_FXCAPS_SCALE_ALL, not just one of them.
    caps[row].stretch = (c & PLAT_DCAPS_BLT_STRETCH) && (fx & PLAT_FXCAPS_SCALE_ALL) == PLAT_FXCAPS_SCALE_ALL;
  }
  return 1;
}

// A rectangle of a level as the display takes it, shifted into the window for the screen
// surface while it draws into the front page of a window.
sPlatRect display_rect(const sSurface *s, const sRect &r) {
  sPlatRect p = {r.x, r.y, r.x + r.width, r.y + r.height};
  // In a window the front page is the whole desktop primary, so rectangles of the screen record
  // are moved by the window's origin.
  if (s == &gfx_screen_record && dxvid.pages.drawing_to_front && !(gfx_screen_flags & GFX_CFG_FULLSCREEN)) {
    p.left += app_window_rect.left;
    p.right += app_window_rect.left;
    p.top += app_window_rect.top;
    p.bottom += app_window_rect.top;
  }
  return p;
}

// The display's blitter: a colour fill, or a copy (scaled when the sizes differ, keyed on request).
int dxvid_blt_fill(sSurface *s, int32_t level, const sRect &r, uint32_t value) {
  sPlatSurface *ps = dxvid_level_surface(s, static_cast<uint32_t>(level));
  // A level with no display surface gives 0, which the slot reports.
  if (!ps) return 0;
  sPlatRect pr = display_rect(s, r);
  return dxvid_ok(plat_surface_blt(ps, &pr, nullptr, nullptr,
                                   PLAT_BLT_WAIT | PLAT_BLT_COLOUR_FILL | PLAT_BLT_ASYNC, value));
}

int dxvid_blt_copy(sSurface *src, int32_t sl, const sRect &sr, sSurface *dst, int32_t dl, const sRect &dr,
                   int keyed) {
  sPlatSurface *ps = dxvid_level_surface(src, static_cast<uint32_t>(sl));
  sPlatSurface *pd = dxvid_level_surface(dst, static_cast<uint32_t>(dl));
  if (!ps || !pd) return 0;
  // Both rectangles go to the blitter as given, so it scales whenever their sizes differ.
  sPlatRect s = display_rect(src, sr), d = display_rect(dst, dr);
  return dxvid_ok(
      plat_surface_blt(pd, &d, ps, &s, PLAT_BLT_WAIT | (keyed ? uint32_t{PLAT_BLT_KEY_SRC} : 0u), 0));
}

}  // namespace
