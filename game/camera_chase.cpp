// The player's cameras: the Startcam's swoop at the start of a race and the Chasecam with its
// near, far and first-person views and the look-back.
#include <cmath>

#include "core/base/wrap.h"
#include "core/clock.h"
#include "game/camera.h"
#include "game/camera_local.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/settings.h"
#include "graphics/particle.h"

namespace {

// Builds the player's own cameras for the race. startcam_create seeds a Startcam from the tank's
// world matrix and picks one of three swoops at random. startcam_view then eases the Startcam's
// offset, view angle and swing yaw toward the standard chase targets each frame, and once a frame
// changes none of them it hands over to create_chase_camera. The new Chasecam takes its offset and
// angles from the previous camera. chasecam_view then lags its yaw and pitch behind the tank,
// reads the view and look-back keys, builds an eye and matrix and passes them to camera_set_view.
// All of these read camera_params, and they check option word 2 for the overhead view on every
// call.
constexpr int ACTION_LOOK_BACK = 13;
constexpr int ACTION_VIEW = 14;
// Added to the yaw in the chase views, or turned about y in first person, to face backwards while
// the look-back key is held.
constexpr int32_t HALF_TURN = 32760;
// Divisor of the pitch lag. With x_rotspeed 100, a 20 ms frame and a 1000-unit gap, the pitch
// moves 1000 × 20 × 100 / 4550 = 439 units in one frame.
constexpr int32_t PITCH_LAG_SCALE = 4550;

// Builds an sDamp from speed, mul and shf, in that order, for fix_approach.
constexpr sDamp damp(int16_t speed, uint8_t mul, uint8_t shf) { return sDamp{speed, mul, shf}; }

// Read on every call, so switching the option changes the targets from the next frame on.
bool overhead() { return option_words[2] != 0; }

// The chase targets of a view mode: offset y and z and the view angle.
struct chase_target {
  int32_t y, z, angle;
};
// The overhead view takes precedence over the mode. CHASE_FAR gets the far targets, and every
// other mode, first person included, gets the standard ones.
chase_target mode_target(int32_t mode) {
  const sCameraParams &p = camera_params;
  if (overhead()) return {p.overhead_disp.y, p.overhead_disp.z, p.overhead_view_ang};
  if (mode == CHASE_FAR) return {p.std_disp_far.y, p.std_disp_far.z, p.std_view_ang_far};
  return {p.std_disp.y, p.std_disp.z, p.std_view_ang};
}

// Heading and pitch of a forward axis; roll of a sideways axis.
int32_t planar(int32_t x, int32_t z) {
  // Squares are summed in double so large axis components cannot overflow 32 bits. The root is
  // truncated.
  return static_cast<int32_t>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z));
}
int32_t axis_yaw(const sMatrix *m) { return -fix_atan2(m->m[6], m->m[8]); }
// Pitch is the forward axis's vertical component against its horizontal length, so it does not
// depend on the heading.
int32_t axis_pitch(const sMatrix *m) { return fix_atan2(m->m[7], planar(m->m[6], m->m[8])); }
int32_t axis_roll(const sMatrix *m) { return -fix_atan2(m->m[1], planar(m->m[0], m->m[2])); }

// Moves value toward target by d x frame x speed / scale; snaps to the target when it passes it.
void lag_angle(int32_t *value, int32_t target, int64_t speed, int64_t scale) {
  // A zero gap returns at once. Otherwise the gap between the wrapped angles is what the lag
  // scales.
  int32_t d = camera_wrap_angle(*value - target);
  if (d == 0) return;
  // A scale of 0 (the default of the yaw lag) means no lag at all.
  if (scale == 0) {
    *value = target;
    return;
  }
  *value -= static_cast<int32_t>(static_cast<int64_t>(d) * game_frame_ms * speed / scale);
  int32_t after = camera_wrap_angle(*value - target);
  // If the step overshoots, the sign of the remaining gap flips; if it lands exactly, the gap is
  // 0. Either way the value snaps to the target, so a long frame cannot make it oscillate.
  if ((after < 0) != (d < 0) || after == 0) *value = target;
}

