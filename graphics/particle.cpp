// Particles, streaks and weather: the slot tables, and their drawing into the depth buckets.
#include "graphics/particle.h"

#include <cstdlib>

#include "core/fix_local.h"
#include "core/view.h"
#include "game/mainloop.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"

// ---- effect tables -----------------------------------------------------------------------------
sParticle particle_table[PARTICLE_SLOTS];  // free slots hold PARTICLE_FREE in corner 0's y
// Number of used particle slots, kept up to date by add_particle and free_particle. When it is
// zero or less, draw_particles skips the scan, and add_particle refuses once it reaches
// PARTICLE_SLOTS.
int particle_count;
sStreak streak_table[STREAK_SLOTS];  // free slots hold PARTICLE_FREE in point 0's y
int streak_count;
// Drop positions per view, in world units, turned into renderer units only when seen. The rain and
// snow drawing read and move only view 0's drops.
sVector weather_drops[RENDER_VIEWS][WEATHER_MAX_DROPS];
// Camera position at each view's last weather draw, so the next draw can measure how far the
// camera moved.
sVector weather_prev_camera[RENDER_VIEWS];
// While nonzero, drops are still drawn but neither fall, sway nor respawn.
int weather_frozen;
sTexture *snow_texture;

namespace {

constexpr int32_t PARTICLE_FAR = 102400;      // world units
constexpr int32_t STREAK_FAR = 65536;         // world units
constexpr int32_t STREAK_FAR_LONG = 4096000;  // world units: across the whole course
constexpr int32_t RAIN_FAR = 65536;           // world units
constexpr uint32_t SPECULAR_BLACK = 0xFF000000u;

// Converts world units to renderer units by shifting each axis right by 3, so (800, 16, 24)
// becomes (100, 2, 3).
sVector shifted(const sVector &world) { return {world.x >> 3, world.y >> 3, world.z >> 3}; }

// A distance in world units as a camera-space limit (low 3 bits cleared, 12 fraction bits).
int32_t camera_limit(int32_t world) { return fixw::shl(world & ~7, 9); }

// One point (renderer units) seen from view 0's camera: its camera-space position (12 fraction
// bits), its projected vertex (screen position and depth only) and its outcode.
struct sSeen {
  sVector cam;
  sVertex vertex;
  uint32_t code;
};

// Subtracts view 0's camera position, then takes the dot product with each of the first three
// matrix rows to get camera x, y and z. A point nearer than view_near_dist returns at once with
// only OUT_NEAR, its screen x and y left at 0. A farther point is projected and may collect
// OUT_FAR, OUT_X and OUT_Y together.
sSeen see(const sVector &point, int32_t far_limit) {
  const sVector &c = view_camera_pos[0];
  const int32_t *e = view_camera_matrix[0].m;
  const int32_t dx = fixw::sub(point.x, c.x), dy = fixw::sub(point.y, c.y), dz = fixw::sub(point.z, c.z);
  sSeen s = {};
  s.cam = {fixw::dot(dx, dy, dz, e[0], e[1], e[2]), fixw::dot(dx, dy, dz, e[3], e[4], e[5]),
           fixw::dot(dx, dy, dz, e[6], e[7], e[8])};
  s.vertex.z = s.cam.z >> 9;
  s.vertex.specular = SPECULAR_BLACK;
  if (s.cam.z < camera_limit(view_near_dist)) {
    s.code = OUT_NEAR;
    return s;
  }
  const int32_t divisor = view_depth_divisor(s.cam.z);
  s.vertex.x = view_screen_x(s.cam.x, divisor);
  s.vertex.y = view_screen_y(s.cam.y, divisor);
  if (s.cam.z > far_limit) s.code |= OUT_FAR;
  if (s.vertex.x < view_viewport.left || s.vertex.x > view_viewport.right) s.code |= OUT_X;
  if (s.vertex.y < view_viewport.top || s.vertex.y > view_viewport.bottom) s.code |= OUT_Y;
  return s;
}

sClipVertex clip_vertex(const sSeen &s) { return {s.cam, s.vertex.x, s.vertex.y, s.code, 0, 0}; }

// Takes red, green, blue, alpha in that order but fills sColour blue first, the order in which its
// members are listed.
sColour rgb(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) { return {blue, green, red, alpha}; }

bool slot_used(const sVector &first) { return first.y != PARTICLE_FREE; }

// The face colour word of a particle: 15 for a channel of 128 or more, else the byte >> 3.
uint16_t particle_colour_word(const sParticle &p) {
  // A byte of 200 gives 15, and one of 100 gives 12.
  auto c5 = [](uint8_t c) { return c >= 128 ? 15 : c >> 3; };
  return face_colour(c5(p.red), c5(p.green), c5(p.blue));
}

// The particle blend kind (0..4) of a particle's blend byte for the clipper; unknown bytes draw
// without blending.
int particle_clip_blend(int8_t blend) {
  switch (blend) {
    case 0: return 1;
    case 1: return (gfx_render_flags & RF_ADDITIVE) ? 2 : 1;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
  }
}

void draw_particle(const sParticle &p) {
  const int shift = texture_size_shift(p.texture);
  const uint16_t colour_word = particle_colour_word(p);
  // Mid grey (128, 128, 128) draws as white with vertex mode 0. Any other colour goes through the
  // colour word, each channel times 8, with mode 2.
  const bool plain = p.red == 128 && p.green == 128 && p.blue == 128;
  sColour colour = plain ? rgb(255, 255, 255, 255)
                         : rgb(static_cast<uint8_t>(face_red(colour_word) * 8),
                               static_cast<uint8_t>(face_green(colour_word) * 8),
                               static_cast<uint8_t>(face_blue(colour_word) * 8), 255);
  uint32_t any_code = 0;
  int32_t deepest = 0;
  for (int i = 0; i < 4; i++) {
    const sSeen s = see(p.corners[i], camera_limit(PARTICLE_FAR));
    mesh_camera[i] = s.cam;
    mesh_vertex[i] = s.vertex;
    mesh_vertex[i].colour = colour;
    mesh_vertex[i].mode = plain ? 0 : 2;
    vertex_fog(&mesh_vertex[i]);
    mesh_outcode[i] = static_cast<uint8_t>(s.code);
    any_code |= s.code;
    // deepest ends as the greatest camera z of the four corners, starting from corner 0 whatever
    // its sign.
    if (i == 0 || s.cam.z > deepest) deepest = s.cam.z;
  }
  // The bucket comes from the farthest corner: its camera z shifted down by 17, less 4, passed
  // through depth_bucket.
  const int bucket = depth_bucket((deepest >> 17) - 4);

  // If any corner is out of view on any side, the whole quad goes to the clipper. Only a quad
  // whose four outcodes are all clear takes the quad-record path.
  if (any_code) {
    // Through the clipper as two triangles, carrying the texture, colour and texel bytes.
    particle_blend_kind = particle_clip_blend(p.blend);
    sMeshFace face = {};
    face.colour = colour_word;
    face.texture = mesh_texture_index(p.texture);
    // The quad splits along the 0-2 diagonal into triangles 0,1,2 and 0,2,3.
    static constexpr uint8_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto &tri : corners) {
      for (int k = 0; k < 3; k++) {
        face.vertex[k] = tri[k];
        // Texel bytes are scaled by shift - 8, which texture_size_shift keeps between 0 and 3. For
        // a 64-wide texture (shift 10), a byte of 20 becomes 80.
        face.uv[2 * k] = static_cast<uint8_t>(p.uv[tri[k]][0] << (shift - 8));
        face.uv[2 * k + 1] = static_cast<uint8_t>(p.uv[tri[k]][1] << (shift - 8));
      }
      clip_face(&mesh_camera[tri[0]], &mesh_camera[tri[1]], &mesh_camera[tri[2]], &face, colour_word, bucket,
                0);
    }
    particle_blend_kind = 0;
    return;
  }

