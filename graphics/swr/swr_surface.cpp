// The software driver's surfaces: memory levels at two bytes a pixel, the screen surface on the
// display pages, locks, the span routines and pack/unpack pairs of the 5-5-5 and 5-6-5 layouts,
// fills, blits, and the texture selection and polygon mode that the rasteriser draws with.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/dxerr.h"
#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/lighting.h"
#include "graphics/pixfmt.h"
#include "graphics/swr/swr_local.h"
#include "raster/swr_raster.h"

namespace {

constexpr uint16_t SURF_IS_TEXTURE = 0x400;
constexpr uint16_t SURF_COPY_DUE = 0x800;

sSwrSurface screen_part;  // the screen surface's driver part

uint8_t widen5(uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }

// ---- span routines ----------------------------------------------------------------------------
// Every routine keeps to the locked rectangle: pixels outside it are not touched.
uint16_t *span_at(const sLockDesc *lock, int32_t x, int32_t y, int32_t *count) {
  // Returns the address of pixel (x, y) in the locked area and cuts count so the span stops at the
  // lock's right edge. It returns null for a row outside the lock, a start left of or past it, or
  // a count of zero or less. For example, with a lock 100 wide, x 90 and count 20, count becomes
  // 10.
  if (!lock || !lock->pixels || !lock->surface || y < 0 || y >= lock->height || x >= lock->width)
    return nullptr;
  if (x < 0 || *count <= 0) return nullptr;
  if (*count > lock->width - x) *count = lock->width - x;
  return reinterpret_cast<uint16_t *>(lock->pixels + static_cast<intptr_t>(y) * lock->pitch) + x;
}

// Each colour goes through the surface's own pack routine, so the stored bits follow the layout
// that swr_install_screen_format chose.
void write_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const sColour *c) {
  uint16_t *p = span_at(lock, x, y, &count);
  if (!p || !c) return;
  const sSurface *s = lock->surface;
  for (int32_t i = 0; i < count; i++) p[i] = static_cast<uint16_t>(s->pack(s, &c[i]));
}
void read_colours(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, sColour *c) {
  const uint16_t *p = span_at(lock, x, y, &count);
  if (!p || !c) return;
  const sSurface *s = lock->surface;
  for (int32_t i = 0; i < count; i++) s->unpack(s, p[i], &c[i]);
}
// An index at or past the palette's count, or a surface with no palette entries, gives all-zero
// (transparent black).
sColour palette_entry(const sSurface *s, uint8_t i) {
  const sPalette *p = s->palette;
  return p && p->entries && i < p->count ? p->entries[i] : sColour{0, 0, 0, 0};
}
// Indices are resolved through the palette and packed, so the level stores colours, never indices.
void write_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, const uint8_t *idx) {
  uint16_t *p = span_at(lock, x, y, &count);
  if (!p || !idx) return;
  const sSurface *s = lock->surface;
  for (int32_t i = 0; i < count; i++) {
    sColour c = palette_entry(s, idx[i]);
    p[i] = static_cast<uint16_t>(s->pack(s, &c));
  }
}
// The index of the first palette entry equal (all four bytes) to the unpacked pixel; a pixel with
// no equal entry leaves its index as it was.
void read_indices(const sLockDesc *lock, int32_t x, int32_t y, int32_t count, uint8_t *idx) {
  const uint16_t *p = span_at(lock, x, y, &count);
  if (!p || !idx) return;
  const sSurface *s = lock->surface;
  const sPalette *pal = s->palette;
  // Without palette entries every index is left as it was.
  if (!pal || !pal->entries) return;
  for (int32_t i = 0; i < count; i++) {
    sColour c;
    s->unpack(s, p[i], &c);
    for (int k = 0; k < pal->count; k++)
      if (std::memcmp(&pal->entries[k], &c, sizeof c) == 0) {
        idx[i] = static_cast<uint8_t>(k);
        break;
      }
  }
}
// The one span table shared by every lock and by the screen format's driver head, given as colour
// write, colour read, index write, index read.
const sSpanRow spans = {write_colours, read_colours, write_indices, read_indices};

