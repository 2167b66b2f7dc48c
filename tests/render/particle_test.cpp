// Particles, streaks and weather: the slot tables, what each kind of effect puts into the depth
// buckets (quads, clipped triangles, lines), where in the flush order it lands, and the drops.
#include "graphics/particle.h"

#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

using ParticleTest = RenderTest;

// A square particle of side 2 * half world units facing the camera at depth z (world units).
sParticle square(int32_t x, int32_t y, int32_t z, int32_t half = 512) {
  sParticle p = {};
  p.corners[0] = {x - half, y + half, z};
  p.corners[1] = {x + half, y + half, z};
  p.corners[2] = {x + half, y - half, z};
  p.corners[3] = {x - half, y - half, z};
  p.blend = -1;
  p.red = p.green = p.blue = 128;
  const uint8_t uv[4][2] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
  for (int i = 0; i < 4; i++) p.uv[i][0] = uv[i][0], p.uv[i][1] = uv[i][1];
  return p;
}

TEST_F(ParticleTest, SlotsAreTakenInOrderAndCounted) {
  sParticle p = square(0, 0, 8192);
  EXPECT_EQ(add_particle(&p), 0);
  EXPECT_EQ(add_particle(&p), 1);
  EXPECT_EQ(particle_count, 2);
  // Positions are kept in renderer units.
  EXPECT_EQ(particle_table[1].corners[0].x, -512 >> 3);
  EXPECT_EQ(particle_table[1].corners[0].z, 1024);
  free_particle(0);
  EXPECT_EQ(particle_count, 1);
  free_particle(0);  // already free: the count stays
  free_particle(-1);
  free_particle(PARTICLE_SLOTS);
  EXPECT_EQ(particle_count, 1);
  EXPECT_EQ(add_particle(&p), 0);  // the first free slot again
  const sVector c = {800, 1600, 2400};
  set_particle_corners(0, &c, &c, &c, &c);
  EXPECT_EQ(particle_table[0].corners[3].y, 200);
}

TEST_F(ParticleTest, FullTablesRefuseNewSlots) {
  sParticle p = square(0, 0, 8192);
  for (int i = 0; i < PARTICLE_SLOTS; i++) ASSERT_EQ(add_particle(&p), i);
  EXPECT_EQ(add_particle(&p), -1);
  sStreak s = {};
  for (int i = 0; i < STREAK_SLOTS; i++) ASSERT_EQ(add_streak(&s), i);
  EXPECT_EQ(add_streak(&s), -1);
  // A count that claims room while no slot is free still gives -1.
  streak_count = 3;
  EXPECT_EQ(add_streak(&s), -1);
  clear_particles();
  EXPECT_EQ(particle_count, 0);
  EXPECT_EQ(streak_count, 0);
  EXPECT_EQ(add_particle(&p), 0);
  EXPECT_EQ(add_streak(&s), 0);
}

TEST_F(ParticleTest, PlainGreyDrawsTheTextureUnmodulated) {
  sTexture *t = texture(64, 64);
  sParticle p = square(0, 0, 8192);
  p.texture = t;
  add_particle(&p);
  p.red = 129;
  add_particle(&p);
  draw_particles();
  ASSERT_EQ(quad_count, 2);
  const sVertex &plain = quad_buffer[0].vertices[0];
  EXPECT_EQ(plain.colour.red, 255);
  EXPECT_EQ(plain.colour.green, 255);
  EXPECT_EQ(plain.mode, 0u);
  // Any other colour modulates: the colour word's 5 bits times 8 (15 for 128 or more).
  const sVertex &tinted = quad_buffer[1].vertices[0];
  EXPECT_EQ(tinted.colour.red, 120);
  EXPECT_EQ(tinted.colour.green, 120);
  EXPECT_EQ(tinted.mode, 2u);
  // Texel centres: (1 << (shift - 1)) + (texel << shift) for a 64-wide texture.
  EXPECT_EQ(quad_buffer[0].vertices[1].u, 512 + (15 << 10));
  EXPECT_EQ(quad_buffer[0].vertices[2].v, 512 + (15 << 10));
  EXPECT_EQ(quad_buffer[0].texture, t->surface);
  EXPECT_EQ(quad_buffer[0].blend, 0);
}

TEST_F(ParticleTest, BlendBytesSetKindAlphaAndMode) {
  const struct {
    int8_t blend;
    uint32_t flags;
    uint16_t kind;
    int alpha;
  } cases[] = {{0, 0, 1, 128}, {1, RF_ADDITIVE, 2, 255}, {1, 0, 1, 128}, {2, 0, 3, 255},
               {3, 0, 2, 64},  {-1, 0, 0, 255}};
  for (const auto &c : cases) {
    clear_particles();
    reset_depth_buckets();
    gfx_render_flags = c.flags;
    sParticle p = square(0, 0, 8192);
    p.red = 200;
    p.blend = c.blend;
    add_particle(&p);
    draw_particles();
    ASSERT_EQ(quad_count, 1);
    EXPECT_EQ(quad_buffer[0].blend, c.kind) << int{c.blend};
    EXPECT_EQ(quad_buffer[0].vertices[0].colour.alpha, c.alpha) << int{c.blend};
    EXPECT_EQ(quad_buffer[0].vertices[0].mode, c.blend < 0 ? 2u : 3u) << int{c.blend};
  }
}