  // When the quad buffer is full, the particle is dropped for this frame without any error.
  sPolyQuad *rec = poly_take_quad();
  if (!rec) return;
  rec->head.type = POLY_QUAD;
  rec->texture = p.texture ? p.texture->surface : nullptr;
  uint16_t blend = 0;
  int alpha = 255;
  // Blend bytes outside 0..3 leave blend at 0, alpha at 255 and the vertex mode as set above.
  if (p.blend >= 0 && p.blend <= 3) {
    switch (p.blend) {
      case 0: blend = 1, alpha = 128; break;
      case 1:
        if (gfx_render_flags & RF_ADDITIVE)
          blend = 2;
        else
          blend = 1, alpha = 128;
        break;
      case 2: blend = 3; break;
      case 3: blend = 2, alpha = 64; break;
    }
  }
  for (int i = 0; i < 4; i++) {
    sVertex v = mesh_vertex[i];
    // The texel centre.
    v.u = (1 << (shift - 1)) + fixw::shl(p.uv[i][0], shift);
    v.v = (1 << (shift - 1)) + fixw::shl(p.uv[i][1], shift);
    if (p.blend >= 0 && p.blend <= 3) {
      v.mode |= 3;
      v.colour.alpha = static_cast<uint8_t>(alpha);
    }
    rec->vertices[i] = v;
  }
  rec->blend = blend;
  poly_link(&rec->head, bucket);
}

