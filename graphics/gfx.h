// The screen API: set-up, reconfiguration and tidy-up of the graphics library for a screen
// configuration, the end of a frame, the 2-D clip rectangle, the far distance, the scene state,
// requested render flags and texture filters, fog, and small capability queries. The shell calls
// gfx_setup, gfx_config, gfx_end_frame and gfx_tidyup; the renderer and drivers read the state.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "graphics/surface.h"

// Screen types.
constexpr int32_t GFX_SCREEN_D3D = 5;
constexpr int32_t GFX_SCREEN_SOFTWARE = 11;

// Configuration flags (sScreenConfig::flags).
constexpr uint32_t GFX_CFG_IDENTITY = 0x1;          // the identity names the driver to take
constexpr uint32_t GFX_CFG_FULLSCREEN = 0x2;        // exclusive full screen with a mode change
constexpr uint32_t GFX_CFG_SEPARATE_CARD = 0x4;     // the device drives a display of its own
constexpr uint32_t GFX_CFG_HARDWARE = 0x8;          // a hardware 3-D device is wanted
constexpr uint32_t GFX_CFG_RAMP = 0x10;             // the ramp software device is wanted
constexpr uint32_t GFX_CFG_PALETTISED = 0x20;       // 8-bit palettised display
constexpr uint32_t GFX_CFG_TRIPLE = 0x40;           // a third (system-memory) page
constexpr uint32_t GFX_CFG_NO_SYSMEM_BACK = 0x80;   // no system-memory back page in a window
constexpr uint32_t GFX_CFG_COPY_BLEND = 0x100;      // plain texture copy
constexpr uint32_t GFX_CFG_MONO_MODEL = 0x200;      // monochromatic colour model
constexpr uint32_t GFX_CFG_NO_MIPMAP = 0x400;       // no mip-mapping
constexpr uint32_t GFX_CFG_KEEP_WINDOW = 0x1000;    // full screen without changing the window
constexpr uint32_t GFX_CFG_RAMP_PALETTES = 0x2000;  // per-texture palettes on the ramp device
constexpr uint32_t GFX_CFG_ZBUFFER = 0x10000;       // a z-buffer is wanted
constexpr uint32_t GFX_CFG_Z16 = 0x20000;           // acceptable z-buffer depths
constexpr uint32_t GFX_CFG_Z24 = 0x40000;
constexpr uint32_t GFX_CFG_Z32 = 0x80000;

// Render flags (requested word, driver mask and the word in force).
constexpr uint32_t RF_SUBPIXEL = 0x1;
constexpr uint32_t RF_SUBPIXEL_X = 0x2;
constexpr uint32_t RF_DITHER = 0x8;
constexpr uint32_t RF_PERSPECTIVE = 0x10;
constexpr uint32_t RF_TEXTURE = 0x20;
constexpr uint32_t RF_COLOUR_KEY = 0x40;
constexpr uint32_t RF_ALPHA = 0x80;
constexpr uint32_t RF_ZBUFFER = 0x100;
constexpr uint32_t RF_Z_ALWAYS = 0x200;
constexpr uint32_t RF_TEXTURE_SHADE = 0x400;
constexpr uint32_t RF_TRANSLUCENT = 0x800;
constexpr uint32_t RF_SPECULAR = 0x1000;
constexpr uint32_t RF_FOG = 0x2000;
constexpr uint32_t RF_GOURAUD = 0x4000;
constexpr uint32_t RF_ADDITIVE = 0x8000;

// Texture filter codes; a filter mask is their OR.
constexpr int32_t FILTER_NEAREST = 1;
constexpr int32_t FILTER_LINEAR = 2;
constexpr int32_t FILTER_MIP_NEAREST = 4;
constexpr int32_t FILTER_MIP_LINEAR = 8;
constexpr int32_t FILTER_LINEAR_MIP_NEAREST = 16;
constexpr int32_t FILTER_LINEAR_MIP_LINEAR = 32;

// Scene states.
constexpr int32_t SCENE_2D = 1;
constexpr int32_t SCENE_3D = 2;
constexpr int32_t SCENE_CLOSED = 3;

// The screen configuration handed to gfx_setup and gfx_config; the driver resolves it in place.
struct sScreenConfig {
  int32_t type;   // screen type: 5 Direct3D, 11 software
  int32_t width;  // 0 lets the driver choose
  int32_t height;
  int32_t bpp;            // 8 or 16 (0 lets the driver choose)
  uint32_t flags;         // GFX_CFG_*
  uint32_t render_flags;  // requested render flags (0: the driver's default)
  int32_t mag_filter;     // texture filters (0: the driver's choice)
  int32_t min_filter;
  uint8_t identity[64];  // driver GUID, device GUID, 32 further bytes; 32 bytes are compared
};

// One display mode of a driver.
struct sDisplayMode {
  int32_t width, height, bpp;
};