TEST_F(ParticleTest, DepthBucketFromTheDeepestCorner) {
  sParticle p = square(0, 0, 8192);
  p.corners[2].z = 65536;  // camera z 8192 << 12 >> 17 = 256, minus 4
  add_particle(&p);
  draw_particles();
  ASSERT_EQ(bucket(999 - 252).size(), 1u);
}

TEST_F(ParticleTest, OneCornerOffScreenGoesThroughTheClipper) {
  sParticle p = square(0, 0, 8192);
  p.corners[1].x = 200000;  // far to the right of the screen
  p.texture = texture(64, 64);
  add_particle(&p);
  draw_particles();
  EXPECT_EQ(quad_count, 0);
  EXPECT_GE(polygon_count, 2);  // two faces, clipped into a fan each
  for (int i = 0; i < polygon_count; i++) {
    EXPECT_EQ(polygon_buffer[i].texture, p.texture->surface);
    for (const sVertex &v : polygon_buffer[i].vertices) EXPECT_LE(v.x, view_viewport.right);
  }
  EXPECT_EQ(particle_blend_kind, 0);  // only set while particles are drawn
}

TEST_F(ParticleTest, ParticleBeyondTheFarLimitIsDropped) {
  sParticle p = square(0, 0, 102400 + 4096);
  add_particle(&p);
  draw_particles();
  EXPECT_EQ(quad_count + polygon_count, 0);
}

// ---- streaks ---------------------------------------------------------------------------------

sStreak streak(int32_t z0, int32_t z1, uint8_t blend, uint8_t long_range) {
  sStreak s = {};
  s.points[0] = {-1000, 0, z0};
  s.points[1] = {1000, 0, z1};
  s.red0 = 10, s.green0 = 20, s.blue0 = 30;
  s.red1 = 40, s.green1 = 50, s.blue1 = 60;
  s.blend = blend;
  s.long_range = long_range;
  return s;
}

TEST_F(ParticleTest, StreakColoursAndBuckets) {
  sStreak near = streak(8192, 8192, 255, 0);
  sStreak far = streak(1000000, 1000000, 3, 1);
  add_streak(&near);
  add_streak(&far);
  draw_streaks();
  ASSERT_EQ(line_count, 2);
  // A long-range streak goes to the first bucket, drawn before everything.
  ASSERT_EQ(bucket(DEPTH_BUCKET_NEAR).size(), 1u);
  ASSERT_EQ(bucket(DEPTH_BUCKET_FAR).size(), 1u);
  const auto *n = reinterpret_cast<const sPolyLine *>(bucket(DEPTH_BUCKET_NEAR)[0]);
  EXPECT_EQ(n->blend, 0);
  EXPECT_EQ(n->vertices[0].colour.red, 10);
  EXPECT_EQ(n->vertices[1].colour.blue, 60);
  EXPECT_EQ(n->vertices[0].mode, 16u);
  const auto *f = reinterpret_cast<const sPolyLine *>(bucket(DEPTH_BUCKET_FAR)[0]);
  EXPECT_EQ(f->blend, 2);
  EXPECT_EQ(f->vertices[0].colour.alpha, 64);
  EXPECT_EQ(f->vertices[0].mode, 17u);
}

TEST_F(ParticleTest, ShortStreakBeyondItsLimitIsDroppedLongOneCrossesTheCourse) {
  sStreak s = streak(100000, 100000, 255, 0);
  add_streak(&s);
  draw_streaks();
  EXPECT_EQ(line_count, 0);
  streak_table[0].long_range = 1;
  draw_streaks();
  EXPECT_EQ(line_count, 1);
}

TEST_F(ParticleTest, StreakThroughTheNearPlaneIsClipped) {
  sStreak s = streak(-4096, 8192, 1, 0);
  s.points[0].x = s.points[1].x = 0;
  add_streak(&s);
  draw_streaks();
  ASSERT_EQ(line_count, 1);
  const sPolyLine &l = line_buffer[0];
  EXPECT_EQ(l.blend, 2);
  EXPECT_EQ(l.vertices[0].z, VIEW_NEAR_DISTANCE);  // the cut lands on the near distance
  EXPECT_EQ(l.vertices[1].z, 8192);
  EXPECT_EQ(l.vertices[0].colour.red, 10);  // colours stay those of the ends
}