// A line record of two seen points (colours already in their vertices) into the bucket.
void emit_line(const sVertex &a, const sVertex &b, uint16_t blend, int bucket) {
  sPolyLine *rec = poly_take_line();
  if (!rec) return;
  rec->head.type = POLY_LINE;
  rec->vertices[0] = a;
  rec->vertices[1] = b;
  rec->blend = blend;
  poly_link(&rec->head, bucket);
}

void draw_streak(const sStreak &st) {
  // Long-range streaks use the course-wide limit and the far bucket. All others use STREAK_FAR and
  // the near bucket.
  const int32_t far = camera_limit(st.long_range ? STREAK_FAR_LONG : STREAK_FAR);
  sSeen a = see(st.points[0], far), b = see(st.points[1], far);
  a.vertex.colour = rgb(st.red0, st.green0, st.blue0, 255);
  b.vertex.colour = rgb(st.red1, st.green1, st.blue1, 255);
  // Mode 16 marks an unblended streak; a blended one gets 17 below.
  a.vertex.mode = b.vertex.mode = 16;
  uint16_t blend = 0;
  particle_blend_kind = 0;
  // A blend of 255 means none. Bytes 4 to 254 still get mode 17 and alpha 255, but blend 0 and
  // particle_blend_kind 0.
  if (st.blend != 255) {
    a.vertex.mode = b.vertex.mode = 17;
    uint8_t alpha = 255;
    switch (st.blend) {
      case 0: blend = 1, alpha = 128; break;
      case 1: blend = 2; break;
      case 2: blend = 3; break;
      case 3: blend = 2, alpha = 64; break;
      default: break;
    }
    // clip_line maps kinds 1..4 through {1, 2, 3, 2}. These are the same line blends the switch
    // above gives bytes 0..3, so clipped and direct streaks blend alike.
    if (st.blend <= 3) particle_blend_kind = st.blend + 1;
    a.vertex.colour.alpha = b.vertex.colour.alpha = alpha;
  }
  const int bucket = st.long_range ? DEPTH_BUCKET_FAR : DEPTH_BUCKET_NEAR;
  // If either endpoint is out of view, the line goes to clip_line. Its colours and alpha travel in
  // the vertices already set.
  if (a.code || b.code) {
    const sClipVertex ca = clip_vertex(a), cb = clip_vertex(b);
    clip_line(&ca, &cb, &a.vertex, &b.vertex, bucket);
  } else {
    emit_line(a.vertex, b.vertex, blend, bucket);
  }
  particle_blend_kind = 0;
}

// Kept at 1 or more, so the rain and snow divisions by the frame time never divide by zero.
int32_t frame_ms() { return game_frame_ms > 0 ? game_frame_ms : 1; }

