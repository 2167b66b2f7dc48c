#include "game/options.h"

#include <cctype>
#include <cstring>

#include "core/cmdline.h"

// ---- option state ---------------------------------------------------------------------------
char course_name[COURSE_NAME_SIZE] = "england";
int flat_shading_option;
int no_perspective_option;
int sky_variant_option;
int free_camera;
int tv_camera_mode;
int tv_after_death;
int demo_mode;
char tank_file_p1[TANK_FILE_SIZE] = "tank1.dat";
char tank_file_p2[TANK_FILE_SIZE] = "tank2.dat";
char demo_tank_file[TANK_FILE_SIZE] = "tank1.dat";
int vehicle_class;

// Copies text into a fixed buffer; a text that does not fit is refused (the buffer keeps its
// value), since a cut name would only name some other file.
template <size_t N>
static void copy_name(char (&dest)[N], const char *text) {
  size_t len = std::strlen(text);
  if (len < N) std::memcpy(dest, text, len + 1);
}

int level_name_option(const char *text) {
  copy_name(course_name, text);
  return 1;
}

int tank_file_option(const char *text) {
  copy_name(tank_file_p1, text);
  copy_name(demo_tank_file, text);
  copy_name(tank_file_p2, text);
  return 1;
}

static int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

static void group1(const char *text) {
  int c = lower(text[1]);
  if (c == 'c') free_camera = 1;
  if (c == 't') {
    if (lower(text[2]) == 'n')
      tv_after_death = 1;
    else
      tv_camera_mode = 1;
  }
  if (c == 'a') demo_mode = 1;  // "at<n>" and "AT<n>" read a number that nothing uses
  if (c == 'v') {
    scenery_draw_distance[0] = 102400;
    scenery_draw_distance[1] = 71680;
  }
  // i, b, s, x and w are accepted without effect.
}

int game_option(const char *text) {
  switch (text[0]) {
    case '0':
      switch (lower(text[1])) {
        case 'f': flat_shading_option = 1; break;
        case 'p': no_perspective_option = 1; break;
        case 'v': sky_variant_option = 1; break;
        default: break;
      }
      break;
    case '1': group1(text); break;
    case '2':
      if (lower(text[1]) == 't') tank_file_option(text + 2);
      break;
    case '3':
      if (lower(text[1]) == 'g') vehicle_class = 2;
      if (lower(text[1]) == 's') vehicle_class = 1;
      break;
    default: break;
  }
  return 1;
}
