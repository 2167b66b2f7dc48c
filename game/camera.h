// Cameras: the objects that decide what each viewport shows. Every race frame sends a viewport's
// camera MSG_CAMERA_VIEW with the object it follows; the camera computes the eye and orientation,
// hands them to the renderer and, for viewport 0, moves the sound listener. Startcam swoops in at
// the start and hands over to the Chasecam (three views and look-back); fin_cam drifts after the
// finish or death, then a follow Trackcam takes over; Trackcams placed by the course serve the
// television views.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"
#include "game/kvworld.h"

// The "camera" tuning of obparams.dat with its built-in defaults (the object-parameter reader
// fills it; the cameras only read it). Angles in 16-bit units, offsets in world units x 1024.
struct sCameraParams {
  sVector std_disp;                 // near chase offset (x, 2200, -9000)
  sVector std_disp_far;             // far chase offset (x, 2200, -15000)
  sVector split_screen_disp;        // (0, 2200, -14000), not used by the cameras
  sVector split_screen_disp_far;    // (0, 2200, -24000), not used by the cameras
  sVector overhead_disp;            // overhead view offset (x, 6000, -20000)
  int32_t std_view_ang;             // -2184
  int32_t std_view_ang_far;         // -2548
  int32_t split_screen_view_ang;    // -1820
  int32_t split_scrn_view_ang_far;  // -1820
  int32_t overhead_view_ang;        // -8190
  int32_t x_rotspeed;               // chase pitch lag speed (angle units per ms)
  int32_t y_rotspeed;               // chase yaw lag speed (angle units per ms)
  int32_t scale_yrotspd;            // divisor of the yaw lag; 0 = no lag
  sVector firstper_stdisp;          // first-person eye offset (0, 1500, 1000)
  sDamp firstpers_xdrag;            // first-person pitch lag
  sDamp firstpers_zdrag;            // first-person roll lag
};

// Camera's instance data (every camera begins with it).
struct sCameraData {
  sKvWorldData kv;
  sVector extra_offset;  // added to the first-person eye point
  int32_t shake_amount;  // peak shake offset
  int32_t shake_offset;  // current shake offset
  int32_t shake_speed;   // current shake speed
  int16_t shake_time;    // ms of shaking left; 1 = run out, waiting for a zero crossing; 0 = none
  int16_t shake_total;   // length of the shake, at most 2000
  uint8_t viewport;      // 0 or 1
  uint8_t shake_rising;  // the offset is moving up
};

// Chasecam's view modes.
constexpr int32_t CHASE_NEAR = 0;
constexpr int32_t CHASE_FAR = 1;
constexpr int32_t CHASE_FIRST_PERSON = 2;

// Chasecam's (and so Startcam's and Trackcam's) instance data.
struct sChasecamData {
  sCameraData cam;
  uint8_t look_back_latch;  // looking back now, or on the frame before
  uint8_t view_latch;       // the view key is held (one step per press)
  int32_t view_mode;        // CHASE_*
  sAngles angles;           // the lagged pitch, yaw, roll
  int32_t view_angle;       // the current downward view angle
  sVector offset;           // the eye offset behind the tank, in the camera's frame
  sAngles fp_angles;        // first-person pitch, yaw, roll
};

// Startcam's instance data: the swoop from behind or round the tank into the chase view.
struct sStartcamData {
  sChasecamData chase;
  int32_t start_pitch;
  int32_t swing_yaw;  // swings to the tank's yaw
  int32_t start_roll;
  sDamp swing_damp;
  sDamp dist_damp;
};

// fin_cam's instance data: a short drift after the finish or death.
struct sFincamData {
  sCameraData cam;
  int32_t time;  // ms since it started
};

// Trackcam behaviour flags (none: chase).
constexpr uint32_t TRACKCAM_FIXED = 1;
constexpr uint32_t TRACKCAM_PAN = 2;
constexpr uint32_t TRACKCAM_FOLLOW = 4;

// One swinging length of a follow Trackcam's offset (z or y).
struct sTrackcamResize {
  int32_t speed;     // current speed (units x 1024 x 256 / 1000 per ms)
  int32_t loaded;    // the speed as read
  int32_t heading;   // the speed it settled at last (loaded, then its negative in turn)
  int32_t range;     // distance after which it reverses
  int32_t distance;  // distance moved since the last reversal
  uint8_t decel_mul, decel_shf;
  uint8_t reversing;  // decelerating through 0
};

