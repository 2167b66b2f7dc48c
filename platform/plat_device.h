// 3-D device stand-in: one hardware RGB device at 16 bits that draws transformed-and-lit vertices
// (triangle fans and lists, point lists, line lists) into a display page with its own rasteriser:
// top-left fill rule on sub-pixel vertices, perspective-correct texturing, Gouraud colour and
// specular, vertex fog, decal / modulate / modulate-alpha, colour keys, alpha and additive blends,
// wrap and clamp addressing, nearest and linear filtering and an optional z-buffer. The Direct3D
// driver lists it, checks its capability record, and sets render states, textures, materials and
// viewports here as it would on a Direct3D device.
#pragma once
#include <cstdint>

#include "platform/plat_display.h"

// ---- capability record ------------------------------------------------------------------------
// Which fields of a device description are stated.
enum : uint32_t {
  PLAT_DD_COLOUR_MODEL = 0x1,
  PLAT_DD_DEVICE_CAPS = 0x2,
  PLAT_DD_LINE_CAPS = 0x4,
  PLAT_DD_TRIANGLE_CAPS = 0x8,
  PLAT_DD_RENDER_DEPTHS = 0x10,
  PLAT_DD_ZBUFFER_DEPTHS = 0x20,
};
// Colour models.
enum : uint32_t { PLAT_COLOUR_MONO = 0x1, PLAT_COLOUR_RGB = 0x2 };
// Device capabilities.
enum : uint32_t {
  PLAT_DEVCAPS_DRAW_TL_VERTEX = 0x1,         // draws transformed-and-lit vertices directly
  PLAT_DEVCAPS_TEXTURE_SYSTEM_MEMORY = 0x2,  // textures straight from system memory
  PLAT_DEVCAPS_TEXTURE_VIDEO_MEMORY = 0x4,   // textures from video memory
  PLAT_DEVCAPS_EXECUTE_VIDEO_MEMORY = 0x8,   // execute buffers may be in video memory
};
// Raster capabilities.
enum : uint32_t {
  PLAT_RASTER_DITHER = 0x1,
  PLAT_RASTER_SUBPIXEL = 0x2,
  PLAT_RASTER_SUBPIXEL_X = 0x4,
  PLAT_RASTER_FOG_VERTEX = 0x8,
  PLAT_RASTER_FOG_TABLE = 0x10,
  PLAT_RASTER_ZBUFFERLESS_HSR = 0x20,  // hides surfaces without a z-buffer
};
// Comparison capabilities (one bit per PLAT_CMP_* value: bit value - 1).
enum : uint32_t {
  PLAT_CMPCAPS_NEVER = 0x1,
  PLAT_CMPCAPS_LESS = 0x2,
  PLAT_CMPCAPS_EQUAL = 0x4,
  PLAT_CMPCAPS_LESS_EQUAL = 0x8,
  PLAT_CMPCAPS_GREATER = 0x10,
  PLAT_CMPCAPS_NOT_EQUAL = 0x20,
  PLAT_CMPCAPS_GREATER_EQUAL = 0x40,
  PLAT_CMPCAPS_ALWAYS = 0x80,
};
// Blend-factor capabilities (one bit per PLAT_BLEND_* value: bit value - 1).
enum : uint32_t {
  PLAT_BLENDCAPS_ZERO = 0x1,
  PLAT_BLENDCAPS_ONE = 0x2,
  PLAT_BLENDCAPS_SRC_COLOUR = 0x4,
  PLAT_BLENDCAPS_INV_SRC_COLOUR = 0x8,
  PLAT_BLENDCAPS_SRC_ALPHA = 0x10,
  PLAT_BLENDCAPS_INV_SRC_ALPHA = 0x20,
  PLAT_BLENDCAPS_DEST_ALPHA = 0x40,
  PLAT_BLENDCAPS_INV_DEST_ALPHA = 0x80,
  PLAT_BLENDCAPS_DEST_COLOUR = 0x100,
  PLAT_BLENDCAPS_INV_DEST_COLOUR = 0x200,
  PLAT_BLENDCAPS_SRC_ALPHA_SAT = 0x400,
  PLAT_BLENDCAPS_BOTH_SRC_ALPHA = 0x800,
  PLAT_BLENDCAPS_BOTH_INV_SRC_ALPHA = 0x1000,
};
// Shading capabilities.
enum : uint32_t {
  PLAT_SHADE_COLOUR_FLAT_MONO = 0x1,
  PLAT_SHADE_COLOUR_FLAT_RGB = 0x2,
  PLAT_SHADE_COLOUR_GOURAUD_MONO = 0x4,
  PLAT_SHADE_COLOUR_GOURAUD_RGB = 0x8,
  PLAT_SHADE_SPECULAR_FLAT_MONO = 0x10,
  PLAT_SHADE_SPECULAR_FLAT_RGB = 0x20,
  PLAT_SHADE_SPECULAR_GOURAUD_MONO = 0x40,
  PLAT_SHADE_SPECULAR_GOURAUD_RGB = 0x80,
  PLAT_SHADE_ALPHA_FLAT_BLEND = 0x100,
  PLAT_SHADE_ALPHA_FLAT_STIPPLED = 0x200,
  PLAT_SHADE_ALPHA_GOURAUD_BLEND = 0x400,
  PLAT_SHADE_ALPHA_GOURAUD_STIPPLED = 0x800,
  PLAT_SHADE_FOG_FLAT = 0x1000,
  PLAT_SHADE_FOG_GOURAUD = 0x2000,
};
// Texture capabilities.
enum : uint32_t {
  PLAT_TEXCAPS_PERSPECTIVE = 0x1,
  PLAT_TEXCAPS_POW2 = 0x2,
  PLAT_TEXCAPS_ALPHA = 0x4,         // textures with alpha
  PLAT_TEXCAPS_TRANSPARENCY = 0x8,  // colour-keyed textures
};
// Texture filter capabilities; also the filter codes of the graphics library.
enum : uint32_t {
  PLAT_FILTERCAPS_NEAREST = 0x1,
  PLAT_FILTERCAPS_LINEAR = 0x2,
  PLAT_FILTERCAPS_MIP_NEAREST = 0x4,
  PLAT_FILTERCAPS_MIP_LINEAR = 0x8,
  PLAT_FILTERCAPS_LINEAR_MIP_NEAREST = 0x10,
  PLAT_FILTERCAPS_LINEAR_MIP_LINEAR = 0x20,
};
// Texture blend capabilities.
enum : uint32_t {
  PLAT_TBLENDCAPS_DECAL = 0x1,
  PLAT_TBLENDCAPS_MODULATE = 0x2,
  PLAT_TBLENDCAPS_DECAL_ALPHA = 0x4,
  PLAT_TBLENDCAPS_MODULATE_ALPHA = 0x8,
  PLAT_TBLENDCAPS_DECAL_MASK = 0x10,
  PLAT_TBLENDCAPS_MODULATE_MASK = 0x20,
  PLAT_TBLENDCAPS_COPY = 0x40,
  PLAT_TBLENDCAPS_ADD = 0x80,
};
// Texture addressing capabilities.
enum : uint32_t {
  PLAT_TADDRESSCAPS_WRAP = 0x1,
  PLAT_TADDRESSCAPS_MIRROR = 0x2,
  PLAT_TADDRESSCAPS_CLAMP = 0x4
};

