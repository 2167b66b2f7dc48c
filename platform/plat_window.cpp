// The window stand-in over SDL: one window, a message queue fed from SDL events, the message
// box and the single-instance lock.
#include "platform/plat_window.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/plat_keymap.h"
#include "platform/plat_script.h"
#include "platform/plat_sdl.h"

// ---- window state -------------------------------------------------------------------------
static SDL_Window *window;                       // the game window, null until created
static int video_up;                             // SDL's video subsystem is initialised
static std::deque<sPlatMsg> queue;               // messages waiting for the shell
static volatile std::sig_atomic_t close_signal;  // set by SIGINT / SIGTERM

int plat_video_init() {
  if (video_up) return 1;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  video_up = 1;
  return 1;
}

void plat_video_shutdown() {
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  if (video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_up = 0;
}

int plat_video_is_real() {
  const char *drv = video_up ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0)) return 0;
  if (!video_up && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return 0;
  return 1;
}

namespace {

// Converts Latin-1 text into UTF-8 (out holds at least 2 * strlen(in) + 1 bytes).
void plat_latin1_to_utf8(const char *in, char *out, int out_size) {
  int o = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(in); *p; ++p) {
    int need = *p < 0x80 ? 1 : 2;
    if (o + need >= out_size) break;
    if (*p < 0x80) {
      out[o++] = static_cast<char>(*p);
    } else {
      out[o++] = static_cast<char>(0xC0 | (*p >> 6));
      out[o++] = static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  if (out_size > 0) out[o] = 0;
}

}  // namespace

int plat_window_create(const char *title, int w, int h, int fullscreen) {
  if (!plat_video_init()) return 0;
  char utf8[512];
  plat_latin1_to_utf8(title, utf8, sizeof utf8);
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(utf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) return 0;
  SDL_StartTextInput();
  // Windows activates a window as it is shown; the dummy driver sends no focus event.
  plat_post_message(PLAT_MSG_ACTIVATE, 1, 0);
  return 1;
}

int plat_window_exists() { return window != nullptr; }

SDL_Window *plat_sdl_window() { return window; }

void plat_window_client_rect(sPlatRect *r) {
  *r = {0, 0, 0, 0};
  if (!window) return;
  int x, y, w, h;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  *r = {x, y, x + w, y + h};
}

void plat_screen_size(int *w, int *h) {
  SDL_DisplayMode mode;
  if (video_up && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *w = mode.w;
    *h = mode.h;
  } else {
    *w = 640;
    *h = 480;
  }
}

void plat_show_cursor(int show) {
  if (video_up) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int plat_cursor_shown() { return video_up ? SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE : 1; }

void plat_window_leave_fullscreen() {
  if (window) SDL_SetWindowFullscreen(window, 0);
}

void plat_post_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  queue.push_back({message, wparam, lparam});
}

void plat_post_quit() { plat_post_message(PLAT_MSG_QUIT, 0, 0); }

void plat_flush_messages() { queue.clear(); }

// Latin-1 bytes of UTF-8 text input; characters above 255 are dropped.
static void post_text(const char *utf8) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
  while (*p) {
    uint32_t c;
    int len;
    if (*p < 0x80) {
      c = *p;
      len = 1;
    } else if ((*p & 0xE0) == 0xC0) {
      c = *p & 0x1F;
      len = 2;
    } else if ((*p & 0xF0) == 0xE0) {
      c = *p & 0x0F;
      len = 3;
    } else {
      c = *p & 0x07;
      len = 4;
    }
    int i = 1;
    for (; i < len && (p[i] & 0xC0) == 0x80; i++) c = (c << 6) | (p[i] & 0x3F);
    p += i;
    if (i == len && c < 256) plat_post_message(PLAT_MSG_CHAR, c, 0);
  }
}