// A new drop position around view 0's camera: (x, 0, z) in camera axes (x drawn first), turned
// into the world, then a height around the camera's.
void respawn_drop(sVector &drop, int32_t x_range, int32_t z_range, int32_t z_extra) {
  const sVector &c = view_camera_pos[0];
  const int32_t x = std::rand() % x_range - x_range / 2;
  const int32_t z = fixw::sub(fixw::add(std::rand() % z_range, z_extra), 10240);
  sVector p = {x, 0, z};
  fix_mat_mul_vec(&p, &p, &view_camera_matrix[0]);
  drop.x = fixw::add(p.x, fixw::mul(8, c.x));
  drop.z = fixw::add(p.z, fixw::mul(8, c.z));
  drop.y = fixw::add(std::rand() % 30720, fixw::sub(fixw::mul(8, c.y), 10240));
}

}  // namespace

// ---- slots ------------------------------------------------------------------------------------

int add_particle(const sParticle *particle) {
  // The count check saves scanning a full table. Otherwise the first free slot is filled and its
  // index returned; the result is -1 for a null particle or when no slot is free.
  if (!particle || particle_count >= PARTICLE_SLOTS) return -1;
  for (int i = 0; i < PARTICLE_SLOTS; i++) {
    if (slot_used(particle_table[i].corners[0])) continue;
    // set_particle copies the whole record and shifts its corners, so callers give corners in
    // world units.
    set_particle(i, particle);
    particle_count++;
    return i;
  }
  return -1;
}

void set_particle_corners(int index, const sVector *c0, const sVector *c1, const sVector *c2,
                          const sVector *c3) {
  // Replaces only the four corners of the slot, shifted into renderer units. The count and the
  // slot's other fields stay as they are.
  if (index < 0 || index >= PARTICLE_SLOTS) return;
  sParticle &p = particle_table[index];
  p.corners[0] = shifted(*c0);
  p.corners[1] = shifted(*c1);
  p.corners[2] = shifted(*c2);
  p.corners[3] = shifted(*c3);
}

void set_particle(int index, const sParticle *particle) {
  if (index < 0 || index >= PARTICLE_SLOTS || !particle) return;
  sParticle &p = particle_table[index];
  p = *particle;
  for (sVector &corner : p.corners) corner = shifted(corner);
}

void free_particle(int index) {
  if (index < 0 || index >= PARTICLE_SLOTS) return;
  sVector &first = particle_table[index].corners[0];
  // Freeing a slot that is already free returns early, so the count drops only once per slot.
  if (!slot_used(first)) return;
  first.y = PARTICLE_FREE;
  particle_count--;
}

int add_streak(const sStreak *streak) {
  if (!streak || streak_count >= STREAK_SLOTS) return -1;
  for (int i = 0; i < STREAK_SLOTS; i++) {
    if (slot_used(streak_table[i].points[0])) continue;
    set_streak(i, streak);
    streak_count++;
    return i;
  }
  return -1;
}

void set_streak(int index, const sStreak *streak) {
  if (index < 0 || index >= STREAK_SLOTS || !streak) return;
  sStreak &s = streak_table[index];
  s = *streak;
  for (sVector &point : s.points) point = shifted(point);
}

void free_streak(int index) {
  if (index < 0 || index >= STREAK_SLOTS) return;
  sVector &first = streak_table[index].points[0];
  if (!slot_used(first)) return;
  first.y = PARTICLE_FREE;
  streak_count--;
}

void clear_particles() {
  // Marks every slot in both tables free at once. The other fields keep their old values until the
  // slot is set again.
  for (sParticle &p : particle_table) p.corners[0].y = PARTICLE_FREE;
  for (sStreak &s : streak_table) s.points[0].y = PARTICLE_FREE;
  particle_count = 0;
  streak_count = 0;
}

// ---- drawing -----------------------------------------------------------------------------------

void draw_weather_and_particles() {
  // Weather kind 1 is rain and kind 2 is snow, both drawn before particles and streaks. Any other
  // kind draws no weather.
  if (weather_kind == 1) draw_rain();
  if (weather_kind == 2) draw_snow();
  draw_particles();
  draw_streaks();
}

void draw_particles() {
  if (particle_count <= 0) return;
  for (const sParticle &p : particle_table)
    if (slot_used(p.corners[0])) draw_particle(p);
}

void draw_streaks() {
  if (streak_count <= 0) return;
  for (const sStreak &s : streak_table)
    if (slot_used(s.points[0])) draw_streak(s);
}

