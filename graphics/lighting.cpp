// Per-vertex lighting and vertex fog.
#include "graphics/lighting.h"

#include <cstdlib>
#include <cstring>

#include "graphics/gfx.h"

// lighting_reset zeroes it and lighting_init fills the ramps, matrix, table and scales; every
// function here reads it.
sLightState lighting_state;  // the one light state

namespace {

// 4096 x 4096 = 2^24, so this bound is 1.0 x 1.0 for two 4.12 unit vectors.
constexpr int64_t DOT_LIMIT = int64_t{1} << 24;
constexpr int32_t FULL = 65536;
constexpr int32_t NEAR_FULL = 65280;  // 255 << 8: at or above it a kept colour stays as it is

int64_t dot(const sVector &a, const sVector &b) {
  return int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z;
}

int64_t clamp_dot(int64_t d) { return d > DOT_LIMIT ? DOT_LIMIT : (d < -DOT_LIMIT ? -DOT_LIMIT : d); }

// Scales a channel by a 16.16 intensity: 128 at 32768 gives 64.
uint8_t scale_channel(uint8_t c, int32_t intensity) {
  return static_cast<uint8_t>((static_cast<int64_t>(c) * intensity) >> 16);
}

// Takes the whole part of an 8.8 intensity and clamps it to 0 to 255, so 65536 gives 255.
uint8_t intensity_byte(int32_t intensity) {
  int32_t v = intensity >> 8;
  return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

// Colours the vertex from one intensity per channel, then fogs it.
void apply(const sLitVertex *lv, const int32_t intensity[3]) {
  sVertex *v = lv->vertex;
  uint8_t *channel[3] = {&v->colour.red, &v->colour.green, &v->colour.blue};
  for (int i = 0; i < 3; i++) {
    if (lv->keep_colour) {
      if (intensity[i] < NEAR_FULL) *channel[i] = scale_channel(*channel[i], intensity[i]);
    } else {
      *channel[i] = intensity_byte(intensity[i]);
    }
  }
  // Alpha 0xFF is set before fogging, so a vertex left unfogged has factor 255.
  v->specular = 0xFF000000u;
  if (gfx_fog.vertex && (gfx_render_enable & RF_FOG)) lighting_vertex_fog(v);
}

}  // namespace

void lighting_reset() { std::memset(&lighting_state, 0, sizeof lighting_state); }

void lighting_init() {
  sLightState &s = lighting_state;
  for (int i = 0; i < 256; i++) {
    s.ramp_up[i] = static_cast<uint8_t>(i);
    s.ramp_down[i] = static_cast<uint16_t>(256 - i);
  }
  s.matrix = fix_identity;
  std::memset(s.table, 0, sizeof s.table);
  s.distance_scale = 1024000;
  s.distance_shift = 0;
  // 1024000 takes 10 halvings to reach 1000, so distance_shift is 10. It takes two to reach
  // 256000, so position_shift is 2.
  for (int32_t d = s.distance_scale; d > 1024; d >>= 1) s.distance_shift++;
  s.position_shift = 0;
  for (int32_t d = s.distance_scale; d > 262144; d >>= 1) s.position_shift++;
  s.ambient[0] = s.ambient[1] = s.ambient[2] = 255;
}

void lighting_set_ambient(const sColour *colour) {
  if (!colour) return;
  sLightState &s = lighting_state;
  if (gfx_driver_caps & 0x400) {
    s.ambient[0] = colour->red;
    s.ambient[1] = colour->green;
    s.ambient[2] = colour->blue;
  } else {
    // For example, (200, 50, 100) gives 200 on all three channels.
    int32_t brightest = colour->red;
    if (colour->green > brightest) brightest = colour->green;
    if (colour->blue > brightest) brightest = colour->blue;
    s.ambient[0] = s.ambient[1] = s.ambient[2] = brightest;
  }
}

void lighting_light_vertex(const sLitVertex *lv) {
  if (!lv || !lv->vertex) return;
  const sLightState &s = lighting_state;
  int32_t intensity[3] = {0, 0, 0};
  if (!(s.flags & LIGHT_NO_DIRECTIONAL)) {
    // A normal facing away gives 0 and one facing the light head-on gives 8192.
    int64_t g = (clamp_dot(dot(lv->normal, s.direction)) + DOT_LIMIT) >> 12;              // 0..8192
    // In mode 0, g of 0 gives 64 and g of 8192 gives (12288 + 4096) >> 6 = 256, so no vertex drops
    // below a quarter. Mode 1 runs from 0 to 256.
    int32_t term = static_cast<int32_t>(s.mode == 0 ? (g + g / 2 + 4096) >> 6 : g >> 5);  // up to 256
    for (int i = 0; i < 3; i++) {
      int32_t value = term << 8;
      if (s.use_ambient) value = value * s.ambient[i] / 255;
      intensity[i] = value;
    }
  }
  for (int i = 0; i < s.extra_count && i < LIGHT_EXTRA_MAX; i++) {
    if (!(s.extra_mask & (1u << i)) || !s.extra[i]) continue;
    int32_t add = s.extra[i](lv);
    // Each enabled extra light adds the same amount to all three channels, and the sum is capped
    // at FULL.
    for (int32_t &c : intensity) c = c + add > FULL ? FULL : c + add;
  }
  apply(lv, intensity);
}

void lighting_light_vertex_pair(const sLitVertex *a, const sLitVertex *b) {
  if (!a || !b || !a->vertex || !b->vertex) return;
  sLightState &s = lighting_state;
  // x peaks at 2^24 when the normal is perpendicular to the light. Both modes then give 256: (4096
  // x 3 + 4096) >> 6 in mode 0 and 2^24 >> 16 in mode 1.
  int64_t x = DOT_LIMIT - std::llabs(clamp_dot(dot(a->normal, s.direction)));
  int32_t term = static_cast<int32_t>(s.mode == 0 ? (((x >> 12) * 3 + 4096) >> 6) : x >> 16);
  // A line seen almost along the light gets no light of its own from this mode.
  if (term < 10) s.mode = 1;
  int32_t intensity[3] = {term << 8, term << 8, term << 8};
  apply(a, intensity);
  apply(b, intensity);
}

void lighting_vertex_fog(sVertex *v) {
  if (!v) return;
  const sFogState &f = gfx_fog;
  int64_t z = v->z;
  uint32_t factor;
  if (z <= f.start) return;  // before the fog the factor 255 stays
  // For example, with start 100, end 300, density 55 and z 200, the factor is 55 + 100 x 200 / 200
  // = 155. It runs from 255 at start down to density at end.
  if (z >= f.end || f.end <= f.start)
    factor = static_cast<uint32_t>(f.density) & 0xFF;
  else
    factor = static_cast<uint32_t>(f.density + (f.end - z) * (255 - f.density) / (f.end - f.start)) & 0xFF;
  v->specular = (v->specular & 0x00FFFFFFu) | (factor << 24);
}