// ---- surfaces ---------------------------------------------------------------------------------
void free_levels(sSwrSurface *part) {
  // Walks every slot, not just the first levels. Unused slots hold null because the part is zeroed
  // at allocation and each freed slot is reset, and freeing null does nothing.
  for (int k = 0; k < SWR_MAX_LEVELS; k++) {
    std::free(part->level[k]);
    part->level[k] = nullptr;
  }
  part->levels = 0;
}

// Every outstanding lock of the surface is released and marked failed; a descriptor that stays
// in the list (its unlock failed) is taken out of it all the same.
void unlock_all(sSurface *s) {
  if (!s->locks) return;
  // Each pass takes the first node off the list, either through unlock's list_remove or through
  // the unlink below, so the loop always ends with the list empty.
  while (!list_is_head(s->locks->next)) {
    sListNode *first = s->locks->next;
    auto *d = reinterpret_cast<sLockDesc *>(first->data);
    if (d) drv_unlock(d);
    if (s->locks->next == first) list_unlink(first);
  }
}

// The side of a mip level is side >> level, never below 1. A shift of 31 or more counts as 0. For
// example, side 100 gives 12 at level 3, and at level 7 it gives 0, which becomes 1.
int32_t level_side(int32_t side, uint32_t level) {
  int32_t v = level < 31 ? side >> level : 0;
  return v > 0 ? v : 1;
}

// ---- locks ------------------------------------------------------------------------------------
int32_t lock(sSurface *s, sLockDesc *d) {
  // A display part has only level 0; a memory part has levels levels. A refused lock sets
  // LOCK_FAILED, so a later unlock treats the descriptor as holding nothing.
  if (!d) return 0;
  sSwrSurface *part = swr_part(s);
  if (!part || d->level >= static_cast<uint32_t>(part->display ? 1 : part->levels)) {
    d->flags |= LOCK_FAILED;
    return 0;
  }
  const int32_t lw = part->display ? s->width : part->width[d->level];
  const int32_t lh = part->display ? s->height : part->height[d->level];
  if (d->flags & LOCK_WHOLE_LEVEL) {
    d->x = d->y = 0;
    d->width = lw;
    d->height = lh;
  }
  // The sums are taken in 64 bits so that x + width cannot overflow. For example, with a level 64
  // wide, x 60 and width 8 reach 68 and the lock fails.
  if (d->x < 0 || d->y < 0 || d->width < 0 || d->height < 0 || int64_t{d->x} + d->width > lw ||
      int64_t{d->y} + d->height > lh) {
    d->flags |= LOCK_FAILED;
    return 0;
  }
  if (part->display) {
    // A display page is locked once at a time: the draw target's lock goes first.
    if (d != &swr_draw_lock) swr_release_target();
    // Waiting is always asked for; read-only wins when both access flags are set.
    uint32_t flags = PLAT_LOCK_WAIT;
    if (d->flags & LOCK_READ_ONLY)
      flags |= PLAT_LOCK_READ_ONLY;
    else if (d->flags & LOCK_WRITE_ONLY)
      flags |= PLAT_LOCK_WRITE_ONLY;
    // The platform rectangle takes right and bottom corners, not width and height.
    sPlatRect r = {d->x, d->y, d->x + d->width, d->y + d->height};
    // While drawing to the front page in a window, the rectangle is moved by the top-left corner
    // of app_window_rect; full screen uses it as given.
    if (swr.pages.drawing_to_front && !(gfx_screen_flags & GFX_CFG_FULLSCREEN)) {
      r.left += app_window_rect.left, r.right += app_window_rect.left;
      r.top += app_window_rect.top, r.bottom += app_window_rect.top;
    }
    sPlatLock out{};
    if (!swr_ok(plat_surface_lock(swr_screen_page(), &r, flags, &out))) {
      gfx_warning("WARNING", "SWR failed lock dd draw-surface: %s\n", dx_error_name(swr.last_result));
      d->flags |= LOCK_FAILED;
      return 0;
    }
    d->pixels = out.pixels;
    d->pitch = out.pitch;
  } else {
    // Memory levels have no padding: the pitch is two bytes per pixel of the level's width. pixels
    // points at the lock's top-left pixel, not at the level's start. For example, width 64, x 3
    // and y 2 give an offset of 6 + 256 = 262 bytes.
    d->pitch = 2 * part->width[d->level];
    d->pixels = reinterpret_cast<uint8_t *>(part->level[d->level]) + 2 * static_cast<intptr_t>(d->x) +
                static_cast<intptr_t>(d->y) * d->pitch;
  }
  gfx_lock_set_spans(d, &spans);
  d->surface = s;
  d->flags &= ~LOCK_FAILED;
  // The lock goes to the front of the surface's lock list so that unlock_all can release it when
  // the surface is destroyed.
  if (s->locks) list_push_front(reinterpret_cast<uintptr_t>(d), s->locks);
  return 1;
}

