// The test key script and virtual-key pushes.
#include "platform/plat_script.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_time.h"
#include "platform/plat_window.h"

namespace {

struct ScriptEvent {
  uint32_t ms;
  int vk;  // -1: quit
  int down;
};

bool loaded = false;
bool active = false;
bool have_seed = false;
uint32_t script_seed = 0;
uint32_t fixed_step = 0;
uint32_t fixed_now = 1000;
bool started = false;
uint32_t start_tick = 0;
std::vector<ScriptEvent> events;
size_t next_event = 0;

uint32_t fixed_tick() { return fixed_now; }
void fixed_sleep(uint32_t ms) { fixed_now += ms ? ms : 1; }

SDL_Keycode keycode_of(int vk) {
  if (vk >= 'A' && vk <= 'Z') return 'a' + (vk - 'A');
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= 0x70 && vk <= 0x7B) return SDLK_F1 + (vk - 0x70);
  if (vk >= 0x60 && vk <= 0x69) return vk == 0x60 ? SDLK_KP_0 : SDLK_KP_1 + (vk - 0x61);
  switch (vk) {
    case 0x08: return SDLK_BACKSPACE;
    case 0x09: return SDLK_TAB;
    case 0x0D: return SDLK_RETURN;
    case 0x10:
    case 0xA0: return SDLK_LSHIFT;
    case 0xA1: return SDLK_RSHIFT;
    case 0x11:
    case 0xA2: return SDLK_LCTRL;
    case 0xA3: return SDLK_RCTRL;
    case 0x12:
    case 0xA4: return SDLK_LALT;
    case 0xA5: return SDLK_RALT;
    case 0x13: return SDLK_PAUSE;
    case 0x1B: return SDLK_ESCAPE;
    case 0x20: return SDLK_SPACE;
    case 0x21: return SDLK_PAGEUP;
    case 0x22: return SDLK_PAGEDOWN;
    case 0x23: return SDLK_END;
    case 0x24: return SDLK_HOME;
    case 0x25: return SDLK_LEFT;
    case 0x26: return SDLK_UP;
    case 0x27: return SDLK_RIGHT;
    case 0x28: return SDLK_DOWN;
    case 0x2D: return SDLK_INSERT;
    case 0x2E: return SDLK_DELETE;
    case 0xBA: return SDLK_SEMICOLON;
    case 0xBB: return SDLK_EQUALS;
    case 0xBC: return SDLK_COMMA;
    case 0xBD: return SDLK_MINUS;
    case 0xBE: return SDLK_PERIOD;
    case 0xBF: return SDLK_SLASH;
    default: return 0;
  }
}

int parse_int(const char *text, int *out) {
  char *end = nullptr;
  long v = std::strtol(text, &end, 0);
  if (end == text || *end || v < 0 || v > 0x7FFFFFFF) return 0;
  *out = static_cast<int>(v);
  return 1;
}

void load_script() {
  loaded = true;
  const char *path = std::getenv("KRAVOLT_TEST_SCRIPT");
  if (!path || !*path) return;
  std::FILE *f = std::fopen(path, "r");
  if (!f) return;
  active = true;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (char *hash = std::strchr(line, '#')) *hash = 0;
    char a[64] = {}, b[64] = {}, c[64] = {};
    const int n = std::sscanf(line, "%63s %63s %63s", a, b, c);
    if (n < 2) continue;
    int value = 0;
    if (std::strcmp(a, "frame_ms") == 0 && parse_int(b, &value) && value > 0 && value <= 1000) {
      fixed_step = static_cast<uint32_t>(value);
      plat_set_tick_source(fixed_tick, fixed_sleep);
      continue;
    }
    if (std::strcmp(a, "seed") == 0 && parse_int(b, &value)) {
      have_seed = true;
      script_seed = static_cast<uint32_t>(value);
      continue;
    }
    int ms = 0;
    if (!parse_int(a, &ms)) continue;
    if (std::strcmp(b, "quit") == 0) {
      events.push_back({static_cast<uint32_t>(ms), -1, 0});
      continue;
    }
    if (n < 3) continue;
    const int vk = plat_script_key(c);
    if (vk <= 0) continue;
    if (std::strcmp(b, "down") == 0)
      events.push_back({static_cast<uint32_t>(ms), vk, 1});
    else if (std::strcmp(b, "up") == 0)
      events.push_back({static_cast<uint32_t>(ms), vk, 0});
    else if (std::strcmp(b, "press") == 0) {
      events.push_back({static_cast<uint32_t>(ms), vk, 1});
      events.push_back({static_cast<uint32_t>(ms) + 100, vk, 0});
    }
  }
  std::fclose(f);
  // Events in time order; equal times keep the file's order.
  for (size_t i = 1; i < events.size(); i++)
    for (size_t j = i; j > 0 && events[j - 1].ms > events[j].ms; j--) std::swap(events[j - 1], events[j]);
}

}  // namespace

int plat_script_key(const char *name) {
  if (!name || !*name) return -1;
  if (std::isdigit(static_cast<unsigned char>(name[0])) && name[1]) {
    int v = 0;
    return parse_int(name, &v) && v > 0 && v < 256 ? v : -1;
  }
  if (!name[1]) {
    const int c = std::toupper(static_cast<unsigned char>(name[0]));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return -1;
  }
  static const struct {
    const char *name;
    int vk;
  } names[] = {{"left", 0x25},  {"right", 0x27}, {"up", 0x26},     {"down", 0x28},
               {"space", 0x20}, {"enter", 0x0D}, {"escape", 0x1B}, {"tab", 0x09},
               {"shift", 0x10}, {"ctrl", 0x11},  {"alt", 0x12},    {"pause", 0x13}};
  for (const auto &n : names)
    if (SDL_strcasecmp(name, n.name) == 0) return n.vk;
  if ((name[0] == 'f' || name[0] == 'F') && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int f = 0;
    if (parse_int(name + 1, &f) && f >= 1 && f <= 12) return 0x70 + f - 1;
  }
  return -1;
}

void plat_push_vk(int vk, int down) {
  const SDL_Keycode key = keycode_of(vk);
  if (!key) return;
  plat_test_push_key(key, SDL_GetScancodeFromKey(key), down, 0);
}

void plat_script_step() {
  if (!loaded) load_script();
  if (!active) return;
  if (fixed_step) fixed_now += fixed_step;
  const uint32_t now = plat_tick_ms();
  if (!started) {
    started = true;
    start_tick = now;
  }
  const uint32_t t = now - start_tick;
  while (next_event < events.size() && events[next_event].ms <= t) {
    const ScriptEvent &e = events[next_event++];
    if (e.vk < 0)
      plat_post_message(PLAT_MSG_CLOSE, 0, 0);
    else
      plat_push_vk(e.vk, e.down);
  }
}

int plat_script_seed(uint32_t *seed) {
  if (!loaded) load_script();
  if (!have_seed) return 0;
  if (seed) *seed = script_seed;
  return 1;
}

void plat_script_reset() {
  if (fixed_step) plat_set_tick_source(nullptr, nullptr);
  loaded = active = have_seed = started = false;
  fixed_step = 0;
  events.clear();
  next_event = 0;
}
