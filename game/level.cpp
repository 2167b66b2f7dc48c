// Course loading and unloading.
#include "game/level.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/base/ff.h"
#include "core/cd.h"
#include "core/clock.h"
#include "core/cmdline.h"
#include "core/objects.h"
#include "core/sound.h"
#include "core/sym.h"
#include "core/world.h"
#include "core/worldfile.h"
#include "frontend/fe.h"
#include "frontend/net/net.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/hud.h"
#include "game/kvworld.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/startup.h"
#include "game/trackobj/bckgrdob.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/fall.h"
#include "game/trackobj/lamps.h"
#include "game/trackobj/mover.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/storm.h"
#include "game/waypoint.h"
#include "graphics/bsm.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sky.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/shield.h"
#include "tanks/weapons/sparks.h"
#include "tanks/weapons/ufo.h"

// ---- courses and session choices ----------------------------------------------------------------
const char course_table[COURSE_COUNT][COURSE_NAME_CHARS] = {
    "england", "mexico", "swamp", "east", "theme", "bio", "monaco", "circuit", "bm1", "bm2",
    "bm3",     "bm4",    "vs1",   "vs2",  "vs3",   "vs4", "bm5",    "bm6",     "bm7", "bm8"};
// Indexed by vehicle_class (rows 0 to 2), each row lists course_table indices in race order. 255
// fills unused slots and can never equal a found course_index. Example: class 1 with "bio" (index
// 5) gives championship slot 4.
const uint8_t course_order[3][COURSE_ORDER_SLOTS] = {
    {0, 1, 2, 4, 255, 255}, {3, 2, 6, 1, 5, 255}, {6, 3, 4, 0, 5, 7}};
int game_mode = GAME_MODE_SINGLE_RACE;
// The player tank numbers pick the horn in load_level and are written into each created tank's
// tank_number.
int tank_number_p1 = 1;
int tank_number_p2 = 2;

// ---- the loaded course ------------------------------------------------------------------------------
char loaded_course_name[LOADED_NAME_SIZE];
// Set by find_level. It stays -1 when the name is not in course_table.
int course_index = -1;
// Set by find_level to the course's position in course_order, or -1.
int championship_slot = -1;
// 0 while in the menus and 1 once load_level has run. load_level unloads first when this is 1, and
// leave_race unloads only then.
int level_loaded = 0;
sFFRoot *tank_root = nullptr;
// Tank object ids; 0 means no tank. level_forget_object_ids clears them all.
uint32_t player_tanks[2];
uint32_t ai_tanks[7];
int ai_tank_count = 0;
// Slots 0 and 1 hold the players and slots 2 to 8 the AI tanks. Each tank's race_slot is set to
// its index here.
uint32_t race_tanks[RACE_TANK_SLOTS];
uint32_t demo_tank = 0;
// Counts level_load_step calls since load_level reset it to 0; level_load_bar_rect divides the bar
// into 11 segments.
int loading_bar_step = 0;
int music_choice = 0;
// Updated only when the disc has at least two tracks.
int music_more_than_five = 0;
int music_track = 0;
int race_paused = 0;
// The effects volume saved while paused, which leave_race puts back.
unsigned race_saved_effects_volume = 0xFFFF;
// Filled by load_ingame_shapes in the order of its names table; unload_level resets every entry to
// null.
sShapeMesh *ingame_meshes[INGAME_MESHES];

namespace {

// Case-insensitive, so "BIO" also matches "bio".
bool course_is(const char *course, const char *name) { return strcasecmp(course, name) == 0; }

// The first three letters of a course name.
void abc_of(const char *course, char out[4]) { std::snprintf(out, 4, "%.3s", course); }

// Class 1 gives 'S' and 2 gives 'G'. Every other value, including 0, falls to 'B', matching the
// TANKS/TANKG/TANKB set names.
char class_letter_upper(int c) { return c == 1 ? 'S' : c == 2 ? 'G' : 'B'; }

// Level memory of course bio: the course's sky and the moon sky, swapped by the player tank.
void forget_sky_backups() {
  // Both buffers come from static_level_alloc in load_level; only the pointers are dropped here.
  normal_sky_backup = nullptr;
  moon_sky_backup = nullptr;
}

void both_tints(int on, int alpha) {
  // The same tint goes on views 0 and 1. load_level passes (1, 255) so the race starts black, and
  // unload_level passes (0, 0).
  for (int view = 0; view < 2; view++) set_screen_tint(on, view, 0, alpha, 0, 0, 0);
}

}  // namespace