int32_t unlock(sLockDesc *d) {
  // A failed or already released descriptor counts as unlocked. A successful unlock sets
  // LOCK_FAILED at its end, so unlocking twice does nothing.
  if (!d || (d->flags & LOCK_FAILED)) return 1;
  sSurface *s = d->surface;
  sSwrSurface *part = swr_part(s);
  if (part && part->display) {
    PlatResult r = plat_surface_unlock(swr_screen_page(), d->pixels);
    // A page that reports it is not locked is accepted and clearing goes on. Any other failure
    // returns 0 and leaves the descriptor in the list.
    if (!swr_ok(r) && r != PLAT_ERR_NOT_LOCKED) return 0;
  }
  if (s && s->locks) list_remove(reinterpret_cast<uintptr_t>(d), s->locks);
  d->surface = nullptr;
  d->pixels = nullptr;
  d->pitch = 0;
  d->flags |= LOCK_FAILED;
  return 1;
}

// A level locked whole for the driver's own use (not entered in the lock list).
bool lock_private(sSurface *s, int32_t level, uint32_t flags, sLockDesc *d) {
  *d = {};
  d->flags = LOCK_WHOLE_LEVEL | flags;
  d->level = static_cast<uint32_t>(level);
  if (!lock(s, d)) return false;
  // The private lock is taken out of the list, so unlock_all never releases it behind the caller's
  // back.
  if (s->locks) list_remove(reinterpret_cast<uintptr_t>(d), s->locks);
  return true;
}
void unlock_private(sSurface *s, sLockDesc *d) {
  if (d->flags & LOCK_FAILED) return;
  // The lock is put back in the list so that unlock's list_remove finds it. A lock that failed is
  // skipped.
  if (s->locks) list_push_front(reinterpret_cast<uintptr_t>(d), s->locks);
  unlock(d);
}

// ---- fills and blits --------------------------------------------------------------------------
// The rectangle clipped to the level; false when nothing is left.
bool clip(int32_t lw, int32_t lh, sRect *r) {
  // Clipping is done in 64 bits. For example, x -5 and width 10 against a level 100 wide gives x0
  // 0 and x1 5, a width of 5.
  int64_t x0 = r->x, y0 = r->y, x1 = x0 + r->width, y1 = y0 + r->height;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > lw) x1 = lw;
  if (y1 > lh) y1 = lh;
  if (x0 >= x1 || y0 >= y1) return false;
  *r = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
        static_cast<int32_t>(y1 - y0)};
  return true;
}

void fill_rect(sSurface *s, int32_t level, const sRect *rect, const sColour *colour) {
  sSwrSurface *part = swr_part(s);
  // The colour is packed once and the same value is stored in every pixel.
  if (!part || !rect || !colour || level < 0 || level >= (part->display ? 1 : part->levels)) return;
  sRect r = *rect;
  const uint32_t value = s->pack(s, colour);
  if (part->display) {
    if (!clip(s->width, s->height, &r)) return;
    // The draw target's lock is released first, so the page is not held locked while the platform
    // fills it.
    swr_release_target();
    sPlatRect pr = {r.x, r.y, r.x + r.width, r.y + r.height};
    if (swr.pages.drawing_to_front && !(gfx_screen_flags & GFX_CFG_FULLSCREEN)) {
      pr.left += app_window_rect.left, pr.right += app_window_rect.left;
      pr.top += app_window_rect.top, pr.bottom += app_window_rect.top;
    }
    // The fill's result only reaches swr.last_result; fill_rect reports nothing to its caller.
    swr_ok(plat_surface_blt(swr_screen_page(), &pr, nullptr, nullptr, PLAT_BLT_WAIT | PLAT_BLT_COLOUR_FILL,
                            value));
    return;
  }
  if (!clip(part->width[level], part->height[level], &r)) return;
  // The row stride counts uint16_t pixels of the level's width, matching the unpadded layout that
  // lock uses.
  for (int32_t y = r.y; y < r.y + r.height; y++) {
    uint16_t *p = part->level[level] + static_cast<intptr_t>(y) * part->width[level] + r.x;
    for (int32_t x = 0; x < r.width; x++) p[x] = static_cast<uint16_t>(value);
  }
}

