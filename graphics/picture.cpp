// Picture files (.SUR): header and format choice, the level plan, the run-length reader and the
// two pixel readers (row records of version 2, level by level for versions 1 and 3).
#include "graphics/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "core/cmdline.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/image.h"

// ---- settings ---------------------------------------------------------------------------------
int ssurface_fit_levels = 0;
// Called, when set, once as load_ssurface starts, once per row record in read_rows and once per
// file level in read_levels.
void (*ssurface_progress_hook)() = nullptr;
static int forced_class = -1;  // no code changes it

// With -1 the format choice asks the driver (gfx_texture_class or gfx_not_palettised); any other
// value is used directly as the row of the preference tables.
int ssurface_forced_class() { return forced_class; }

static void progress() {
  if (ssurface_progress_hook) ssurface_progress_hook();
}

// Both readers take the bytes least significant first, so the bytes 34 12 read as 0x1234.
static uint16_t get_u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t get_u32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// A side halved level times; 0 once it is gone (shifts are kept below 32).
static int32_t side_at(int32_t side, int32_t level) { return level < 31 ? side >> level : 0; }

// ---- header and format choice -----------------------------------------------------------------
static void copy_name(char *out, const uint8_t *field) {
  // The file's name field need not end in a zero, so out must hold SSURFACE_NAME_FIELD + 1 bytes
  // and the terminator is always written.
  std::memcpy(out, field, SSURFACE_NAME_FIELD);
  out[SSURFACE_NAME_FIELD] = 0;
}

// info is reset first, so every field this layout does not set reads zero; the version word sits
// at byte 8 in both layouts, which is why it is read before the magic is tested.
int ssurface_parse_header(const uint8_t *h, sSurfaceInfo *info) {
  *info = sSurfaceInfo{};
  info->version = get_u16(h + 8);
  if (info->version == 1) {
    // The old layout: no magic test, the fields 8 bytes earlier, one format after the header.
    info->width = get_u16(h + 18);
    info->height = get_u16(h + 20);
    info->mips = get_u16(h + 22);
    info->scale = get_u16(h + 24);
    // A version 1 file has exactly one format, and its record follows the header directly.
    info->count = 1;
    info->flags = get_u32(h + 28);
    return 1;
  }
  // Only the newer layouts are checked for the magic; a version above 3 is refused as unknown.
  if (std::memcmp(h, "SSURFACE", 8) != 0 || info->version > 3) return 0;
  info->width = get_u16(h + 26);
  info->height = get_u16(h + 28);
  info->mips = get_u16(h + 30);
  info->scale = get_u16(h + 32);
  info->count = get_u16(h + 34);
  info->flags = get_u32(h + 36);
  // A format count above SSURFACE_MAX_FORMATS is refused here, which keeps the table read in
  // read_header inside its buffer.
  return info->count <= SSURFACE_MAX_FORMATS;
}

void ssurface_parse_v1_record(const uint8_t *r, sSurfaceInfo *info) {
  const uint32_t kind = get_u32(r);
  info->kind = static_cast<uint16_t>(kind);
  info->kinds[0] = info->kind;
  // The single format starts right after the header, the offset a newer file would give in its
  // table.
  info->offsets[0] = SSURFACE_HEADER_BYTES;
  info->flags |= kind & 0xFFFF;  // the kind sets the key mode
  info->pixel_kind = static_cast<uint16_t>(get_u32(r + 8));
  info->bpp = get_u16(r + 12);
  copy_name(info->external, r + 14);
  info->coding = get_u16(r + 30);
}

// Layout of the image record found at the chosen format's offset in versions 2 and 3.
void ssurface_parse_image(const uint8_t *r, sSurfaceInfo *info) {
  info->pixel_kind = get_u16(r);
  info->bpp = get_u16(r + 2);
  copy_name(info->external, r + 4);
  info->coding = get_u16(r + 20);
}

