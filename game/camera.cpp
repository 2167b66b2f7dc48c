// Cameras: the five classes, the shake, camera replacement and the television choice among the
// course's Trackcams.
#include "game/camera.h"

#include "core/base/fatal.h"
#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/camera_local.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "graphics/particle.h"
#include "graphics/render.h"

// ---- camera state ---------------------------------------------------------------------------
sClass *chasecam_class;
// Each class pointer is set by its register function below and stays null until that runs.
sClass *startcam_class;
sClass *fincam_class;
sClass *trackcam_class;
// camera_replace fills these slots and sends the slot's previous camera MSG_KILL.
uint32_t viewport_cameras[2];
// Made once by register_trackcam_class and kept across later registrations; select_tv_camera and
// camera_covering_point walk it.
sList *trackcam_list;
uint32_t tv_current_camera;
uint32_t tv_view_camera;
uint32_t tv_view_tank;
uint32_t tv_candidate_tank;
// Compared with wrap::sub against clock_total_ms, so a wrapped clock still gives a small
// difference.
int32_t tv_view_switch_time;

namespace {

// Matches the modulo 9 in the random draw of select_tv_camera, so every drawn index can name a
// candidate slot.
constexpr int TV_MAX_CANDIDATES = 9;
constexpr int32_t TV_KEEP_MS = 10000;   // a single-tank camera stays chosen this long
constexpr int32_t TV_SWITCH_MS = 3000;  // the after-death view changes at most this often
// With fewer than nine candidates some draws miss; with 2 candidates each draw hits with chance
// 2/9, and after 201 misses the choice falls back to the best camera.
constexpr int TV_RANDOM_DRAWS = 201;

sClass *camera_class;

int camera_params_handler(uint32_t id, intptr_t block, intptr_t);

}  // namespace

// ---- registration ---------------------------------------------------------------------------

void register_camera_class() {
  // The instance size given here is the whole sCameraData; the parent is KvWorld.
  camera_class = class_create_game("Camera", static_cast<int32_t>(sizeof(sCameraData)),
                                   class_parent("Camera", "KvWorld"));
  class_add_method(camera_class, MSG_PARAMS, 2, camera_params_handler);
}

void register_chasecam_class() {
  chasecam_class = class_create_game("Chasecam", static_cast<int32_t>(sizeof(sChasecamData)),
                                     class_parent("Chasecam", "Camera"));
  class_add_method(chasecam_class, MSG_CAMERA_VIEW, 2, chasecam_view);
}

void register_startcam_class() {
  startcam_class = class_create_game("Startcam", static_cast<int32_t>(sizeof(sStartcamData)),
                                     class_parent("Startcam", "Chasecam"));
  class_add_method(startcam_class, MSG_CAMERA_VIEW, 2, startcam_view);
}

void register_fincam_class() {
  fincam_class = class_create_game("fin_cam", static_cast<int32_t>(sizeof(sFincamData)),
                                   class_parent("fin_cam", "Camera"));
  class_add_method(fincam_class, MSG_CAMERA_VIEW, 2, fincam_view);
}

void register_trackcam_class() {
  trackcam_class = class_create_game("Trackcam", static_cast<int32_t>(sizeof(sTrackcamData)),
                                     class_parent("Trackcam", "Chasecam"));
  class_add_method(trackcam_class, MSG_CAMERA_VIEW, 2, trackcam_view);
  class_add_method(trackcam_class, MSG_PARAMS, 2, trackcam_params);
  class_add_method(trackcam_class, MSG_INIT, 1, trackcam_init);
  // Only created when absent, so registering again keeps the list and the Trackcams in it.
  if (!trackcam_list) trackcam_list = list_new();
  if (!trackcam_list) fatal_error("Trackcam: out of memory");
}

namespace {

// Cameras are not drawn and get no MSG_UPDATE: a camera read from a world file leaves the draw
// list and deactivates itself once its parent has read the common keys.
int camera_params_handler(uint32_t id, intptr_t block, intptr_t) {
  // The parent handler runs first, so the common keys are read before the camera leaves the draw
  // list.
  super_call1(camera_class->parent, id, block);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  world_schedule_deactivate(id);
  return static_cast<int>(id);
}

}  // namespace

// ---- helpers --------------------------------------------------------------------------------

int32_t camera_wrap_angle(int32_t d) {
  while (d > 32760) d -= 65520;
  while (d < -32760) d += 65520;
  // Example: 40000 loses one 65520 and becomes -25520; any value already within ±32760 comes back
  // unchanged.
  return d;
}

int camera_action_down(int action) {
  // Slot 0 and anything at or past CONTROLS_SLOTS count as never held.
  if (action <= 0 || action >= CONTROLS_SLOTS) return 0;
  if (input_key_state(controls_keys[action])) return 1;
  int32_t button = controls_buttons[action];
  // A joystick button counts only when joysticks are enabled and the slot has a nonzero button.
  return controls_config.use_joystick && button && input_key_state(button);
}

