// Ground surfaces (surfs.dat): per surface kind the ten scale pairs of drag, grip, slide (dry,
// rain and snow at three strengths) and bumpiness that the tank physics, the tank effects and
// force feedback read every tick. Read once at start-up.
#pragma once
#include <cstdint>

#include "core/fix.h"

struct sFFStream;

// The ten pairs of one surface kind, in the file's key order.
struct sGroundSurface {
  sMulShf drag;
  sMulShf grip;
  sMulShf slide;
  sMulShf slide_rain_light, slide_rain_medium, slide_rain_heavy;
  sMulShf slide_snow_light, slide_snow_medium, slide_snow_heavy;
  sMulShf bump;
};

// ---- surface state ------------------------------------------------------------------------------
extern sGroundSurface ground_surfaces[10];  // indexed by SURFACE_*; zero until read

// Reads every block of the file from the "data" root, then copies "track" over "none".
void read_surface_file(const char *file_name);
// Reads the ten key-and-value items of one block into the record; 0 when the stream ended.
int read_surface_params(sFFStream *stream, sGroundSurface *record);
// v x mul >> shf with a mul of 1 skipping the product and a negative product shifted towards
// zero; shifts clamped to 0..31.
int32_t surface_scale(int32_t v, sMulShf pair);
// The slide pair the weather selects (rain before snow, light before medium before heavy);
// the plain slide pair without weather or intensity.
const sMulShf *surface_weather_slide(const sGroundSurface *surface, int32_t weather);