// What the device does with one kind of primitive (lines, triangles).
struct sPlatPrimCaps {
  uint32_t raster;           // PLAT_RASTER_*
  uint32_t z_compare;        // PLAT_CMPCAPS_*
  uint32_t src_blend;        // PLAT_BLENDCAPS_*
  uint32_t dst_blend;        // PLAT_BLENDCAPS_*
  uint32_t alpha_compare;    // PLAT_CMPCAPS_*
  uint32_t shade;            // PLAT_SHADE_*
  uint32_t texture;          // PLAT_TEXCAPS_*
  uint32_t filter;           // PLAT_FILTERCAPS_*
  uint32_t texture_blend;    // PLAT_TBLENDCAPS_*
  uint32_t texture_address;  // PLAT_TADDRESSCAPS_*
  uint32_t stipple_width, stipple_height;
};

// A device description; an empty one (flags 0) means the device has no such side (a hardware
// device has an empty emulation description and the reverse).
struct sPlatDeviceDesc {
  uint32_t flags;         // PLAT_DD_*: which fields are stated
  uint32_t colour_model;  // PLAT_COLOUR_*
  uint32_t device_caps;   // PLAT_DEVCAPS_*
  sPlatPrimCaps line;
  sPlatPrimCaps triangle;
  uint32_t render_depths;   // PLAT_DEPTH_*
  uint32_t zbuffer_depths;  // PLAT_DEPTH_*
  int32_t min_texture_width, min_texture_height;
  int32_t max_texture_width, max_texture_height;
};