void fill_rows(sSurface *s, int32_t level, int32_t first, int32_t last, const sColour *colour) {
  if (!s) return;
  // Fills rows first to last inclusive across the full width; first 10 and last 19 give 10 rows. A
  // last before first gives a negative height, which clip rejects.
  sRect r = swr_rect(0, first, s->width, int64_t{last} - first + 1);
  fill_rect(s, level, &r, colour);
}

// Both levels locked whole (once when they are the same); the work runs on the two locks.
template <class Fn>
void with_levels(sSurface *src, int32_t sl, sSurface *dst, int32_t dl, Fn fn) {
  if (!swr_part(src) || !swr_part(dst) || sl < 0 || dl < 0) return;
  sLockDesc a, b;
  if (!lock_private(src, sl, LOCK_READ_ONLY, &a)) return;
  // When source and destination are the same level, one read-only lock serves as both sides
  // instead of locking the level twice.
  if (src == dst && sl == dl) {
    fn(a, a);
  } else if (lock_private(dst, dl, LOCK_WRITE_ONLY, &b)) {
    fn(a, b);
    unlock_private(dst, &b);
  }
  unlock_private(src, &a);
}

// No range check is made; callers pass only positions they have already clipped.
uint16_t *at(const sLockDesc &l, int32_t x, int32_t y) {
  return reinterpret_cast<uint16_t *>(l.pixels + static_cast<intptr_t>(y) * l.pitch) + x;
}

// Source and destination rectangles of a copy, clipped to both levels alike.
bool clip_copy(const sLockDesc &a, const sLockDesc &b, sRect *sr, int32_t *x, int32_t *y) {
  // A negative start on either side trims the width or height and moves the other side's start by
  // the same amount. For example, sx -3, w 10 and dx 5 become sx 0, w 7 and dx 8.
  int64_t sx = sr->x, sy = sr->y, w = sr->width, h = sr->height, dx = *x, dy = *y;
  if (sx < 0) w += sx, dx -= sx, sx = 0;
  if (sy < 0) h += sy, dy -= sy, sy = 0;
  if (dx < 0) w += dx, sx -= dx, dx = 0;
  if (dy < 0) h += dy, sy -= dy, dy = 0;
  w = std::min({w, int64_t{a.width} - sx, int64_t{b.width} - dx});
  h = std::min({h, int64_t{a.height} - sy, int64_t{b.height} - dy});
  if (w <= 0 || h <= 0) return false;
  *sr = {static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(w),
         static_cast<int32_t>(h)};
  *x = static_cast<int32_t>(dx), *y = static_cast<int32_t>(dy);
  return true;
}

// The bit that marks a pixel opaque is bit 5 in 5-6-5 (the low bit of the green field, where
// swr_pack_565 puts alpha) and bit 15 in 5-5-5.
uint16_t opacity_bit() { return swr.format565 ? 0x20 : 0x8000; }

