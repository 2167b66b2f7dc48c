// Display stand-in: pages in CPU memory (16-bit RGB, or 8-bit with a palette) with lock and
// unlock, colour fills, colour-keyed and stretched blits, a two-page flip chain, clippers and the
// fixed list of display modes. Whatever reaches the primary page (a flip, a blit or an unlock) is
// presented in the SDL window, scaled with its aspect kept; without a window nothing is shown.
// The Direct3D driver builds its display from these calls; plat_device.h draws into the pages.
#pragma once
#include <cstdint>

#include "platform/plat_window.h"  // sPlatRect

// ---- results ----------------------------------------------------------------------------------
// Every call returns PLAT_OK or a failure. The failure values are those of the DirectX results of
// the same meaning, so the game's error-name lookup names them in its reports.
using PlatResult = int32_t;
constexpr PlatResult plat_dd_result(uint32_t code) { return static_cast<PlatResult>(0x88760000u | code); }
constexpr PlatResult PLAT_OK = 0;
constexpr PlatResult PLAT_ERR_GENERIC = static_cast<PlatResult>(0x80004005u);
constexpr PlatResult PLAT_ERR_UNSUPPORTED = static_cast<PlatResult>(0x80004001u);
constexpr PlatResult PLAT_ERR_OUT_OF_MEMORY = static_cast<PlatResult>(0x8007000Eu);
constexpr PlatResult PLAT_ERR_INVALID_PARAMS = static_cast<PlatResult>(0x80070057u);
constexpr PlatResult PLAT_ERR_INVALID_CAPS = plat_dd_result(100);
constexpr PlatResult PLAT_ERR_INVALID_MODE = plat_dd_result(120);
constexpr PlatResult PLAT_ERR_INVALID_OBJECT = plat_dd_result(130);
constexpr PlatResult PLAT_ERR_INVALID_PIXEL_FORMAT = plat_dd_result(145);
constexpr PlatResult PLAT_ERR_INVALID_RECT = plat_dd_result(150);
constexpr PlatResult PLAT_ERR_NO_EXCLUSIVE_MODE = plat_dd_result(225);
constexpr PlatResult PLAT_ERR_NOT_FOUND = plat_dd_result(255);
constexpr PlatResult PLAT_ERR_OUT_OF_VIDEO_MEMORY = plat_dd_result(380);
constexpr PlatResult PLAT_ERR_SURFACE_ALREADY_ATTACHED = plat_dd_result(410);
constexpr PlatResult PLAT_ERR_SURFACE_BUSY = plat_dd_result(430);
constexpr PlatResult PLAT_ERR_SURFACE_LOST = plat_dd_result(450);
constexpr PlatResult PLAT_ERR_SURFACE_NOT_ATTACHED = plat_dd_result(460);
constexpr PlatResult PLAT_ERR_INVALID_DRIVER_ID = plat_dd_result(561);
constexpr PlatResult PLAT_ERR_PRIMARY_EXISTS = plat_dd_result(564);
constexpr PlatResult PLAT_ERR_NOT_FLIPPABLE = plat_dd_result(582);
constexpr PlatResult PLAT_ERR_NOT_LOCKED = plat_dd_result(584);
constexpr PlatResult PLAT_ERR_NOT_PALETTISED = plat_dd_result(589);

// ---- pixel formats ----------------------------------------------------------------------------
enum : uint32_t {
  PLAT_PF_RGB = 0x1,              // direct colour, masks below
  PLAT_PF_PALETTE_INDEXED = 0x2,  // palette indices of bits 1, 2, 4 or 8
  PLAT_PF_ALPHA_PIXELS = 0x4,     // alpha_mask is valid
  PLAT_PF_ALPHA_ONLY = 0x8,       // alpha without colour (never offered here)
  PLAT_PF_FOURCC = 0x10,          // a compressed or YUV format (never offered here)
};
struct sPlatPixelFormat {
  uint32_t flags;  // PLAT_PF_*
  uint32_t bits;   // bits per pixel
  uint32_t red_mask, green_mask, blue_mask, alpha_mask;
};
// The formats the display and device work with.
extern const sPlatPixelFormat plat_format_rgb565;
extern const sPlatPixelFormat plat_format_rgb555;
extern const sPlatPixelFormat plat_format_argb1555;
extern const sPlatPixelFormat plat_format_argb4444;
extern const sPlatPixelFormat plat_format_pal8;
// 1 when two formats describe the same pixel layout.
int plat_format_equal(const sPlatPixelFormat *a, const sPlatPixelFormat *b);