// ---- render states ----------------------------------------------------------------------------
// Render-state ids. Values are 32-bit words; the fog table start, end and density are floats
// (plat_rs_float). States the device does not act on are stored and read back.
enum : uint32_t {
  PLAT_RS_TEXTURE_HANDLE = 1,  // 0 no texture
  PLAT_RS_ANTIALIAS = 2,
  PLAT_RS_TEXTURE_ADDRESS = 3,  // PLAT_ADDRESS_*, sets U and V
  PLAT_RS_PERSPECTIVE = 4,      // 0 affine, 1 perspective-correct
  PLAT_RS_WRAP_U = 5,
  PLAT_RS_WRAP_V = 6,
  PLAT_RS_Z_ENABLE = 7,
  PLAT_RS_FILL_MODE = 8,   // PLAT_FILL_*
  PLAT_RS_SHADE_MODE = 9,  // PLAT_SHADE_MODE_*
  PLAT_RS_LINE_PATTERN = 10,
  PLAT_RS_MONO_ENABLE = 11,
  PLAT_RS_ROP2 = 12,
  PLAT_RS_PLANE_MASK = 13,
  PLAT_RS_Z_WRITE_ENABLE = 14,
  PLAT_RS_ALPHA_TEST_ENABLE = 15,
  PLAT_RS_LAST_PIXEL = 16,
  PLAT_RS_TEXTURE_MAG = 17,    // PLAT_FILTER_*
  PLAT_RS_TEXTURE_MIN = 18,    // PLAT_FILTER_*
  PLAT_RS_SRC_BLEND = 19,      // PLAT_BLEND_*
  PLAT_RS_DST_BLEND = 20,      // PLAT_BLEND_*
  PLAT_RS_TEXTURE_BLEND = 21,  // PLAT_TBLEND_*
  PLAT_RS_CULL_MODE = 22,      // PLAT_CULL_*
  PLAT_RS_Z_FUNC = 23,         // PLAT_CMP_*
  PLAT_RS_ALPHA_REF = 24,
  PLAT_RS_ALPHA_FUNC = 25,
  PLAT_RS_DITHER_ENABLE = 26,
  PLAT_RS_ALPHA_BLEND_ENABLE = 27,
  PLAT_RS_FOG_ENABLE = 28,
  PLAT_RS_SPECULAR_ENABLE = 29,
  PLAT_RS_Z_VISIBLE = 30,
  PLAT_RS_SUBPIXEL = 31,
  PLAT_RS_SUBPIXEL_X = 32,
  PLAT_RS_STIPPLED_ALPHA = 33,
  PLAT_RS_FOG_COLOUR = 34,         // 0xAARRGGBB
  PLAT_RS_FOG_TABLE_MODE = 35,     // PLAT_FOG_*
  PLAT_RS_FOG_TABLE_START = 36,    // float
  PLAT_RS_FOG_TABLE_END = 37,      // float
  PLAT_RS_FOG_TABLE_DENSITY = 38,  // float
  PLAT_RS_STIPPLE_ENABLE = 39,
  PLAT_RS_EDGE_ANTIALIAS = 40,
  PLAT_RS_COLOUR_KEY_ENABLE = 41,
  PLAT_RS_BORDER_COLOUR = 43,
  PLAT_RS_TEXTURE_ADDRESS_U = 44,
  PLAT_RS_TEXTURE_ADDRESS_V = 45,
  PLAT_RS_MIPMAP_LOD_BIAS = 46,
  PLAT_RS_Z_BIAS = 47,
  PLAT_RS_RANGE_FOG_ENABLE = 48,
  PLAT_RS_ANISOTROPY = 49,
  PLAT_RS_COUNT = 96,  // ids are 1 .. PLAT_RS_COUNT - 1
};
// Blend factors.
enum : uint32_t {
  PLAT_BLEND_ZERO = 1,
  PLAT_BLEND_ONE = 2,
  PLAT_BLEND_SRC_COLOUR = 3,
  PLAT_BLEND_INV_SRC_COLOUR = 4,
  PLAT_BLEND_SRC_ALPHA = 5,
  PLAT_BLEND_INV_SRC_ALPHA = 6,
  PLAT_BLEND_DEST_ALPHA = 7,
  PLAT_BLEND_INV_DEST_ALPHA = 8,
  PLAT_BLEND_DEST_COLOUR = 9,
  PLAT_BLEND_INV_DEST_COLOUR = 10,
  PLAT_BLEND_SRC_ALPHA_SAT = 11,
  PLAT_BLEND_BOTH_SRC_ALPHA = 12,
  PLAT_BLEND_BOTH_INV_SRC_ALPHA = 13,
};
// Texture blends.
enum : uint32_t {
  PLAT_TBLEND_DECAL = 1,
  PLAT_TBLEND_MODULATE = 2,
  PLAT_TBLEND_DECAL_ALPHA = 3,
  PLAT_TBLEND_MODULATE_ALPHA = 4,
  PLAT_TBLEND_DECAL_MASK = 5,
  PLAT_TBLEND_MODULATE_MASK = 6,
  PLAT_TBLEND_COPY = 7,
  PLAT_TBLEND_ADD = 8,
};
// Texture addressing.
enum : uint32_t { PLAT_ADDRESS_WRAP = 1, PLAT_ADDRESS_MIRROR = 2, PLAT_ADDRESS_CLAMP = 3 };
// Texture filters.
enum : uint32_t {
  PLAT_FILTER_NEAREST = 1,
  PLAT_FILTER_LINEAR = 2,
  PLAT_FILTER_MIP_NEAREST = 3,
  PLAT_FILTER_MIP_LINEAR = 4,
  PLAT_FILTER_LINEAR_MIP_NEAREST = 5,
  PLAT_FILTER_LINEAR_MIP_LINEAR = 6,
};
// Shade modes, fill modes, cull modes, comparisons, fog modes.
enum : uint32_t { PLAT_SHADE_MODE_FLAT = 1, PLAT_SHADE_MODE_GOURAUD = 2 };
enum : uint32_t { PLAT_FILL_POINT = 1, PLAT_FILL_WIREFRAME = 2, PLAT_FILL_SOLID = 3 };
enum : uint32_t { PLAT_CULL_NONE = 1, PLAT_CULL_CW = 2, PLAT_CULL_CCW = 3 };
enum : uint32_t {
  PLAT_CMP_NEVER = 1,
  PLAT_CMP_LESS = 2,
  PLAT_CMP_EQUAL = 3,
  PLAT_CMP_LESS_EQUAL = 4,
  PLAT_CMP_GREATER = 5,
  PLAT_CMP_NOT_EQUAL = 6,
  PLAT_CMP_GREATER_EQUAL = 7,
  PLAT_CMP_ALWAYS = 8,
};
enum : uint32_t { PLAT_FOG_NONE = 0, PLAT_FOG_EXP = 1, PLAT_FOG_EXP2 = 2, PLAT_FOG_LINEAR = 3 };
// Light-state ids (stored; the RGB device lights nothing).
enum : uint32_t { PLAT_LS_MATERIAL = 1, PLAT_LS_AMBIENT = 2, PLAT_LS_COLOUR_MODEL = 3 };

