// What the tank code calls of its neighbours, from their owners' headers: the track objects
// (obstacle grid and segment test, Crush, Fall, the swamp beacon, the storm and wet-road
// reflections) and the network game's tank messages and session flags.
#pragma once

#include "frontend/net/net.h"  // net_option_flag, net_battle_state, net_send_race_finished, ...
#include "game/crush.h"        // crush_segment_hit, crush_height_at
#include "game/fall.h"         // fall_reset, fall_list
#include "game/lamps.h"        // beacon_update, beacon_draw
#include "game/obstacle.h"     // obstacle_grid_collide, obstacle_min_act_speed, segment_box_intersect
#include "game/storm.h"        // storm_reset, storm_on, wet_reflections_draw, wet_reflections_free
