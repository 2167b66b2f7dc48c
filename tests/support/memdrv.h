// Test support: a small memory graphics driver. It creates surfaces in CPU memory (format chosen
// by the test, matched with gfx_match_pixel_format), locks and unlocks them, keeps the scene,
// render-flag and filter state the screen API expects of a driver, and records every operation
// it receives so that tests can check what reached the driver.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/drv.h"

struct sMemCall {
  std::string op;             // the slot's name without "drv_" ("set_state", "blit_stretch", ...)
  std::vector<int64_t> args;  // its integer arguments in order; rectangles as x, y, width, height
};

// Every call received since the last memdrv_clear_calls, oldest first.
extern std::vector<sMemCall> memdrv_calls;
// The format code and layout of surfaces created from now on (default RGB 5-6-5).
extern uint32_t memdrv_format;
extern sChannelLayout memdrv_layout;
// When set, drv_lock fails (marking the descriptor failed).
extern int memdrv_fail_lock;

// Fills all 44 slots with the memory driver's operations.
void memdrv_install();
// Fills only the surface slots (create, destroy, lock, unlock), leaving the others as they are.
void memdrv_install_surfaces();
// Frees the driver parts that no surface destroy released (a fatal error inside a loader leaves
// them behind); their surfaces must be gone.
void memdrv_free_parts();
void memdrv_clear_calls();
// Number of recorded calls of an operation.
int memdrv_count(const std::string &op);
// The recorded calls of one operation, oldest first.
std::vector<sMemCall> memdrv_calls_of(const std::string &op);
// The pixels and pitch of a level of a memory surface (null / 0 when it has none).
uint8_t *memdrv_level_pixels(const sSurface *surface, int level);
int32_t memdrv_level_pitch(const sSurface *surface, int level);