static void translate_window_event(const SDL_WindowEvent &e) {
  if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SHOWN ||
      e.event == SDL_WINDOWEVENT_RESTORED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    plat_present_invalidate();
  switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED: plat_post_message(PLAT_MSG_ACTIVATE, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: plat_post_message(PLAT_MSG_ACTIVATE, 0, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED:
      plat_post_message(PLAT_MSG_SIZE, PLAT_SIZE_MINIMIZED, 0);
      plat_post_message(PLAT_MSG_ACTIVATE, 0 | (1u << 16), 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      plat_post_message(PLAT_MSG_SIZE,
                        e.event == SDL_WINDOWEVENT_MAXIMIZED ? PLAT_SIZE_MAXIMIZED : PLAT_SIZE_RESTORED, 0);
      plat_post_message(PLAT_MSG_ACTIVATE, 1, 0);
      break;
    case SDL_WINDOWEVENT_MOVED: plat_post_message(PLAT_MSG_MOVE, 0, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: plat_post_message(PLAT_MSG_SIZE, PLAT_SIZE_RESTORED, 0); break;
    case SDL_WINDOWEVENT_CLOSE: plat_post_message(PLAT_MSG_CLOSE, 0, 0); break;
    // Windows asks the window for its cursor as the pointer enters it.
    case SDL_WINDOWEVENT_ENTER: plat_post_message(PLAT_MSG_SETCURSOR, 0, 0); break;
    default: break;
  }
}

static void translate_key(const SDL_KeyboardEvent &e) {
  sPlatKey k = plat_keymap_translate(e.keysym.sym, e.keysym.scancode);
  if (!k.vk) return;
  bool down = e.type == SDL_KEYDOWN;
  bool alt = (e.keysym.mod & KMOD_ALT) != 0 || k.vk == 18;
  intptr_t lparam = static_cast<intptr_t>(k.scan) << 16;
  if (e.repeat) lparam |= PLAT_KEY_REPEAT;
  uint32_t msg =
      alt ? (down ? PLAT_MSG_SYSKEYDOWN : PLAT_MSG_SYSKEYUP) : (down ? PLAT_MSG_KEYDOWN : PLAT_MSG_KEYUP);
  plat_post_message(msg, k.vk, lparam);
  // The characters Windows makes of these keys; text input does not carry them.
  if (down && !alt && (k.vk == 8 || k.vk == 13 || k.vk == 27)) plat_post_message(PLAT_MSG_CHAR, k.vk, lparam);
}

// Moves SDL's events into the queue.
static void pump_sdl() {
  plat_script_step();
  if (close_signal) {
    close_signal = 0;
    plat_post_message(PLAT_MSG_CLOSE, 0, 0);
  }
  if (!video_up) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: plat_post_message(PLAT_MSG_CLOSE, 0, 0); break;
      case SDL_WINDOWEVENT: translate_window_event(e.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: translate_key(e.key); break;
      case SDL_TEXTINPUT: post_text(e.text.text); break;
      // Windows asks the window for its cursor each time the pointer moves over it, which is
      // where the shell hides the pointer in full screen.
      case SDL_MOUSEMOTION:
        if (window && e.motion.windowID == SDL_GetWindowID(window))
          plat_post_message(PLAT_MSG_SETCURSOR, 0, 0);
        break;
      default:
        if (e.type >= SDL_USEREVENT) plat_post_message(PLAT_MSG_CD_NOTIFY, e.user.code, 0);
        break;
    }
  }
}

int plat_peek_message() {
  if (queue.empty()) pump_sdl();
  return !queue.empty();
}

int plat_get_message(sPlatMsg *m) {
  if (queue.empty()) pump_sdl();
  if (queue.empty()) return -1;
  *m = queue.front();
  queue.pop_front();
  return m->message == PLAT_MSG_QUIT ? 0 : 1;
}

static const uint8_t *test_keyboard;  // a test's keyboard state in place of SDL's, or null

void plat_test_set_keyboard_state(const uint8_t *state) { test_keyboard = state; }

void plat_keyboard_state(uint8_t state[256]) {
  if (test_keyboard) {
    std::memcpy(state, test_keyboard, 256);
    return;
  }
  std::memset(state, 0, 256);
  if (!video_up) return;
  int n = 0;
  const Uint8 *keys = SDL_GetKeyboardState(&n);
  for (int sc = 0; sc < n; sc++) {
    if (!keys[sc]) continue;
    auto scancode = static_cast<SDL_Scancode>(sc);
    sPlatKey k = plat_keymap_translate(SDL_GetKeyFromScancode(scancode), scancode);
    if (k.vk) state[k.vk] |= 0x80;
  }
  // The left and right modifier rows, as the keyboard state reports them.
  static const struct {
    SDL_Scancode sc;
    uint8_t vk;
  } sides[] = {{SDL_SCANCODE_LSHIFT, 0xA0}, {SDL_SCANCODE_RSHIFT, 0xA1}, {SDL_SCANCODE_LCTRL, 0xA2},
               {SDL_SCANCODE_RCTRL, 0xA3},  {SDL_SCANCODE_LALT, 0xA4},   {SDL_SCANCODE_RALT, 0xA5}};
  for (const auto &side : sides)
    if (side.sc < n && keys[side.sc]) state[side.vk] |= 0x80;
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) state[16] |= 0x80;
  if (mod & KMOD_CTRL) state[17] |= 0x80;
  if (mod & KMOD_ALT) state[18] |= 0x80;
  if (mod & KMOD_CAPS) state[20] |= 1;
  if (mod & KMOD_NUM) state[144] |= 1;
  if (mod & KMOD_SCROLL) state[145] |= 1;
}

static volatile std::sig_atomic_t fatal_box_status = -1;  // >= 0 while the fatal box is up
static volatile pid_t fatal_box_pid = -1;                 // the process showing it, in its own group

// While the fatal box is up nothing pumps the queue, so a close request ends the process at once
// with the fatal status, taking the box (and whatever SDL started to show it) along; otherwise
// it becomes a close message.
static void on_signal(int) {
  if (fatal_box_status >= 0) {
    if (fatal_box_pid > 0) kill(-fatal_box_pid, SIGKILL);
    _exit(fatal_box_status);
  }
  close_signal = 1;
}

void plat_install_signal_handlers() {
  static int installed;
  if (installed) return;
  installed = 1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// The box itself, which waits for the player.
static void show_box(const char *caption, const char *text) {
  char c8[512], t8[1024];
  plat_latin1_to_utf8(caption, c8, sizeof c8);
  plat_latin1_to_utf8(text, t8, sizeof t8);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, c8, t8, nullptr);
}

void plat_message_box(const char *caption, const char *text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
  if (plat_video_is_real()) show_box(caption, text);
}

void plat_fatal_exit(const char *caption, const char *text, int status) {
  fatal_box_status = status;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
  if (!plat_video_is_real()) plat_exit(status);
  // The box waits for the player in a process group of its own (SDL may start further processes
  // to show it), so that a signal can end all of it together with this process.
  // The close signals wait while the box's process starts: one arriving before its pid is known
  // here would end this process and leave the box behind.
  std::fflush(stdout);
  sigset_t close_signals, before;
  sigemptyset(&close_signals);
  sigaddset(&close_signals, SIGINT);
  sigaddset(&close_signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &close_signals, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    show_box(caption, text);
    _exit(0);
  }
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    show_box(caption, text);
    plat_exit(status);
  }
  setpgid(pid, pid);  // also here, so that the group exists before a signal can arrive
  fatal_box_pid = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  fatal_box_pid = -1;
  plat_exit(status);
}

void plat_exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

// ---- single instance --------------------------------------------------------------------
// The folder of the lock files: the session's runtime folder, else a folder of this user's own
// in the temporary folder, made private when missing and taken only when it is a real folder
// (not a link) that this user owns and nobody else may write to: a folder or link planted by
// another user gives no lock at all rather than a lock that user controls. Empty when none.
static std::string lock_folder() {
  if (const char *dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
  const char *tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
  folder += "/kravolt-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return "";
  return folder;
}

static std::string lock_path(const char *title) {
  std::string path = lock_folder();
  if (path.empty()) return path;
  path += "/kravolt-instance-";
  for (const char *p = title; *p; ++p) path += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return path + ".lock";
}

static int lock_fd = -1;  // held for the process's life once taken

int plat_instance_lock(const char *title) {
  if (lock_fd >= 0) return 1;
  const std::string path = lock_path(title);
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 1;  // no lock folder: nothing to guard with, do not refuse
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return 0;
  }
  lock_fd = fd;
  return 1;
}

int plat_instance_held(const char *title) {
  const std::string path = lock_path(title);
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  int held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) flock(fd, LOCK_UN);
  close(fd);
  return held;
}