// ---- file names -----------------------------------------------------------------------------------

void level_picture_name(const char *course, char *out) {
  char abc[4];
  abc_of(course, abc);
  // The network modes use one shared picture whatever the course; other modes use "load" plus
  // three letters, e.g. "mexico" gives "loadmex".
  if (game_mode == GAME_MODE_NET_BATTLE)
    std::snprintf(out, LEVEL_FILE_NAME, "loadbm");
  else if (game_mode == GAME_MODE_NET_RACE)
    std::snprintf(out, LEVEL_FILE_NAME, "loadvs");
  else
    std::snprintf(out, LEVEL_FILE_NAME, "load%s", abc);
}

void level_geometry_name(const char *course, char *out) {
  // Only a network race on bm1 or bm3 takes the "V" geometry, e.g. "bm1V.BSM"; otherwise the
  // result is "bm1.BSM". %.63s caps the name's length.
  const bool v = game_mode == GAME_MODE_NET_RACE && (course_is(course, "bm1") || course_is(course, "bm3"));
  std::snprintf(out, LEVEL_FILE_NAME, "%.63s%s.BSM", course, v ? "V" : "");
}

void level_background_name(const char *course, char *out) {
  const char *suffix = "";
  // Silver on mexico gives "mexicos.BGN". Gold on east, monaco or england gives e.g. "eastg.BGN".
  // Other pairs use the plain name.
  if (vehicle_class == 1 && course_is(course, "mexico")) suffix = "s";
  if (vehicle_class == 2 &&
      (course_is(course, "east") || course_is(course, "monaco") || course_is(course, "england")))
    suffix = "g";
  std::snprintf(out, LEVEL_FILE_NAME, "%.63s%s.BGN", course, suffix);
}

void level_world_name(const char *course, char *out) {
  char abc[4];
  abc_of(course, abc);
  const char *arena = "";
  // Only bm1 to bm4 get an arena letter: "v" in a network race, "b" otherwise. Examples: bm2 in
  // bronze single race gives "bm2Bb.DAT", and england in gold gives "engG.DAT".
  if (course_is(course, "bm1") || course_is(course, "bm2") || course_is(course, "bm3") ||
      course_is(course, "bm4"))
    arena = game_mode == GAME_MODE_NET_RACE ? "v" : "b";
  std::snprintf(out, LEVEL_FILE_NAME, "%s%c%s.DAT", abc, class_letter_upper(vehicle_class), arena);
}

void level_tank_world_name(const char *course, char *out) {
  char abc[4];
  abc_of(course, abc);
  // find_level runs here for its side effect. course_index and championship_slot are updated
  // before the arena test below reads them.
  find_level(course);
  // Split-screen races, and network races on arena courses, use the "v" tank file. Example: swamp
  // in split race gives "swatankv.dat".
  const bool v = game_mode == GAME_MODE_SPLIT_RACE ||
                 (game_mode == GAME_MODE_NET_RACE && course_index >= COURSE_FIRST_ARENA);
  std::snprintf(out, LEVEL_FILE_NAME, "%stank%s.dat", abc, v ? "v" : "");
}

int level_choose_music(int track_count, uint32_t random) {
  // Fewer than two tracks gives 0, and load_level then plays nothing because it needs a choice
  // above 1.
  if (track_count < 2) return 0;
  if (track_count == 2) return 2;
  const int n = track_count > 10 ? 10 : track_count;
  // Above five tracks the count is capped at 10 and the choice is 3 to n-1. Example: 12 tracks
  // gives 3 + random % 7, so 3 to 9.
  if (track_count > 5) return 3 + static_cast<int>(random % static_cast<uint32_t>(n - 3));
  // With three to five tracks the choice is 3 to n. Example: 5 tracks gives 3 + random % 3.
  return 3 + static_cast<int>(random % static_cast<uint32_t>(n - 2));
}