// Trackcam's instance data: a trackside camera placed by the course.
struct sTrackcamData {
  sChasecamData chase;
  uint32_t behaviour;  // TRACKCAM_*
  int32_t range;       // half-size of the covered square (world units x 1024)
  sVector move_speed, move_loaded;
  int32_t max_move_dist, move_dist;
  uint8_t move_slow_mul, move_slow_shf;
  uint8_t zoom_slow_mul, zoom_slow_shf;
  int32_t zoom_speed, zoom_loaded;
  int32_t max_zoom_dist, zoom_dist;
  int32_t yaw_speed, pitch_speed;  // follow: turning of the offset (angle x 256 per ms)
  sTrackcamResize resize_z, resize_y;
  sVector moving;        // the moving position
  sVector home;          // where the course put it
  sVector saved_offset;  // the offset as loaded
};

// ---- camera classes -------------------------------------------------------------------------
extern sClass *chasecam_class;
extern sClass *startcam_class;
extern sClass *fincam_class;
extern sClass *trackcam_class;

// ---- camera state ---------------------------------------------------------------------------
extern sCameraParams camera_params;   // the tuning above
extern uint32_t viewport_cameras[2];  // camera object of viewport 0 and 1 (0 = none)
extern sList *trackcam_list;          // every Trackcam of the course
extern uint32_t tv_current_camera;    // the television mode's camera (0 = none)
extern uint32_t tv_view_camera;       // the view after the player's death (0 = none)
extern uint32_t tv_view_tank;         // the tank that view follows
extern uint32_t tv_candidate_tank;    // the tank found by the last select_tv_camera
extern int32_t tv_view_switch_time;   // clock_total_ms of the last switch of view

// Wraps an angle difference into -32760..32760 (a full turn of 65520).
int32_t camera_wrap_angle(int32_t d);

// Handlers (registered by the register_*_class functions of game/classes.h).
int chasecam_view(uint32_t id, intptr_t tank, intptr_t);
int startcam_view(uint32_t id, intptr_t tank, intptr_t);
int fincam_view(uint32_t id, intptr_t tank, intptr_t);
int trackcam_view(uint32_t id, intptr_t tank, intptr_t);
int trackcam_params(uint32_t id, intptr_t block, intptr_t);
int trackcam_init(uint32_t id, intptr_t, intptr_t);

// Puts the built-in defaults into camera_params (start-up, before obparams.dat is read).
void camera_params_defaults();

// Creation: each makes the camera with new_object, sends the viewport's old camera MSG_KILL and
// stores the new id in viewport_cameras[viewport]; each returns the new camera's id (0: none).
uint32_t startcam_create(uint32_t tank, int viewport);
uint32_t create_chase_camera(uint32_t tank, int viewport, uint32_t previous);
uint32_t fincam_start(uint32_t tank, int viewport);
uint32_t trackcam_for_fincam(uint32_t tank, int viewport);

// Shake: starts a shake of the camera (time in ms, amount in angle units); one envelope step.
void camera_start_shake(uint32_t camera, int32_t time_ms, int32_t amount);
void camera_update_shake(uint32_t camera);

// The nearest Trackcam whose range square holds the point; 0 when none.
uint32_t camera_covering_point(const sVector *point);
// The Trackcam covering the most race tanks (sets tv_candidate_tank); 0 when none covers one.
uint32_t select_tv_camera(uint32_t current);
// The view after the player's death: switches camera at most every 3 s and points it.
void update_tv_view();
// A Trackcam's moves and offset back to their loaded state.
void trackcam_reset(uint32_t camera);
// A cut of the view's camera away from `before` (the view's camera position as view_camera_pos
// held it, renderer units): when there is weather, the view's drops (world units) move by the
// whole jump to where the camera is now, so rain and snow do not streak across the cut.
void camera_cut_weather(int view, const sVector *before);
// The television cameras' choice and the view after the player's death start afresh (with
// every course: the ids and the switch time belong to the course and its clock).
void camera_tv_reset();
