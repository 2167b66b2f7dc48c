// Game options: the command line's words and the options the engine does not know. Each option
// begins with a group digit; they are switches for testing and demonstration.
#pragma once

constexpr int COURSE_NAME_SIZE = 64;
constexpr int TANK_FILE_SIZE = 64;

// ---- option state ---------------------------------------------------------------------------
extern char course_name[COURSE_NAME_SIZE];   // the course of the next race ("england")
extern int flat_shading_option;              // -0f
extern int no_perspective_option;            // -0p
extern int sky_variant_option;               // -0v
extern int free_camera;                      // -1c
extern int tv_camera_mode;                   // -1t
extern int tv_after_death;                   // -1tn
extern int demo_mode;                        // -1a
extern char tank_file_p1[TANK_FILE_SIZE];    // -2t: "tank1.dat"
extern char tank_file_p2[TANK_FILE_SIZE];    // "tank2.dat"
extern char demo_tank_file[TANK_FILE_SIZE];  // "tank1.dat"
extern int vehicle_class;                    // 0 bronze, 1 silver, 2 gold

// The word hook: the course name; returns 1.
int level_name_option(const char *text);
// The option hook (text without its dash, beginning with the group digit); returns 1.
int game_option(const char *text);
// -2t<file>: both players and the demo tank load that file.
int tank_file_option(const char *text);