void blit(sSurface *src, int32_t sl, const sRect *src_rect, sSurface *dst, int32_t dl, int32_t x, int32_t y,
          int32_t keyed) {
  if (!src || !dst || !src_rect) return;
  // A keyed copy needs bit 0 set in both the source's flags and the keyed argument. Only pixels
  // with the opacity bit are copied; the others leave the destination as it was.
  const bool key = (src->flags & 1) && (keyed & 1);
  with_levels(src, sl, dst, dl, [&](const sLockDesc &a, const sLockDesc &b) {
    sRect r = *src_rect;
    int32_t dx = x, dy = y;
    if (!clip_copy(a, b, &r, &dx, &dy)) return;
    const uint16_t opaque = opacity_bit();
    for (int32_t j = 0; j < r.height; j++) {
      const uint16_t *s = at(a, r.x, r.y + j);
      uint16_t *d = at(b, dx, dy + j);
      if (key) {
        for (int32_t i = 0; i < r.width; i++)
          if (s[i] & opaque) d[i] = s[i];
      } else {
        // memmove, because source and destination may be the same level and overlap.
        std::memmove(d, s, static_cast<size_t>(r.width) * 2);
      }
    }
  });
}

void blit_alpha(sSurface *src, int32_t sl, const sRect *src_rect, sSurface *dst, int32_t dl, int32_t x,
                int32_t y, int32_t alpha) {
  if (!src || !dst || !src_rect) return;
  // Each channel becomes (source * a + destination * (255 - a)) >> 8. For example, a 128, source
  // 255 and destination 0 give 127. The destination's alpha is kept.
  const int32_t a8 = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  with_levels(src, sl, dst, dl, [&](const sLockDesc &a, const sLockDesc &b) {
    sRect r = *src_rect;
    int32_t dx = x, dy = y;
    if (!clip_copy(a, b, &r, &dx, &dy)) return;
    for (int32_t j = 0; j < r.height; j++)
      for (int32_t i = 0; i < r.width; i++) {
        sColour cs, cd;
        src->unpack(src, *at(a, r.x + i, r.y + j), &cs);
        uint16_t *d = at(b, dx + i, dy + j);
        dst->unpack(dst, *d, &cd);
        cd.red = static_cast<uint8_t>((cs.red * a8 + cd.red * (255 - a8)) >> 8);
        cd.green = static_cast<uint8_t>((cs.green * a8 + cd.green * (255 - a8)) >> 8);
        cd.blue = static_cast<uint8_t>((cs.blue * a8 + cd.blue * (255 - a8)) >> 8);
        *d = static_cast<uint16_t>(dst->pack(dst, &cd));
      }
  });
}