// ---- steps ------------------------------------------------------------------------------------------

void find_level(const char *name) {
  course_index = -1;
  // A null name leaves course_index at -1; the whole table is scanned.
  for (int i = 0; i < COURSE_COUNT; i++)
    if (name && strcasecmp(name, course_table[i]) == 0) course_index = i;
  championship_slot = -1;
  // A slot is looked up only in championship or single race with a class of 0 to 2; otherwise it
  // stays -1. Example: class 2 with "england" (index 0) gives slot 3.
  if ((game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE) && course_index >= 0 &&
      vehicle_class >= 0 && vehicle_class <= 2)
    for (int i = 0; i < COURSE_ORDER_SLOTS; i++)
      if (course_order[vehicle_class][i] == course_index) championship_slot = i;
}

void level_load_bar_rect(int step, int32_t width, int32_t height, int32_t rect[4]) {
  // d is the bar's total width, 200/640 of the screen and centred. Each segment's width is the
  // difference of two rounded edges, so the segments tile without gaps. At 640x480, step 0 gives x
  // 220, width 18, y 423 and height 12.
  const int32_t s = step, d = width * 200 / 640;
  rect[0] = s * d / 11 + (width - d) / 2;
  rect[1] = height - height * 61 / 480 + height * 4 / 480;
  rect[2] = (s + 1) * d / 11 - s * d / 11;
  rect[3] = height * 12 / 480;
}

void level_load_step() {
  int32_t r[4];
  level_load_bar_rect(loading_bar_step, gfx_screen_width, gfx_screen_height, r);
  draw_rect_both_pages(r[0], r[1], r[2], r[3], 160, 145, 22, -1);
  // Offline, load_level makes 11 steps: four in load_texture_sets, five in load_level and two in
  // load_world_files. In a network session it makes 10.
  loading_bar_step++;
}

void load_texture_sets(const char *name) {
  level_load_step();
  load_texture_set("COMMON.TS", common_root, TEX_COMMON);
  level_load_step();
  load_texture_set("INGAME.TS", ingame_root, TEX_INGAME);
  level_load_step();
  const char *tank_set = vehicle_class == 1 ? "TANKS.TS" : vehicle_class == 2 ? "TANKG.TS" : "TANKB.TS";
  // tank_root must already be open; load_level opens it before calling this.
  load_texture_set(tank_set, tank_root, TEX_INGAME);
  level_load_step();
  char set[LEVEL_FILE_NAME];
  std::snprintf(set, sizeof set, "%.63s.TS", name);
  load_texture_set(set, level_root, TEX_LEVEL);
}

void load_hud_font() {
  font_init();
  // Languages 1 to 5 select font modes 0 to 4, and any other value selects 0.
  font_set_mode(language >= 1 && language <= 5 ? language - 1 : 0);
}

void load_level_sprites() {
  load_hud_font();
  hud_load_sprites();
  project_load_textures();
  load_tankfx_textures();
  scorch_init();
  load_texture("reflex", TEX_INGAME);
}

void load_ingame_shapes() {
  load_shape_set("INGAME.SS", ingame_root);
  static const char *const names[INGAME_MESHES] = {"Cpara.sm", "Omine.sm", "emine.sm", "ufo_beam.sm",
                                                   "homing.sm"};
  for (int i = 0; i < INGAME_MESHES; i++) ingame_meshes[i] = load_shape_mesh(names[i], ingame_root);
  // Only the "Cpara.sm" mesh gets a far distance, and only if it loaded.
  if (ingame_meshes[0]) ingame_meshes[0]->far_distance = 150;
  load_shield_shape();
  load_turbo_flame();
}

void load_cam_file(const char *name) {
  char file[LEVEL_FILE_NAME];
  // Example: "bm1" gives "bm1cam.dat".
  std::snprintf(file, sizeof file, "%.3scam.dat", name);
  load_worldfile(level_root, file, nullptr);
}

void race_reset_flags() {
  reset_turbo_flame();
  race_running = 0;
}

// ---- load_level ---------------------------------------------------------------------------------

