// Picture files (.SUR): textures and full-screen pictures stored as a header, a table of up to
// four alternative formats and, per format, an image record with its palette and pixels (mip
// levels, optionally run-length coded), or the name of a PCX or TARGA image holding them.
// load_ssurface picks the format that suits the driver or the screen and creates a surface whose
// loader reads the pixels (again whenever the driver re-creates it); the texture cache and the
// full-screen pictures call it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

struct sFFRoot;
struct sFFStream;

// Caller flags of load_ssurface besides SURF_TEXTURE.
constexpr uint32_t SSURFACE_CALLER_KEY = 0x2000;  // the caller's key mode wins over the file's

constexpr int SSURFACE_HEADER_BYTES = 256;    // header (all versions)
constexpr int SSURFACE_ENTRY_BYTES = 6;       // format table entry: u16 kind, u32 offset
constexpr int SSURFACE_IMAGE_BYTES = 22;      // image record (versions 2 and 3)
constexpr int SSURFACE_V1_RECORD_BYTES = 32;  // version 1's record at offset 256
constexpr int SSURFACE_MAX_FORMATS = 4;
constexpr int SSURFACE_NAME_FIELD = 16;    // the record's external image name field
constexpr int SSURFACE_READ_AHEAD = 4096;  // run-length read-ahead buffer
// The largest side a picture may have: every buffer and level size below stays bounded by it.
constexpr int SSURFACE_MAX_SIDE = 4096;
// Mip levels a surface can have within SSURFACE_MAX_SIDE (13) rounded up; counts are clamped to it.
constexpr int SSURFACE_MAX_LEVELS = 16;

// What the header and the chosen format record say.
struct sSurfaceInfo {
  uint16_t version;  // 1 old layout, 2 row records, 3 level by level
  uint16_t width;    // of level 0
  uint16_t height;
  uint16_t mips;  // index of the smallest stored level
  uint16_t scale;
  uint16_t count;                          // format table entries
  uint32_t flags;                          // surface flags (low 16 bits merged into the surface's)
  uint16_t kinds[SSURFACE_MAX_FORMATS];    // format kind of each entry
  uint32_t offsets[SSURFACE_MAX_FORMATS];  // file offset of each entry's image record
  // The chosen format's image record.
  uint16_t kind;                           // its format kind
  uint16_t pixel_kind;                     // 0 palette indices, 2 true colour
  uint16_t bpp;                            // 8 with kind 0, 32 with kind 2
  uint16_t coding;                         // 0 plain, 1 run-length per level, 2 run-length per row
  char external[SSURFACE_NAME_FIELD + 1];  // external image name, terminated ("" when none)
};

// What load_ssurface decides from the header: the surface's size and levels, the levels dropped
// from the front of the file's chain, the scale and the x offset into an external image.
struct sSurfacePlan {
  int32_t width, height;
  int32_t last_level;  // index of the surface's smallest level
  int32_t dropped;     // file levels skipped before the surface's level 0
  uint32_t scale;      // the header's scale, doubled per dropped level (before the x 1024)
  int32_t x_offset;    // external images: the widths of the dropped levels side by side
};

// The run-length reader: reads its source in SSURFACE_READ_AHEAD pieces.
using ssurface_source_fn = int (*)(void *context, uint8_t *buffer, int count);  // bytes read
struct sSurfaceReadAhead {
  ssurface_source_fn source;
  void *context;
  uint8_t buffer[SSURFACE_READ_AHEAD];
  int32_t pos;   // next byte; -1 when empty
  int32_t fill;  // bytes in the buffer
};

// ---- settings read by the reader ----------------------------------------------------------------
extern int ssurface_fit_levels;           // 1: version-3 chains fitted to the driver's minimum (0)
extern void (*ssurface_progress_hook)();  // called at each stage and row when set (none)

// A new surface for the named picture of root, or null. flags: SURF_TEXTURE asks for a texture
// (format by the driver's texture class, mip levels kept); SSURFACE_CALLER_KEY makes the caller's
// key mode win.
sSurface *load_ssurface(sFFRoot *root, const char *name, uint32_t flags);
// The loader of a .SUR surface: reads the pixels; 1 / 0.
int ssurface_loader(sSurface *surface, void *descriptor);
// Reads the pixels of the surface's picture into its levels from (x, y); 1 / 0.
int ssurface_load_pixels(sSurface *surface, void *descriptor, int32_t x, int32_t y);
// Frees the surface's loader descriptor, then the surface (the texture cache's way to drop one).
void ssurface_destroy(sSurface *surface);
// The forced format class (-1: none; nothing sets it).
int ssurface_forced_class();

// ---- the reader's pure steps (tests and fuzzing call them too) ---------------------------------
// Reads the 256-byte header of versions 2 and 3 (1 also for version 1, whose fields sit
// elsewhere; the record then comes from ssurface_parse_v1_record). 0 refuses the file.
int ssurface_parse_header(const uint8_t *header, sSurfaceInfo *info);
// Version 1's format record (32 bytes at offset 256): the chosen format; ORs its kind into flags.
void ssurface_parse_v1_record(const uint8_t *record, sSurfaceInfo *info);
// A 22-byte image record into the chosen format's fields.
void ssurface_parse_image(const uint8_t *record, sSurfaceInfo *info);
// The index of the table entry to read for a texture (by the texture class) or a picture (by the
// screen), or -1 when none suits.
int ssurface_choose_format(const sSurfaceInfo *info, int texture);
// Decides the surface's size and levels; 0 refuses the picture.
int ssurface_plan(const sSurfaceInfo *info, int texture, sSurfacePlan *plan);
// Starts a run-length reader on a source.
void ssurface_read_ahead_init(sSurfaceReadAhead *ra, ssurface_source_fn source, void *context);
// Decodes one run-length block of count values into out, every step bytes; a run never passes the
// end of its block. 1, or 0 when the source ran out.
int ssurface_rle_decode(sSurfaceReadAhead *ra, uint8_t *out, size_t count, size_t step);