// A float render-state value as its 32-bit word, and back.
uint32_t plat_rs_float(float f);
float plat_rs_to_float(uint32_t word);

// ---- vertices and primitives ------------------------------------------------------------------
// A transformed-and-lit vertex: screen position in pixels (pixel centres at .5), depth 0..1,
// reciprocal of w, diffuse colour and specular colour as 0xAARRGGBB (the specular alpha is the fog
// factor: 255 no fog, 0 all fog colour), texture coordinates (1.0 = the whole texture).
struct sPlatTLVertex {
  float x, y, z, rhw;
  uint32_t colour;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(sPlatTLVertex) == 32, "sPlatTLVertex is 32 bytes");

enum : uint32_t {
  PLAT_PRIM_POINT_LIST = 1,
  PLAT_PRIM_LINE_LIST = 2,
  PLAT_PRIM_TRIANGLE_LIST = 4,
  PLAT_PRIM_TRIANGLE_FAN = 6,
};
// Draw flags (accepted; the device always keeps inside its target).
enum : uint32_t { PLAT_DP_DO_NOT_CLIP = 0x4, PLAT_DP_DO_NOT_UPDATE_EXTENTS = 0x8 };
// Most vertices one draw call takes.
constexpr int32_t PLAT_DEVICE_MAX_VERTICES = 1024;

