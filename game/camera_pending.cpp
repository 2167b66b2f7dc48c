// PENDING(cameras): the camera classes come with their instance data once KvWorld exists; until
// then no camera is created, every view stays where course loading put it and no Trackcam covers
// anything.
#include "game/camera.h"

uint32_t viewport_cameras[2];
sList *trackcam_list;
uint32_t tv_current_camera;
uint32_t tv_view_camera;
uint32_t tv_view_tank;
uint32_t tv_candidate_tank;
int32_t tv_view_switch_time;

uint32_t startcam_create(uint32_t, int) { return 0; }
uint32_t create_chase_camera(uint32_t, int, uint32_t) { return 0; }
uint32_t fincam_start(uint32_t, int) { return 0; }
uint32_t trackcam_for_fincam(uint32_t, int) { return 0; }
void camera_start_shake(uint32_t, int32_t, int32_t) {}
void camera_update_shake(uint32_t) {}
uint32_t camera_covering_point(const sVector *) { return 0; }
uint32_t select_tv_camera(uint32_t) { return 0; }
void update_tv_view() {}
void trackcam_reset(uint32_t) {}
