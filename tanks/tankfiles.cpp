// The data root the tank files are read from.
#include "core/base/ff.h"
#include "game/startup.h"
#include "tanks/tank_local.h"

sFFRoot *tank_data_root() {
  if (!ff_data_root && ff_cwd_dir) ff_data_root = ff_open_root("data", ff_cwd_dir);
  return ff_data_root;
}
