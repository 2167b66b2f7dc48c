// Shared inside the cameras: the tank values they read and small helpers of the camera files.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "game/camera.h"

// The tank's physics position (the first-person eye hangs off it).
void camera_tank_phys_pos(uint32_t tank, sVector *out);
// 1 while the tank's turbo burns (the chase distance then stays where it is).
int camera_tank_turbo_on(uint32_t tank);
// The viewport that shows the tank: 1 for player 2's tank, else 0.
int camera_tank_viewport(uint32_t tank);

// 1 while player 1's action is held (its key, or its joystick button while the joystick is on).
int camera_action_down(int action);
// A new camera of the class for the viewport: the viewport's old camera gets MSG_KILL and the new
// one takes its place. 0 when no object could be made.
uint32_t camera_replace(sClass *cls, int viewport);
// Stores the view in the camera (its position and matrix), hands it to the renderer and, for
// viewport 0 and when asked, moves the sound listener.
void camera_set_view(uint32_t camera, int viewport, const sVector *eye, const sMatrix *m, int listener);
// The tank's position and matrix (null when it has no world data).
const sWorldData *camera_tank_world(uint32_t tank, sVector *position);

inline sCameraData *camera_data(uint32_t id) { return static_cast<sCameraData *>(object_data(id)); }
inline sChasecamData *chasecam_data(uint32_t id) { return static_cast<sChasecamData *>(object_data(id)); }
inline sStartcamData *startcam_data(uint32_t id) { return static_cast<sStartcamData *>(object_data(id)); }
inline sFincamData *fincam_data(uint32_t id) { return static_cast<sFincamData *>(object_data(id)); }
inline sTrackcamData *trackcam_data(uint32_t id) { return static_cast<sTrackcamData *>(object_data(id)); }
