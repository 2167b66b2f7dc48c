#include "core/cmdline.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "core/shell/app.h"
#include "graphics/dxvid/dxvid.h"
#include "graphics/gfx.h"
#include "platform/plat_files.h"

// ---- command-line state ---------------------------------------------------------------------
cmdline_hook_fn cmdline_option_hook;
cmdline_hook_fn cmdline_word_hook;
int32_t scenery_draw_distance[2] = {204800, 153600};
int32_t texture_level_drop;

namespace {

int cmdline_c_switch;    // -C (nothing reads it)
int cmdline_g_digit;     // -GM<digit> (nothing reads it)
int cmdline_g_t_switch;  // -GT (nothing reads it)

}  // namespace

// The longest word the parser looks at; longer words are cut (no option needs more).
constexpr size_t CMDLINE_WORD_MAX = 255;

// A decimal number at the start of text (optional sign), clamped to the int32 range; 0 when
// there is none. Outside text never overflows here.
static int32_t decimal(const char *text) {
  long long v = 0;
  int sign = 1;
  if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1 : 1;
  while (std::isdigit(static_cast<unsigned char>(*text))) {
    if (v < 0x80000000LL) v = v * 10 + (*text - '0');
    text++;
  }
  v *= sign;
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

static int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// Sets the configured size for a resolution code; 0 when the code is not one of the table's.
static int video_mode_size(int code) {
  static const struct {
    int code, w, h;
  } modes[] = {{1, 1024, 768}, {3, 320, 200}, {4, 400, 300}, {5, 512, 384}, {6, 640, 480}, {8, 800, 600}};
  for (const auto &m : modes) {
    if (m.code == code) {
      app_screen_config.width = m.w;
      app_screen_config.height = m.h;
      return 1;
    }
  }
  return 0;
}

static void set_windowed() { app_screen_config.flags &= ~(GFX_CFG_FULLSCREEN | GFX_CFG_SEPARATE_CARD); }

static void set_low_distance() {
  scenery_draw_distance[0] = 102400;
  scenery_draw_distance[1] = 71680;
}

void app_apply_res_line(const char *line) {
  // "%d %c %c", the number read by decimal(): formatted input is undefined for a number outside
  // the int range, and this line is outside text.
  const char *p = line;
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
  const char *digits = p + (*p == '-' || *p == '+' ? 1 : 0);
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return;
  const int32_t code = decimal(p);
  while (std::isdigit(static_cast<unsigned char>(*digits))) digits++;
  char window = 0, detail = 0;
  std::sscanf(digits, " %c %c", &window, &detail);
  video_mode_size(code);
  if (window == 'w' || window == 'W') set_windowed();
  if (detail == 'L' || detail == 'l') set_low_distance();
}

void app_read_res_dat() {
  // Found whatever its case, like every other file of the game: the launcher writes "res.dat".
  std::FILE *f = plat_fopen("RES.DAT", "r");
  if (!f) return;
  char line[128];
  if (std::fgets(line, sizeof line, f)) app_apply_res_line(line);
  std::fclose(f);
}

// -RX<w>x<h>: two groups of decimal digits, each non-digit moving to the next group.
static void resolution_x(const char *word, const char *digits) {
  uint32_t value[2] = {0, 0};
  int group = 0;
  for (const char *p = digits; *p; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      // A number too large for the screen saturates (and is refused below) instead of wrapping
      // round to some small size.
      const uint32_t digit = static_cast<uint32_t>(*p - '0');
      value[group] = value[group] <= (UINT32_MAX - digit) / 10u ? value[group] * 10u + digit : UINT32_MAX;
    } else if (++group == 2) {
      break;
    }
  }
  if (value[0] == 0 || value[1] == 0 || value[0] > INT32_MAX || value[1] > INT32_MAX)
    fatal_error("Resolution option not understood: %s", word);
  app_screen_config.width = static_cast<int32_t>(value[0]);
  app_screen_config.height = static_cast<int32_t>(value[1]);
}