// World positions wrap in 32 bits, as every sum of positions does.
sVector add(const sVector &a, const sVector &b) {
  return {wrap::add(a.x, b.x), wrap::add(a.y, b.y), wrap::add(a.z, b.z)};
}

}  // namespace

// ---- Startcam -------------------------------------------------------------------------------

uint32_t startcam_create(uint32_t tank, int viewport) {
  sVector pos;
  const sWorldData *w = camera_tank_world(tank, &pos);
  // With no world data it returns 0 before camera_replace, so the viewport keeps its old camera.
  if (!w) return 0;
  uint32_t id = camera_replace(startcam_class, viewport);
  sStartcamData *s = startcam_data(id);
  if (!s) return 0;
  sAngles a = {0, 0, 0};
  fix_mat_to_angles(&w->matrix, &a);
  s->chase.angles = a;
  // The swoop starts from the standard or overhead displacement, and each choice then pushes it
  // further out.
  s->chase.offset = overhead() ? camera_params.overhead_disp : camera_params.std_disp;
  s->start_pitch = a.x;
  s->start_roll = a.z;
  // Gives 0, 1 or 2. Choice 0 is the approach from behind, and 1 and 2 are the circles.
  uint32_t choice = static_cast<uint32_t>(game_random16() % 3);
  if (choice == 0) {  // approach from behind
    s->swing_yaw = a.y;
    // With the standard offset {0, 2200, -9000}, this starts 34000 behind and 2800 below the tank.
    // The swing yaw equals the tank's yaw, so there is no circling.
    s->chase.offset.z -= 25000;
    s->chase.offset.y -= 5000;
    s->swing_damp = damp(1, 1, 10);
    s->dist_damp = damp(1, 1, 9);
  } else {  // a full circle about the tank, one way (1) or the other (2)
    // The swing starts 65520 units of yaw away and is approached back to the tank's yaw. The sign
    // sets the direction round. The offset starts at z -19000 and y 5200.
    s->swing_yaw = choice == 1 ? a.y + 65520 : a.y - 65520;
    s->chase.offset.z -= 10000;
    s->chase.offset.y += 3000;
    s->swing_damp = damp(2, 1, 9);
    s->dist_damp = damp(1, 1, 10);
  }
  sBaseData &b = s->chase.cam.kv.world.base;
  b.x = pos.x;
  b.y = pos.y;
  // Only the world z gets the unrotated offset; the first startcam_view replaces this position
  // through camera_set_view.
  b.z = wrap::add(pos.z, s->chase.offset.z);
  s->chase.cam.kv.world.matrix = w->matrix;
  return id;
}

int startcam_view(uint32_t id, intptr_t tank_arg, intptr_t) {
  uint32_t tank = static_cast<uint32_t>(tank_arg);
  sStartcamData *s = startcam_data(id);
  sVector pos;
  if (!s || !camera_tank_world(tank, &pos)) return 0;
  const sVector &target = overhead() ? camera_params.overhead_disp : camera_params.std_disp;
  int32_t target_angle = overhead() ? camera_params.overhead_view_ang : camera_params.std_view_ang;
  sChasecamData &c = s->chase;
  const sVector before = c.offset;
  // A snapshot taken before the approaches, used to see whether this frame moved anything.
  const int32_t before_angle = c.view_angle, before_swing = s->swing_yaw;
  fix_approach(&c.offset.x, target.x, damp(1, 1, 10));
  fix_approach(&c.offset.y, target.y, damp(1, 1, 10));
  fix_approach(&c.view_angle, target_angle, damp(1, 1, 10));
  // Distance and swing use the damps of the chosen swoop, so the choice sets how fast each one
  // closes. The other approaches use a fixed damp.
  fix_approach(&c.offset.z, target.z, s->dist_damp);
  fix_approach(&s->swing_yaw, c.angles.y, s->swing_damp);
  int viewport = s->chase.cam.viewport;
  // When every value has settled, the Startcam's id is passed to create_chase_camera as the
  // previous camera. The rest of this frame still builds the view from the Startcam's data.
  if (c.offset.x == before.x && c.offset.y == before.y && c.offset.z == before.z &&
      c.view_angle == before_angle && s->swing_yaw == before_swing)
    create_chase_camera(tank, viewport, id);
  // No roll. The pitch is the eased view angle, and the offset turned by this matrix is added to
  // the tank's position.
  sAngles a = {c.view_angle, s->swing_yaw, 0};
  sMatrix m;
  fix_mat_from_angles(&m, &a);
  sVector turned;
  fix_mat_mul_vec(&c.offset, &turned, &m);
  sVector eye = add(pos, turned);
  camera_set_view(id, viewport, &eye, &m, 1);
  return static_cast<int>(id);
}

