// Private to the Direct3D driver's files (graphics/dxvid_*.cpp): the driver state, the texture
// format table, the per-surface driver part and the calls the driver's parts make of each other.
#pragma once
#include <cstdint>

#include "graphics/display_pages.h"
#include "graphics/dxvid/dxvid.h"
#include "graphics/gfx.h"
#include "graphics/surface.h"
#include "platform/plat_device.h"
#include "platform/plat_display.h"

// ---- texture format table --------------------------------------------------------------------
// Format code bits beyond surface.h's: transparent by colour key.
constexpr uint32_t DXFMT_KEYED = 0x80;

struct sDxFormat {
  uint32_t code;            // 0 while unmatched
  sChannelLayout layout;    // alpha, red, green, blue shift and bit count
  sPlatPixelFormat device;  // the device's own description
};
constexpr int DX_SCREEN_FORMATS = 2;
constexpr int DX_TEXTURE_FORMATS = 12;
// Entries 0 and 1: the back page's format, plain and colour-keyed; 2..13: textures by key mode
// (groups of four) and palette size (row in the group).
extern sDxFormat dxvid_formats[DX_SCREEN_FORMATS + DX_TEXTURE_FORMATS];

// ---- per-surface driver part -----------------------------------------------------------------
constexpr uint32_t DXS_VIDEO = 0x1;    // in video memory
constexpr uint32_t DXS_KEYED = 0x4;    // colour-keyed format
constexpr uint32_t DXS_ALPHA = 0x8;    // alpha format
constexpr uint32_t DXS_FAILED = 0x10;  // the last attempt to make it a texture failed

// Surface flags the driver reads and writes.
constexpr uint16_t SURF_KEEP_TEXTURE = 0x8;   // never evicted from texture memory
constexpr uint16_t SURF_WRAP = 0x200;         // wrap addressing
constexpr uint16_t SURF_WANTS_VIDEO = 0x100;  // asks for video memory
constexpr uint16_t SURF_IS_TEXTURE = 0x400;   // a device texture
constexpr uint16_t SURF_COPY_DUE = 0x800;     // pixels still to be copied into the video copy

constexpr int DX_MAX_LEVELS = 14;  // 4096 x 4096 down to 1 x 1 needs 13

struct sDxLevel {
  sPlatSurface *system;     // the level's surface
  sPlatSurface *video;      // its video-memory copy (cached textures)
  int system_texture;       // 1 once the system surface serves as a device texture
  int video_texture;        // 1 once the video copy does
  sPlatMaterial *material;  // ramp device: the texture's material
  uint32_t material_handle;
  uint32_t texture_handle;  // 0: none
};

struct sDxSurface {
  sSurfaceDriverHead head;  // first: gfx_match_pixel_format stores the span row here
  sPlatPixelFormat format;  // the device's pixel format
  uint32_t flags;           // DXS_*
  int levels_made;          // levels with a surface
  sDxLevel levels[DX_MAX_LEVELS];
};

inline sDxSurface *dxvid_part(const sSurface *s) {
  return s ? static_cast<sDxSurface *>(s->driver_data) : nullptr;
}
// Levels a surface has (1 unless it is a texture with mip levels); 0 when it has too many.
int dxvid_level_count(const sSurface *s);
// Levels that hold their own surface: every level with mip-mapping off, else only level 0.
int dxvid_own_levels(const sSurface *s);

// ---- driver state ----------------------------------------------------------------------------
struct sDxState {
  // display and device objects
  int display_open;  // the display (DirectDraw object) is open
  sPlatClipper *clipper;
  sPlatDevice *device;
  sPlatViewport *viewport;
  int viewport_added;
  sPlatMaterial *background;
  uint32_t background_handle;
  uint32_t last_background;  // sColour word last given to the background
  sDisplayPages pages;
  sPlatSurface *zbuffer;
  int saved_video_bit;  // the screen surface's video bit when drawing to the front began
  uint32_t coop_level;  // 0 none, 8 normal, 0x53 / 0x57 exclusive full screen
  int active;
  uint32_t tidy_mask;
  int formats_known;
  sPlatPalette *display_palette;
  // desktop
  int32_t desktop_width, desktop_height, desktop_bpp;
  sPlatPaletteEntry system_palette[256];
  int system_palette_captured;
  sPlatPaletteEntry suspended_palette[256];
  sPlatRect saved_client_rect;
  // the chosen display driver and device
  uint8_t driver_id[16];
  int driver_is_primary;
  uint8_t device_id[16];
  char driver_description[64];
  sPlatDisplayCaps driver_caps, emulation_caps;
  sPlatDeviceDesc hardware_desc, emulation_desc;
  PlatResult last_result;
  int ramp_size;
  // values of the capability check
  uint32_t blend_opaque, blend_opaque_alpha, blend_lit, blend_lit_alpha, blend_translucent;
  uint32_t wrap_address, clamp_address;
  uint32_t depth_compare;
  uint32_t fog_table_mode;
  int mip_off;
  uint32_t driver_flags;
};
extern sDxState dxvid;

