// Course loading and unloading: load_level turns a course name into a running race (geometry,
// sky, sounds, shapes, the world files' objects, the tanks, waypoints, music, the race hooks),
// unload_level frees all of it, leave_race goes back to the menus. Also the course table, the
// loaded course and the race flags others read (the game mode and the race's tanks: game/session.h).
#pragma once
#include <cstdint>

struct sFFRoot;

// ---- courses --------------------------------------------------------------------------------
constexpr int COURSE_COUNT = 20;            // entries of course_table
constexpr int COURSE_NAME_CHARS = 12;       // bytes of one course_table entry
constexpr int COURSE_ORDER_SLOTS = 6;       // championship courses per class
constexpr uint8_t COURSE_ORDER_NONE = 255;  // an unused course_order slot
constexpr int COURSE_FIRST_ARENA = 8;       // indexes 8 and up are battle arenas

// england, mexico, swamp, east, theme, bio, monaco, circuit (race courses 0-7), then the arenas
// bm1-bm4, vs1-vs4, bm5-bm8.
extern const char course_table[COURSE_COUNT][COURSE_NAME_CHARS];
// The championship order per vehicle class: course indexes, 255 none.
extern const uint8_t course_order[3][COURSE_ORDER_SLOTS];

// ---- the loaded course ------------------------------------------------------------------------
constexpr int LOADED_NAME_SIZE = 64;
extern char loaded_course_name[LOADED_NAME_SIZE];  // the name load_level was given
extern int course_index;                           // its index in course_table, -1 none
extern int championship_slot;                      // its place in course_order, -1 none
extern int level_loaded;                           // 1 while a course is loaded
extern sFFRoot *tank_root;                         // "tanks\bronze", "tanks\silver" or "tanks\gold"

// The weapons' meshes loaded with the in-game shapes: "Cpara.sm", "Omine.sm", "emine.sm",
// "ufo_beam.sm", "homing.sm" (null when missing).
struct sShapeMesh;
constexpr int INGAME_MESHES = 5;
extern sShapeMesh *ingame_meshes[INGAME_MESHES];

// ---- loading bar and music --------------------------------------------------------------------
constexpr int LOADING_BAR_SEGMENTS = 11;
extern int loading_bar_step;      // segments drawn so far
extern int music_choice;          // the CD track chosen for this race (0 none)
extern int music_more_than_five;  // the disc has more than five tracks
extern int music_track;           // the CD track that is repeated

// ---- race flags -------------------------------------------------------------------------------
extern int race_paused;                     // not 0 while the pause menu is up
extern unsigned race_saved_effects_volume;  // the effects volume at the moment of pausing

// Loads a course by name and starts its race; required files that are missing end the program.
void load_level(const char *name);
// Frees everything that belongs to the loaded course.
void unload_level();
// The objects' part of unload_level, its last step: deletes every object, empties the lists and
// grids that hold them and forgets their ids (the course's geometry, shapes and pictures stay).
void unload_level_objects();
// Forgets the ids the race keeps of its objects (the players' and computer tanks, the viewport
// cameras, the start waypoint): the last step of unload_level_objects.
void level_forget_object_ids();
// Ends the race (or the start-up chain) and enters the menus.
void leave_race();
// Sets course_index and championship_slot for a course name.
void find_level(const char *name);
// Draws the next segment of the loading bar over the loading picture.
void level_load_step();
// The rectangle (x, y, width, height) of a segment of the loading bar on a screen of that size.
void level_load_bar_rect(int step, int32_t width, int32_t height, int32_t rect[4]);
// Loading steps of load_level.
void load_texture_sets(const char *name);
void load_level_sprites();
void load_hud_font();
void load_ingame_shapes();
void load_cam_file(const char *name);
// Resets the turbo-flame globals and clears race_running.
void race_reset_flags();

// ---- file names by mode, class and course (exposed for the tests) ------------------------------
constexpr int LEVEL_FILE_NAME = 80;
// The name of each file load_level reads; out holds LEVEL_FILE_NAME bytes. The abc of a course is
// its first three letters.
void level_picture_name(const char *course, char *out);     // "load" + abc, "loadbm", "loadvs"
void level_geometry_name(const char *course, char *out);    // course [+ "V"] + ".BSM"
void level_background_name(const char *course, char *out);  // course [+ "s" | "g"] + ".BGN"
void level_world_name(const char *course, char *out);       // abc + B|S|G [+ v|b] + ".DAT"
void level_tank_world_name(const char *course, char *out);  // abc + "tank.dat" | "tankv.dat"
// The CD track a race plays with that many tracks on the disc (0 none), from a random value.
int level_choose_music(int track_count, uint32_t random);