// Nearest-pixel stretch: the source position advances by whole steps and remainders.
void blit_stretch(sSurface *src, int32_t sl, const sRect *src_rect, sSurface *dst, int32_t dl,
                  const sRect *dst_rect) {
  if (!src || !dst || !src_rect || !dst_rect || dst_rect->width <= 0 || dst_rect->height <= 0 ||
      src_rect->width <= 0 || src_rect->height <= 0)
    return;
  with_levels(src, sl, dst, dl, [&](const sLockDesc &a, const sLockDesc &b) {
    const sRect sr = *src_rect, dr = *dst_rect;
    // Each destination column advances the source by xstep whole pixels plus xrem / dr.width. For
    // example, 10 source pixels into 4 give step 2 and remainder 2, so columns read source offsets
    // 0, 2, 5 and 7.
    const int64_t xstep = sr.width / dr.width, xrem = sr.width % dr.width;
    const int64_t ystep = sr.height / dr.height, yrem = sr.height % dr.height;
    // Rows and columns off the destination level are not walked: the walk starts at the first
    // row and column on it, with the source position and remainder that step n reaches
    // (n * side / destination side, whole part and remainder).
    const int64_t row0 = std::max<int64_t>(0, -int64_t{dr.y}), col0 = std::max<int64_t>(0, -int64_t{dr.x});
    // The loop bounds are destination indices, capped so that rows and columns past the
    // destination level's bottom or right are never visited.
    const int64_t rows = std::min<int64_t>(dr.height, int64_t{b.height} - dr.y);
    const int64_t cols = std::min<int64_t>(dr.width, int64_t{b.width} - dr.x);
    // For example, dr.y -3, sr.height 8 and dr.height 4 start at row 3 with sy = sr.y + 6 and
    // remainder 0.
    int64_t sy = sr.y + row0 * sr.height / dr.height, ey = row0 * sr.height % dr.height;
    const int64_t sx0 = sr.x + col0 * sr.width / dr.width, ex0 = col0 * sr.width % dr.width;
    for (int64_t j = row0; j < rows; j++) {
      const int64_t ty = int64_t{dr.y} + j;
      // A row whose source row lies off the source level is skipped, but the source position still
      // advances below.
      if (ty >= 0 && sy >= 0 && sy < a.height) {
        int64_t sx = sx0, ex = ex0;
        for (int64_t i = col0; i < cols; i++) {
          const int64_t tx = int64_t{dr.x} + i;
          if (tx >= 0 && sx >= 0 && sx < a.width)
            *at(b, static_cast<int32_t>(tx), static_cast<int32_t>(ty)) =
                *at(a, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
          sx += xstep, ex += xrem;
          if (ex >= dr.width) ex -= dr.width, sx++;
        }
      }
      sy += ystep, ey += yrem;
      if (ey >= dr.height) ey -= dr.height, sy++;
    }
  });
}

// ---- palettes and textures ----------------------------------------------------------------------
int32_t palette_create(sPalette *) { return 1; }
// The palette and texture hooks have no driver-side work: palettes are read directly by the index
// span routines, and textures are drawn from their level buffers. Creation reports success and
// texture memory reports 0.
void palette_destroy(sPalette *) {}
void palette_changed(sPalette *, int32_t, int32_t) {}
int32_t texture_create(sSurface *) { return 1; }
void texture_release(sSurface *) {}
void texture_palette_changed(sSurface *, int32_t, int32_t) {}
uint32_t texture_memory() { return 0; }

// Returns the largest power of two not above v, capped at 2^30; a v of 1 or less gives 1, and 100
// gives 64.
uint32_t pow2_floor(int32_t v) {
  uint32_t p = 1;
  while (p * 2 <= static_cast<uint32_t>(v) && p < (1u << 30)) p *= 2;
  return p;
}
// Returns the smallest k with 2^k at least p; for the powers of two that pow2_floor gives, that is
// the exact log, so 64 gives 6.
uint32_t log2_of(uint32_t p) {
  uint32_t k = 0;
  while ((1u << k) < p) k++;
  return k;
}

// The rasteriser's texture state for a level. A side that is not a power of two is addressed as
// the largest power of two below it (rows that many texels apart), so no index reaches past the
// level; such a texture shows sheared, never out of bounds.
int32_t select_texture(sSurface *s, int32_t level) {
  sSwrSurface *part = swr_part(s);
  // Without texturing, or for the screen surface, the rasteriser gets no texture, and the call
  // still reports success.
  if (!s || !part || part->display || !(gfx_driver_render_flags & RF_TEXTURE)) {
    swr_texture = nullptr;
    return 1;
  }
  if ((s->flags & SURF_IS_TEXTURE) && (s->flags & SURF_COPY_DUE))
    s->flags &= static_cast<uint16_t>(~SURF_COPY_DUE);
  s->last_use = gfx_frame_count;
  // The requested level is used only with a mip filter; otherwise, or when it is out of range,
  // level 0 is drawn.
  if (gfx_driver_min_filter != FILTER_MIP_NEAREST && gfx_driver_min_filter != FILTER_MIP_LINEAR) level = 0;
  if (level < 0 || level >= part->levels) level = 0;
  sLockDesc d;
  // The lock is not released here. Its descriptor is copied to swr_texture_lock for the rasteriser
  // to read texels through.
  if (!lock_private(s, level, LOCK_WRITE_ONLY, &d)) {
    swr_texture = nullptr;
    return 1;
  }
  swr_texture_lock = d;
  swr_texture = s;
  const int32_t w = part->width[level], h = part->height[level];
  // For example, a 100 x 48 level gives pw 64 and ph 32, masks 63 and 31, v shift 6 and outside
  // mask ~2047, while the scales keep the true 100 and 48.
  const uint32_t pw = pow2_floor(w), ph = pow2_floor(h);
  swr_tex_u_scale = static_cast<float>(w);
  swr_tex_v_scale = static_cast<float>(h);
  swr_tex_u_mask = pw - 1;
  swr_tex_v_mask = ph - 1;
  swr_tex_v_shift = log2_of(pw);
  swr_tex_width = pw;
  // Bits above ph * pw texels: an index with any of them set lies past the addressed area.
  swr_tex_outside_mask = ~((ph << swr_tex_v_shift) - 1);
  swr_colour_key = (gfx_driver_render_flags & RF_COLOUR_KEY) && (s->flags & SURF_KEY_MASK) ? 1 : 0;
  swr_translucent = 0;
  swr_tint_enabled =
      (gfx_driver_render_flags & RF_TEXTURE_SHADE) && !(lighting_state.flags & LIGHT_NO_DIRECTIONAL);
  // Magnification filtering follows bit 1 of gfx_driver_mag_filter.
  swr_mag_filter_enabled = (gfx_driver_mag_filter >> 1) & 1;
  return 1;
}

void apply_poly_mode() {
  // Without alpha rendering every mode draws opaque. Modes 1 and 2 blend normally, mode 3 blends
  // additively only with RF_ADDITIVE, and both turn the colour key off. Any other mode leaves the
  // key as select_texture set it.
  if (!(gfx_driver_render_flags & RF_ALPHA)) {
    swr_translucent = 0;
    return;
  }
  switch (gfx_poly_mode) {
    case 1:
    case 2: swr_translucent = 1, swr_blend_additive = 0, swr_colour_key = 0; break;
    case 3:
      swr_translucent = 1, swr_colour_key = 0;
      swr_blend_additive = (gfx_driver_render_flags & RF_ADDITIVE) ? 1 : 0;
      break;
    default: swr_translucent = 0; break;
  }
}

}  // namespace