// ---- display drivers and capabilities ---------------------------------------------------------
// Capability words of the display (driver or emulation record).
enum : uint32_t {
  PLAT_DCAPS_3D = 0x1,               // can host a 3-D device
  PLAT_DCAPS_BANK_SWITCHED = 0x2,    // display memory is bank-switched
  PLAT_DCAPS_BLT = 0x4,              // blits
  PLAT_DCAPS_BLT_COLOUR_FILL = 0x8,  // blits that fill with a colour
  PLAT_DCAPS_BLT_STRETCH = 0x10,     // blits that scale
  PLAT_DCAPS_COLOUR_KEY = 0x20,      // colour-keyed blits
  PLAT_DCAPS_CAN_BLT_SYSMEM = 0x40,  // blits to and from system memory
  PLAT_DCAPS_NO_HARDWARE = 0x80,     // no hardware support at all
  PLAT_DCAPS_PALETTE = 0x100,        // palettised surfaces
};
// Colour-key capability bits.
enum : uint32_t { PLAT_CKEYCAPS_SRC_BLT = 0x1 };
// Effect capability bits of blits: all four together are the scaling the blit routines need.
enum : uint32_t {
  PLAT_FXCAPS_SHRINK_X = 0x400,
  PLAT_FXCAPS_SHRINK_Y = 0x1000,
  PLAT_FXCAPS_STRETCH_X = 0x4000,
  PLAT_FXCAPS_STRETCH_Y = 0x10000,
  PLAT_FXCAPS_SCALE_ALL = 0x15400,
};
// Depth bit masks of render targets and z-buffers.
enum : uint32_t { PLAT_DEPTH_8 = 0x1, PLAT_DEPTH_16 = 0x2, PLAT_DEPTH_24 = 0x4, PLAT_DEPTH_32 = 0x8 };
// Rows of the per-memory blit capabilities (video-to-video uses the general words).
enum : int { PLAT_BLT_SYS_TO_SYS = 0, PLAT_BLT_SYS_TO_VID = 1, PLAT_BLT_VID_TO_SYS = 2 };

struct sPlatDisplayCaps {
  uint32_t caps;            // PLAT_DCAPS_* (general, also video to video)
  uint32_t ckey_caps;       // PLAT_CKEYCAPS_*
  uint32_t fx_caps;         // PLAT_FXCAPS_*
  uint32_t surface_caps;    // PLAT_SURF_* kinds of surface it can make (mip-map, z-buffer ...)
  uint32_t zbuffer_depths;  // PLAT_DEPTH_* of z-buffer surfaces
  uint32_t row_caps[3];     // by PLAT_BLT_* row: PLAT_DCAPS_* blit bits
  uint32_t row_ckey_caps[3];
  uint32_t row_fx_caps[3];
  uint32_t video_memory_total;  // bytes
  uint32_t video_memory_free;
};

// The display drivers of the machine: one, the primary display (driver id null). The callback
// returns 1 to go on, 0 to stop.
using plat_display_enum_fn = int (*)(const uint8_t *driver_id, const char *description, const char *name,
                                     void *ctx);
PlatResult plat_display_enumerate(plat_display_enum_fn fn, void *ctx);

// Opens the display (reference counted; each open needs a close). A null or all-zero 16-byte id is
// the primary display; any other id gives PLAT_ERR_INVALID_DRIVER_ID.
PlatResult plat_display_open(const uint8_t *driver_id);
// Drops one reference; the last one releases every surface, palette and clipper still alive and
// gives the desktop back (display mode, full screen).
void plat_display_close();
// Capabilities of the driver and of its emulation (either may be null).
PlatResult plat_display_get_caps(sPlatDisplayCaps *driver, sPlatDisplayCaps *emulation);

// ---- cooperative level and display modes ------------------------------------------------------
enum : uint32_t {
  PLAT_COOP_NORMAL = 0x8,
  PLAT_COOP_FULLSCREEN = 0x1,
  PLAT_COOP_ALLOW_REBOOT = 0x2,
  PLAT_COOP_NO_WINDOW_CHANGES = 0x4,
  PLAT_COOP_EXCLUSIVE = 0x10,
  PLAT_COOP_ALLOW_MODEX = 0x40,
};
// Sets the cooperative level; full screen needs exclusive and the reverse. Going back to normal
// restores the desktop's display mode.
PlatResult plat_display_set_cooperative(uint32_t level);

