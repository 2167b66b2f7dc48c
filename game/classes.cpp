// Message ids and the registration order of the game's classes.
#include "game/classes.h"

#include "frontend/net/net.h"
#include "game/trackobj/obstacle.h"
#include "tanks/tank.h"

// ---- message ids ----------------------------------------------------------------------------
sSymbol *MSG_UPDATE = nullptr;
sSymbol *MSG_INIT = nullptr;
sSymbol *MSG_DRAW = nullptr;
sSymbol *MSG_HIT = nullptr;
sSymbol *MSG_CAMERA_VIEW = nullptr;
sSymbol *MSG_PARAMS = nullptr;
sSymbol *MSG_KILL = nullptr;
sSymbol *MSG_RELEASE_ID = nullptr;
sSymbol *MSG_LOAD_TANK = nullptr;
sSymbol *MSG_FIRE = nullptr;
sSymbol *MSG_PLACE_TANK = nullptr;
sSymbol *MSG_SHATTER = nullptr;
sSymbol *MSG_SHATTER3D_STEP = nullptr;
sSymbol *MSG_OBSTACLE_HIT = nullptr;
sSymbol *MSG_SHATTER_STEP = nullptr;
sSymbol *MSG_FREE_DATA = nullptr;
sSymbol *MSG_ALLOC_DATA = nullptr;
// Like the other spare ids, its position in message_id_globals matches its number, and it still
// gets a symbol from create_message_ids.
sSymbol *MSG_SPARE_17 = nullptr;
sSymbol *MSG_TURBO = nullptr;
sSymbol *MSG_CRUSH = nullptr;
sSymbol *MSG_SHELL_HIT = nullptr;
sSymbol *MSG_BEFORE_READ = nullptr;
sSymbol *MSG_AFTER_READ = nullptr;
sSymbol *MSG_BLAST = nullptr;
sSymbol *MSG_MINE_BLAST = nullptr;
sSymbol *MSG_HOMER_HIT = nullptr;
sSymbol *MSG_WARPER_HIT = nullptr;
sSymbol *MSG_SPARE_27 = nullptr;
sSymbol *MSG_READ_WORLD = nullptr;
sSymbol *MSG_WRITE_PARAMS = nullptr;
sSymbol *MSG_WRITE_WORLD = nullptr;
sSymbol *MSG_DEACTIVATE = nullptr;
sSymbol *MSG_SPARE_32 = nullptr;
sSymbol *MSG_ACTIVATE = nullptr;
sSymbol *MSG_CLASS_NAME = nullptr;
sSymbol *MSG_SHOW = nullptr;
sSymbol *MSG_HIDE = nullptr;
sSymbol *MSG_PARAMS_DONE = nullptr;
sSymbol *MSG_SET_HELD = nullptr;
sSymbol *MSG_RELOCATE = nullptr;
sSymbol *MSG_SET_ACTIVE = nullptr;
sSymbol *MSG_TOGGLE_LIFTED = nullptr;
sSymbol *MSG_SET_COLLIDABLE = nullptr;
sSymbol *MSG_SHATTER_END = nullptr;
sSymbol *MSG_KEEP_SHAPE = nullptr;
sSymbol *MSG_NET_WRITE = nullptr;
sSymbol *MSG_NET_READ = nullptr;
sSymbol *MSG_NET_TAKEN = nullptr;
sSymbol *MSG_NET_TRIGGER = nullptr;
sSymbol *MSG_UFO_HIT = nullptr;

// The globals in creation order.
sSymbol **const message_id_globals[MSG_ID_COUNT] = {
    &MSG_UPDATE,      &MSG_INIT,          &MSG_DRAW,           &MSG_HIT,          &MSG_CAMERA_VIEW,
    &MSG_PARAMS,      &MSG_KILL,          &MSG_RELEASE_ID,     &MSG_LOAD_TANK,    &MSG_FIRE,
    &MSG_PLACE_TANK,  &MSG_SHATTER,       &MSG_SHATTER3D_STEP, &MSG_OBSTACLE_HIT, &MSG_SHATTER_STEP,
    &MSG_FREE_DATA,   &MSG_ALLOC_DATA,    &MSG_SPARE_17,       &MSG_TURBO,        &MSG_CRUSH,
    &MSG_SHELL_HIT,   &MSG_BEFORE_READ,   &MSG_AFTER_READ,     &MSG_BLAST,        &MSG_MINE_BLAST,
    &MSG_HOMER_HIT,   &MSG_WARPER_HIT,    &MSG_SPARE_27,       &MSG_READ_WORLD,   &MSG_WRITE_PARAMS,
    &MSG_WRITE_WORLD, &MSG_DEACTIVATE,    &MSG_SPARE_32,       &MSG_ACTIVATE,     &MSG_CLASS_NAME,
    &MSG_SHOW,        &MSG_HIDE,          &MSG_PARAMS_DONE,    &MSG_SET_HELD,     &MSG_RELOCATE,
    &MSG_SET_ACTIVE,  &MSG_TOGGLE_LIFTED, &MSG_SET_COLLIDABLE, &MSG_SHATTER_END,  &MSG_KEEP_SHAPE,
    &MSG_NET_WRITE,   &MSG_NET_READ,      &MSG_NET_TAKEN,      &MSG_NET_TRIGGER,  &MSG_UFO_HIT};

void create_message_ids() {
  // Each call gives every global a new anonymous symbol, in array order.
  for (sSymbol **id : message_id_globals) *id = sym_new_anonymous();
}

// Frees each symbol and nulls its global, so create_message_ids can run again.
void message_ids_free_for_tests() {
  for (sSymbol **id : message_id_globals) {
    sym_free(*id);
    *id = nullptr;
  }
}

void register_game_classes() {
  // Parents always come before their children: a class inherits the handlers its parent has
  // when the child is created, and each registration adds all of its class's handlers at once.
  register_kvworld_class();
  register_tank_class();
  register_plyrtank_class();
  register_genobst_class();
  register_obstacle_class();
  register_bounce_class();
  register_spin_class();
  register_fall_class();
  // The camera chain runs from camera to chasecam, then to startcam, fincam and trackcam.
  // trackcam_init and trackcam_params pass their message to trackcam_class->parent first, so that
  // parent must already be registered.
  register_camera_class();
  register_chasecam_class();
  register_startcam_class();
  register_fincam_class();
  register_trackcam_class();
  register_waypoint_class();
  register_mover_class();
  register_aitank_class();
  register_project_class();
  register_shell_class();
  register_crush_class();
  register_explode_class();
  register_powerup_class();
  register_mine_class();
  register_ufo_class();
  register_bckgrdob_class();
  register_smoker_class();
  register_closer_class();
  register_bomber_class();
  register_train_class();
  register_flock_class();
  register_noisy_class();
  register_lamps_class();
  // The network classes come last, after every class registered above them.
  register_nettank_class();
  register_netpower_class();
  register_netmine_class();
  register_netshell_class();
}