// ---- devices ----------------------------------------------------------------------------------
struct sPlatDevice;
struct sPlatMaterial;
struct sPlatViewport;

// The devices of the open display: one hardware RGB device. The callback gets the device id
// (16 bytes), description, name and the hardware and emulation descriptions, and returns 1 to go
// on, 0 to stop. PLAT_ERR_INVALID_OBJECT when the display is not open.
using plat_device_enum_fn = int (*)(const uint8_t *device_id, const char *description, const char *name,
                                    const sPlatDeviceDesc *hardware, const sPlatDeviceDesc *emulation,
                                    void *ctx);
PlatResult plat_device_enumerate(plat_device_enum_fn fn, void *ctx);
// The id of the one device.
extern const uint8_t plat_device_id[16];

// Creates the device with the id on a 16-bit page made with PLAT_SURF_3D_DEVICE; the page's
// attached z-buffer (if any) is the device's. Render states start as after plat_device_reset_states.
PlatResult plat_device_create(const uint8_t *device_id, sPlatSurface *target, sPlatDevice **out);
// Releases the device with its viewports' links (viewports and materials stay alive).
void plat_device_release(sPlatDevice *device);
// The device's hardware and emulation descriptions (either may be null).
PlatResult plat_device_get_caps(const sPlatDevice *device, sPlatDeviceDesc *hardware,
                                sPlatDeviceDesc *emulation);
// Offers each texture format: 5-6-5, 1-5-5-5 and 4-4-4-4. The callback returns 1 to go on.
using plat_texture_format_fn = int (*)(const sPlatPixelFormat *format, void *ctx);
PlatResult plat_device_enum_texture_formats(const sPlatDevice *device, plat_texture_format_fn fn, void *ctx);

// Scenes: drawing happens only between begin and end (PLAT_ERR_SCENE_* otherwise).
constexpr PlatResult PLAT_ERR_SCENE_IN_SCENE = plat_dd_result(760);
constexpr PlatResult PLAT_ERR_SCENE_NOT_IN_SCENE = plat_dd_result(761);
PlatResult plat_device_begin_scene(sPlatDevice *device);
PlatResult plat_device_end_scene(sPlatDevice *device);