struct sPlatDisplayMode {
  int32_t width, height;
  uint32_t flags;  // PLAT_MODE_*
  sPlatPixelFormat format;
};
enum : uint32_t { PLAT_MODE_STANDARD_VGA = 0x1 };
// Mode enumeration flags.
enum : uint32_t { PLAT_ENUM_STANDARD_VGA = 0x1 };
// The callback returns 1 to go on, 0 to stop.
using plat_mode_enum_fn = int (*)(const sPlatDisplayMode *mode, void *ctx);
// Lists 320x200, 400x300, 512x384, 640x400, 640x480, 800x600 and 1024x768 at 16 bits (5-6-5),
// plus the custom size when one is set, in that order. Never lists standard VGA modes.
PlatResult plat_display_enum_modes(uint32_t flags, plat_mode_enum_fn fn, void *ctx);
// Adds a custom size to the list (what the command line asks for); 0 x 0 removes it. Sizes outside
// 1..4096 are ignored.
void plat_display_set_custom_mode(int32_t width, int32_t height);
// Changes the display mode (exclusive full screen only): a listed size at 16 bits; otherwise
// PLAT_ERR_INVALID_MODE. With PLAT_MODE_STANDARD_VGA in flags only standard VGA modes are
// accepted, which this display has none of.
PlatResult plat_display_set_mode(int32_t width, int32_t height, int32_t bpp, uint32_t flags);
// The desktop: its size and format (16-bit 5-6-5; never palettised).
void plat_display_desktop(sPlatDisplayMode *mode);
// Waits for the start of the vertical blank (returns at once here).
PlatResult plat_display_wait_vblank();
// Shows the desktop's page again (full screen: the page flipped to the front becomes page 0).
PlatResult plat_display_flip_to_desktop();
// Video memory for the surface kinds in caps (PLAT_SURF_*): total and free bytes.
PlatResult plat_display_video_memory(uint32_t caps, uint32_t *total, uint32_t *free_bytes);

// ---- surfaces ---------------------------------------------------------------------------------
struct sPlatSurface;
struct sPlatPalette;
struct sPlatClipper;

// Surface kind bits.
enum : uint32_t {
  PLAT_SURF_PRIMARY = 0x1,     // the page the display shows
  PLAT_SURF_FLIP = 0x2,        // part of a flip chain
  PLAT_SURF_COMPLEX = 0x4,     // heads a chain (flip or mip)
  PLAT_SURF_BACK = 0x8,        // the back page of a flip chain (set by the display)
  PLAT_SURF_FRONT = 0x10,      // the front page of a flip chain (set by the display)
  PLAT_SURF_OFFSCREEN = 0x20,  // a plain off-screen page
  PLAT_SURF_3D_DEVICE = 0x40,  // can be a 3-D device's target
  PLAT_SURF_SYSTEM_MEMORY = 0x80,
  PLAT_SURF_VIDEO_MEMORY = 0x100,
  PLAT_SURF_TEXTURE = 0x200,
  PLAT_SURF_MIPMAP = 0x400,  // mip levels chained behind level 0
  PLAT_SURF_ZBUFFER = 0x800,
  PLAT_SURF_ALLOC_ON_LOAD = 0x1000,  // pixels are filled by plat_texture_load
};
// Largest width or height of a surface.
constexpr int32_t PLAT_SURFACE_MAX_SIZE = 4096;

struct sPlatColourKey {
  uint32_t low, high;  // pixel values from low to high inclusive are transparent
};

struct sPlatSurfaceDesc {
  uint32_t caps;          // PLAT_SURF_*
  int32_t width, height;  // ignored for the primary (it has the display's size)
  int32_t mip_count;      // with PLAT_SURF_MIPMAP: levels, each half the previous; else 0 or 1
  int32_t back_count;     // a flipping primary: back pages (1)
  int32_t zbuffer_bits;   // a z-buffer: 16
  int32_t has_format;     // 0: the display's format
  sPlatPixelFormat format;
  int32_t has_colour_key;  // 1: src_key is the source colour key
  sPlatColourKey src_key;
};

// Creates a surface (a flipping primary also creates its back pages). Errors: invalid caps or
// sizes (width and height 1..PLAT_SURFACE_MAX_SIZE), a second primary, an unknown format, no
// memory, or video memory exhausted (PLAT_ERR_OUT_OF_VIDEO_MEMORY).
PlatResult plat_surface_create(const sPlatSurfaceDesc *desc, sPlatSurface **out);
// Releases a surface; releasing the head of a chain releases the chain, and an attached z-buffer
// is detached. Texture handles of the surface stop drawing anything. Null is ignored.
void plat_surface_release(sPlatSurface *surface);
// The surface's description: caps (with BACK/FRONT as they stand), size, format, colour key.
PlatResult plat_surface_describe(const sPlatSurface *surface, sPlatSurfaceDesc *out);
// The attached surface with all of caps: the back page of a front page, the next mip level, or
// the attached z-buffer. PLAT_ERR_NOT_FOUND when there is none.
PlatResult plat_surface_get_attached(sPlatSurface *surface, uint32_t caps, sPlatSurface **out);
// Attaches a z-buffer of the same size to a page; detach undoes it.
PlatResult plat_surface_attach(sPlatSurface *surface, sPlatSurface *zbuffer);
PlatResult plat_surface_detach(sPlatSurface *surface, sPlatSurface *zbuffer);
// Sets (key non-null) or removes the source colour key.
PlatResult plat_surface_set_colour_key(sPlatSurface *surface, const sPlatColourKey *key);
// Sets or removes (null) the palette of an 8-bit surface; PLAT_ERR_NOT_PALETTISED otherwise.
PlatResult plat_surface_set_palette(sPlatSurface *surface, sPlatPalette *palette);
PlatResult plat_surface_get_pixel_format(const sPlatSurface *surface, sPlatPixelFormat *out);
// Attaches a clipper to a primary (null detaches): blits onto it are clipped to the window.
PlatResult plat_surface_set_clipper(sPlatSurface *surface, sPlatClipper *clipper);