// Creates a player's tank that the tank world file did not place, with its start camera.
static void create_player_tank(int player) {
  const uint32_t id = new_plyrtank(player);
  player_tanks[player] = id;
  // If the tank cannot be created, the slot stays 0 and no camera or file is attached.
  if (!id) return;
  startcam_create(id, player);
  // The tank file is loaded before MSG_PLACE_TANK, and tank_number is set last.
  msg_send1(id, MSG_LOAD_TANK, msg_arg(player ? tank_file_p2 : tank_file_p1));
  msg_send(id, MSG_PLACE_TANK);
  if (sTank *t = tank_data(id))
    t->tank_number = static_cast<uint8_t>(player ? tank_number_p2 : tank_number_p1);
}

// A demonstration race: an AI tank takes player 1's start.
static void create_demo_tank() {
  sVector start = {0, 0, 0};
  if (const uint32_t p = player_tanks[0]) {
    // The demo AI starts where player 1's tank was placed, or at the origin when there is none.
    if (sWorldData *w = world_data(p)) start = {w->base.x, w->base.y, w->base.z};
    msg_send(p, MSG_KILL);
    // The player tank is killed, pending world changes are flushed, and it is taken out of the
    // special draw list before its slot is cleared.
    world_flush_pending();
    if (special_draw_list) list_remove(p, special_draw_list);
    player_tanks[0] = 0;
  }
  demo_tank = new_demo_aitank(&start);
  if (!demo_tank) return;
  startcam_create(demo_tank, 0);
  msg_send(demo_tank, MSG_PLACE_TANK);
}

static void load_world_files(const char *name) {
  char world[LEVEL_FILE_NAME], tanks[LEVEL_FILE_NAME];
  level_world_name(name, world);
  level_tank_world_name(name, tanks);
  std::printf("world file filename %s\n", world);
  if (net_in_session) {
    // Only the host resets the power-up and obstacle lists; every peer clears the network object
    // table.
    if (net_is_host) {
      powerup_reset_list();
      obstacle_list_init();
    }
    net_clear_object_table();
    net_load_worldfile(world, level_root);
    if (course_index >= COURSE_FIRST_ARENA) net_load_worldfile(tanks, level_root);
    if (game_mode == GAME_MODE_NET_RACE && course_index < COURSE_FIRST_ARENA) {
      powerup_reset_lap_group();
      char pickups[LEVEL_FILE_NAME];
      char abc[4];
      abc_of(name, abc);
      // Example: swamp in silver gives "swapcs.dat".
      std::snprintf(pickups, sizeof pickups, "%spc%c.dat", abc,
                    vehicle_class == 1   ? 's'
                    : vehicle_class == 2 ? 'g'
                                         : 'b');
      load_worldfile(level_root, pickups, nullptr);
    }
    if (game_mode == GAME_MODE_NET_BATTLE) load_cam_file(name);
  } else {
    std::printf("loading world file\n");
    load_worldfile(level_root, world, nullptr);
    aitank_reset_models();
    level_load_step();
    std::printf("loading tank file\n");
    // Cleared before the tank file loads, so load_level can tell which player tanks the file
    // placed and create only the missing ones.
    player_tanks[0] = player_tanks[1] = 0;
    load_worldfile(level_root, tanks, nullptr);
  }
  level_load_step();
}

