// The turbo: its start, the boost message partway into a chase-camera sweep for a local player
// (at once for other tanks), and the flickering flame with its glow.
#include <algorithm>

#include "core/clock.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/settings.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "tanks/tank_internal.h"

namespace {

// One flame mesh shared by every tank; flame_tips hold its two lowest-y vertex indices (-1 when
// unset) and flame_tip_y their resting y.
sShapeMesh *flame_mesh = nullptr;
int flame_tips[2] = {-1, -1};
int16_t flame_tip_y[2];
// Recomputed at most once per frame, so all tanks share one flicker value (0 to 63) per frame.
int32_t flicker = 0;
int32_t flicker_frame = -1;
sSprite flame_glow;
int32_t reset_words[2];

// turbo_sent makes this run once per turbo; start_turbo clears it.
void send_boost(sTank *t) {
  if (t->turbo_sent) return;
  msg_send(t->turbo_target, MSG_TURBO);
  t->turbo_sent = 1;
}

// The chase camera of the tank's viewport, or null (another camera is showing it).
sChasecamData *chase_of(const sTank *t) {
  // The low bit of player_index picks the viewport.
  const uint32_t cam = viewport_cameras[t->player_index & 1];
  if (!cam || !object_is_a(cam, class_find("Chasecam"))) return nullptr;
  return static_cast<sChasecamData *>(object_data(cam));
}

// The two sequences differ only in their stage 1 and 2 rates and limits.
void sweep(sTank *t, bool alt) {
  // With option word 2 set, no camera moves: the 1000 ms set by start_turbo counts down, the boost
  // is sent at zero, and the sequence ends at stage 8.
  const int32_t dt = tank_dt();
  if (option_words[2]) {
    t->turbo_seq_ms -= dt;
    if (t->turbo_seq_ms <= 0) {
      send_boost(t);
      t->turbo_stage = 8;
    }
    return;
  }
  sChasecamData *c = chase_of(t);
  // Without a chase camera the sweep drives these locals, which reset on every call; d stays at 0,
  // so stage 1 still sends the boost at 200 ms and moves on at 350.
  int32_t scratch[3] = {0, 0, 0};
  int32_t &d = c ? c->offset.z : scratch[0];
  int32_t &h = c ? c->offset.y : scratch[1];
  int32_t &tilt = c ? c->view_angle : scratch[2];
  int32_t &s = t->turbo_sweep_speed;
  switch (t->turbo_stage) {
    // Stage 1: while d is at least -7199 the speed falls by 8*dt per call (dt 16 gives s -128 and
    // d -8 on the first call); otherwise tilt and height ease and the speed settles d near -7799.
    case 1:
      if (d >= -7199) {
        s -= 8 * dt;
        d += (dt * s) >> 8;
        t->turbo_seq_ms += dt;
        if (t->turbo_seq_ms >= 200) send_boost(t);
        if (t->turbo_seq_ms >= 350) t->turbo_stage = 2, t->turbo_seq_ms = 0;
      } else {
        if (tilt <= 0) tilt += alt ? 8 * dt : dt;
        if (h > (alt ? 450 : 2000)) h -= alt ? 8 * dt : dt;
        if (d < -7799)
          s = std::min(5000, s + 16 * dt);
        else
          s = std::max(100, s - 32 * dt);
        d += (dt * s) >> 8;
      }
      break;
    // Stage 2 speeds the camera back, with s floored at -15000 and tilt at -1638; crossing the alt
    // or normal limit moves on to stage 4.
    case 2:
      s = std::max(-15000, s - (alt ? 64 : 128) * dt);
      tilt = std::max(-1638, tilt - dt);
      if (alt)
        h = std::min(3000, h + 10 * dt);
      else
        h = std::min(h, 5500);
      d += (dt * s) >> 8;
      if (d < (alt ? -8999 : -8199)) t->turbo_stage = 4;
      break;
    // Stage 4 brings s up to zero by 128*dt per call, and the sweep ends at stage 8 the call after
    // it reaches zero.
    case 4:
      if (s == 0) {
        t->turbo_stage = 8;
      } else {
        s = std::min(0, s + 128 * dt);
        d += (dt * s) >> 8;
      }
      break;
    default: break;
  }
}

}  // namespace

void start_turbo(uint32_t id) {
  sTank *t = tank_data(id);
  if (!t) return;
  t->turbo_sweep_speed = 0;
  // The countdown path starts from 1000 ms, while the camera path counts up from 0.
  t->turbo_seq_ms = option_words[2] ? 1000 : 0;
  t->turbo_target = id;
  t->turbo_stage = 1;
  t->turbo_sent = 0;
  t->turbo_on = 1;
  flame_glow.depth_bias = t->kv.world.sort_pos;
  flame_glow.width = 1300;
  flame_glow.height = 110;
}