// Locks: the rectangle (null: the whole surface) must lie inside the surface. A surface is locked
// at most once at a time (PLAT_ERR_SURFACE_BUSY); unlock names the pointer the lock returned.
enum : uint32_t {
  PLAT_LOCK_WAIT = 0x1,
  PLAT_LOCK_READ_ONLY = 0x2,
  PLAT_LOCK_WRITE_ONLY = 0x4,
  PLAT_LOCK_NO_SYSTEM_LOCK = 0x8,
};
struct sPlatLock {
  uint8_t *pixels;  // first pixel of the rectangle
  int32_t pitch;    // bytes per row
  int32_t width, height;
  sPlatPixelFormat format;
};
PlatResult plat_surface_lock(sPlatSurface *surface, const sPlatRect *rect, uint32_t flags, sPlatLock *out);
PlatResult plat_surface_unlock(sPlatSurface *surface, const void *pixels);

// Lost surfaces: every call that touches the pixels of a lost surface gives PLAT_ERR_SURFACE_LOST
// until it is restored; a restored surface's pixels are cleared to 0.
PlatResult plat_surface_is_lost(const sPlatSurface *surface);
PlatResult plat_surface_restore(sPlatSurface *surface);

// Flips a front page with its back page (the pixel memories swap; the surfaces stay where they
// are), then presents the new front page.
enum : uint32_t { PLAT_FLIP_WAIT = 0x1 };
PlatResult plat_surface_flip(sPlatSurface *front, uint32_t flags);

// Blits. Rectangles are {left, top, right, bottom} (right and bottom exclusive); null means the
// whole surface. Source and destination must have equal formats; sizes that differ scale by
// nearest neighbour. PLAT_BLT_KEY_SRC skips source pixels inside the source's colour key;
// PLAT_BLT_COLOUR_FILL fills the destination rectangle with fill_value (no source). Rectangles
// outside their surface give PLAT_ERR_INVALID_RECT, except on a primary with a clipper, where the
// destination is clipped to the window and the screen.
enum : uint32_t {
  PLAT_BLT_WAIT = 0x1,
  PLAT_BLT_KEY_SRC = 0x2,
  PLAT_BLT_COLOUR_FILL = 0x4,
  PLAT_BLT_ASYNC = 0x8,
};
PlatResult plat_surface_blt(sPlatSurface *dst, const sPlatRect *dst_rect, sPlatSurface *src,
                            const sPlatRect *src_rect, uint32_t flags, uint32_t fill_value);

// ---- clippers ---------------------------------------------------------------------------------
PlatResult plat_clipper_create(sPlatClipper **out);
// Binds the clipper to the game window (its client rectangle in screen coordinates).
PlatResult plat_clipper_set_window(sPlatClipper *clipper);
void plat_clipper_release(sPlatClipper *clipper);

// ---- palettes ---------------------------------------------------------------------------------
struct sPlatPaletteEntry {
  uint8_t red, green, blue, flags;
};
// Creates a 256-entry palette from entries (null: all black).
PlatResult plat_palette_create(const sPlatPaletteEntry *entries, sPlatPalette **out);
void plat_palette_release(sPlatPalette *palette);
// Entries first .. first + count - 1; the range must lie within 0..255.
PlatResult plat_palette_set_entries(sPlatPalette *palette, int32_t first, int32_t count,
                                    const sPlatPaletteEntry *entries);
PlatResult plat_palette_get_entries(const sPlatPalette *palette, int32_t first, int32_t count,
                                    sPlatPaletteEntry *entries);

// ---- test hooks -------------------------------------------------------------------------------
// Marks every live surface lost, so that the restore paths run.
void plat_display_test_lose_surfaces();
// Limits the video memory (bytes); 0 restores the default.
void plat_display_test_set_video_memory(uint32_t bytes);
// Gives the desktop, the display modes and the pages the 5-5-5 layout (1) or 5-6-5 again (0).
void plat_display_test_desktop_555(int on);
// Frames presented since the display was opened (flips, blits and unlocks of the primary).
uint32_t plat_display_presented_frames();
// Of those, the frames whose pixels were not known to be the frame before (the window keeps
// showing the frame before for the others).
uint32_t plat_display_changed_frames();
