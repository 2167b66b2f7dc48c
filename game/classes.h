// The game's vocabulary for the object system: the 50 message ids (anonymous symbols created
// once at start-up, in the order below) and the registration of the game's 35 classes under Base
// and World. [n] is a message's argument count including the receiving id (1: msg_send,
// 2: msg_send1, 3: msg_send2); "-" marks the two messages that no class handles.
#pragma once
#include "core/sym.h"

constexpr int MSG_ID_COUNT = 50;

// ---- message ids (creation order) -----------------------------------------------------------
extern sSymbol *MSG_UPDATE;       //  0 [1] per-frame update (world_update_all)
extern sSymbol *MSG_INIT;         //  1 [1] initialise after creation (new_object, after MSG_ALLOC_DATA)
extern sSymbol *MSG_DRAW;         //  2 [1] draw yourself (objects of special_draw_list)
extern sSymbol *MSG_HIT;          //  3 [2] a tank (argument: its id) touches this object
extern sSymbol *MSG_CAMERA_VIEW;  //  4 [2] compute the view (argument: the followed object's id)
extern sSymbol
    *MSG_PARAMS;  //  5 [2] read parameter keys (argument: sParamBlock *); subclasses then super_call1
extern sSymbol *MSG_KILL;            //  6 [1] remove the object (World schedules its deletion)
extern sSymbol *MSG_RELEASE_ID;      //  7 [1] last step of delete_object: release the table slot
extern sSymbol *MSG_LOAD_TANK;       //  8 [2] load a tank definition (argument: file name)
extern sSymbol *MSG_FIRE;            //  9 [1] fire or use the current weapon
extern sSymbol *MSG_PLACE_TANK;      // 10 [1] put the tank on its start place
extern sSymbol *MSG_SHATTER;         // 11 [2] break into fragments (argument: the hitting object or 0)
extern sSymbol *MSG_SHATTER3D_STEP;  // 12 [1] per-frame step of 3-D fragments
extern sSymbol *MSG_OBSTACLE_HIT;    // 13 [2] an obstacle's reaction to a tank (argument: its id)
extern sSymbol *MSG_SHATTER_STEP;    // 14 [1] per-frame step of flat fragments
extern sSymbol *MSG_FREE_DATA;       // 15 [1] free the instance data (delete_object)
extern sSymbol *MSG_ALLOC_DATA;      // 16 [1] allocate the zeroed instance data (new_object)
extern sSymbol *MSG_SPARE_17;        // 17 [1] never sent
extern sSymbol *MSG_TURBO;           // 18 [1] apply a turbo boost
extern sSymbol *MSG_CRUSH;           // 19 [2] a tank (argument: its id) runs over a crushable object
extern sSymbol *MSG_SHELL_HIT;       // 20 [2] a normal shell hits a tank (argument: the hit record)
extern sSymbol *MSG_BEFORE_READ;     // 21 [1] before the world-file reader reads the object's line
extern sSymbol *MSG_AFTER_READ;      // 22 [1] after MSG_PARAMS of a world-file object
extern sSymbol *MSG_BLAST;  // 23 [3] an explosion near a tank (arguments: the blast point, the blast kind)
extern sSymbol *MSG_MINE_BLAST;  // 24 [2] a mine explodes under a tank (argument: the mine's data)
extern sSymbol *MSG_HOMER_HIT;   // 25 [2] a homing missile hits a tank (argument: the hit record)
extern sSymbol *MSG_WARPER_HIT;  // 26 [2] a warp shell hits a tank (argument: the hit record)
extern sSymbol *MSG_SPARE_27;    // 27 [-] no handler; never sent
extern sSymbol
    *MSG_READ_WORLD;  // 28 [2] read the object's world-file line (argument: the stream); the id or 0
extern sSymbol *MSG_WRITE_PARAMS;  // 29 [2] fill the parameter text for writing (argument: sParamBlock *)
extern sSymbol *MSG_WRITE_WORLD;   // 30 [2] write the object's world-file line (argument: output stream)
extern sSymbol *MSG_DEACTIVATE;    // 31 [1] leave world_active_list
extern sSymbol *MSG_SPARE_32;      // 32 [2] never sent
extern sSymbol *MSG_ACTIVATE;      // 33 [1] join world_active_list
extern sSymbol
    *MSG_CLASS_NAME;       // 34 [-] the class name of an object made through the fallback class; unhandled
extern sSymbol *MSG_SHOW;  // 35 [1] take part again
extern sSymbol *MSG_HIDE;  // 36 [1] drop out
extern sSymbol *MSG_PARAMS_DONE;     // 37 [1] end of Obstacle's parameter reading
extern sSymbol *MSG_SET_HELD;        // 38 [2] held by a Ufo (argument: 1 on, else off)
extern sSymbol *MSG_RELOCATE;        // 39 [2] move to the target point (argument)
extern sSymbol *MSG_SET_ACTIVE;      // 40 [2] argument 1: activate, else schedule deactivation
extern sSymbol *MSG_TOGGLE_LIFTED;   // 41 [1] toggle the tank's lifted-away state
extern sSymbol *MSG_SET_COLLIDABLE;  // 42 [2] join or leave collisions (argument: 1 on, else off)
extern sSymbol *MSG_SHATTER_END;     // 43 [1] the shatter sequence ended
extern sSymbol *MSG_KEEP_SHAPE;      // 44 [1] save the intact shape before shattering
extern sSymbol *MSG_NET_WRITE;       // 45 [2] write the network state (argument: a buffer)
extern sSymbol *MSG_NET_READ;        // 46 [2] apply a received network state (argument: a buffer)
extern sSymbol *MSG_NET_TAKEN;       // 47 [1] a power-up was taken by a remote player
extern sSymbol *MSG_NET_TRIGGER;     // 48 [1] a mine was set off, as announced over the network
extern sSymbol *MSG_UFO_HIT;         // 49 [1] a tank is hit by the UFO weapon

// The addresses of the 50 globals above, in creation order.
extern sSymbol **const message_id_globals[MSG_ID_COUNT];

// Creates the 50 message ids with sym_new_anonymous, in the order above (objects_init).
void create_message_ids();
// Registers the game's classes, parents first, in the fixed order (load_all, after Base and
// World exist and before any world file is read).
void register_game_classes();
// Tests only: frees the message ids and clears the globals.
void message_ids_free_for_tests();

// ---- registration of each game class --------------------------------------------------------
// Each creates its class under its parent, keeps the record and adds its handlers. The three tank
// classes are declared in tanks/tank.h, Obstacle's in game/trackobj/obstacle.h and the four network
// proxies (register_net*_class) in frontend/net/net.h.
void register_kvworld_class();
void register_genobst_class();
void register_bounce_class();
void register_spin_class();
void register_fall_class();
void register_camera_class();
void register_chasecam_class();
void register_startcam_class();
void register_fincam_class();
void register_trackcam_class();
void register_waypoint_class();
void register_mover_class();
void register_project_class();
void register_shell_class();
void register_crush_class();
void register_explode_class();
void register_powerup_class();
void register_mine_class();
void register_ufo_class();
void register_bckgrdob_class();
void register_smoker_class();
void register_closer_class();
void register_bomber_class();
void register_train_class();
void register_flock_class();
void register_noisy_class();
void register_lamps_class();