uint32_t camera_replace(sClass *cls, int viewport) {
  // Bad viewports or a null class return 0 and leave the viewport's current camera in place.
  if (viewport < 0 || viewport > 1 || !cls) return 0;
  uint32_t id = new_object(cls);
  if (!id) return 0;
  sCameraData *c = camera_data(id);
  if (c) c->viewport = static_cast<uint8_t>(viewport);
  // The old camera is killed only after the new one exists, so a failed creation never leaves the
  // viewport without a camera.
  if (viewport_cameras[viewport]) msg_send(viewport_cameras[viewport], MSG_KILL);
  viewport_cameras[viewport] = id;
  return id;
}

void camera_set_view(uint32_t camera, int viewport, const sVector *eye, const sMatrix *m, int listener) {
  sCameraData *c = camera_data(camera);
  // A Trackcam keeps the place and orientation the course gave it: they are its home and the
  // axes its own movement follows.
  if (c && !object_is_a(camera, trackcam_class)) {
    c->kv.world.base.x = eye->x;
    c->kv.world.base.y = eye->y;
    c->kv.world.base.z = eye->z;
    c->kv.world.matrix = *m;
    // The matrix's translation is overwritten with the eye, so the stored place and matrix agree.
    c->kv.world.matrix.trans = *eye;
  }
  // The renderer gets the view for every camera, Trackcams included.
  set_view_camera(viewport, eye, m);
  // Only viewport 0 may move the sound listener.
  if (listener && viewport == 0) sound_set_listener(m, eye, 0);
}

const sWorldData *camera_tank_world(uint32_t tank, sVector *position) {
  const sWorldData *w = world_data(tank);
  if (!w) return nullptr;
  // The position is written only when the tank has world data; otherwise it is left untouched.
  if (position) *position = {w->base.x, w->base.y, w->base.z};
  return w;
}

// Tank 0 never matches, so a missing second player leaves every tank on viewport 0.
int camera_tank_viewport(uint32_t tank) { return tank && tank == player_tanks[1] ? 1 : 0; }

// ---- shake ----------------------------------------------------------------------------------

void camera_start_shake(uint32_t camera, int32_t time_ms, int32_t amount) {
  sCameraData *c = camera_data(camera);
  if (!c) return;
  if (time_ms > 32767) time_ms = 32767;
  // Clamped to 0..32767 so the value fits shake_time's int16_t.
  if (time_ms < 0) time_ms = 0;
  c->shake_amount = amount;
  c->shake_time = static_cast<int16_t>(time_ms);
  // Example: 5000 ms gives a total of 2000, so the envelope stays at its peak until 2000 ms
  // remain.
  c->shake_total = static_cast<int16_t>(time_ms < 2000 ? time_ms : 2000);
}

// The envelope falls linearly from the peak to 0 over the last shake_total ms; once the time has
// run out the shake waits for the offset to cross zero, so it never stops off-centre.
void camera_update_shake(uint32_t camera) {
  sCameraData *c = camera_data(camera);
  if (!c || c->shake_time == 0) return;
  int32_t frame = game_frame_ms;
  // A zero total is read as 1 to avoid dividing by zero.
  int32_t total = c->shake_total > 0 ? c->shake_total : 1;
  // Example: 500 ms left of a 2000 ms total gives 256, so the limit is a quarter of shake_amount.
  int32_t envelope = c->shake_time * 1024 / total;
  if (envelope > 1024) envelope = 1024;
  int32_t limit = static_cast<int32_t>((static_cast<int64_t>(envelope) * c->shake_amount) >> 10);
  // Counting down stops at 1, never 0; only a zero crossing below ends the shake.
  if (c->shake_time != 1) {
    int32_t t = c->shake_time - frame;
    c->shake_time = static_cast<int16_t>(t < 1 ? 1 : t);
  }
  if (c->shake_rising) {
    // Example with a 16 ms frame: speed jumps by 4096 and is capped at 3000, then the offset moves
    // by 16*3000>>8 = 187.
    c->shake_speed += frame * 256;
    if (c->shake_speed > 3000) c->shake_speed = 3000;
    c->shake_offset += (frame * c->shake_speed) >> 8;
    if (c->shake_offset > 0) {
      c->shake_rising = 0;
      if (c->shake_time == 1) c->shake_time = 0, c->shake_offset = 0, c->shake_speed = 0;
    }
  } else {
    c->shake_speed -= frame * 256;
    if (c->shake_speed < -3000) c->shake_speed = -3000;
    c->shake_offset += (frame * c->shake_speed) >> 8;
    if (c->shake_offset < 0) {
      c->shake_rising = 1;
      if (c->shake_time == 1) c->shake_time = 0, c->shake_offset = 0, c->shake_speed = 0;
    }
  }
  // A negative amount still gives a symmetric clamp.
  if (limit < 0) limit = -limit;
  if (c->shake_offset > limit) c->shake_offset = limit;
  if (c->shake_offset < -limit) c->shake_offset = -limit;
}

// ---- television choice ----------------------------------------------------------------------