// ---- Chasecam -------------------------------------------------------------------------------

uint32_t create_chase_camera(uint32_t tank, int viewport, uint32_t previous) {
  sVector pos;
  const sWorldData *w = camera_tank_world(tank, &pos);
  if (!w) return 0;
  sVector offset = camera_params.std_disp;
  sAngles a = {0, 0, 0};
  // Only a previous Chasecam lends its offset and orientation; otherwise the standard offset and
  // zero angles are used.
  if (const sChasecamData *p = object_is_a(previous, chasecam_class) ? chasecam_data(previous) : nullptr) {
    offset = p->offset;
    fix_mat_to_angles(&p->cam.kv.world.matrix, &a);
  }
  // The previous camera is read before this call, because camera_replace kills the viewport's old
  // camera.
  uint32_t id = camera_replace(chasecam_class, viewport);
  sChasecamData *c = chasecam_data(id);
  if (!c) return 0;
  // Roll is dropped, and the view angle is reset whatever the previous camera had.
  a.z = 0;
  c->angles = a;
  c->offset = offset;
  c->view_angle = overhead() ? camera_params.overhead_view_ang : camera_params.std_view_ang;
  sVector turned;
  // The first eye uses the tank's own matrix, not the inherited angles.
  fix_mat_mul_vec(&offset, &turned, &w->matrix);
  const sVector eye = add(pos, turned);
  c->cam.kv.world.base.x = eye.x;
  c->cam.kv.world.base.y = eye.y;
  c->cam.kv.world.base.z = eye.z;
  c->cam.kv.world.matrix = w->matrix;
  return id;
}