void load_level(const char *name) {
  // A null name is treated as an empty course name.
  if (!name) name = "";
  std::printf("Loading level\n");
  // The race's flags start afresh.
  leave_race_requested = 0;
  beacon_clear_state();
  hud_extra_line = 0;
  camera_tv_reset();
  idle_time = 0;
  if (network_mode()) option_words[4] = 0;
  // The course's root and its loading picture.
  cd_stop(0);
  std::snprintf(loaded_course_name, sizeof loaded_course_name, "%s", name);
  char path[LEVEL_FILE_NAME];
  // The course's files are read from "levels\<name>" through level_root.
  std::snprintf(path, sizeof path, "levels\\%.63s", loaded_course_name);
  set_level_root(path);
  char picture[LEVEL_FILE_NAME];
  level_picture_name(loaded_course_name, picture);
  show_picture(picture);
  loading_bar_step = 0;
  // From the menus the race's hook goes in; over a loaded course that course goes first.
  if (level_loaded == 0) {
    // Coming from the menus, level textures are freed and race_frame becomes the frame hook. Over
    // a loaded course, unload_level clears the previous one instead.
    free_textures(TEX_LEVEL);
    frame_hook = race_frame;
    level_loaded = 1;
    sound_stop_all();
  } else {
    unload_level();
    race_reset_flags();
  }
  // The course's index and the class's tank folder.
  race_over_time = 0;
  // course_index is needed from here on: the arena tests in load_world_files and course 4
  // ("theme") at the sign and umbrella steps.
  find_level(loaded_course_name);
  // Any previous class's tank folder is closed before the new one opens.
  if (tank_root) ff_close_root(tank_root);
  tank_root = ff_open_root(vehicle_class == 1   ? "tanks\\silver"
                           : vehicle_class == 2 ? "tanks\\gold"
                                                : "tanks\\bronze",
                           ff_cwd_dir);
  load_texture_sets(loaded_course_name);
  // Geometry, and the grids that need it.
  std::printf("List initialisation\n");
  level_load_step();
  char file[LEVEL_FILE_NAME];
  level_geometry_name(loaded_course_name, file);
  std::printf("Reading BSM file %s\n", file);
  uint32_t bsm_size = 0;
  scenery_shape_list = load_bsm(file, &bsm_size);
  obstacle_grid_init();
  waypoint_grid_build();
  // Bio's second sky.
  level_load_step();
  sky_bio_course = course_is(loaded_course_name, "bio");
  if (sky_bio_course) {
    // Two background-table-sized buffers in level memory. The moon sky is loaded and copied first,
    // because loading the normal background later overwrites background_table.
    normal_sky_backup = static_cast<sBackground *>(static_level_alloc(sizeof background_table));
    moon_sky_backup = static_cast<sBackground *>(static_level_alloc(sizeof background_table));
    char moon[LEVEL_FILE_NAME];
    std::snprintf(moon, sizeof moon, "%.63sMOON.BGN", loaded_course_name);
    load_background(moon);
    std::memcpy(moon_sky_backup, background_table, sizeof background_table);
  }
  // Sounds.
  if (option_words[3] != sound_set_loaded) {
    gsound_free_all();
    gsound_load_effects();
  }
  if (course_is(loaded_course_name, "england") || course_is(loaded_course_name, "bm2") ||
      course_is(loaded_course_name, "bio"))
    gsound_load_clunk();
  gsound_load_engine(vehicle_class == 1 ? "enloops2" : vehicle_class == 2 ? "enloopg3" : "enloopb2");
  char horn[16];
  if (option_words[3]) {
    game_sounds[GSND_HORN_P1] = gsound_load("humhorn", GSOUND_LIST_COURSE);
    game_sounds[GSND_HORN_P2] = gsound_load("humhorn", GSOUND_LIST_COURSE);
  } else {
    // The tank number is mapped to 1 to 5 even when negative: tank 7 gives "horn2" and tank 0
    // gives "horn5". Outside split mode, player 2's horn is "blowhorn".
    std::snprintf(horn, sizeof horn, "horn%d", ((tank_number_p1 - 1) % 5 + 5) % 5 + 1);
    game_sounds[GSND_HORN_P1] = gsound_load(horn, GSOUND_LIST_COURSE);
    if (split_mode())
      std::snprintf(horn, sizeof horn, "horn%d", ((tank_number_p2 - 1) % 5 + 5) % 5 + 1);
    else
      std::snprintf(horn, sizeof horn, "blowhorn");
    game_sounds[GSND_HORN_P2] = gsound_load(horn, GSOUND_LIST_COURSE);
  }
  // Background.
  std::printf("Loading background\n");
  level_background_name(loaded_course_name, file);
  load_background(file);
  if (sky_bio_course) {
    // background_table now holds the normal sky, which is saved so the two skies can be swapped;
    // the moon sky starts hidden.
    std::memcpy(normal_sky_backup, background_table, sizeof background_table);
    moon_sky_shown = 0;
  }
  // Sprites and shapes.
  load_level_sprites();
  load_ingame_shapes();
  std::printf("Loading level shape set\n");
  level_load_step();
  std::snprintf(file, sizeof file, "%.63s.SS", loaded_course_name);
  load_shape_set(file, level_root);
  std::printf("Loading tank shape set\n");
  level_load_step();
  load_shape_set(vehicle_class == 1 ? "TANKS.SS" : vehicle_class == 2 ? "TANKG.SS" : "TANKB.SS", tank_root);
  // Objects from here on keep their data in level memory.
  level_load_step();
  // Stays 1 until the tanks are created, then is set back to 0.
  level_static_mode = 1;
  if (game_mode != GAME_MODE_SPLIT_BATTLE)
    fall_load_sign_shape(course_index == 4 ? "handsign.sm" : "chevron.sm");
  load_powerup_shapes();
  powerup_reset_lap_group();
  beacon_init();
  if (course_index == 4) bounce_load_umbrella();
  backwards_check_marked = 0;
  tv_after_death = 0;
  // World files.
  load_world_files(loaded_course_name);
  // Effects.
  storm_restore_sky();
  cloud_texture = load_texture("cloudy", TEX_INGAME);
  load_texture((gfx_render_flags & RF_ADDITIVE) ? "smoke2" : "pcsmoke", TEX_INGAME);
  blob_texture = load_texture("blob", TEX_INGAME);
  snow_texture = load_texture("snow", TEX_INGAME);
  // Battle modes have no waypoint route or race progress.
  if (game_mode != GAME_MODE_SPLIT_BATTLE && game_mode != GAME_MODE_NET_BATTLE) link_waypoints();
  bckgrdob_reset();
  init_pickup_fx();
  reset_sparks();
  explode_load_textures();
  explode_reset();
  world_flush_pending();
  smoker_load_glow();
  crush_load_glow();
  mover_load_glow();
  // bm3 and bm6 use turret lights without headlights; circuit alone uses headlights.
  if (course_is(loaded_course_name, "bm3") || course_is(loaded_course_name, "bm6")) {
    tank_turret_light_course = 1;
    tank_headlight_course = 0;
  } else {
    tank_turret_light_course = 0;
    tank_headlight_course = course_is(loaded_course_name, "circuit");
  }
  load_tank_glows();
  // Tanks.
  if (net_in_session) {
    // A dedicated network server creates no local tank.
    if (!net_dedicated) net_setup_local_tank();
    net_reset_battle_counters();
  } else if (!demo_mode) {
    if (!player_tanks[0]) create_player_tank(0);
    if (split_screen && !player_tanks[1]) create_player_tank(1);
  } else {
    create_demo_tank();
  }
  if (!net_in_session) {
    race_tanks[0] = player_tanks[0];
    race_tanks[1] = player_tanks[1];
    for (int i = 0; i < 7; i++) race_tanks[2 + i] = ai_tanks[i];
    // race_slot is written only for objects whose class instance is large enough to hold an sTank.
    for (int slot = 0; slot < RACE_TANK_SLOTS; slot++)
      if (sClass *cls = race_tanks[slot] ? object_class(race_tanks[slot]) : nullptr)
        if (cls->instance_size >= static_cast<int32_t>(sizeof(sTank)))
          tank_data(race_tanks[slot])->race_slot = static_cast<uint8_t>(slot);
  }
  if (game_mode != GAME_MODE_SPLIT_BATTLE && game_mode != GAME_MODE_NET_BATTLE) init_race_progress();
  // A takeover AI tank exists only in championship and non-demo single races; otherwise
  // shadow_ai_tank is cleared.
  if (game_mode == GAME_MODE_CHAMPIONSHIP || (game_mode == GAME_MODE_SINGLE_RACE && !demo_mode))
    new_takeover_aitank();
  else
    shadow_ai_tank = 0;
  ai_takeover_pending = 0;
  level_static_mode = 0;
  // The race starts black and fades in.
  hud_layout();
  fade_out_time = 0;
  fade_in_time = RACE_FADE_IN_MS;
  both_tints(1, 255);
  // Music.
  const int tracks = cd_last_track;
  // A choice of 0 or 1 plays no CD track, but it is still recorded as music_track.
  const int track = level_choose_music(tracks, static_cast<uint32_t>(race_random()));
  if (tracks >= 2) music_more_than_five = tracks > 5;
  music_choice = track;
  if (music_choice > 1) cd_play_track(music_choice);
  music_track = music_choice;
  clock_init();
  hud_start_countdown();
  hud_reset();
  race_running = 1;
  render_overlay_hook = hud_draw;
  for (int view = 0; view < 2; view++) {
    const sVector origin = {0, 0, 0};
    // Both view cameras are reset to the origin with an identity matrix.
    set_view_camera(view, &origin, &fix_identity);
  }
  // A network game waits for every player first.
  if (net_in_session) {
    reset_netobj_ids();
    net_reset_lists();
    net_install_handlers();
    net_report_loaded();
    // In a network session, the wait tick replaces race_frame and the HUD overlay is removed until
    // every player has loaded.
    frame_hook = net_start_wait_tick;
    render_custom_hook = net_draw_waiting;
    render_overlay_hook = nullptr;
    net_reset_start_counter();
  }
  std::fflush(stdout);
}