uint32_t camera_covering_point(const sVector *point) {
  // A null list or point means no camera covers it.
  if (!trackcam_list || !point) return 0;
  uint32_t best = 0;
  int32_t best_dist = 0;
  for (sListNode *n = trackcam_list->next; n != trackcam_list; n = n->next) {
    uint32_t id = static_cast<uint32_t>(n->data);
    const sTrackcamData *t = trackcam_data(id);
    if (!t) continue;
    const sBaseData &b = t->chase.cam.kv.world.base;
    sVector pos = {b.x, b.y, b.z};
    // The cheap per-axis square test rejects most cameras before the distance is computed.
    if (wrap::abs64(wrap::sub(point->x, pos.x)) >= t->range ||
        wrap::abs64(wrap::sub(point->y, pos.y)) >= t->range ||
        wrap::abs64(wrap::sub(point->z, pos.z)) >= t->range)
      continue;
    sVector diff;
    int32_t d = fix_dist_3d(&pos, point, &diff);
    // Ties keep the camera found earlier in the list.
    if (!best || d < best_dist) best = id, best_dist = d;
  }
  return best;
}

uint32_t select_tv_camera(uint32_t current) {
  if (!trackcam_list) return 0;
  uint32_t best = 0;
  int best_count = 0;
  // Cameras that cover exactly one tank, with that tank. At most nine are kept: more would not
  // fit the nine-way random draw below.
  uint32_t cand_camera[TV_MAX_CANDIDATES], cand_tank[TV_MAX_CANDIDATES];
  int candidates = 0;
  for (sListNode *n = trackcam_list->next; n != trackcam_list; n = n->next) {
    uint32_t id = static_cast<uint32_t>(n->data);
    const sTrackcamData *t = trackcam_data(id);
    if (!t) continue;
    const sBaseData &b = t->chase.cam.kv.world.base;
    int count = 0;
    uint32_t last = 0;
    // Only x and z are tested here, unlike camera_covering_point, which also tests y.
    for (uint32_t tank : race_tanks) {
      const sWorldData *w = tank ? world_data(tank) : nullptr;
      if (!w) continue;
      if (wrap::abs64(wrap::sub(w->base.x, b.x)) < t->range &&
          wrap::abs64(wrap::sub(w->base.z, b.z)) < t->range)
        count++, last = tank;
    }
    // Strictly more wins, so among equal counts the earliest camera stays best; tv_candidate_tank
    // becomes the last tank it covered.
    if (count > best_count) {
      best = id;
      best_count = count;
      tv_candidate_tank = last;
    }
    if (count == 1 && candidates < TV_MAX_CANDIDATES) {
      cand_camera[candidates] = id;
      cand_tank[candidates] = last;
      candidates++;
    }
  }
  // The random choice is made only when the best camera covers exactly one tank.
  if (best_count != 1 || candidates == 0) return best;
  for (int i = 0; i < candidates; i++) {
    // The current camera is kept while it still covers one tank and fewer than 10 s have passed
    // since the last switch.
    if (cand_camera[i] == current && wrap::sub(clock_total_ms, tv_view_switch_time) < TV_KEEP_MS) {
      tv_candidate_tank = cand_tank[i];
      return current;
    }
  }
  for (int draw = 0; draw < TV_RANDOM_DRAWS; draw++) {
    // An index at or past the candidate count is a miss, and another draw follows.
    int i = static_cast<int>((game_random() >> 4) % TV_MAX_CANDIDATES);
    if (i < candidates) {
      tv_candidate_tank = cand_tank[i];
      return cand_camera[i];
    }
  }
  return best;
}

void update_tv_view() {
  // A new choice is tried only after more than 3 s since the last switch.
  if (wrap::sub(clock_total_ms, tv_view_switch_time) > TV_SWITCH_MS) {
    uint32_t chosen = select_tv_camera(tv_view_camera);
    if (chosen && chosen != tv_view_camera) {
      // Saved before the new camera is sent its view, which moves view_camera_pos.
      const sVector before = view_camera_pos[0];
      tv_view_camera = chosen;
      tv_view_tank = tv_candidate_tank;
      tv_view_switch_time = clock_total_ms;
      // Send the view first so the drops move by the whole jump of the camera.
      msg_send1(tv_view_camera, MSG_CAMERA_VIEW, tv_view_tank);
      camera_cut_weather(0, &before);
      return;
    }
  }
  // Without a switch, the current camera is re-aimed each call.
  if (tv_view_camera) msg_send1(tv_view_camera, MSG_CAMERA_VIEW, tv_view_tank);
}

void camera_cut_weather(int view, const sVector *before) {
  // With no weather, a null position or a view outside the renderer's views, nothing moves.
  if (!weather_kind || !before || view < 0 || view >= RENDER_VIEWS) return;
  const sVector &now = view_camera_pos[view];
  // The renderer holds positions in eighths of world units' worth (world >> 3).
  const sVector jump = {wrap::shl(wrap::sub(now.x, before->x), 3), wrap::shl(wrap::sub(now.y, before->y), 3),
                        wrap::shl(wrap::sub(now.z, before->z), 3)};
  move_weather(view, &jump);
}

void camera_tv_reset() {
  tv_current_camera = 0;
  tv_view_camera = 0;
  tv_view_tank = 0;
  tv_candidate_tank = 0;
  tv_view_switch_time = 0;
}
