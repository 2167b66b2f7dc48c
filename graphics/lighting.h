// Per-vertex lighting with vertex fog: ambient intensities, a directional light, extra lights
// with routines of their own, and the fog factor written into a vertex's specular alpha. The
// screen API sets the state up at start-up; vertex fog follows gfx_set_fog.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/drv.h"

constexpr int LIGHT_EXTRA_MAX = 8;              // extra lights
constexpr int LIGHT_TABLE_SIZE = 1025;          // the cleared table of words
constexpr uint32_t LIGHT_NO_DIRECTIONAL = 0x8;  // light-state flag: skip the directional term

// A vertex to light: the projected vertex, its normal in 4.12, and whether it keeps its colour
// (scaled by the intensity) rather than taking the intensity as its colour.
struct sLitVertex {
  sVertex *vertex;
  sVector normal;
  int keep_colour;
};

// An extra light adds its intensity (65536 = full) for a vertex.
using lighting_extra_fn = int32_t (*)(const sLitVertex *v);

struct sLightState {
  uint32_t flags;           // LIGHT_NO_DIRECTIONAL
  int32_t ambient[3];       // red, green, blue intensities, 0..255
  int use_ambient;          // 1: the directional term is scaled by the ambient values
  uint8_t ramp_up[256];     // i
  uint16_t ramp_down[256];  // 256 - i
  sVector direction;        // light direction in 4.12
  int32_t mode;             // 0 the soft falloff, 1 the linear one
  uint32_t extra_mask;      // extra lights switched on
  int32_t extra_count;
  lighting_extra_fn extra[LIGHT_EXTRA_MAX];
  sMatrix matrix;  // identity at start
  int32_t table[LIGHT_TABLE_SIZE];
  int32_t distance_scale;  // 1024000
  int32_t distance_shift;  // halvings of the scale down to 1024 or less
  int32_t position_shift;  // halvings down to 262144 or less (scales vertex positions)
};
extern sLightState lighting_state;

// Clears the light state.
void lighting_reset();
// Ramps, identity matrix, table, distance scale and shifts.
void lighting_init();
// Ambient intensity: per channel on an RGB-model driver, else the brightest channel for all.
void lighting_set_ambient(const sColour *colour);
// Lights one vertex (and fogs it when vertex fog is in force).
void lighting_light_vertex(const sLitVertex *v);
// Lights both ends of a line with one intensity, largest when the normal is across the light.
void lighting_light_vertex_pair(const sLitVertex *a, const sLitVertex *b);
// Writes the fog factor of a vertex into the alpha byte of its specular word.
void lighting_vertex_fog(sVertex *v);