// ---- pack and unpack ----------------------------------------------------------------------------
uint32_t swr_pack_555(const sSurface *, const sColour *c) {
  // Alpha's top bit goes to bit 15 and each colour keeps its top five bits. For example, (255,
  // 128, 0, 255) packs to 0x8000 | 0x7C00 | 0x200 = 0xFE00.
  return (static_cast<uint32_t>(c->alpha >> 7) << 15) | (static_cast<uint32_t>(c->red >> 3) << 10) |
         (static_cast<uint32_t>(c->green >> 3) << 5) | (c->blue >> 3u);
}
void swr_unpack_555(const sSurface *, uint32_t v, sColour *out) {
  out->red = widen5((v >> 10) & 31);
  out->green = widen5((v >> 5) & 31);
  out->blue = widen5(v & 31);
  // Alpha reads back only as 0 or 255.
  out->alpha = (v & 0x8000) ? 255 : 0;
}
uint32_t swr_pack_565(const sSurface *, const sColour *c) {
  // Red goes to bits 11-15, green's top five bits to 6-10, alpha's top bit to bit 5 and blue to
  // 0-4. For example, opaque white packs to 0xFFFF.
  return (static_cast<uint32_t>(c->red >> 3) << 11) | (static_cast<uint32_t>(c->green >> 3) << 6) |
         (static_cast<uint32_t>(c->alpha >> 7) << 5) | (c->blue >> 3u);
}
// The 6-bit green field (bits 5-10, its lowest bit the opacity bit) widens to a byte as
// (g << 2) | (g >> 4).
void swr_unpack_565(const sSurface *, uint32_t v, sColour *out) {
  const uint32_t g = (v >> 5) & 63;
  out->red = widen5((v >> 11) & 31);
  out->green = static_cast<uint8_t>((g << 2) | (g >> 4));
  out->blue = widen5(v & 31);
  // Because the opacity bit is green's low bit, opaque black (0x0020) reads back with green 4.
  out->alpha = (v & 0x20) ? 255 : 0;
}

void swr_install_screen_format(sSurface *s) {
  s->format = 16;
  s->layout =
      swr.format565 ? sChannelLayout{5, 1, 11, 5, 6, 5, 0, 5} : sChannelLayout{15, 1, 10, 5, 5, 5, 0, 5};
  s->pack = swr.format565 ? swr_pack_565 : swr_pack_555;
  s->unpack = swr.format565 ? swr_unpack_565 : swr_unpack_555;
  // A surface that already has a driver part gets the shared span table in its head.
  if (s->driver_data) static_cast<sSurfaceDriverHead *>(s->driver_data)->spans = &spans;
}

