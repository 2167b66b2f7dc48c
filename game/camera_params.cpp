// The cameras' tuning with its built-in defaults; the object-parameter reader overwrites what
// obparams.dat gives.
#include "game/camera.h"

sCameraParams camera_params;

void camera_params_defaults() {
  camera_params = sCameraParams{};
  camera_params.std_disp = {0, 2200, -9000};
  camera_params.std_disp_far = {0, 2200, -15000};
  camera_params.split_screen_disp = {0, 2200, -14000};
  camera_params.split_screen_disp_far = {0, 2200, -24000};
  camera_params.overhead_disp = {0, 6000, -20000};
  camera_params.std_view_ang = -2184;
  camera_params.std_view_ang_far = -2548;
  camera_params.split_screen_view_ang = -1820;
  camera_params.split_scrn_view_ang_far = -1820;
  camera_params.overhead_view_ang = -8190;
  camera_params.firstper_stdisp = {0, 1500, 1000};
}

// The defaults are in place before anything reads the parameter file.
[[maybe_unused]] static const int camera_params_ready = (camera_params_defaults(), 1);
