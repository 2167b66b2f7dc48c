// The shield: raising, the grow-hold-shrink-fade cycle, the colour walk and drawing.
#include "tanks/weapons/shield.h"

#include <algorithm>

#include "game/mainloop.h"
#include "game/session.h"
#include "graphics/mesh.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/tank_local.h"
#include "tanks/weapons/weapons_local.h"

// Stays null until load_shield_shape runs, and draw_shield draws nothing while it is null.
sShapeMesh *shield_mesh = nullptr;
// Rises only when a tank with strength 0 raises a shield and falls when a fade finishes; while it
// is above 1, draw_shield repaints the shared mesh on every draw, because tanks with different
// colours share one mesh.
uint8_t shield_count = 0;
uint8_t shield_colour_stepped = 0;

namespace {

// Channels of the face colour format: red bits 1-5, green 6-10, blue 11-15.
constexpr int CHANNEL_SHIFT[3] = {1, 6, 11};
// Takes one 5-bit channel; for example, c = 0xF800 gives channel(c, 2) = 31.
int channel(int32_t c, int i) { return (c >> CHANNEL_SHIFT[i]) & 31; }
// Clears the channel's five bits and then ORs in v masked to 0..31, so the other bits of c keep
// their values.
int32_t with_channel(int32_t c, int i, int v) {
  return (c & ~(31 << CHANNEL_SHIFT[i])) | ((v & 31) << CHANNEL_SHIFT[i]);
}

int32_t random_colour(int32_t c) {
  // Each channel gets 3..14 (game_random16() % 12 is 0..11, plus 3), so a target is never black
  // and only the fade makes the dome go dark.
  for (int i = 0; i < 3; i++) c = with_channel(c, i, (game_random16() % 12) + 3);
  return c;
}

}  // namespace

void load_shield_shape() {
  shield_mesh = load_shape_mesh("shield.sm", ingame_root);
  shield_count = 0;
}

void raise_shield(uint32_t id) {
  sTank *t = weapons::live_tank(id);
  if (!t) return;
  // Only a shield coming up from 0 is counted, so raising a live shield again restarts its cycle
  // without counting it twice.
  if (t->shield_strength == 0) shield_count++;
  const bool net = network_mode();
  // With a hold of 0, the first tick at SHIELD_HOLD drives hold_ms below 0, so the shield starts
  // shrinking at once.
  t->shield_hold_ms = (t->is_player && !net) ? SHIELD_HOLD_MS : 0;
  // The colour starts black and then walks up toward the new random target.
  for (int i = 0; i < 3; i++) t->shield_colour = with_channel(t->shield_colour, i, 0);
  t->shield_strength = 1;
  t->shield_phase = SHIELD_GROWING;
  t->shield_target_colour = random_colour(t->shield_target_colour);
  // Cleared so that draw_shield does not repaint the mesh until the first colour step.
  shield_colour_stepped = 0;
}

