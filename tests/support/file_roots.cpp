/*
 * Clears the global roots; file_roots_shutdown shuts the file layer down first, so no global is
 * left pointing at a root it freed.
 */
#include "tests/support/file_roots.h"

#include "core/base/ff.h"
#include "core/movie.h"
#include "core/world.h"
#include "frontend/fe_gui.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/startup.h"
#include "graphics/texture.h"

void file_roots_forget() {
  movie_root = nullptr;
  world_shape_root = nullptr;
  ff_data_root = nullptr;
  tank_root = nullptr;
  sound_root = nullptr;
  gui_forget_root();
  common_root = nullptr;
  ingame_root = nullptr;
  level_root = nullptr;
  mesh_texture_root = nullptr;
}

void file_roots_shutdown() {
  ff_shutdown();
  file_roots_forget();
}