// One entry of gfx_driver_list.
struct sDriverDesc {
  int32_t type;          // 5 or 11
  char *name;            // "%s (%s)" of device and driver name for Direct3D devices
  uint32_t caps;         // capability word; 0x1 marks a descriptor once chosen
  uint32_t render_mask;  // render flags it supports
  uint32_t filter_mask;  // texture filters it supports
  sList *modes;          // sDisplayMode records, descending width, height, bpp; no duplicates
  uint8_t identity[64];
};

// 2-D clip rectangle, inclusive pixel bounds.
struct sClipRect {
  int32_t x0, y0, x1, y1;
};

// ---- screen state (one screen at a time) -------------------------------------------------------
extern int32_t gfx_screen_type;  // configuration in force (initially 5, 640, 480, 16, 0x2)
extern int32_t gfx_screen_width, gfx_screen_height;
extern int32_t gfx_screen_bpp;
extern uint32_t gfx_screen_flags;
extern sSurface *gfx_screen_surface;      // display back page; target of the 2-D driver operations
extern sDriverDesc *gfx_current_driver;   // the descriptor in use
extern uint32_t gfx_driver_caps;          // capability word of the driver in use
extern uint32_t gfx_render_mask;          // render flags the driver supports
extern uint32_t gfx_filter_mask;          // texture filters the driver supports
extern uint32_t gfx_render_flags;         // requested render flags
extern uint32_t gfx_render_enable;        // flags the library allows: 0xCCFF after set-up, fog toggles 0x2000
extern uint32_t gfx_render_effective;     // gfx_render_flags & gfx_render_mask
extern uint32_t gfx_driver_render_flags;  // in force in the driver (written by the driver)
extern int32_t gfx_mag_filter, gfx_min_filter;                // requested filters (initially 1, 1)
extern int32_t gfx_driver_mag_filter, gfx_driver_min_filter;  // in force (written by the driver)
extern int32_t gfx_scene_state;       // SCENE_2D, SCENE_3D or SCENE_CLOSED (initially closed)
extern int32_t gfx_fill_mode;         // polygon fill mode handed to the device: 3 (solid)
extern sClipRect gfx_clip;            // initially 0, 0, 639, 479
extern int gfx_ready;                 // 1 while a screen is set up
extern uint32_t gfx_frame_count;      // frames ended; time stamp of texture use
extern int32_t gfx_min_texture_size;  // smallest texture side the device accepts
extern int gfx_page_flipping;         // 1 when pages are flipped, 0 when copied
extern int gfx_config_changed;        // 1 resolved unchanged, 2 changed, 0 kept/went back
extern sList *gfx_driver_list;        // sDriverDesc records, built once
extern int32_t gfx_poly_mode;         // polygon blend mode: 0 opaque, 1/2 translucent, 3 additive
extern const sColour gfx_black;       // {0, 0, 0, 255}
extern const sColour gfx_white;       // {255, 255, 255, 255}

// Fog as last set by gfx_set_fog.
struct sFogState {
  int32_t type;     // 0 off, 1 vertex fog, 2 table fog
  uint32_t colour;  // the sColour as one word (blue in the low byte)
  int32_t start, end;
  int32_t density;  // 0..255
  int vertex;       // 1 while vertex fog is in force
};
extern sFogState gfx_fog;

// Graphics start-up with a configuration (resolved in place); 1 / 0 (null driver installed).
int gfx_setup(sScreenConfig *config);
// Switches to another configuration while running; 1 / 0.
int gfx_config(sScreenConfig *config);
// Graphics shut-down: surfaces destroyed, driver tidied, null driver installed.
void gfx_tidyup();
// Fills a configuration with the screen in force.
void gfx_get_config(sScreenConfig *config);
// Builds gfx_driver_list once; later calls do nothing.
void gfx_build_driver_list();
// Ends the frame: closes the scene, presents, reopens 2-D drawing.
void gfx_end_frame();
// Clamps and stores the 2-D clip rectangle, then tells the driver.
void gfx_set_clip(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
// Changes the far distance of the projection and tells the driver.
void gfx_set_far(int32_t far_dist);
// Changes the scene state; the previous state.
int32_t gfx_set_scene(int32_t state);
// Stores the requested render flags; returns the previous request.
uint32_t gfx_set_render_flags(uint32_t flags);
// Requests texture filters (mapped to what the driver can do); returns 1.
int gfx_set_shading(int32_t mag, int32_t min);
// 1 unless the screen is palettised.
int gfx_not_palettised();
// The texture class by which pictures choose their stored format (0 to 3).
int gfx_texture_class();
// Fog: type 0 off, 1 vertex, 2 table; colour, start and end distances, density 0..255.
void gfx_set_fog(int32_t type, const sColour *colour, int32_t start, int32_t end, int32_t density);