// ---- unload_level and leave_race ------------------------------------------------------------------

void unload_level() {
  camera_tv_reset();
  forget_sky_backups();
  both_tints(0, 0);
  cd_stop(0);
  clear_particles();
  sound_stop_all();
  // Course sounds are freed but the effect set stays; load_level reloads effects only when the
  // sound set changes.
  gsound_free_list(GSOUND_LIST_COURSE);
  sound_apply_volumes();
  if (scenery_shape_list) {
    clear_bsm_sections();
    scenery_shape_list = nullptr;
  }
  free_shape_meshes();
  for (sShapeMesh *&m : ingame_meshes) m = nullptr;
  free_textures(TEX_LEVEL);
  free_textures(TEX_INGAME);
  free_textures(TEX_COMMON);
  // The renderer's course pictures were among them.
  cloud_texture = blob_texture = snow_texture = nullptr;
  // The sky's panels pointed at the textures just freed.
  load_background(nullptr);
  // Objects go last, after the sounds, meshes and textures.
  unload_level_objects();
}

void unload_level_objects() {
  world_clear();
  objects_delete_all();
  sym_for_each(
      [](sSymbol *s, void *) {
        // Symbols still holding an object reference are reset to nil, since objects_delete_all
        // removed every object.
        if (s->value.tag == SYM_OBJECT) s->value = sym_nil_cell;
      },
      nullptr);
  if (standard_draw_list) list_clear(standard_draw_list);
  if (special_draw_list) list_clear(special_draw_list);
  powerup_list_clear();
  obstacle_list_clear();
  reset_netobj_ids();
  net_reset_lists();
  obstacle_grid_free();
  waypoint_grid_free();
  clear_mines_list();
  clear_ufo_waypoints();
  explode_reset();  // the explosions' ids went with the objects
  bckgrdob_list_clear();
  hud_free_wasted();
  fall_list_clear();
  for (sList *l : {waypoint_list, trackcam_list, lap_list, lap_show_pending, lap_hide_pending})
    if (l) list_clear(l);
  crush_list_clear();
  // Every cached tank, camera and waypoint id is zeroed last, once the lists that held them are
  // cleared.
  level_forget_object_ids();
}

void level_forget_object_ids() {
  player_tanks[0] = player_tanks[1] = 0;
  for (uint32_t &t : ai_tanks) t = 0;
  ai_tank_count = 0;
  for (uint32_t &t : race_tanks) t = 0;
  viewport_cameras[0] = viewport_cameras[1] = 0;
  demo_tank = 0;
  shadow_ai_tank = 0;
  waypoint_start = 0;
  backwards_check_waypoint = 0;
}

void leave_race() {
  leave_race_requested = 0;
  // Leaving from the pause menu puts back the effects volume saved when the race paused.
  if (race_paused) {
    race_paused = 0;
    sound_volumes()->effects = static_cast<uint16_t>(race_saved_effects_volume);
    sound_apply_volumes();
  }
  render_overlay_hook = nullptr;
  cd_stop(0);
  // Unloads only when a course is loaded, so calling this twice is harmless; the front end is
  // always entered.
  if (level_loaded == 1) unload_level();
  level_loaded = 0;
  enter_front_end();
}
