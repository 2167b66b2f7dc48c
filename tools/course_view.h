// A course in view, for the course renderer and the frame benchmark: the game's window and screen
// set up as the game does, then one course of an installation (geometry, background, shapes)
// loaded and the camera placed.
#pragma once
#include <string>

#include "core/fix.h"
#include "graphics/gfx.h"

// On england's south straight, 2 units up, looking along it and slightly down.
constexpr sVector COURSE_VIEW_CAMERA = {-4096, 2048, 0};
constexpr sAngles COURSE_VIEW_ANGLES = {0x300, 0xC000, 0};

// The memory pool, the video driver, the file layer, symbols and objects, and the game window
// for screen (kept as app_screen_config); false when the video driver does not start.
bool course_view_open_window(const sScreenConfig &screen);
// After gfx_setup: the display options and the view's projection as the game sets them.
void course_view_projection();
// Loads course (folder levels\<course>) of the installation folder and places the camera there:
// "" when it is in view, else what is missing.
std::string course_view_load(const char *install, const std::string &course, const sVector &camera,
                             const sAngles &angles);
