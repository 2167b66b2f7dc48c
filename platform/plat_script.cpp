// The test key script and virtual-key pushes.
#include "platform/plat_script.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_audio.h"
#include "platform/plat_time.h"
#include "platform/plat_window.h"

namespace {

// One timed line of the script.
struct ScriptEvent {
  // A WORD event is not run here; its word and arg go to hooks.run when it falls due.
  enum Kind { KEY, QUIT, TEXT, WORD } kind = WORD;
  uint32_t ms = 0;  // after the start of its segment
  // vk is the number from plat_script_key; down is 1 for a press and 0 for a release.
  int vk = 0, down = 0;
  std::string word, arg;
  int line = 0;
};

// The lines between two waits; the wait (if any) opens the segment.
struct Segment {
  bool has_wait = false;
  // wait_s is the timeout in real seconds (1 to 86400); wait_line names the line in messages.
  int wait_s = 0, wait_line = 0;
  // condition and the rest of the line after it, passed unchanged to hooks.check.
  std::string condition, arg;
  std::vector<ScriptEvent> events;
};

// loaded means the script has been read once; active means a script file could be opened, even one
// with no valid lines.
bool loaded = false;
bool active = false;
bool have_seed = false;
uint32_t script_seed = 0;
uint32_t fixed_step = 0;
// The fixed clock's value in ms; it moves only through advance.
uint32_t fixed_now = 1000;
bool started = false;
// The tick at which the open segment's event times count from: the first step, or the moment its
// wait ended.
uint32_t segment_start = 0;
std::vector<Segment> segments;
// Cursor into segments and into the open segment's events.
size_t segment = 0, next_event = 0;
// waiting means the wait's timer is running; wait_met lets the open segment's events run.
bool waiting = false, wait_met = false;
std::chrono::steady_clock::time_point wait_since;
sPlatScriptHooks hooks = {};
bool key_frame_set = false;
int key_frame = 0;  // the frame of the last key change
bool step_frame_set = false;
int step_frame = 0;  // the frame that last advanced the fixed clock
void (*fail_fn)(const char *message) = nullptr;

// Game time passes only here in a fixed-step script: the clock and the sound mixer both follow it.
void advance(uint32_t ms) {
  fixed_now += ms;
  plat_audio_advance(ms);
}

uint32_t fixed_tick() { return fixed_now; }
// A sleep of 0 still moves the fixed clock by 1 ms.
void fixed_sleep(uint32_t ms) { advance(ms ? ms : 1); }

// Maps a key number to an SDL keycode, 0 when unknown; letters become lowercase keycodes, e.g.
// 0x72 gives SDLK_F1 + 2, F3.
SDL_Keycode keycode_of(int vk) {
  if (vk >= 'A' && vk <= 'Z') return 'a' + (vk - 'A');
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= 0x70 && vk <= 0x7B) return SDLK_F1 + (vk - 0x70);
  // SDL's keypad 0 does not precede keypad 1, so 0x60 is mapped on its own and 0x61 to 0x69 count
  // from SDLK_KP_1.
  if (vk >= 0x60 && vk <= 0x69) return vk == 0x60 ? SDLK_KP_0 : SDLK_KP_1 + (vk - 0x61);
  switch (vk) {
    case 0x08: return SDLK_BACKSPACE;
    case 0x09: return SDLK_TAB;
    case 0x0D: return SDLK_RETURN;
    // The generic shift, control and alt numbers map to the left-hand keys.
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

// The whole text must be a number; base 0 takes 0x hex and leading-0 octal, so "08" fails;
// negatives and values above 0x7FFFFFFF fail.
int parse_int(const char *text, int *out) {
  char *end = nullptr;
  long v = std::strtol(text, &end, 0);
  if (end == text || *end || v < 0 || v > 0x7FFFFFFF) return 0;
  *out = static_cast<int>(v);
  return 1;
}

// The rest of a line after n words, blanks around it removed.
std::string rest_after(const char *line, int words) {
  const char *p = line;
  for (int w = 0; w < words; w++) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
  }
  while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
  std::string r = p;
  while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
  return r;
}

// Reads the script named by KRAVOLT_TEST_SCRIPT once; lines longer than 255 characters are read in
// pieces, '#' starts a comment, and a line of fewer than two words is ignored.
void load_script() {
  loaded = true;
  const char *path = std::getenv("KRAVOLT_TEST_SCRIPT");
  if (!path || !*path) return;
  std::FILE *f = std::fopen(path, "r");
  if (!f) return;
  active = true;
  // The first segment has no wait, so events before any wait line count from the first step.
  segments.assign(1, Segment{});
  char line[256];
  int number = 0;
  while (std::fgets(line, sizeof line, f)) {
    number++;
    if (char *hash = std::strchr(line, '#')) *hash = 0;
    char a[64] = {}, b[64] = {}, c[64] = {};
    const int n = std::sscanf(line, "%63s %63s %63s", a, b, c);
    if (n < 2) continue;
    int value = 0;
    // frame_ms between 1 and 1000 hands the tick and the audio mixer to the fixed clock.
    if (std::strcmp(a, "frame_ms") == 0 && parse_int(b, &value) && value > 0 && value <= 1000) {
      fixed_step = static_cast<uint32_t>(value);
      plat_set_tick_source(fixed_tick, fixed_sleep);
      plat_audio_set_clocked(1);
      continue;
    }
    if (std::strcmp(a, "seed") == 0 && parse_int(b, &value)) {
      have_seed = true;
      script_seed = static_cast<uint32_t>(value);
      continue;
    }
    if (std::strcmp(a, "wait") == 0) {
      // A wait line is "wait seconds condition [arg]"; a malformed one is dropped without a
      // message.
      if (n < 3 || !parse_int(b, &value) || value < 1 || value > 24 * 3600) continue;
      Segment w;
      w.has_wait = true;
      w.wait_s = value;
      w.wait_line = number;
      w.condition = c;
      w.arg = rest_after(line, 3);
      segments.push_back(std::move(w));
      continue;
    }
    int ms = 0;
    // Every other line starts with a time in ms; lines that do not are ignored.
    if (!parse_int(a, &ms)) continue;
    ScriptEvent e;
    e.ms = static_cast<uint32_t>(ms);
    e.line = number;
    // Events join the segment of the latest wait line above them.
    std::vector<ScriptEvent> &list = segments.back().events;
    if (std::strcmp(b, "quit") == 0) {
      e.kind = ScriptEvent::QUIT;
      list.push_back(e);
      continue;
    }
    if (std::strcmp(b, "type") == 0) {
      e.kind = ScriptEvent::TEXT;
      e.arg = rest_after(line, 2);
      if (!e.arg.empty()) list.push_back(e);
      continue;
    }
    const bool key = std::strcmp(b, "down") == 0 || std::strcmp(b, "up") == 0 || std::strcmp(b, "press") == 0;
    // Any other word becomes a WORD step, checked only when it runs.
    if (!key) {
      e.word = b;
      e.arg = rest_after(line, 2);
      list.push_back(e);
      continue;
    }
    if (n < 3) continue;
    const int vk = plat_script_key(c);
    if (vk <= 0) continue;
    e.kind = ScriptEvent::KEY;
    e.vk = vk;
    e.down = std::strcmp(b, "up") != 0;
    list.push_back(e);
    // A press becomes a down and an up 100 ms later: "200 press space" gives events at 200 and
    // 300.
    if (std::strcmp(b, "press") == 0) {
      e.ms += 100;
      e.down = 0;
      list.push_back(e);
    }
  }
  std::fclose(f);
  // Events in time order within their segment; equal times keep the file's order.
  for (Segment &s : segments)
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const ScriptEvent &x, const ScriptEvent &y) { return x.ms < y.ms; });
}