// Preference orders of format kinds by texture class, and for pictures by the screen.
static const int texture_orders[4][4] = {{3, 2, 1, 0}, {2, 3, 1, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
// The row is chosen by gfx_not_palettised (0 or 1) unless a class is forced.
static const int picture_orders[2][4] = {{3, 2, 1, 0}, {1, 0, 2, 3}};

// The preference order is the outer loop, so the most preferred kind wins wherever it sits in the
// table. Example: class 1 gives the order {2, 3, 1, 0}; with kinds {0, 3}, kind 2 is absent and
// kind 3 is found at entry 1, so 1 is returned. Kinds outside 0..3 are never chosen; -1 means no
// usable format.
int ssurface_choose_format(const sSurfaceInfo *info, int texture) {
  const int *order = nullptr;
  const int forced = ssurface_forced_class();
  if (texture) {
    const int cls = forced != -1 ? forced : gfx_texture_class();
    if (cls < 0 || cls > 3) return -1;
    order = texture_orders[cls];
  } else {
    const int value = forced != -1 ? forced : gfx_not_palettised();
    if (value < 0 || value > 1) return -1;
    order = picture_orders[value];
  }
  // The count is capped again because info may come from outside read_header.
  const int count = std::min<int>(info->count, SSURFACE_MAX_FORMATS);
  for (int i = 0; i < 4; i++)
    for (int e = 0; e < count; e++)
      if (info->kinds[e] == order[i]) return e;
  return -1;
}

// Reads the header and the chosen format's record; the stream is left after the record. 0
// refuses the file.
static int read_header(sFFStream *stream, int texture, sSurfaceInfo *info) {
  uint8_t header[SSURFACE_HEADER_BYTES];
  if (ff_read_bytes(stream, header, SSURFACE_HEADER_BYTES) != SSURFACE_HEADER_BYTES) return 0;
  if (!ssurface_parse_header(header, info)) return 0;
  if (info->version == 1) {
    uint8_t record[SSURFACE_V1_RECORD_BYTES];
    if (ff_read_bytes(stream, record, SSURFACE_V1_RECORD_BYTES) != SSURFACE_V1_RECORD_BYTES) return 0;
    ssurface_parse_v1_record(record, info);
    return 1;
  }
  // The buffer holds the largest table the header check allows; only count entries are read.
  uint8_t table[SSURFACE_MAX_FORMATS * SSURFACE_ENTRY_BYTES];
  const int table_bytes = info->count * SSURFACE_ENTRY_BYTES;
  if (ff_read_bytes(stream, table, table_bytes) != table_bytes) return 0;
  for (int e = 0; e < info->count; e++) {
    info->kinds[e] = get_u16(table + e * SSURFACE_ENTRY_BYTES);
    info->offsets[e] = get_u32(table + e * SSURFACE_ENTRY_BYTES + 2);
  }
  const int chosen = ssurface_choose_format(info, texture);
  if (chosen < 0) return 0;
  info->kind = info->kinds[chosen];
  // Offsets above 0x7FFFFFFF are refused so the cast to long stays non-negative.
  if (info->offsets[chosen] > 0x7FFFFFFFu ||
      !ff_fseek(stream, SEEK_SET, static_cast<long>(info->offsets[chosen])))
    return 0;
  uint8_t record[SSURFACE_IMAGE_BYTES];
  if (ff_read_bytes(stream, record, SSURFACE_IMAGE_BYTES) != SSURFACE_IMAGE_BYTES) return 0;
  ssurface_parse_image(record, info);
  return 1;
}

// ---- the level plan ---------------------------------------------------------------------------
int ssurface_plan(const sSurfaceInfo *info, int texture, sSurfacePlan *plan) {
  (void)texture;
  // A minimum of zero or below from the driver is treated as 1.
  const int32_t min_size = std::max<int32_t>(1, gfx_min_texture_size);
  int32_t width = info->width, height = info->height;
  // Empty and oversized pictures are refused before any size is worked out from them.
  if (width < min_size || height < 1 || width > SSURFACE_MAX_SIDE || height > SSURFACE_MAX_SIDE) return 0;
  int64_t mips = info->mips;
  // For version 3 with fit_levels set, the level count is worked out from the width instead of the
  // file: floor(log2 width) minus floor(log2 of max(minimum, 4)), at least 0. Example: width 256
  // and minimum 8 give 8 - 3 = 5 levels.
  if (ssurface_fit_levels == 1 && info->version == 3 && mips > 0) {
    auto log2 = [](int32_t n) {
      int32_t k = 0;
      while (n >= 2) n >>= 1, k++;
      return k;
    };
    mips = std::max<int32_t>(0, log2(width) - log2(std::max<int32_t>(min_size, 4)));
  }
  // Levels are dropped only from a picture that has a chain; t is how many are asked for.
  const int64_t t = mips > 0 ? texture_level_drop : 0;
  int64_t dropped = 0;
  if (texture_level_drop > 0) {
    if (info->version == 1 || info->version == 2) {
      // Versions 1 and 2 drop at most as many levels as the chain has and take them out of it.
      // Example: 5 levels and t = 2 give dropped = 2, leaving 3.
      dropped = std::min(t, mips);
      mips -= dropped;
    } else if (info->version == 3) {
      // Version 3 counts how far the width can be halved and still reach the minimum, and leaves
      // mips as it is; the trim below removes what falls short. Example: width 256, minimum 8
      // gives n = 5; with t = 2 and 3 levels, 5 >= 5 so 2 are dropped; with 4 levels only 5 - 4 =
      // 1 is dropped.
      int64_t n = 0;  // halvings that stay at or above the minimum
      while (side_at(width, static_cast<int32_t>(n + 1)) >= min_size) n++;
      if (n >= t + mips)
        dropped = t;
      else if (n < mips)
        dropped = 0;
      else
        dropped = n - mips;
    }
  }
  // Dropped levels may leave a picture narrower than the smallest texture (it is loaded as it
  // is); a chain claiming more levels than the picture has is refused rather than shifted to
  // nothing.
  if (dropped < 0 || dropped > 30 || side_at(width, static_cast<int32_t>(dropped)) < 1 ||
      side_at(height, static_cast<int32_t>(dropped)) < 1)
    return 0;
  // Each dropped level doubles the scale and halves both sides. Example: scale 1, width 256, d = 2
  // give scale 4 and width 64.
  const int32_t d = static_cast<int32_t>(dropped);
  uint32_t scale = static_cast<uint32_t>(info->scale) << d;
  width >>= d;
  height >>= d;
  // The cap keeps the level arrays of the pixel readers in bounds.
  mips = std::min<int64_t>(mips, SSURFACE_MAX_LEVELS - 1);
  while (mips > 0 && side_at(width, static_cast<int32_t>(mips)) < min_size) mips--;
  int32_t x_offset = 0;
  // The sum of the dropped levels' widths, the same bytes read_rows skips at the front of each
  // record per byte of pixel. Example: width 256 and d = 2 give 256 + 128 = 384.
  for (int32_t k = 0; k < d; k++) x_offset += side_at(info->width, k);
  *plan = {width, height, static_cast<int32_t>(mips), d, scale, x_offset};
  return 1;
}

// ---- run-length reader ------------------------------------------------------------------------
void ssurface_read_ahead_init(sSurfaceReadAhead *ra, ssurface_source_fn source, void *context) {
  // pos -1 marks an empty buffer, so the first next_byte fills it from the source.
  ra->source = source;
  ra->context = context;
  ra->pos = -1;
  ra->fill = 0;
}

// The next byte, or -1 when the source has no more.
static int next_byte(sSurfaceReadAhead *ra) {
  if (ra->pos < 0 || ra->pos >= ra->fill) {
    const int got = ra->source(ra->context, ra->buffer, SSURFACE_READ_AHEAD);
    // The clamp turns a negative (failed) read into an empty one and keeps an oversized count
    // inside the buffer.
    ra->fill = std::clamp(got, 0, SSURFACE_READ_AHEAD);
    ra->pos = 0;
    // An empty read leaves the buffer empty again, so a later call asks the source once more.
    if (ra->fill == 0) {
      ra->pos = -1;
      return -1;
    }
  }
  return ra->buffer[ra->pos++];
}

// A byte above 192 is a run header whose low six bits give the count (193 gives 1, 255 gives 63)
// and the next byte the value; any other byte is one literal pixel. Example: C3 07 writes 7 three
// times. Output goes to every step-th byte, so a base of row + p with step 4 fills byte p of
// interleaved four-byte pixels. On 0 the block is partly written.
int ssurface_rle_decode(sSurfaceReadAhead *ra, uint8_t *out, size_t count, size_t step) {
  size_t i = 0;
  while (i < count) {
    const int b = next_byte(ra);
    if (b < 0) return 0;
    size_t run = 1;
    int value = b;
    if (b > 192) {
      run = static_cast<size_t>(b & 0x3F);
      value = next_byte(ra);
      if (value < 0) return 0;
    }
    run = std::min(run, count - i);  // a run ends with its block
    const uint8_t v = static_cast<uint8_t>(value);
    if (step == 1) {
      std::memset(out + i, v, run);
    } else {
      for (size_t k = 0; k < run; k++) out[(i + k) * step] = v;
    }
    i += run;
  }
  return 1;
}

// Adapts the stream to the read-ahead source signature; the stream position moves ahead of what
// has been decoded.
static int stream_source(void *context, uint8_t *buffer, int count) {
  return ff_read_bytes(static_cast<sFFStream *>(context), buffer, count);
}

// ---- loading -----------------------------------------------------------------------------------
// The .SUR loader descriptor: the x and y words carry the dropped levels and the file's version.
static int32_t &dropped_of(sSurfaceFile *f) { return f->x_offset; }

// Names that do not fit with their terminator are refused rather than cut short.
static int copy_file_name(char *out, const char *name) {
  const size_t n = std::strlen(name);
  if (n >= sizeof(sSurfaceFile::name)) return 0;
  std::memcpy(out, name, n + 1);
  return 1;
}

// Frees a loader descriptor, closing the stream it still holds.
static void free_descriptor(sSurfaceFile *f) {
  // A null descriptor is ignored; a stream still held is closed before the memory goes back to the
  // pool.
  if (!f) return;
  if (f->stream) ff_fclose(f->stream);
  pool_free(f, sizeof(sSurfaceFile));
}

// The stream opened here either is closed before returning or passes to the descriptor, which
// hands it to the first pixel load so the file is not opened twice.
sSurface *load_ssurface(sFFRoot *root, const char *name, uint32_t flags) {
  if (!name) return nullptr;
  sFFStream *stream = ff_fopen(root, name, "rb");
  if (!stream) return nullptr;
  const int texture = (flags & SURF_TEXTURE) != 0;
  sSurfaceInfo info;
  sSurfacePlan plan;
  if (!read_header(stream, texture, &info) || !ssurface_plan(&info, texture, &plan)) {
    ff_fclose(stream);
    return nullptr;
  }
  // With SSURFACE_CALLER_KEY the low two flag bits come from the caller, otherwise from the file;
  // every other bit of both is kept, and the result is cut to 16 bits when passed on.
  const uint32_t surface_flags =
      (flags & SSURFACE_CALLER_KEY) ? ((info.flags & 0xFFFC) | flags) : ((flags & 0xFFFC) | info.flags);
  // Example: a plan scale of 2 gives 2048.
  const uint32_t scale = plan.scale * 1024u;
  progress();
  // A named external file supplies the pixels, sized by this header's plan; this file's stream is
  // no longer needed.
  if (info.external[0]) {
    ff_fclose(stream);
    // The surface's descriptor holds at most 15 characters of the name.
    if (std::strlen(info.external) >= sizeof(sSurfaceFile::name)) return nullptr;
    return gfx_surface_create_from_file(static_cast<uint16_t>(surface_flags), plan.width, plan.height,
                                        plan.last_level, scale, 256, root, info.external, plan.x_offset, 0);
  }
  // The descriptor is zeroed, so fields not set below start at zero.
  auto *desc = static_cast<sSurfaceFile *>(pool_alloc_zeroed(sizeof(sSurfaceFile)));
  if (!desc || !copy_file_name(desc->name, name)) {
    if (desc) pool_free(desc, sizeof(sSurfaceFile));
    ff_fclose(stream);
    return nullptr;
  }
  desc->root = root;
  desc->stream = stream;
  dropped_of(desc) = plan.dropped;
  desc->y_offset = info.version;
  // On success the surface owns the descriptor through its loader argument, freed by
  // ssurface_destroy.
  sSurface *surface = gfx_surface_create(static_cast<uint16_t>(surface_flags), plan.width, plan.height,
                                         plan.last_level, scale, 256, ssurface_loader, desc);
  // A surface that failed (driver part or pixels) keeps no descriptor.
  if (!surface) free_descriptor(desc);
  return surface;
}

// Pixels are placed at (0, 0) of each level.
int ssurface_loader(sSurface *surface, void *descriptor) {
  return ssurface_load_pixels(surface, descriptor, 0, 0);
}

void ssurface_destroy(sSurface *surface) {
  if (!surface) return;
  // Only surfaces whose loader argument is a file descriptor have it freed; it is cleared first so
  // the driver's destroy never sees freed memory.
  if (surface->loader == ssurface_loader || surface->loader == load_surface_callback) {
    free_descriptor(static_cast<sSurfaceFile *>(surface->loader_arg));
    surface->loader_arg = nullptr;
  }
  gfx_surface_destroy(surface);
}

// ---- pixel readers ---------------------------------------------------------------------------
namespace {

// A level locked for writing, unlocked when it goes out of scope.
struct LevelLock {
  sLockDesc desc{};
  bool locked = false;
  // The descriptor is reset on each call, so a lock object may be reused for another level or
  // rectangle.
  int lock(sSurface *surface, uint32_t level, uint32_t flags, int32_t x, int32_t y, int32_t w, int32_t h) {
    desc = sLockDesc{};
    desc.flags = flags;
    desc.level = level;
    desc.x = x;
    desc.y = y;
    desc.width = w;
    desc.height = h;
    locked = gfx_surface_lock(surface, &desc) != 0;
    // A lock that reports success without pixels is handed back and counts as failed.
    if (locked && !desc.pixels) {
      drv_unlock(&desc);
      locked = false;
    }
    return locked;
  }
  void unlock() {
    if (locked) gfx_surface_unlock(&desc);
    locked = false;
  }
  // Unlocking on scope exit releases every level when a reader returns early on failure.
  ~LevelLock() { unlock(); }
  LevelLock() = default;
  // Copying is forbidden so the same lock can never be released twice.
  LevelLock(const LevelLock &) = delete;
  LevelLock &operator=(const LevelLock &) = delete;
};

// Writes count values of one row at (x, y) of a lock, clipped to the locked rectangle.
void write_row(const LevelLock &l, int kind, int32_t x, int32_t y, int32_t count, const uint8_t *values) {
  // The start must lie inside the locked rectangle and the count is cut at its right edge.
  // Example: width 64, x 60 and count 10 write 4 values. Kind 0 goes to the index writer, any
  // other kind to the colour writer; a missing writer writes nothing.
  if (y < 0 || y >= l.desc.height || x < 0 || x >= l.desc.width) return;
  count = std::min(count, l.desc.width - x);
  if (count <= 0) return;
  if (kind == 0) {
    if (l.desc.write_indices) l.desc.write_indices(&l.desc, x, y, count, values);
  } else if (l.desc.write_colours) {
    l.desc.write_colours(&l.desc, x, y, count, reinterpret_cast<const sColour *>(values));
  }
}

// Pixel bytes of kind 0 (indices) or 2 (colours), as sColour-aligned storage.
struct PixelBuffer {
  std::vector<sColour> store;
  uint8_t *data(size_t bytes) {
    // The size is rounded up to whole sColour elements and zeroed; each call replaces the storage,
    // so pointers from an earlier call become invalid.
    store.assign((bytes + sizeof(sColour) - 1) / sizeof(sColour), sColour{});
    return reinterpret_cast<uint8_t *>(store.data());
  }
};

// Version 2 stores one record per image row holding that row of every stored level side by side.
// Example: width 256, one byte per pixel and levels 0..2 give a record of 256 + 128 + 64 = 448;
// with one level dropped and one kept, 256 are skipped, 128 read and 64 skipped.
int read_rows(sSurface *surface, sFFStream *stream, const sSurfaceInfo &info, int32_t dropped, int32_t x,
              int32_t y) {
  // Row records are read only uncoded.
  if (info.coding != 0) return 0;
  const int bytes = info.pixel_kind == 0 ? 1 : 4;
  const int32_t last = std::min<int32_t>(surface->last_level, SSURFACE_MAX_LEVELS - 1);
  // The cap keeps side_at shifts in range.
  const int32_t file_last = std::min<int32_t>(info.mips, 31);
  // A record: every stored level's row; the dropped levels lead, the kept ones follow, and the
  // levels the surface does not keep are skipped with the rest of the record.
  int64_t record = 0, skip_front = 0;
  for (int32_t k = 0; k <= file_last; k++) record += bytes * int64_t{side_at(info.width, k)};
  for (int32_t k = 0; k < dropped && k <= file_last; k++)
    skip_front += bytes * int64_t{side_at(info.width, k)};
  int32_t kept_width[SSURFACE_MAX_LEVELS] = {};
  int64_t kept = 0;
  for (int32_t k = 0; k <= last; k++) {
    // A level the file does not store keeps width 0, so it takes no bytes and write_row writes
    // nothing for it.
    if (dropped + k <= file_last) kept_width[k] = side_at(info.width, dropped + k);
    kept += bytes * int64_t{kept_width[k]};
  }
  const int64_t skip_back = record - skip_front - kept;
  // A surface asking for more than a record holds is refused.
  if (skip_back < 0) return 0;
  LevelLock locks[SSURFACE_MAX_LEVELS];
  // Every kept level is locked whole before any reading, and stays locked until the function
  // returns.
  for (int32_t k = 0; k <= last; k++)
    if (!locks[k].lock(surface, static_cast<uint32_t>(k), LOCK_WRITE_ONLY | LOCK_WHOLE_LEVEL, 0, 0, 0, 0))
      return 0;
  PixelBuffer buffer;
  uint8_t *row = buffer.data(static_cast<size_t>(kept));
  for (int32_t r = 0; r < surface->height; r++) {
    progress();
    // Each record: seek past the dropped levels, read the kept ones, seek past the rest.
    if (skip_front && !ff_fseek(stream, SEEK_CUR, static_cast<long>(skip_front))) return 0;
    if (kept && ff_read_bytes(stream, row, static_cast<int>(kept)) != kept) return 0;
    if (skip_back && !ff_fseek(stream, SEEK_CUR, static_cast<long>(skip_back))) return 0;
    const uint8_t *values = row;
    for (int32_t k = 0; k <= last; k++) {
      // Level k has only height >> k rows; later records still carry its bytes, which are stepped
      // over.
      if (r < side_at(surface->height, k))
        write_row(locks[k], info.pixel_kind, x, y + r, kept_width[k], values);
      values += bytes * kept_width[k];
    }
  }
  return 1;
}

// Versions 1 and 3 store the levels one after another from full size; dropped levels are read and
// thrown away so the stream stays in step. Coding 0 is raw, 1 codes each byte plane of a whole
// level, 2 codes each byte plane of each row.
int read_levels(sSurface *surface, sFFStream *stream, const sSurfaceInfo &info, int32_t dropped, int32_t x,
                int32_t y) {
  if (info.coding > 2) return 0;
  const size_t bytes = info.pixel_kind == 0 ? 1 : 4;
  // The read-ahead buffer runs ahead of the stream, so once a file is coded every byte is taken
  // through it.
  std::unique_ptr<sSurfaceReadAhead> ra;
  if (info.coding != 0) {
    ra = std::make_unique<sSurfaceReadAhead>();
    ssurface_read_ahead_init(ra.get(), stream_source, stream);
  }
  const int32_t last = std::min<int32_t>(surface->last_level, SSURFACE_MAX_LEVELS - 1);
  PixelBuffer buffer, plane_buffer;
  // File levels 0 to last + dropped are read; level k of the file is surface level k - dropped.
  for (int32_t k = 0; k <= last + dropped; k++) {
    progress();
    const int32_t w = side_at(info.width, k), h = side_at(info.height, k);
    const bool keep = k >= dropped;
    const uint32_t level = static_cast<uint32_t>(k - dropped);
    if (info.coding == 2) {
      uint8_t *row = buffer.data(bytes * static_cast<size_t>(w));
      for (int32_t r = 0; r < h; r++) {
        // A row holds one coded plane per byte of pixel, each spread to every bytes-th byte.
        for (size_t p = 0; p < bytes; p++)
          if (!ssurface_rle_decode(ra.get(), row + p, static_cast<size_t>(w), bytes)) return 0;
        // Dropped levels and zero-width rows are decoded only to keep the stream in step.
        if (!keep || w == 0) continue;
        // Rows past the level's own size are decoded and dropped.
        if (r >= side_at(surface->height, static_cast<int32_t>(level))) continue;
        // The row is cut at the surface level's width minus x.
        const int32_t lw = std::min(w, side_at(surface->width, static_cast<int32_t>(level)) - x);
        if (lw <= 0) continue;
        LevelLock l;
        // A one-row lock at (x, y + r), so the row is written at (0, 0) inside it.
        if (!l.lock(surface, level, LOCK_WRITE_ONLY | LOCK_READER, x, y + r, lw, 1)) return 0;
        write_row(l, info.pixel_kind, 0, 0, lw, row);
      }
      continue;
    }
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    uint8_t *data = buffer.data(bytes * pixels);
    for (size_t p = 0; p < bytes; p++) {
      if (info.coding == 1) {
        if (!ssurface_rle_decode(ra.get(), data + p, pixels, bytes)) return 0;
      } else if (bytes == 1) {
        // One-byte pixels are a single plane and are read straight into place.
        if (pixels && ff_read_bytes(stream, data, static_cast<int>(pixels)) != static_cast<int>(pixels))
          return 0;
      } else {
        // Four-byte pixels are stored plane by plane; byte i of plane p becomes data[i * 4 + p].
        uint8_t *plane = plane_buffer.data(pixels);
        if (pixels && ff_read_bytes(stream, plane, static_cast<int>(pixels)) != static_cast<int>(pixels))
          return 0;
        for (size_t i = 0; i < pixels; i++) data[i * bytes + p] = plane[i];
      }
    }
    if (!keep) continue;
    LevelLock l;
    // The whole level is locked and each row written at (x, y + r), clipped to the level.
    if (!l.lock(surface, level, LOCK_WRITE_ONLY | LOCK_READER | LOCK_WHOLE_LEVEL, 0, 0, 0, 0)) return 0;
    for (int32_t r = 0; r < h; r++)
      write_row(l, info.pixel_kind, x, y + r, w, data + bytes * static_cast<size_t>(r) * w);
  }
  return 1;
}

}  // namespace

int ssurface_load_pixels(sSurface *surface, void *descriptor, int32_t x, int32_t y) {
  auto *desc = static_cast<sSurfaceFile *>(descriptor);
  if (!surface || !desc) return 0;
  sFFStream *stream = desc->stream;
  // The stream is taken from the descriptor, so a free never closes it twice and every later load
  // reopens the file by name; it is closed before returning either way.
  desc->stream = nullptr;
  if (stream) {
    if (!ff_fseek(stream, SEEK_SET, 0)) {
      ff_fclose(stream);
      return 0;
    }
  } else {
    stream = ff_fopen(desc->root, desc->name, "rb");
    if (!stream) return 0;
  }
  sSurfaceInfo info;
  int ok = read_header(stream, (surface->flags & SURF_TEXTURE) != 0, &info);
  // The file is read again here and may not be the one the surface was planned from.
  if (ok && (info.coding >= 3 || info.width > SSURFACE_MAX_SIDE || info.height > SSURFACE_MAX_SIDE)) ok = 0;
  if (ok && info.pixel_kind == 0 && info.bpp == 8) {
    // An 8-bit index picture carries 768 bytes of three 256-entry planes; the first colour field
    // takes the third plane and the third field the first, and entry 0 gets alpha 0, all others
    // 255.
    uint8_t planes[768];
    ok = ff_read_bytes(stream, planes, 768) == 768;
    if (ok) {
      sColour colours[256];
      for (int i = 0; i < 256; i++)
        colours[i] = {planes[512 + i], planes[256 + i], planes[i], static_cast<uint8_t>(i == 0 ? 0 : 255)};
      gfx_palette_set_entries(surface, 0, 256, colours);
    }
  } else if (ok && !(info.pixel_kind == 2 && info.bpp == 32)) {
    ok = 0;
  }
  // The clamp keeps side_at shifts in range.
  const int32_t dropped = std::clamp<int32_t>(desc->x_offset, 0, 30);
  if (ok) {
    // Version 2 is read as row records; versions 1 and 3 level by level.
    if (info.version == 2)
      ok = read_rows(surface, stream, info, dropped, x, y);
    else
      ok = read_levels(surface, stream, info, dropped, x, y);
  }
  ff_fclose(stream);
  return ok;
}