void draw_rain() {
  const int32_t f = frame_ms();
  const sVector c = view_camera_pos[0];
  sVector &prev = weather_prev_camera[0];
  // The camera's step per 256 ms stretches each drop into a streak along the camera's motion.
  const sVector step = {fixw::div(fixw::mul(fixw::sub(c.x, prev.x), 256), f),
                        fixw::div(fixw::mul(fixw::sub(c.y, prev.y), 256), f),
                        fixw::div(fixw::mul(fixw::sub(c.z, prev.z), 256), f)};
  prev = c;
  const int32_t far = camera_limit(RAIN_FAR);
  const int32_t floor_y = fixw::sub(fixw::mul(8, c.y), 5120);
  const int32_t count = weather_drop_count[0] < WEATHER_MAX_DROPS ? weather_drop_count[0] : WEATHER_MAX_DROPS;
  for (int i = 0; i < count; i++) {
    sVector &drop = weather_drops[0][i];
    // The tail sits one step on from the drop and 512 higher in y, so even a still camera gives a
    // short vertical line.
    const sVector end = {fixw::add(drop.x, step.x), fixw::add(fixw::add(drop.y, step.y), 512),
                         fixw::add(drop.z, step.z)};
    sSeen a = see(shifted(drop), far), b = see(shifted(end), far);
    if (!weather_frozen) {
      drop.y = fixw::sub(drop.y, fixw::mul(40, f));
      // Each drop falls 40 units per ms, which is 640 in a 16 ms frame. It respawns when both ends
      // are nearer than the near plane or it sinks 5120 below the camera, but this frame still
      // draws it where it was seen.
      if ((a.code & OUT_NEAR && b.code & OUT_NEAR) || drop.y < floor_y) respawn_drop(drop, 30720, 51200, 0);
    }
    a.vertex.colour = rgb(128, 128, 128, 255);
    // A grey head fading to a black tail, blended with kind 2 on either path.
    b.vertex.colour = rgb(0, 0, 0, 255);
    a.vertex.mode = b.vertex.mode = 17;
    // After the last bucket: rain is drawn in front of everything.
    if (a.code || b.code) {
      particle_blend_kind = 2;
      const sClipVertex ca = clip_vertex(a), cb = clip_vertex(b);
      clip_line(&ca, &cb, &a.vertex, &b.vertex, DEPTH_LAST);
      particle_blend_kind = 0;
    } else {
      emit_line(a.vertex, b.vertex, 2, DEPTH_LAST);
    }
  }
}

// Without a snow texture, nothing is drawn, no flake moves, and the camera position is not
// recorded.
void draw_snow() {
  if (!snow_texture) return;
  const int32_t f = frame_ms();
  const sVector c = view_camera_pos[0];
  sVector &prev = weather_prev_camera[0];
  const int32_t *axis = &view_camera_matrix[0].m[6];
  // d is the camera's move along its own z axis (matrix entries 6 to 8) since the last draw,
  // shifted down by 12. It is negative when the camera moved back.
  const int32_t d = fixw::dot(fixw::sub(c.x, prev.x), fixw::sub(c.y, prev.y), fixw::sub(c.z, prev.z), axis[0],
                              axis[1], axis[2]) >>
                    12;
  prev = c;
  const int32_t floor_y = fixw::sub(fixw::mul(8, c.y), 5120);
  const int32_t count = weather_drop_count[0] < WEATHER_MAX_DROPS ? weather_drop_count[0] : WEATHER_MAX_DROPS;
  // Each flake is a 100 by 100 sprite using texels 1 to 63, with 128 on each colour channel,
  // handed to draw_sprite3d at the drop's world position.
  sSprite flake = {};
  flake.texture = snow_texture;
  flake.kind = -1;
  flake.depth_bias = -20;
  flake.width = flake.height = 100;
  flake.u_left = flake.v_top = 1;
  flake.u_right = flake.v_bottom = 63;
  flake.red = flake.green = flake.blue = 128;
  for (int i = 0; i < count; i++) {
    sVector &drop = weather_drops[0][i];
    flake.x = drop.x, flake.y = drop.y, flake.z = drop.z;
    draw_sprite3d(&flake);
    if (weather_frozen) continue;
    drop.y = fixw::sub(drop.y, fixw::mul(4, f));
    // The sway follows the height: its low 12 bits index the sine table for x, and the entry 4096
    // further on moves z, each shifted down by 5.
    const int32_t phase = drop.y & 4095;
    drop.x = fixw::add(drop.x, fix_sine[phase] >> 5);
    drop.z = fixw::add(drop.z, fix_sine[phase + 4096] >> 5);
    // behind is the drop's offset from the camera, in world units, measured along the camera's z
    // axis. A value below 0 means the flake lies behind the camera.
    const int32_t behind =
        fixw::dot(fixw::sub(drop.x, fixw::mul(8, c.x)), fixw::sub(drop.y, fixw::mul(8, c.y)),
                  fixw::sub(drop.z, fixw::mul(8, c.z)), axis[0], axis[1], axis[2]);
    // Moving forward, flakes left behind respawn ahead; moving back, those too far ahead do.
    bool respawn = d >= -f ? behind < 0 : behind > 102400 * 4096 - 1;
    if (drop.y < floor_y) respawn = true;
    // A z_extra of 64 x d / f places new flakes further ahead the faster the camera moves forward.
    if (respawn) respawn_drop(drop, 24576, 61440, fixw::div(fixw::mul(64, d), f));
  }
}

