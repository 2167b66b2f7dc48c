/*
 * Builds the whole sample installation under one directory: it opens the installation, runs each
 * file writer in turn, then closes it.
 */
#include "tools/sample/sample.h"

bool sample_write_installation(const std::string &dir, std::set<std::string> *written) {
  // A failed start returns before any writer runs. After that, &= still evaluates every writer
  // even once one has failed.
  if (!sample_begin_installation(dir, written)) return false;
  bool ok = true;
  // The launcher's settings: 640 x 480 in a window, high drawing distance (unless the launcher
  // already wrote its own).
  ok &= sample_write_text(dir + "/RES.DAT", "6 W H\n");
  ok &= sample_write_text(dir + "/LANG.DAT", "English\n");
  ok &= sample_write_pictures(dir);
  ok &= sample_write_worlds(dir);
  ok &= sample_write_course(dir);
  ok &= sample_write_shapes(dir);
  ok &= sample_write_backgrounds(dir);
  ok &= sample_write_launcher_registry(dir);
  ok &= sample_write_hud(dir);
  ok &= sample_write_media(dir);
  ok &= sample_write_fe_media(dir);
  ok &= sample_write_tank_data(dir);
  ok &= sample_write_race_courses(dir);
  ok &= sample_write_objects(dir);
  ok &= sample_write_net_courses(dir);
  ok &= sample_write_gui(dir);
  ok &= sample_write_course_copies(dir);
  ok &= sample_write_weapons(dir);
  sample_end_installation();
  return ok;
}