void run_event(const ScriptEvent &e) {
  switch (e.kind) {
    case ScriptEvent::QUIT: plat_post_message(PLAT_MSG_CLOSE, 0, 0); break;
    case ScriptEvent::KEY: plat_push_vk(e.vk, e.down); break;
    case ScriptEvent::TEXT: plat_test_push_text(e.arg.c_str()); break;
    case ScriptEvent::WORD:
      // An unknown step is reported and the script goes on.
      if (!hooks.run || !hooks.run(e.word.c_str(), e.arg.c_str()))
        std::fprintf(stderr, "test script: line %d: unknown step \"%s\"\n", e.line, e.word.c_str());
      break;
  }
}

void fail(const char *message) {
  // Where the game stood when the script gave up.
  if (hooks.run) hooks.run("show", "");
  // With a fail function set the script is not stopped and continues.
  if (fail_fn) {
    fail_fn(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
  // _Exit flushes no stdio buffers, so both streams are flushed first.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(PLAT_SCRIPT_FAILED);
}

// Real time, even in a fixed-step script: wait timeouts are in wall-clock seconds.
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The open segment's wait: true once it has been met (or there is none).
bool wait_done(uint32_t now) {
  Segment &s = segments[segment];
  if (!s.has_wait || wait_met) return true;
  if (!waiting) {
    waiting = true;
    // The timer starts at the first check of the wait, not when the previous segment ended.
    wait_since = std::chrono::steady_clock::now();
  }
  // Only a result of exactly 1 meets the condition; any other keeps waiting.
  if (hooks.check && hooks.check(s.condition.c_str(), s.arg.c_str()) == 1) {
    wait_met = true;
    waiting = false;
    // Events after a wait count from the moment it was met.
    segment_start = now;
    std::printf("test script: line %d: %s %s met after %.1f s\n", s.wait_line, s.condition.c_str(),
                s.arg.c_str(), seconds_since(wait_since));
    std::fflush(stdout);
    return true;
  }
  const double waited = seconds_since(wait_since);
  if (waited > s.wait_s) {
    char message[256];
    std::snprintf(message, sizeof message, "test script: line %d: \"%s %s\" not met within %d s", s.wait_line,
                  s.condition.c_str(), s.arg.c_str(), s.wait_s);
    waiting = false;
    wait_met = true;  // a test's fail hook lets the script go on
    segment_start = now;
    fail(message);
  }
  return wait_met;
}

}  // namespace

// Accepts four forms and returns -1 for anything else: two or more leading digits give a raw
// number from 1 to 255 (base 0, so "12" is 12 and "0x25" is 37), a lone letter or digit gives its
// uppercase code ("a" is 65, "7" is 55), a name from the table matches case-insensitively, and F1
// to F12 give 0x70 to 0x7B ("f5" is 0x74).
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

// A key with no SDL keycode is dropped; the scancode comes from the keycode.
void plat_push_vk(int vk, int down) {
  const SDL_Keycode key = keycode_of(vk);
  if (!key) return;
  plat_test_push_key(key, SDL_GetScancodeFromKey(key), down, 0);
}

// Called on every message pump; reads the script on first use.
void plat_script_step() {
  if (!loaded) load_script();
  if (!active) return;
  if (fixed_step) {
    // One step of game time a frame, however many times the frame pumps the messages (it pumps
    // again after each message, and how many the system sends is not the script's to say).
    const int frame = hooks.frame ? hooks.frame() : 0;
    // Without a frame hook every call advances the clock.
    if (!hooks.frame || !step_frame_set || frame != step_frame) advance(fixed_step);
    step_frame_set = true;
    step_frame = frame;
  }
  // Read after the advance, so this step's game time is already in now.
  const uint32_t now = plat_tick_ms();
  if (!started) {
    started = true;
    segment_start = now;
  }
  if (hooks.pass) hooks.pass();
  // Several segments can pass in one call when each wait is met at once.
  while (segment < segments.size()) {
    if (!wait_done(now)) return;
    const std::vector<ScriptEvent> &list = segments[segment].events;
    const uint32_t t = now - segment_start;
    while (next_event < list.size() && list[next_event].ms <= t) {
      const ScriptEvent &e = list[next_event];
      if (e.kind == ScriptEvent::KEY && hooks.frame) {
        const int frame = hooks.frame();
        // A second key event due in the same frame waits for a later frame; next_event is not
        // advanced, so it runs then.
        if (key_frame_set && frame == key_frame) return;
        key_frame_set = true;
        key_frame = frame;
      }
      // Advanced before the event runs, so a hook that re-enters plat_script_step does not run it
      // again.
      next_event++;
      run_event(e);
    }
    // The last segment stays open once its events are done, so segment always indexes a real
    // segment.
    if (next_event < list.size() || segment + 1 >= segments.size()) return;
    segment++;
    next_event = 0;
    // The next segment's wait must be met afresh.
    wait_met = false;
  }
}

// Returns 1 only when a seed line was read; seed may be null.
int plat_script_seed(uint32_t *seed) {
  if (!loaded) load_script();
  if (!have_seed) return 0;
  if (seed) *seed = script_seed;
  return 1;
}

void plat_script_reset() {
  // The real tick and audio clock come back only if the script had replaced them.
  if (fixed_step) {
    plat_set_tick_source(nullptr, nullptr);
    plat_audio_set_clocked(0);
  }
  // Hooks and the fail function survive a reset.
  loaded = active = have_seed = started = waiting = wait_met = key_frame_set = step_frame_set = false;
  fixed_step = 0;
  segments.clear();
  segment = next_event = 0;
}

// Null clears every hook.
void plat_script_set_hooks(const sPlatScriptHooks *h) { hooks = h ? *h : sPlatScriptHooks{}; }

// Null brings back exiting with PLAT_SCRIPT_FAILED.
void plat_script_set_fail(void (*fail)(const char *message)) { fail_fn = fail; }
