// Particles, streaks and weather.
#include "graphics/particle.h"

sParticle particle_table[PARTICLE_SLOTS];
int particle_count;
sStreak streak_table[STREAK_SLOTS];
int streak_count;
sVector weather_drops[RENDER_VIEWS][WEATHER_MAX_DROPS];
sVector weather_prev_camera[RENDER_VIEWS];
int weather_frozen;
sTexture *snow_texture;

void reset_weather(int view) {
  if (view < 0 || view >= RENDER_VIEWS) return;
  for (sVector &drop : weather_drops[view]) drop.x = -204800;
}