void reset_weather(int view) {
  if (view < 0 || view >= RENDER_VIEWS) return;
  // Sets x on every one of the WEATHER_MAX_DROPS entries, not only the counted ones; y and z keep
  // their values.
  for (sVector &drop : weather_drops[view]) drop.x = -204800;
}

// Shifts the counted drops by offset and records the camera as last seen. The next rain draw then
// measures motion from here and does not stretch the drops across the move.
void move_weather(int view, const sVector *offset) {
  if (view < 0 || view >= RENDER_VIEWS || !offset) return;
  const int32_t count =
      weather_drop_count[view] < WEATHER_MAX_DROPS ? weather_drop_count[view] : WEATHER_MAX_DROPS;
  for (int i = 0; i < count; i++) {
    sVector &drop = weather_drops[view][i];
    drop = {fixw::add(drop.x, offset->x), fixw::add(drop.y, offset->y), fixw::add(drop.z, offset->z)};
  }
  weather_prev_camera[view] = view_camera_pos[view];
}

// ---- line clipping -----------------------------------------------------------------------------

void clip_line(const sClipVertex *start, const sClipVertex *end, const sVertex *start_vertex,
               const sVertex *end_vertex, int bucket) {
  sClipVertex a = *start, b = *end;
  // Lines are not cut at the far limit: if either end is past it, the whole line is dropped. A
  // line whose two ends are both nearer than the near plane is dropped as well.
  if ((a.outcode & OUT_FAR) || (b.outcode & OUT_FAR)) return;
  if ((a.outcode & OUT_NEAR) && (b.outcode & OUT_NEAR)) return;
  // The cuts run near, then sides, then top and bottom, each only when a flag on either end calls
  // for it. Any cut that returns 0 drops the line.
  if ((a.outcode | b.outcode) & OUT_NEAR) {
    if (clip_edge_near(&a, &b) == 0) return;
  }
  if ((a.outcode | b.outcode) & OUT_X) {
    if (clip_edge_sides(&a, &b) == 0) return;
  }
  if ((a.outcode | b.outcode) & OUT_Y) {
    if (clip_edge_top_bottom(&a, &b) == 0) return;
  }
  // Colours, modes and other fields come from the given vertices unchanged; only screen x, y and
  // depth take the clipped values.
  sVertex va = *start_vertex, vb = *end_vertex;
  va.x = a.sx, va.y = a.sy, va.z = a.cam.z >> 9;
  vb.x = b.sx, vb.y = b.sy, vb.z = b.cam.z >> 9;
  static constexpr uint16_t blends[5] = {0, 1, 2, 3, 2};
  // Kinds outside 0..4 fall back to 0, which means no blend.
  const int kind = particle_blend_kind >= 0 && particle_blend_kind <= 4 ? particle_blend_kind : 0;
  emit_line(va, vb, blends[kind], bucket);
}
