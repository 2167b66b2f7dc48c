// The cameras after the finish or death (fin_cam, then a follow Trackcam) and the trackside
// Trackcams of the course with their fixed, pan, follow and chase behaviours.
#include <cmath>

#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/param.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "game/camera.h"
#include "game/camera_local.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"

namespace {

// Runs the cameras that take over once a tank has finished. fincam_start places a fin_cam where
// the viewport's old camera was and gives it a share of the tank's horizontal velocity.
// fincam_view drifts and lifts that camera for 1500 ms, then replaces it through
// trackcam_for_fincam with a follow Trackcam, unless a network game holds the finish view. Course
// Trackcams are set up by trackcam_params, which converts file units, keeps the loaded values for
// trackcam_reset and adds the camera to trackcam_list. trackcam_view then drives the chase
// behaviour (through chasecam_view), the follow behaviour (an orbiting, swinging offset), or the
// fixed and pan behaviours (the camera's own movement, with pan also zooming toward and aiming at
// the tank).
constexpr int32_t FINCAM_DRIFT_MS = 1500;
// Cap on the fin_cam's rise speed. Rising by 4 a frame from 0, it reaches the cap on the 66th
// frame.
constexpr int32_t FINCAM_MAX_RISE = 262;
// Given to network battle Trackcams that have no range. It is 50 in the × 1024 scale that ":range"
// uses.
constexpr int32_t NET_BATTLE_RANGE = 51200;

// Values read from a world file are held within 32 bits (a number out of range or not a number
// never reaches the integer conversion).
int32_t held(double v) {
  // Only NaN fails v == v, and it becomes 0.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
int32_t held(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Speeds read in units per second, stored so that a step is speed x frame >> 8.
int32_t speed_from(float units_per_second) {
  // Ten units a second gives 2621. step_of at 20 ms then gives 2621 × 20 >> 8 = 204, about 0.2 of
  // a 1024-unit whole.
  return held(static_cast<double>(units_per_second) * 1024.0 * 256.0 / 1000.0);
}
int32_t units_from(float units) { return held(static_cast<double>(units) * 1024.0); }
// Truncates before scaling, so 2.7 becomes 2048.
int32_t whole_units_from(float units) { return held(std::trunc(static_cast<double>(units)) * 1024.0); }
int32_t step_of(int32_t speed) { return held((static_cast<int64_t>(speed) * game_frame_ms) >> 8); }

// Reads a key in its two spellings (":range" and ":Range").
bool find_key(sParamBlock *block, const char *key) {
  // The key as given is tried first. The copy is cut at 31 characters, and only its second
  // character is capitalised, so ":range" is retried as ":Range".
  if (param_find_key(block, key)) return true;
  char capital[32];
  int i = 0;
  for (; key[i] && i < 31; i++) capital[i] = key[i];
  capital[i] = 0;
  if (capital[1] >= 'a' && capital[1] <= 'z') capital[1] = static_cast<char>(capital[1] - 'a' + 'A');
  return param_find_key(block, capital) != 0;
}
// Returns false and leaves out untouched when the key is missing in both spellings.
bool read_float(sParamBlock *block, const char *key, float *out) {
  if (!find_key(block, key)) return false;
  param_read_float(block, out);
  return true;
}
void read_byte(sParamBlock *block, const char *key, uint8_t *out) {
  if (find_key(block, key)) param_read_byte(block, out);
}

// A speed decays toward 0 by mul x frame >> shift, never past it.
void decelerate(int32_t *speed, uint8_t mul, uint8_t shf) {
  // The shift is masked to 0..31. With mul 1, shf 2 and 20 ms, d is 5, so a speed of 12 goes 7, 2,
  // 0. If d is 0, the speed stays as it is.
  int32_t d = static_cast<int32_t>((static_cast<int64_t>(mul) * game_frame_ms) >> (shf & 31));
  if (*speed > 0)
    *speed = *speed > d ? *speed - d : 0;
  else if (*speed < 0)
    *speed = *speed < -d ? *speed + d : 0;
}

// One swinging length of a follow offset: it moves at its speed; past its range the speed is
// brought through 0 to the opposite of the speed it had, and the distance count restarts.
void resize_step(sTrackcamResize *r, int32_t *value) {
  // A stopped length that is not reversing does nothing.
  if (r->speed == 0 && !r->reversing) return;
  int32_t step = step_of(r->speed);
  *value = wrap::sub(*value, step);
  // Distance counts the size of each step, whichever way it goes.
  r->distance = held(static_cast<int64_t>(r->distance) + (step < 0 ? -static_cast<int64_t>(step) : step));
  if (!r->reversing && r->distance > r->range) r->reversing = 1;
  if (!r->reversing) return;
  // The reversal aims at minus the speed the leg started with, moving at least 1 a frame. With
  // heading 2621 and d 5, that takes 1049 frames, and the value keeps moving throughout.
  int32_t target = held(-static_cast<int64_t>(r->heading));
  int32_t d =
      static_cast<int32_t>((static_cast<int64_t>(r->decel_mul) * game_frame_ms) >> (r->decel_shf & 31));
  if (d <= 0) d = 1;  // a zero step would never turn
  int64_t speed = r->speed;
  speed = speed > target ? (speed - d <= target ? target : speed - d)
                         : (speed + d >= target ? target : speed + d);
  r->speed = static_cast<int32_t>(speed);
  // On reaching the opposite speed, a new leg starts with its count at 0.
  if (r->speed == target) {
    r->heading = target;
    r->reversing = 0;
    r->distance = 0;
  }
}

void resize_reset(sTrackcamResize *r) {
  // The loaded speed is both the start speed and the heading of the first leg.
  r->speed = r->loaded;
  r->heading = r->loaded;
  r->distance = 0;
  r->reversing = 0;
}

// The fixed and pan cameras' own movement along their axes.
void trackcam_move(sTrackcamData *t) {
  sVector &s = t->move_speed;
  if (s.x == 0 && s.y == 0 && s.z == 0) return;
  sVector turned;
  // move_speed is in the camera's axes and is turned into world axes by its matrix.
  fix_mat_mul_vec(&s, &turned, &t->chase.cam.kv.world.matrix);
  sVector step = {step_of(turned.x), step_of(turned.y), step_of(turned.z)};
  t->moving.x = wrap::add(t->moving.x, step.x);
  t->moving.y = wrap::add(t->moving.y, step.y);
  t->moving.z = wrap::add(t->moving.z, step.z);
  t->move_dist = held(static_cast<int64_t>(t->move_dist) + approx_length(&step));
  // Past max_move_dist, each component decays toward 0 by the slow damp, never past it.
  if (t->move_dist > t->max_move_dist) {
    decelerate(&s.x, t->move_slow_mul, t->move_slow_shf);
    decelerate(&s.y, t->move_slow_mul, t->move_slow_shf);
    decelerate(&s.z, t->move_slow_mul, t->move_slow_shf);
  }
}

// The pan camera's approach to the tank on x and z.
void trackcam_zoom(sTrackcamData *t, const sVector &tank) {
  if (t->zoom_speed == 0) return;
  sVector dir = {wrap::sub(tank.x, t->moving.x), 0, wrap::sub(tank.z, t->moving.z)};
  // A tank straight above or below gives no direction to normalise.
  if (dir.x == 0 && dir.z == 0) return;
  fix_normalise(&dir);
  int64_t k = static_cast<int64_t>(game_frame_ms) * t->zoom_speed;
  // The normalised direction is scaled by frame time and zoom_speed, then shifted down 20 bits.
  sVector step = {held((dir.x * k) >> 20), 0, held((dir.z * k) >> 20)};
  t->moving.x = wrap::add(t->moving.x, step.x);
  t->moving.z = wrap::add(t->moving.z, step.z);
  t->zoom_dist = held(static_cast<int64_t>(t->zoom_dist) + approx_length(&step));
  if (t->zoom_dist > t->max_zoom_dist) decelerate(&t->zoom_speed, t->zoom_slow_mul, t->zoom_slow_shf);
}

// A network race keeps the finish view until its results phase has begun; the host of a network
// battle keeps it while its battle is over.
bool fincam_network_hold() {
  if (game_mode == GAME_MODE_NET_RACE) return net_results_phase == 0;
  if (game_mode == GAME_MODE_NET_BATTLE) return net_is_host && net_battle_state >= NET_BATTLE_OVER;
  return false;
}

}  // namespace

// ---- fin_cam --------------------------------------------------------------------------------

uint32_t fincam_start(uint32_t tank, int viewport) {
  sVector tank_pos;
  const sWorldData *tw = camera_tank_world(tank, &tank_pos);
  // The viewport must index viewport_cameras, so only 0 or 1 is accepted.
  if (!tw || viewport < 0 || viewport > 1) return 0;
  sVector pos = tank_pos;
  sMatrix m = tw->matrix;
  uint32_t old = viewport_cameras[viewport];
  // With no old camera, the fin_cam starts at the tank with its matrix.
  if (const sCameraData *oc = camera_data(old)) {
    pos = {oc->kv.world.base.x, oc->kv.world.base.y, oc->kv.world.base.z};
    bool first_person =
        object_is_a(old, chasecam_class) && chasecam_data(old)->view_mode == CHASE_FIRST_PERSON;
    if (!first_person) {
      m = oc->kv.world.matrix;
    } else {
      // The first-person eye lies inside the hull, and the tank that drives on after the line
      // (the takeover tank) is drawn: the drift starts from the near chase view behind it.
      sVector behind;
      // The position is moved to the near chase spot behind the tank, and the matrix stays the
      // tank's own.
      fix_mat_mul_vec(&camera_params.std_disp, &behind, &tw->matrix);
      pos = {wrap::add(tank_pos.x, behind.x), wrap::add(tank_pos.y, behind.y),
             wrap::add(tank_pos.z, behind.z)};
    }
  }
  // The old camera is read before this call, which kills it.
  uint32_t id = camera_replace(fincam_class, viewport);
  sFincamData *f = fincam_data(id);
  if (!f) return 0;
  f->cam.kv.world.base.x = pos.x;
  f->cam.kv.world.base.y = pos.y;
  f->cam.kv.world.base.z = pos.z;
  f->cam.kv.world.matrix = m;
  const sKvWorldData *kv = kvworld_data(tank);
  // The camera keeps 1/64 of the tank's x and z velocity and starts with no vertical speed.
  f->cam.kv.velocity = {kv->velocity.x / 64, 0, kv->velocity.z / 64};
  return id;
}

int fincam_view(uint32_t id, intptr_t tank_arg, intptr_t) {
  uint32_t tank = static_cast<uint32_t>(tank_arg);
  sFincamData *f = fincam_data(id);
  if (!f) return 0;
  f->time += game_frame_ms;
  int viewport = camera_tank_viewport(tank);
  if (f->time < FINCAM_DRIFT_MS) {
    sVector &v = f->cam.kv.velocity;
    // Horizontal drift fades while the rise grows by 4 a frame. At the cap of 262, a 20 ms frame
    // lifts the camera by 20.
    fix_damp(&v.x, sDamp{1, 1, 8});
    fix_damp(&v.z, sDamp{1, 1, 8});
    v.y += 4;
    if (v.y > FINCAM_MAX_RISE) v.y = FINCAM_MAX_RISE;
    sBaseData &b = f->cam.kv.world.base;
    b.x = wrap::add(b.x, step_of(v.x));
    b.y = wrap::add(b.y, step_of(v.y));
    b.z = wrap::add(b.z, step_of(v.z));
    sVector eye = {b.x, b.y, b.z};
    sMatrix m = f->cam.kv.world.matrix;
    // The listener is not moved during the drift.
    camera_set_view(id, viewport, &eye, &m, 0);
  } else if (!fincam_network_hold()) {
    // After the drift a held view gets no camera_set_view, so the last view stands. Otherwise the
    // fin_cam is replaced in its own viewport.
    trackcam_for_fincam(tank, f->cam.viewport);
  }
  return static_cast<int>(id);
}

// ---- Trackcam -------------------------------------------------------------------------------

uint32_t trackcam_for_fincam(uint32_t tank, int viewport) {
  sVector pos;
  const sWorldData *w = camera_tank_world(tank, &pos);
  if (!w) return 0;
  uint32_t id = camera_replace(trackcam_class, viewport);
  sTrackcamData *t = trackcam_data(id);
  if (!t) return 0;
  t->behaviour = TRACKCAM_FOLLOW;
  sVector offset;
  // In single races and championships, the standard offset is mirrored in front of the tank and
  // turned by its matrix. With {0, 2200, -9000} this is 9000 ahead at height 2200. Other modes get
  // a fixed offset and orbit speeds.
  if (game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE) {
    // In front of the tank, looking back at it.
    sVector front = {camera_params.std_disp.x, 0, -camera_params.std_disp.z};
    fix_mat_mul_vec(&front, &offset, &w->matrix);
    offset.y = camera_params.std_disp.y;
  } else {
    offset = {0, 1536, 5120};
    t->yaw_speed = 3727;
    t->pitch_speed = 465;
  }
  t->chase.offset = offset;
  // The saved offset and the home position let trackcam_reset put the camera back.
  t->saved_offset = offset;
  t->home = t->moving = pos;
  t->chase.cam.kv.world.base.x = pos.x;
  t->chase.cam.kv.world.base.y = pos.y;
  t->chase.cam.kv.world.base.z = pos.z;
  return id;
}

int trackcam_init(uint32_t id, intptr_t, intptr_t) {
  super_call(trackcam_class->parent, id);
  sTrackcamData *t = trackcam_data(id);
  // The parent's init runs first; then the standard offset is the default until params replace it.
  if (t) t->saved_offset = t->chase.offset = camera_params.std_disp;
  return static_cast<int>(id);
}

int trackcam_params(uint32_t id, intptr_t block_arg, intptr_t) {
  super_call1(trackcam_class->parent, id, block_arg);
  sTrackcamData *t = trackcam_data(id);
  sParamBlock *block = msg_ptr<sParamBlock>(block_arg);
  if (!t || !block) return static_cast<int>(id);
  int32_t range = 0;
  if (find_key(block, ":range") && param_read_int(block, &range))
    t->range = held(static_cast<int64_t>(range) * 1024);
  if (find_key(block, ":fixed_cam")) t->behaviour = TRACKCAM_FIXED;
  if (find_key(block, ":pan_cam")) t->behaviour = TRACKCAM_PAN;
  if (find_key(block, ":follow_cam")) t->behaviour = TRACKCAM_FOLLOW;
  // The behaviour keys are read in this order, so the last one present wins. A block with
  // ":pan_cam" and ":follow_cam" gives follow, and ":chase_cam" gives 0.
  if (find_key(block, ":chase_cam")) t->behaviour = 0;
  float f = 0;
  if (read_float(block, ":x_move_speed", &f)) t->move_speed.x = speed_from(f);
  if (read_float(block, ":y_move_speed", &f)) t->move_speed.y = speed_from(f);
  if (read_float(block, ":z_move_speed", &f)) t->move_speed.z = speed_from(f);
  if (read_float(block, ":max_move_dist", &f)) t->max_move_dist = whole_units_from(f);
  read_byte(block, ":move_slow_mul", &t->move_slow_mul);
  read_byte(block, ":move_slow_shf", &t->move_slow_shf);
  if (read_float(block, ":zoom_speed", &f)) t->zoom_speed = speed_from(f);
  if (read_float(block, ":max_zoom_dist", &f)) t->max_zoom_dist = whole_units_from(f);
  read_byte(block, ":zoom_slow_mul", &t->zoom_slow_mul);
  read_byte(block, ":zoom_slow_shf", &t->zoom_slow_shf);
  // The displacement takes three floats in x, y, z order, each × 1024.
  if (find_key(block, ":disp")) {
    float x = 0, y = 0, z = 0;
    param_read_float(block, &x);
    param_read_float(block, &y);
    param_read_float(block, &z);
    t->chase.offset = {units_from(x), units_from(y), units_from(z)};
  }
  int32_t deg = 0;
  if (find_key(block, ":y_rotspeed") && param_read_int(block, &deg))
    t->yaw_speed = held(static_cast<int64_t>(deg) * 182 * 256 / 1000);
  if (find_key(block, ":x_rotspeed") && param_read_int(block, &deg))
    t->pitch_speed = held(static_cast<int64_t>(deg) * 182 * 256 / 1000);
  if (read_float(block, ":z_resize_speed", &f)) t->resize_z.loaded = speed_from(f);
  if (read_float(block, ":y_resize_speed", &f)) t->resize_y.loaded = speed_from(f);
  read_byte(block, ":z_decel_mul", &t->resize_z.decel_mul);
  read_byte(block, ":z_decel_shf", &t->resize_z.decel_shf);
  read_byte(block, ":y_decel_mul", &t->resize_y.decel_mul);
  read_byte(block, ":y_decel_shf", &t->resize_y.decel_shf);
  if (read_float(block, ":z_resize_range", &f)) t->resize_z.range = units_from(f);
  if (read_float(block, ":y_resize_range", &f)) t->resize_y.range = units_from(f);

  // The loaded values are captured after all reads, so trackcam_reset restores the file's values.
  t->move_loaded = t->move_speed;
  t->zoom_loaded = t->zoom_speed;
  t->saved_offset = t->chase.offset;
  resize_reset(&t->resize_z);
  resize_reset(&t->resize_y);
  const sBaseData &b = t->chase.cam.kv.world.base;
  t->home = t->moving = {b.x, b.y, b.z};
  // Added at most once, and skipped while there is no list.
  if (trackcam_list) list_add_unique(id, trackcam_list);
  // Network battles override the keys: every Trackcam pans, and one without a range gets the
  // default.
  if (game_mode == GAME_MODE_NET_BATTLE) {
    t->behaviour = TRACKCAM_PAN;
    if (t->range == 0) t->range = NET_BATTLE_RANGE;
  }
  return static_cast<int>(id);
}

void trackcam_reset(uint32_t camera) {
  sTrackcamData *t = trackcam_data(camera);
  // Ids that are not Trackcams are ignored.
  if (!t || !object_is_a(camera, trackcam_class)) return;
  t->move_speed = t->move_loaded;
  t->zoom_speed = t->zoom_loaded;
  t->move_dist = t->zoom_dist = 0;
  resize_reset(&t->resize_z);
  resize_reset(&t->resize_y);
  t->moving = t->home;
  t->chase.offset = t->saved_offset;
}

int trackcam_view(uint32_t id, intptr_t tank_arg, intptr_t) {
  uint32_t tank = static_cast<uint32_t>(tank_arg);
  sTrackcamData *t = trackcam_data(id);
  sVector pos;
  if (!t || !camera_tank_world(tank, &pos)) return 0;
  // Behaviour 0 is run by chasecam_view on the same id.
  if (t->behaviour == 0) return chasecam_view(id, tank_arg, 0);
  // In demo mode the view always goes to viewport 0.
  int viewport = demo_mode ? 0 : camera_tank_viewport(tank);
  sMatrix m = t->chase.cam.kv.world.matrix;
  sVector eye;
  // Follow is tested first. The offset orbits by the yaw and pitch steps and then swings in z and
  // y, and the camera looks back along it at the tank.
  if (t->behaviour & TRACKCAM_FOLLOW) {
    sVector &o = t->chase.offset;
    fix_rotate_y(&o, &o, step_of(t->yaw_speed));
    fix_rotate_x(&o, &o, step_of(t->pitch_speed));
    resize_step(&t->resize_z, &o.z);
    resize_step(&t->resize_y, &o.y);
    eye = {wrap::add(pos.x, o.x), wrap::add(pos.y, o.y), wrap::add(pos.z, o.z)};
    sVector look = {wrap::neg(o.x), wrap::neg(o.y), wrap::neg(o.z)};
    fix_look_at(&look, &m);
  } else {
    // Fixed and pan cameras both move. Only pan zooms and re-aims; fixed keeps its stored matrix.
    trackcam_move(t);
    if (t->behaviour & TRACKCAM_PAN) {
      trackcam_zoom(t, pos);
      sVector look = {wrap::sub(pos.x, t->moving.x), wrap::sub(pos.y, t->moving.y),
                      wrap::sub(pos.z, t->moving.z)};
      fix_look_at(&look, &m);
    }
    eye = t->moving;
  }
  // The matrix carries the eye as its translation, and this view also moves the listener.
  m.trans = eye;
  camera_set_view(id, viewport, &eye, &m, 1);
  return static_cast<int>(id);
}