void update_turbo_flame(sTank *t) {
  if (tank_local_player(t)) {
    // Local players sweep until stage 8, except on lap count 3; other tanks boost at once.
    if (t->turbo_stage != 8 && t->laps_done != 3) sweep(t, turbo_flame_variant != 0);
  } else {
    send_boost(t);
  }
  // Lowers the shared mesh's two tip vertices by the new flicker from their resting y.
  if (t->turbo_sent && flicker_frame != clock_frame_count) {
    flicker_frame = clock_frame_count;
    flicker = game_random16() & 63;
    if (flame_mesh)
      for (int i = 0; i < 2; i++)
        if (flame_tips[i] >= 0)
          shape_vertices(flame_mesh)[flame_tips[i]].y = static_cast<int16_t>(flame_tip_y[i] - flicker);
  }
}

void draw_turbo_flame(sTank *t) {
  if (!t->turbo_sent || !flame_mesh) return;
  sMatrix m = t->kv.world.matrix;
  int32_t r = 0;
  // While paused there is no random spin, and r stays 0.
  if (!race_paused) {
    fix_mat_rotate_z(&m, game_random16());
    r = static_cast<int32_t>((game_random() & 0x30) >> 4);
  }
  sVector p;
  fix_mat_mul_vec(&t->turbo_offset, &p, &t->kv.world.matrix);
  p = vec_wrap_add(p, {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z});
  // flicker 40 gives f 10; with r 2 the colour is 1 | 20 | 640 | 20480 = 21141.
  const int32_t f = flicker / 16 + 8;
  const uint16_t colour = static_cast<uint16_t>(1 | (f << 1) | (f << 6) | ((r + 8) << 11));
  sMeshFace *faces = shape_faces(flame_mesh);
  for (int i = 0; i < flame_mesh->face_count; i++) faces[i].colour = colour;
  const int32_t depth = t->kv.world.sort_pos + t->crush_sort;
  // The flame sorts with its tank's parts: the same depth offset, fixed at the flame.
  mesh_depth_bias = depth;
  set_group_depth(&p);
  if (gfx_render_flags & RF_ADDITIVE) set_mesh_blend(1);
  draw_mesh(flame_mesh, &p, &m);
  end_group_depth();
  // Three glow sprites: a long one, one turned by 16380 angle units, and a square one, each
  // growing with the flicker.
  sSprite g = flame_glow;
  g.x = p.x, g.y = p.y, g.z = p.z;
  g.red = g.green = static_cast<uint8_t>(std::min(255, f * 4 + 10));
  g.blue = static_cast<uint8_t>(std::min(255, (r + 8) * 8 + 10));
  g.depth_bias = depth;
  g.angle = static_cast<uint16_t>(-fix_atan2(t->kv.world.matrix.m[6], t->kv.world.matrix.m[8]));
  g.width = 1300 + 4 * flicker, g.height = 110 + 2 * flicker;
  draw_sprite3d(&g);
  g.angle = static_cast<uint16_t>(g.angle + 16380);
  g.width = 1100 + 4 * flicker, g.height = 100 + 2 * flicker;
  draw_sprite3d(&g);
  g.width = g.height = 700 + 4 * flicker;
  draw_sprite3d(&g);
}

const sShapeMesh *turbo_flame_mesh() { return flame_mesh; }

void load_turbo_flame() {
  flame_mesh = load_shape_mesh("flame4.sm", ingame_root);
  flame_tips[0] = flame_tips[1] = -1;
  if (flame_mesh && flame_mesh->vertex_count >= 2) {
    const sMeshVertex *v = shape_vertices(flame_mesh);
    for (int k = 0; k < 2; k++) {
      int best = -1;
      for (int i = 0; i < flame_mesh->vertex_count; i++)
        if (i != flame_tips[0] && (best < 0 || v[i].y < v[best].y)) best = i;
      flame_tips[k] = best;
      flame_tip_y[k] = v[best].y;
    }
    flame_mesh->radius = 256;
  }
  flame_glow = sSprite{};
  flame_glow.texture = load_texture((gfx_render_flags & RF_ADDITIVE) ? "glow" : "pcglow", TEX_INGAME);
  flame_glow.kind = 1;
  flame_glow.u_right = flame_glow.v_bottom = 63;
  flame_glow.red = flame_glow.green = 64;
  flame_glow.blue = 100;
  // Forces the next update to compute a new flicker.
  flicker_frame = -1;
}

void reset_turbo_flame() { reset_words[0] = reset_words[1] = 0; }
