// PCX and TARGA images: the pixels of a file-backed surface (gfx_surface_create_from_file), which
// a .SUR picture names instead of holding its own. A texture's image holds its mip levels side by
// side from left to right. Only the subset this game's data uses is read: run-length PCX with one
// plane (palette indices) or three (red, green, blue), and uncompressed 32-bit TARGA; anything
// else is a fatal error.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

struct sFFRoot;
struct sFFStream;

// The loader argument of a file-backed surface, and of a .SUR surface (which keeps the dropped
// levels and the file's version in the two offset words).
struct sSurfaceFile {
  sFFRoot *root;      // where the file is found
  char name[16];      // at most 15 characters and the terminator
  sFFStream *stream;  // .SUR: the stream load_ssurface left open for the first load; else null
  int32_t x_offset;   // image column of level 0 (.SUR: levels dropped)
  int32_t y_offset;   // image row of level 0 (.SUR: the file's version)
};

// Sizes of the readers' work buffers.
constexpr int IMAGE_EXPAND_BYTES = 4098;
constexpr int IMAGE_MERGE_BYTES = 4098;
constexpr int IMAGE_RGB_BYTES = 16408;    // one three-plane PCX line or one TARGA row
constexpr int IMAGE_COLOUR_COUNT = 4098;  // colours of one converted row
constexpr int PCX_HEADER_BYTES = 128;
constexpr int TGA_HEADER_BYTES = 18;

// A surface whose pixels come from the named image (loaded by load_surface_callback), or null
// when the name does not fit, the descriptor cannot be allocated or the surface fails. The palette
// size is not used; spare is the image row of level 0 (callers pass 0).
sSurface *gfx_surface_create_from_file(uint16_t flags, int32_t width, int32_t height, int32_t last_level,
                                       uint32_t scale, int32_t palette_size, sFFRoot *root, const char *name,
                                       int32_t x_offset, int32_t spare);
// The loader of a file-backed surface: reads the image its sSurfaceFile names; fatal when the
// descriptor is missing or names nothing.
int load_surface_callback(sSurface *surface, void *descriptor);
// Reads every level of the surface from the image, starting at (x, y) and moving right by each
// level's width; the last reader's result (0 when the file cannot be opened or a level cannot be
// locked).
int image_load_mips(sSurface *surface, sFFRoot *root, const char *name, int32_t x, int32_t y);
// Read the image's rectangle (x, y, w, h), clipped to the image, into the locked level; 0 when the
// file cannot be opened, else 1.
int load_pcx(sFFRoot *root, const char *name, sSurface *surface, int32_t x, int32_t y, int32_t w, int32_t h);
int load_targa(sFFRoot *root, const char *name, sSurface *surface, int32_t x, int32_t y, int32_t w,
               int32_t h);
// Frees and allocates again the five work buffers (fatal when memory runs out).
void image_buffers_renew();