int chasecam_view(uint32_t id, intptr_t tank_arg, intptr_t) {
  uint32_t tank = static_cast<uint32_t>(tank_arg);
  sChasecamData *c = chasecam_data(id);
  sVector pos;
  const sWorldData *w = camera_tank_world(tank, &pos);
  if (!c || !w) return 0;
  const sMatrix &tm = w->matrix;
  int viewport = c->cam.viewport;
  int32_t old_mode = c->view_mode;
  camera_update_shake(id);
  // The shake counts only while shake_time is nonzero.
  int32_t shake = c->cam.shake_time ? c->cam.shake_offset : 0;

  // Keys: the view key steps the mode once per press; the look-back key looks back while held.
  bool looking_back = false;
  // Keys are read only for viewport 0 and only outside TV camera mode, so the second viewport
  // never looks back.
  if (viewport == 0 && !tv_camera_mode) {
    if (camera_action_down(ACTION_VIEW)) {
      if (!c->view_latch) {
        c->view_latch = 1;
        // Each new press steps the mode by one; from CHASE_FIRST_PERSON or beyond, it returns to
        // CHASE_NEAR.
        c->view_mode = c->view_mode >= CHASE_FIRST_PERSON ? CHASE_NEAR : c->view_mode + 1;
        // The angle restarts from the standard one, and the distance step below eases it to the
        // new mode's angle.
        c->view_angle = camera_params.std_view_ang;
      }
    } else {
      c->view_latch = 0;
    }
    if (camera_action_down(ACTION_LOOK_BACK)) {
      looking_back = true;
      c->look_back_latch = 1;
    }
  }

  sMatrix m;
  sVector eye;
  if (c->view_mode != CHASE_FIRST_PERSON) {
    int32_t yaw_t = axis_yaw(&tm), pitch_t = axis_pitch(&tm);
    // The yaw lag uses scale_yrotspd, which snaps when it is 0. The pitch lag uses the fixed
    // scale.
    lag_angle(&c->angles.y, yaw_t, camera_params.y_rotspeed, camera_params.scale_yrotspd);
    lag_angle(&c->angles.x, pitch_t, camera_params.x_rotspeed, PITCH_LAG_SCALE);
    sAngles view;
    if (looking_back) {
      int32_t back = mode_target(c->view_mode).angle;
      // Looking back uses the mode's target angle minus the lagged pitch, not the current
      // view_angle.
      view = {back - c->angles.x, c->angles.y + HALF_TURN, c->angles.z};
    } else {
      view = {c->angles.x + c->view_angle, c->angles.y, c->angles.z};
    }
    // The same shake goes on all three angles, and half of it goes on the eye's x and z. A shake
    // of 40 moves the eye by 20, 40 and 20.
    view.x += shake;
    view.y += shake;
    view.z += shake;
    fix_angles_to_mat(&m, &view);
    sVector turned;
    fix_mat_mul_vec(&c->offset, &turned, &m);
    eye = add(add(pos, turned), {shake / 2, shake, shake / 2});
  } else {
    // Pitch and roll trail the tank through their drag damps, while the yaw follows it exactly.
    fix_approach(&c->fp_angles.x, axis_pitch(&tm), camera_params.firstpers_xdrag);
    fix_approach(&c->fp_angles.z, axis_roll(&tm), camera_params.firstpers_zdrag);
    c->fp_angles.y = axis_yaw(&tm);
    sAngles view = {c->fp_angles.x + shake, c->fp_angles.y + shake, c->fp_angles.z + shake};
    fix_angles_to_mat(&m, &view);
    if (looking_back) fix_mat_rotate_y(&m, HALF_TURN);
    // The eye hangs off the physics position, not the world position. It gets a quarter of the
    // shake on x and z and half on y.
    sVector eye_offset = add(c->cam.extra_offset, camera_params.firstper_stdisp), turned;
    fix_mat_mul_vec(&eye_offset, &turned, &m);
    sVector phys;
    camera_tank_phys_pos(tank, &phys);
    eye = add(add(phys, turned), {shake / 4, shake / 2, shake / 4});
  }

  // The listener stays put while looking back and on the first frame after it.
  bool listener = false;
  // While looking back there is no listener move. The first frame after release only clears the
  // latch, and from the second frame the listener follows again.
  if (!looking_back) {
    if (c->look_back_latch)
      c->look_back_latch = 0;
    else
      listener = true;
  }
  // The old eye is captured before camera_set_view stores the new one.
  sVector old_eye = {c->cam.kv.world.base.x, c->cam.kv.world.base.y, c->cam.kv.world.base.z};
  camera_set_view(id, viewport, &eye, &m, listener);
  if (c->view_mode != old_mode) {
    sVector jump = {wrap::sub(eye.x, old_eye.x), wrap::sub(eye.y, old_eye.y), wrap::sub(eye.z, old_eye.z)};
    // Only a mode change passes the eye's jump to move_weather.
    move_weather(viewport, &jump);
  }

  // Distance: the offset and view angle settle on the mode's targets (held while the turbo
  // burns, except in demo mode).
  if (demo_mode || !camera_tank_turbo_on(tank)) {
    // First person targets the standard y and z, and its angle is never approached. The settled
    // values take effect on the next frame.
    chase_target t = c->view_mode == CHASE_FIRST_PERSON
                         ? chase_target{camera_params.std_disp.y, camera_params.std_disp.z, 0}
                         : mode_target(c->view_mode);
    fix_approach(&c->offset.z, t.z, damp(1, 1, 9));
    fix_approach(&c->offset.y, t.y, damp(1, 1, 9));
    if (c->view_mode != CHASE_FIRST_PERSON) fix_approach(&c->view_angle, t.angle, damp(1, 1, 9));
  }
  return static_cast<int>(id);
}
