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

// ---- camera state ---------------------------------------------------------------------------
extern sCameraParams camera_params;   // the tuning above
extern uint32_t viewport_cameras[2];  // camera object of viewport 0 and 1 (0 = none)
extern sList *trackcam_list;          // every Trackcam of the course
extern uint32_t tv_current_camera;    // the television mode's camera (0 = none)
extern uint32_t tv_view_camera;       // the view after the player's death (0 = none)
extern uint32_t tv_view_tank;         // the tank that view follows
extern uint32_t tv_candidate_tank;    // the tank found by the last select_tv_camera
extern int32_t tv_view_switch_time;   // clock_total_ms of the last switch of view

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
