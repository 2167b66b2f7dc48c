// Shared set-up of the graphics tests: the fatal path throws, the default palette and surface
// list exist, and the memory test driver is installed and recording.
#pragma once
#include <gtest/gtest.h>

#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    gfx_default_palette();
    gfx_surface_list_init();
    gfx_driver_caps = 0;
    gfx_screen_flags = 0;
    memdrv_format = 16;
    memdrv_layout = {0, 0, 11, 5, 5, 6, 0, 5};
    memdrv_fail_lock = 0;
    memdrv_install();
    memdrv_clear_calls();
  }
  void TearDown() override {
    gfx_surface_destroy_all();
    gfx_screen_surface = &gfx_screen_record;
    null_install();
    gfx_driver_caps = 0;
    fatal_trap_remove();
  }
};