int32_t swr_surface_create(sSurface *s) {
  if (!s) return 0;
  // A texture gets last_level + 1 levels and any other surface one; more than 17 is refused.
  const int levels = (s->flags & SURF_TEXTURE) ? s->last_level + 1 : 1;
  if (levels > SWR_MAX_LEVELS) return 0;
  // Zeroed allocation: display is 0 and every unused level slot is null.
  auto *part = static_cast<sSwrSurface *>(std::calloc(1, sizeof(sSwrSurface)));
  if (!part) return 0;
  for (int k = 0; k < levels; k++) {
    part->width[k] = level_side(s->width, static_cast<uint32_t>(k));
    part->height[k] = level_side(s->height, static_cast<uint32_t>(k));
    // Each level buffer starts zeroed. For example, a 256 x 64 texture with last level 8 ends with
    // 4 x 1 at level 6, 2 x 1 at level 7 and 1 x 1 at level 8.
    part->level[k] = static_cast<uint16_t *>(std::calloc(
        static_cast<size_t>(part->width[k]) * static_cast<size_t>(part->height[k]), sizeof(uint16_t)));
    // A failed allocation frees the levels already made and the part itself, leaving the surface
    // without a driver part.
    if (!part->level[k]) {
      free_levels(part);
      std::free(part);
      return 0;
    }
    part->levels = k + 1;
  }
  s->driver_data = part;
  // Memory surfaces take the screen's current 5-5-5 or 5-6-5 layout and the shared spans.
  swr_install_screen_format(s);
  return 1;
}

void swr_surface_destroy(sSurface *s) {
  sSwrSurface *part = swr_part(s);
  if (!part) return;
  // The draw target's lock is among the locks below: released through the target's own release,
  // so that drawing locks the next target afresh instead of writing through a dead lock.
  if (swr_screen_locked && (swr_draw_lock.surface == s || gfx_screen_surface == s)) swr_release_target();
  // Every other outstanding lock of the surface is released and unlinked before its buffers go.
  unlock_all(s);
  // The rasteriser's selected texture is dropped, and its lock marked failed, so it never reads a
  // freed level.
  if (swr_texture == s) {
    swr_texture = nullptr;
    swr_texture_lock = {};
    swr_texture_lock.flags = LOCK_FAILED;
  }
  // The static screen part is zeroed, never freed.
  if (part == &screen_part) {
    std::memset(&screen_part, 0, sizeof screen_part);
  } else {
    free_levels(part);
    std::free(part);
  }
  s->driver_data = nullptr;
  s->flags &= static_cast<uint16_t>(~SURF_IS_TEXTURE);
}

void swr_reset_screen_surface() {
  display_reset_screen_record();
  std::memset(&screen_part, 0, sizeof screen_part);
  // The screen part is marked as a display with one level and no buffers, so lock and fill go to
  // the display page.
  screen_part.display = 1;
  screen_part.levels = 1;
  gfx_screen_record.driver_data = &screen_part;
}

void swr_install_surfaces() {
  // Installs this file's routines as the driver hooks. blit also serves drv_blit_fx, so effect
  // blits are plain or keyed copies.
  drv_surface_create = swr_surface_create;
  drv_surface_destroy = swr_surface_destroy;
  drv_fill_rows = fill_rows;
  drv_fill_rect = fill_rect;
  drv_blit = blit;
  drv_blit_alpha = blit_alpha;
  drv_blit_stretch = blit_stretch;
  drv_blit_fx = blit;
  drv_lock = lock;
  drv_unlock = unlock;
  drv_palette_create = palette_create;
  drv_palette_destroy = palette_destroy;
  drv_palette_changed = palette_changed;
  drv_texture_create = texture_create;
  drv_texture_release = texture_release;
  drv_select_texture = select_texture;
  drv_texture_palette_changed = texture_palette_changed;
  drv_texture_memory = texture_memory;
  drv_apply_poly_mode = apply_poly_mode;
}
