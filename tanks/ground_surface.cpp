// Ground surfaces: surfs.dat and the scale pairs the physics reads.
#include "tanks/ground_surface.h"

#include <strings.h>

#include <cstring>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/base/wrap.h"
#include "game/startup.h"
#include "tanks/tank.h"
#include "tanks/tank_local.h"

sGroundSurface ground_surfaces[10];

namespace {

constexpr int SURF_WORD_SIZE = 33;  // words of at most 32 characters

const char *const surface_names[SURFACE_COUNT] = {"none", "track", "grass",       "water", "gravel",
                                                  "sand", "ice",   "cattle_grid", "snow",  ""};

struct SurfKey {
  const char *key;
  sMulShf sGroundSurface::*pair;
};
const SurfKey surface_keys[10] = {
    {"drag_factor:", &sGroundSurface::drag},
    {"grip_factor:", &sGroundSurface::grip},
    {"slide_factor:", &sGroundSurface::slide},
    {"slide_factor_rain_light:", &sGroundSurface::slide_rain_light},
    {"slide_factor_rain_medium:", &sGroundSurface::slide_rain_medium},
    {"slide_factor_rain_heavy:", &sGroundSurface::slide_rain_heavy},
    {"slide_factor_snow_light:", &sGroundSurface::slide_snow_light},
    {"slide_factor_snow_medium:", &sGroundSurface::slide_snow_medium},
    {"slide_factor_snow_heavy:", &sGroundSurface::slide_snow_heavy},
    {"bump_factor:", &sGroundSurface::bump},
};

int surface_index(const char *name) {
  // Record 9 has no name: an empty word never reaches here, so it stays zero.
  for (int i = 0; i < SURFACE_COUNT; i++)
    if (surface_names[i][0] && strcasecmp(surface_names[i], name) == 0) return i;
  return -1;
}

}  // namespace

int read_surface_params(sFFStream *stream, sGroundSurface *record) {
  char word[SURF_WORD_SIZE];
  for (int item = 0; item < 10; item++) {
    if (!ff_read_word(stream, word, SURF_WORD_SIZE)) return 0;
    int16_t mul = 0, shf = 0;
    int ok = ff_read_int16(stream, &mul);
    ok &= ff_read_int16(stream, &shf);
    if (!ok) return 0;
    // An unknown key is skipped with its two values (the game's file holds none).
    if (!record) continue;
    for (const SurfKey &k : surface_keys)
      if (strcasecmp(k.key, word) == 0) {
        record->*k.pair = sMulShf{mul, shf};
        break;
      }
  }
  return 1;
}

void read_surface_file(const char *file_name) {
  sFFStream *stream = ff_fopen(data_root(), file_name, "r");
  if (stream) {
    char tag[SURF_WORD_SIZE], name[SURF_WORD_SIZE];
    // Blocks: a tag word (ignored), the surface name, ten items; until no word can be read.
    while (ff_read_word(stream, tag, SURF_WORD_SIZE) && ff_read_word(stream, name, SURF_WORD_SIZE)) {
      const int index = surface_index(name);
      // An unknown surface name: its block is read and dropped.
      if (!read_surface_params(stream, index >= 0 ? &ground_surfaces[index] : nullptr)) break;
    }
    ff_fclose(stream);
  }
  // Ground without a surface behaves as track.
  ground_surfaces[SURFACE_NONE] = ground_surfaces[SURFACE_TRACK];
}

int32_t surface_scale(int32_t v, sMulShf pair) {
  const int shf = wrap::shift_count(pair.shf);
  if (pair.mul != 1) v = wrap::mul(v, pair.mul);
  return wrap::shr_trunc(v, shf);
}

const sMulShf *surface_weather_slide(const sGroundSurface *s, int32_t weather) {
  if (weather & 1) {
    if (weather & 8) return &s->slide_rain_light;
    if (weather & 16) return &s->slide_rain_medium;
    if (weather & 32) return &s->slide_rain_heavy;
  } else if (weather & 2) {
    if (weather & 8) return &s->slide_snow_light;
    if (weather & 16) return &s->slide_snow_medium;
    if (weather & 32) return &s->slide_snow_heavy;
  }
  // No weather, or rain or snow without an intensity: the plain slide.
  return &s->slide;
}
