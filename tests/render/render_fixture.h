// Shared set-up of the frame renderer's tests: the fatal path throws, the recording driver is
// installed, the projection is the 640 x 480 one of the game (centre 320, 240, factor 2.0, near
// 256, far 204800), view 0's camera sits at the origin looking along +z, and every effect,
// weather, tint, fog and sky setting starts off.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/pool.h"
#include "core/fix.h"
#include "core/view.h"
#include "game/mainloop.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/null_driver.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sky.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    pool_init();
    fix_trig_init();
    gfx_screen_flags = 0;
    gfx_render_flags = 0;
    gfx_poly_mode = 0;
    gfx_scene_state = SCENE_2D;  // between frames
    view_near_dist = VIEW_NEAR_DISTANCE;
    view_far_dist = 204800;
    fix_set_view_scale(2.0f);
    fix_set_view_centre(320, 240);
    rec_screen_install();
    look_from({0, 0, 0});
    clear_particles();
    weather_kind = 0;
    weather_frozen = 0;
    weather_drop_count[0] = weather_drop_count[1] = 0;
    weather_prev_camera[0] = weather_prev_camera[1] = {0, 0, 0};
    screen_tint[0] = screen_tint[1] = {};
    fog_on = 0;
    sprite_translucent = 0;
    smoke_texture = snow_texture = nullptr;
    scenery_shape_list = nullptr;
    std::memset(background_table, 0, sizeof background_table);
    render_overlay_hook = render_custom_hook = nullptr;
    game_frame_ms = 20;
    reset_depth_buckets();
    recdrv_clear();
  }
  void TearDown() override {
    for (sTexture *t : textures_) {
      gfx_surface_destroy(t->surface);
      delete t;
    }
    textures_.clear();
    // Cached textures die with their surfaces: empty the cache before the surfaces go.
    for (int kind : {TEX_INGAME, TEX_COMMON, TEX_LEVEL}) free_textures(kind);
    while (texture_cache && texture_cache->next != texture_cache)
      texture_cache_free(reinterpret_cast<sTexture *>(texture_cache->next->data));
    gfx_surface_destroy_all();
    gfx_screen_surface = &gfx_screen_record;
    null_install();
    fatal_trap_remove();
  }
  // View 0's camera at a world position, looking along +z (identity matrix).
  static void look_from(sVector position) {
    sMatrix m = fix_identity;
    set_view_camera(0, &position, &m);
  }
  // A texture of the given size on a memory surface, freed at tear-down.
  sTexture *texture(int width, int height, uint16_t flags = 0) {
    auto *t = new sTexture{};
    std::strcpy(t->name, "test");
    t->surface = gfx_surface_create(flags, width, height, 0, 1, 256, nullptr, nullptr);
    textures_.push_back(t);
    return t;
  }
  // The records linked after a bucket's sentinel, first to last (the flush order within it).
  static std::vector<sPolyRecord *> bucket(int index) {
    std::vector<sPolyRecord *> out;
    for (sPolyRecord *r = depth_chain[index].next; r && r->type != POLY_SENTINEL; r = r->next)
      out.push_back(r);
    return out;
  }

 private:
  std::vector<sTexture *> textures_;
};
