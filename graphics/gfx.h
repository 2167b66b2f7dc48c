// Graphics library: the screen API over the driver operations. The shell sets the screen up
// with gfx_setup, ends each frame with gfx_end_frame and tidies up with gfx_tidyup.
#pragma once
#include <cstdint>

// Configuration flags (sScreenConfig::flags).
constexpr uint32_t GFX_CFG_IDENTITY = 0x1;
constexpr uint32_t GFX_CFG_FULLSCREEN = 0x2;
constexpr uint32_t GFX_CFG_SEPARATE_CARD = 0x4;
constexpr uint32_t GFX_CFG_HARDWARE = 0x8;
constexpr uint32_t GFX_CFG_RAMP = 0x10;
constexpr uint32_t GFX_CFG_PALETTISED = 0x20;
constexpr uint32_t GFX_CFG_TRIPLE = 0x40;
constexpr uint32_t GFX_CFG_NO_SYSMEM_BACK = 0x80;
constexpr uint32_t GFX_CFG_COPY_BLEND = 0x100;
constexpr uint32_t GFX_CFG_MONO_MODEL = 0x200;
constexpr uint32_t GFX_CFG_NO_MIPMAP = 0x400;
constexpr uint32_t GFX_CFG_KEEP_WINDOW = 0x1000;
constexpr uint32_t GFX_CFG_RAMP_PALETTES = 0x2000;
constexpr uint32_t GFX_CFG_ZBUFFER = 0x10000;
constexpr uint32_t GFX_CFG_Z16 = 0x20000;
constexpr uint32_t GFX_CFG_Z24 = 0x40000;
constexpr uint32_t GFX_CFG_Z32 = 0x80000;

// The screen configuration handed to gfx_setup and gfx_config; the driver resolves it in place.
struct sScreenConfig {
  int32_t type;          // screen type: 5 Direct3D, 11 software
  int32_t width;         // 0 lets the driver choose
  int32_t height;
  int32_t bpp;           // 8 or 16 (0 lets the driver choose)
  uint32_t flags;        // GFX_CFG_*
  uint32_t render_flags; // requested render flags (0: the driver's default)
  int32_t mag_filter;    // texture filters (0: the driver's choice)
  int32_t min_filter;
  uint8_t identity[64];  // the chosen driver's identity
};

// ---- screen state ---------------------------------------------------------------------------
extern int32_t gfx_screen_width, gfx_screen_height;  // the screen in force
extern uint32_t gfx_screen_flags;                    // its configuration flags
extern uint32_t gfx_render_flags;                    // requested render flags
extern uint32_t gfx_render_mask;                     // render flags the driver supports
extern int gfx_ready;                                // 1 while a screen is set up

// Graphics start-up with a configuration (resolved in place); 1 / 0.
int gfx_setup(sScreenConfig *config);
// Switches to another configuration while running; 1 / 0.
int gfx_config(sScreenConfig *config);
// Graphics shut-down.
void gfx_tidyup();
// Builds the list of drivers once.
void gfx_build_driver_list();
// Ends the frame: closes the scene, presents, reopens 2-D drawing.
void gfx_end_frame();
// Stores the requested render flags; returns the previous request.
uint32_t gfx_set_render_flags(uint32_t flags);
// Requests texture filters; returns 1.
int gfx_set_shading(int32_t mag, int32_t min);
