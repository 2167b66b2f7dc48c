// Command line and RES.DAT: the launcher's one-line settings file, then the command line, edit
// the configured screen (app_screen_config) and a few engine settings. Options the engine does
// not know go to the game's option hook, words without a dash to its word hook.
#pragma once
#include <cstdint>

using cmdline_hook_fn = int (*)(const char *text);

// ---- command-line state ---------------------------------------------------------------------
extern cmdline_hook_fn cmdline_option_hook;  // option text after "-" or "/" the engine does not know
extern cmdline_hook_fn cmdline_word_hook;    // a word that is not an option (the course name)
extern int32_t scenery_draw_distance[2];     // draw distances, 204800 and 153600 by default
extern int32_t texture_level_drop;           // -T: mip levels the picture loader drops

// Reads the first line of RES.DAT from the current directory, its name in any case, and applies
// it; a missing file, or a line that does not start with a number, changes nothing. A short line
// still applies what it holds: a line of only a number sets that screen size and keeps the
// window and detail settings.
void app_read_res_dat();
// Parses the command-line text word by word; 0 when a handler returned 0 (parsing stopped).
int cmdline_parse(const char *text);
// One word; 1, or the hook's result.
int cmdline_option(const char *word);
// The text after "-V" and after "-D"; 1.
int cmdline_video_option(const char *text);
int cmdline_debug_option(const char *text);
// Applies one RES.DAT line (what app_read_res_dat does with the file's text).
void app_apply_res_line(const char *line);