void update_shield(sTank *t) {
  if (!t || t->shield_strength <= 0) return;
  const int32_t dt = game_frame_ms;
  // Set on every tick while the shield is up, and cleared only when the fade completes.
  t->ufo_held = 1;
  switch (t->shield_phase) {
    case SHIELD_GROWING:
      fix_approach(&t->shield_strength, SHIELD_FULL, sDamp{1, 1, 8});
      if (t->shield_strength == SHIELD_FULL) t->shield_phase = SHIELD_HOLDING;
      break;
    case SHIELD_HOLDING:
      // Holding first eases strength down from SHIELD_FULL to SHIELD_HOLD, and only then counts
      // down hold_ms.
      if (t->shield_strength == SHIELD_HOLD) {
        t->shield_hold_ms -= dt;
        if (t->shield_hold_ms < 0) t->shield_phase = SHIELD_SHRINKING;
      } else {
        fix_approach(&t->shield_strength, SHIELD_HOLD, sDamp{1, 1, 9});
      }
      break;
    case SHIELD_SHRINKING:
      // Shrinking stops at SHIELD_SMALL; from there the colour-step branch below does the fade.
      if (t->shield_strength > SHIELD_SMALL) fix_approach(&t->shield_strength, SHIELD_SMALL, sDamp{1, 1, 8});
      break;
    default: break;
  }
  // The spin rate follows the strength, and the two loops keep the angle within -32759..32760 by
  // adding or subtracting whole steps of 65520.
  t->shield_spin = weapons::step(t->shield_strength, dt, 8) + t->shield_spin;
  while (t->shield_spin > 32760) t->shield_spin -= 65520;
  while (t->shield_spin < -32759) t->shield_spin += 65520;
  t->shield_colour_ms += dt;
  // Colour steps come at most once every 60+ ms; shield_colour_stepped is global, so it reflects
  // the last tank updated.
  if (t->shield_colour_ms <= 60) {
    shield_colour_stepped = 0;
    return;
  }
  t->shield_colour_ms = 0;
  shield_colour_stepped = 1;
  // Strength is pinned at 1, not 0, so the dome stays drawn while each channel drops 3 per step;
  // for example 14, 11, 8, 5, 2, 0 takes six steps.
  if (t->shield_phase == SHIELD_SHRINKING && t->shield_strength <= SHIELD_SMALL) {
    // Fading out: the dome darkens to black before it may end.
    fix_approach(&t->shield_strength, 0, sDamp{5, 1, 14});
    if (t->shield_strength == 0) t->shield_strength = 1;
    for (int i = 0; i < 3; i++)
      t->shield_colour = with_channel(t->shield_colour, i, std::max(0, channel(t->shield_colour, i) - 3));
    // The shield ends only when all three channels are black and the strength is pinned at 1.
    if (channel(t->shield_colour, 0) == 0 && channel(t->shield_colour, 1) == 0 &&
        channel(t->shield_colour, 2) == 0 && t->shield_strength == 1) {
      t->shield_strength = 0;
      t->ufo_held = 0;
      // The guard keeps the uint8_t count from wrapping below 0.
      if (shield_count > 0) shield_count--;
    }
    return;
  }
  bool at_target = true;
  for (int i = 0; i < 3; i++) {
    const int c = channel(t->shield_colour, i), g = channel(t->shield_target_colour, i);
    if (c != g) {
      // Each channel moves at most 3 per step toward its target; for example c = 4 and g = 12 go
      // 7, 10, 12.
      const int v = c < g ? std::min(g, c + 3) : std::max(g, c - 3);
      t->shield_colour = with_channel(t->shield_colour, i, v);
      if (v != g) at_target = false;
    }
  }
  // When all three channels match, a new target is picked, so the colour keeps wandering for as
  // long as the shield is up.
  if (at_target) t->shield_target_colour = random_colour(t->shield_target_colour);
}

void draw_shield(sTank *t) {
  if (!t || t->shield_strength <= 0 || !shield_mesh) return;
  const sMatrix &tm = t->kv.world.matrix;
  // The dome is centred 1200 below the tank base, along the tank's own down axis.
  const sVector down{0, -1200, 0};
  sVector o;
  fix_mat_mul_vec(&down, &o, &tm);
  const sVector pos = vec_wrap_add({t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z}, o);
  sMatrix m = tm;
  // Faces are repainted only after a colour step or when several shields share the mesh; the
  // colour is cut to 16 bits.
  if (shield_colour_stepped || shield_count > 1) {
    sMeshFace *f = shape_faces(shield_mesh);
    for (int i = 0; i < shield_mesh->face_count; i++) f[i].colour = static_cast<uint16_t>(t->shield_colour);
  }
  // The spin is applied to a copy of the tank matrix, so the tank itself is not turned.
  fix_mat_rotate_y(&m, t->shield_spin);
  set_mesh_blend(1);
  draw_mesh(shield_mesh, &pos, &m);
}