static void resolution_option(const char *word, const char *text) {
  int c = upper(text[0]);
  if (c == 'X') {
    resolution_x(word, text + 1);
  } else if (c == 'N') {
    app_screen_config.width = 512;
    app_screen_config.height = 480;
  } else if (!(c >= '0' && c <= '9' && text[1] == 0 && video_mode_size(c - '0'))) {
    fatal_error("Unknown resolution option: %s", word);
  }
}

static void flag_option(const char *text) {
  switch (upper(text[0])) {
    case 'C': app_screen_config.flags |= GFX_CFG_COPY_BLEND; break;
    case 'R': app_screen_config.flags |= GFX_CFG_MONO_MODEL; break;
    case 'M': app_screen_config.flags |= GFX_CFG_NO_MIPMAP; break;
    case 'P': app_screen_config.flags |= GFX_CFG_RAMP_PALETTES; break;
    case 'S': app_screen_config.flags |= GFX_CFG_TRIPLE; break;
    case 'V': app_screen_config.flags |= GFX_CFG_NO_SYSMEM_BACK; break;
    case 'I': app_screen_config.flags &= ~GFX_CFG_SEPARATE_CARD; break;
    case 'D': dxvid_select_card(text + 1); break;
    case 'T': dxvid_set_ramp_size(decimal(text + 1)); break;
    default: break;  // accepted without effect
  }
}

static void g_option(const char *text) {
  int c = upper(text[0]);
  if (c == 'M' && std::isdigit(static_cast<unsigned char>(text[1])))
    cmdline_g_digit = text[1] - '0';
  else if (c == 'T')
    cmdline_g_t_switch = 1;
}

int cmdline_debug_option(const char *text) {
  if (!text[0] || !std::strchr("CDFLOPS", upper(text[0]))) fatal_error("Unknown debug option -D%s", text);
  return 1;
}

int cmdline_video_option(const char *text) {
  if (upper(text[0]) != 'D') fatal_error("Unrecognised video mode option -V%s", text);
  app_screen_config.type = 5;
  switch (upper(text[1])) {
    case 'H': app_screen_config.flags = (app_screen_config.flags | GFX_CFG_HARDWARE) & ~GFX_CFG_RAMP; break;
    case 'M': app_screen_config.flags = (app_screen_config.flags | GFX_CFG_RAMP) & ~GFX_CFG_HARDWARE; break;
    default: app_screen_config.flags &= ~(GFX_CFG_HARDWARE | GFX_CFG_RAMP); break;
  }
  return 1;
}

int cmdline_option(const char *word) {
  if (word[0] != '-' && word[0] != '/') {
    if (!cmdline_word_hook) fatal_error("Unknown option on command line %s", word);
    return cmdline_word_hook(word);
  }
  const char *text = word + 2;  // what follows the option letter
  switch (upper(word[1])) {
    case 'B': app_screen_config.bpp = 8; return 1;
    case 'C': cmdline_c_switch = 1; return 1;
    case 'D': return cmdline_debug_option(text);
    case 'F': flag_option(text); return 1;
    case 'G': g_option(text); return 1;
    case 'R': resolution_option(word, text); return 1;
    case 'T': texture_level_drop = decimal(text); return 1;
    case 'V': return cmdline_video_option(text);
    case 'W': set_windowed(); return 1;
    case '~': app_screen_config.flags |= GFX_CFG_KEEP_WINDOW; return 1;
    default:
      if (!cmdline_option_hook) fatal_error("Unknown option on command line %s", word);
      return cmdline_option_hook(word + 1);
  }
}

int cmdline_parse(const char *text) {
  char word[CMDLINE_WORD_MAX + 1];
  const char *p = text ? text : "";
  for (;;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    if (!*p) return 1;
    size_t n = 0;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) {
      if (n < CMDLINE_WORD_MAX) word[n++] = *p;
      p++;
    }
    word[n] = 0;
    if (!cmdline_option(word)) return 0;
  }
}
