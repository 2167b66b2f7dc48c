// Particles, streaks and weather: short-lived effects that are not objects. Game code owns slots
// in two fixed tables (textured four-corner particles, two-point streaks), fills them with world
// coordinates and frees them; every used slot is drawn each frame into the depth buckets, right
// after the sky, together with the rain or snow that follows view 0's camera.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/clip.h"
#include "graphics/render.h"

struct sTexture;

constexpr int PARTICLE_SLOTS = 160;
constexpr int STREAK_SLOTS = 100;
// A slot is free when the y of its first point holds this value.
constexpr int32_t PARTICLE_FREE = static_cast<int32_t>(0xE0000000u);

// A textured four-corner particle (positions handed over in world units, stored >> 3).
struct sParticle {
  sVector corners[4];
  sTexture *texture;  // null: untextured
  int8_t blend;       // -1 none, 0 translucent, 1 additive, 2 second translucent, 3 additive at 64
  uint8_t red, green, blue;
  uint8_t uv[4][2];  // texel u, v per corner
};

// A two-point line (positions handed over in world units, stored >> 3).
struct sStreak {
  sVector points[2];
  uint8_t red0, green0, blue0;  // first point
  uint8_t blend;  // 255 none, 0 translucent at 128, 1 additive, 2 second translucent, 3 additive at 64
  uint8_t red1, green1, blue1;  // second point
  uint8_t long_range;           // 1: drawn to 4,096,000 world units, behind everything
};

// ---- effect tables -----------------------------------------------------------------------------
extern sParticle particle_table[PARTICLE_SLOTS];
extern int particle_count;  // used particle slots
extern sStreak streak_table[STREAK_SLOTS];
extern int streak_count;  // used streak slots
// Per view: the weather drops (world units) and the camera position of the previous frame
// (renderer units).
extern sVector weather_drops[RENDER_VIEWS][WEATHER_MAX_DROPS];
extern sVector weather_prev_camera[RENDER_VIEWS];
extern int weather_frozen;      // drops stand still (race paused)
extern sTexture *snow_texture;  // "snow", loaded by course loading; no snow without it

// ---- slots ------------------------------------------------------------------------------------
// Copies the particle into the first free slot; its index, or -1 when none is free.
int add_particle(const sParticle *particle);
// Writes the four corners (world units) of a slot.
void set_particle_corners(int index, const sVector *c0, const sVector *c1, const sVector *c2,
                          const sVector *c3);
// Overwrites a slot with a record.
void set_particle(int index, const sParticle *particle);
// Frees a used slot; nothing for a free one or an index outside the table.
void free_particle(int index);
int add_streak(const sStreak *streak);
void set_streak(int index, const sStreak *streak);
void free_streak(int index);
// Frees every particle and streak slot.
void clear_particles();

// ---- drawing -----------------------------------------------------------------------------------
// Rain (kind 1) or snow (kind 2), then the particles, then the streaks.
void draw_weather_and_particles();
void draw_particles();
void draw_streaks();
void draw_rain();
void draw_snow();
// Moves every drop of the view out of range so that it respawns.
void reset_weather(int view);
// Adds the offset (world units) to the view's drops; the camera position becomes the previous
// one, so a camera jump does not stretch the rain.
void move_weather(int view, const sVector *offset);
// Clips a 3-D line (the ends in camera space with their outcodes, and their projected vertices,
// which give colour, mode and fog) and stores one line record in the bucket (0..999); the blend
// kind comes from particle_blend_kind.
void clip_line(const sClipVertex *start, const sClipVertex *end, const sVertex *start_vertex,
               const sVertex *end_vertex, int bucket);