// Render and light states: ids outside 1 .. PLAT_RS_COUNT - 1 give PLAT_ERR_INVALID_PARAMS.
PlatResult plat_device_set_render_state(sPlatDevice *device, uint32_t id, uint32_t value);
PlatResult plat_device_get_render_state(const sPlatDevice *device, uint32_t id, uint32_t *value);
PlatResult plat_device_set_light_state(sPlatDevice *device, uint32_t id, uint32_t value);
// Counts the render-state calls that reached the device (tests of state shadowing).
uint32_t plat_device_state_calls(const sPlatDevice *device);
// Test hook: the vertices of the last primitive the device drew, as it received them; their count.
int32_t plat_device_test_last_vertices(const sPlatDevice *device, const sPlatTLVertex **out);

// Draws a primitive of count vertices inside a scene: a point list (count >= 1), a line list
// (count even, >= 2), a triangle list (multiple of 3, >= 3) or a fan (>= 3), at most
// PLAT_DEVICE_MAX_VERTICES; other counts and types give PLAT_ERR_INVALID_PARAMS and draw nothing.
// Triangles with a vertex that is not finite or whose rhw is not above 0 are skipped.
PlatResult plat_device_draw_primitive(sPlatDevice *device, uint32_t type, const sPlatTLVertex *vertices,
                                      int32_t count, uint32_t flags);

// ---- textures ---------------------------------------------------------------------------------
// The handle of a surface made with PLAT_SURF_TEXTURE, for PLAT_RS_TEXTURE_HANDLE (never 0). The
// same surface gives the same handle until it is freed or the surface is released.
PlatResult plat_texture_get_handle(sPlatDevice *device, sPlatSurface *texture, uint32_t *handle);
// Forgets a handle; polygons drawn with it afterwards are untextured.
void plat_texture_free_handle(sPlatDevice *device, uint32_t handle);
// Copies the pixels of src into dst (same size and format), as loading a texture into video
// memory does.
PlatResult plat_texture_load(sPlatSurface *dst, sPlatSurface *src);
// The palette entries first .. first + count - 1 of a texture changed.
PlatResult plat_texture_palette_changed(sPlatSurface *texture, int32_t first, int32_t count);

// ---- materials --------------------------------------------------------------------------------
struct sPlatMaterialDesc {
  float red, green, blue, alpha;  // diffuse colour, 0..1
  uint32_t texture_handle;
  int32_t ramp_size;
};
PlatResult plat_material_create(sPlatDevice *device, sPlatMaterial **out);
PlatResult plat_material_set(sPlatMaterial *material, const sPlatMaterialDesc *desc);
// The material's handle for the device (viewport background, light state), never 0.
PlatResult plat_material_get_handle(sPlatMaterial *material, sPlatDevice *device, uint32_t *handle);
void plat_material_release(sPlatMaterial *material);

// ---- viewports --------------------------------------------------------------------------------
struct sPlatViewportDesc {
  int32_t x, y, width, height;  // pixels of the target
  float clip_x, clip_y, clip_width, clip_height;
  float min_z, max_z;
};
enum : uint32_t { PLAT_CLEAR_TARGET = 0x1, PLAT_CLEAR_ZBUFFER = 0x2 };
PlatResult plat_viewport_create(sPlatDevice *device, sPlatViewport **out);
void plat_viewport_release(sPlatViewport *viewport);
PlatResult plat_device_add_viewport(sPlatDevice *device, sPlatViewport *viewport);
PlatResult plat_device_delete_viewport(sPlatDevice *device, sPlatViewport *viewport);
PlatResult plat_device_set_current_viewport(sPlatDevice *device, sPlatViewport *viewport);
PlatResult plat_viewport_set(sPlatViewport *viewport, const sPlatViewportDesc *desc);
// The background is the diffuse colour of the material with the handle (0: black).
PlatResult plat_viewport_set_background(sPlatViewport *viewport, uint32_t material_handle);
// Clears rectangles of the device's target to the background colour and/or its z-buffer to the
// far value, each rectangle clipped to the viewport. The viewport must be added to a device.
PlatResult plat_viewport_clear(sPlatViewport *viewport, int32_t count, const sPlatRect *rects,
                               uint32_t flags);