// ---- weather ---------------------------------------------------------------------------------

TEST_F(ParticleTest, RainIsDrawnAfterEverything) {
  weather_kind = 1;
  weather_drop_count[0] = 3;
  for (int i = 0; i < 3; i++) weather_drops[0][i] = {i * 1000 - 1000, 0, 16384};
  draw_weather_and_particles();
  ASSERT_EQ(line_count, 3);
  // After the last sentinel, so after every bucket in the flush.
  ASSERT_EQ(bucket(DEPTH_LAST).size(), 3u);
  const auto *l = reinterpret_cast<const sPolyLine *>(bucket(DEPTH_LAST)[0]);
  EXPECT_EQ(l->vertices[0].colour.red, 128);
  EXPECT_EQ(l->vertices[1].colour.red, 0);
  EXPECT_EQ(l->blend, 2);
  // Falling: 40 units per ms of the frame.
  EXPECT_EQ(weather_drops[0][0].y, -40 * 20);
}

TEST_F(ParticleTest, FrozenWeatherStandsStill) {
  weather_kind = 1;
  weather_frozen = 1;
  weather_drop_count[0] = 1;
  weather_drops[0][0] = {0, 0, 16384};
  draw_weather_and_particles();
  EXPECT_EQ(weather_drops[0][0].y, 0);
}

TEST_F(ParticleTest, DropsBehindOrBelowRespawnAroundTheCamera) {
  weather_kind = 1;
  weather_drop_count[0] = 2;
  weather_drops[0][0] = {0, 0, -100000};      // behind the camera: both ends nearer than near
  weather_drops[0][1] = {0, -100000, 16384};  // far below the camera
  draw_weather_and_particles();
  for (int i = 0; i < 2; i++) {
    const sVector &d = weather_drops[0][i];
    EXPECT_GE(d.x, -15360) << i;
    EXPECT_LT(d.x, 15360) << i;
    EXPECT_GE(d.z, -10240) << i;
    EXPECT_LT(d.z, 40960) << i;
    EXPECT_GE(d.y, -10240) << i;
    EXPECT_LT(d.y, 20480) << i;
  }
}

TEST_F(ParticleTest, SnowDrawsSpritesOnlyWithItsTexture) {
  weather_kind = 2;
  weather_drop_count[0] = 2;
  weather_drops[0][0] = {0, 0, 16384};
  weather_drops[0][1] = {500, 0, 16384};
  draw_weather_and_particles();
  EXPECT_EQ(quad_count, 0);
  snow_texture = texture(64, 64);
  draw_weather_and_particles();
  EXPECT_EQ(quad_count, 2);
  EXPECT_EQ(quad_buffer[0].texture, snow_texture->surface);
  EXPECT_EQ(quad_buffer[0].vertices[0].mode, 2u);  // kind -1: opaque
}

TEST_F(ParticleTest, WeatherSettingsAndCameraJumps) {
  set_weather(1, 2, 1000, 0);
  EXPECT_EQ(weather_kind, 2);
  EXPECT_EQ(weather_drop_count[0], WEATHER_MAX_DROPS);
  set_weather(0, 1, 0xFFFFFFFFu, 0);  // a huge count is large unsigned, not negative
  EXPECT_EQ(weather_drop_count[0], WEATHER_MAX_DROPS);
  weather_drops[0][0] = {5, 6, 7};
  set_weather(0, 1, 10, 0);
  EXPECT_EQ(weather_drops[0][0].x, 5);  // without reset the drops stay
  set_weather(0, 1, 10, 1);
  EXPECT_EQ(weather_drops[0][0].x, -204800);
  EXPECT_EQ(weather_drops[0][WEATHER_MAX_DROPS - 1].x, -204800);
  weather_drops[0][0] = {5, 6, 7};
  look_from({800, 0, 0});
  const sVector jump = {1, 2, 3};
  move_weather(0, &jump);
  EXPECT_EQ(weather_drops[0][0].z, 10);
  EXPECT_EQ(weather_prev_camera[0].x, 100);
}

TEST_F(ParticleTest, QuadBufferOverflowDropsRecordsWithoutOverrun) {
  // Snow and particles together: more quads than the buffer holds.
  snow_texture = texture(64, 64);
  weather_kind = 2;
  weather_drop_count[0] = WEATHER_MAX_DROPS;
  for (int i = 0; i < WEATHER_MAX_DROPS; i++) weather_drops[0][i] = {(i % 20) * 400 - 4000, 0, 20000};
  sParticle p = square(0, 0, 8192);
  for (int i = 0; i < PARTICLE_SLOTS; i++) add_particle(&p);
  weather_frozen = 1;
  draw_weather_and_particles();
  EXPECT_EQ(quad_count, QUAD_BUFFER_SIZE);
}

}  // namespace