// Driver flags of the capability check.
constexpr uint32_t DXF_BANK_SWITCHED = 0x1;
constexpr uint32_t DXF_EXECUTE_VIDEO = 0x2;
constexpr uint32_t DXF_EMULATION_KEYS = 0x4;
constexpr uint32_t DXF_KEYED_TEXTURES = 0x8;
constexpr uint32_t DXF_STIPPLE = 0x10;
constexpr uint32_t DXF_BOTH_SRC_ALPHA_ONLY = 0x20;
constexpr uint32_t DXF_DRAWS_TL = 0x40;

// Capability word bits the driver tests.
constexpr uint32_t DXC_RAMP = 0x80;
constexpr uint32_t DXC_PALETTE_TEXTURES = 0x200;
constexpr uint32_t DXC_LINES = 0x20000;
constexpr uint32_t DXC_MIPMAP = 0x100000;
constexpr uint32_t DXC_TEXTURES_IN_VIDEO = 0x400000;

// ---- calls between the driver's parts ---------------------------------------------------------
// Stores a platform result as the last result; true when it is PLAT_OK.
bool dxvid_ok(PlatResult r);
// The device description the check reads: hardware when it states anything, else emulation.
const sPlatDeviceDesc *dxvid_desc();
// The card hook (cardfix) that amends a texture format.
void dxvid_run_format_hook(sPlatPixelFormat *format);
// Test support: forgets the selected card.
void dxvid_forget_card();

// Pages and presentation (dxvid_surface.cpp).
void dxvid_reset_screen_surface();
int dxvid_install_surfaces();  // palettes and surface operations; re-creates driver parts
void dxvid_install_presentation();
void dxvid_install_screen_format();
void dxvid_release_surface_parts(uint32_t tidy_mask);
void dxvid_release_ramp_palette();
int dxvid_create_display_palette();
void dxvid_release_display_palette();
sPlatSurface *dxvid_level_surface(const sSurface *s, uint32_t level);
bool dxvid_in_video_memory(const sSurface *s);
void dxvid_begin_device_scene();
void dxvid_end_device_scene();
// Rebuilds pages and device for a new display palette; fatal on failure.
void dxvid_palette_rebuild();

// Textures (dxvid_texture.cpp).
int dxvid_install_textures();
void dxvid_release_all_textures();
void dxvid_texture_blend_bits();  // recomputes polygon blend bits 2 and 3 from the selection
void dxvid_set_ramp_colour(const sColour *colour);
extern sSurface *dxvid_selected;  // the selected texture surface, or null

// Drawing and render states (dxvid_draw.cpp).
void dxvid_install_render_states();
void dxvid_install_drawing();
// Sends a render state through the shadow copy: nothing when the value is already in force.
void dxvid_set_rs(uint32_t id, uint32_t value);
void dxvid_set_ls(uint32_t id, uint32_t value);
uint32_t dxvid_get_rs(uint32_t id);
extern uint32_t dxvid_blend_bits;  // polygon blend bits
// One entry of the blend table, indexed by ((first vertex mode | 0xC) & polygon blend bits).
struct sDxBlend {
  uint32_t alpha;          // alpha blending on
  uint32_t slot;           // 0 opaque blend pair, 1 translucent blend pair
  uint32_t texture_blend;  // PLAT_TBLEND_*
};
extern sDxBlend dxvid_blend_table[16];
// The scene state the driver holds.
int32_t dxvid_scene_state();

// Blits (dxvid_blit.cpp).
struct sBlitCaps {
  int fill, keyed_blit, stretch;
};
// The display-mode list that device listing keeps of these modes, with the depths of depth_mask
// (8 and/or 16); tests read it. Free it with dxvid_mode_list_free.
sList *dxvid_mode_list_of(const sPlatDisplayMode *modes, int count, uint32_t depth_mask);
void dxvid_mode_list_free(sList *modes);
int dxvid_install_blits();
// Test support: every 8- and 16-bit cell uses the pixel loops.
void dxvid_blit_force_software();

// 2-D drawing (dxvid_draw2d.cpp).
void dxvid_close_target_lock();
// Closes the target lock when it holds the surface another lock (d) is about to take.
void dxvid_close_target_lock_for(const sLockDesc *d);
void dxvid_install_draw2d_variant(const sSurface *target);
