// The game window: creation, the window procedure, the message pump, activation and
// suspension of the display.
#include "core/base/fatal.h"
#include "core/cd.h"
#include "core/clock.h"
#include "core/feedback.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/sound.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"

// ---- window state ---------------------------------------------------------------------------
int app_window;
sPlatRect app_window_rect;
int app_active;
unsigned app_suspend_count;
int app_minimised;
int app_exiting;

// The window keeps the class and title "Kravolt": the launcher looks for it to refuse a second
// start (here: the single-instance lock of that name).
static const char APP_TITLE[] = "Kravolt";

// Returns with app_window still 0 when the platform window cannot be made; the instance lock and
// the first client rectangle are taken only once the window exists.
void app_create_window() {
  int fullscreen = (app_screen_config.flags & GFX_CFG_FULLSCREEN) != 0;
  if (!plat_window_create(APP_TITLE, app_screen_config.width, app_screen_config.height, fullscreen)) return;
  plat_instance_lock(APP_TITLE);
  app_window = 1;
  plat_window_client_rect(&app_window_rect);
}

void app_repaint() {
  // Nothing is drawn outside the frame: the next present repaints the window.
}

void app_suspend_display() {
  // Only a full-screen display with the graphics ready is handed to the driver; a windowed display
  // is left as it is.
  if ((gfx_screen_flags & GFX_CFG_FULLSCREEN) && gfx_ready) drv_activate(1);
}

void app_resume_display() {
  // Once the program is exiting, the display stays suspended and input feedback is not reacquired.
  if (app_exiting) return;
  if ((gfx_screen_flags & GFX_CFG_FULLSCREEN) && gfx_ready) drv_activate(0);
  if (gfx_screen_flags & GFX_CFG_SEPARATE_CARD) app_repaint();
  feedback_reacquire();
}

// Suspensions nest: only the first suspend and the matching last resume touch the display, and
// only those calls return 1. Suspend, suspend, resume leaves the count at 1, with only the first
// call returning 1; a resume at count 0 is ignored.
int app_suspend(int suspend) {
  if (suspend) {
    if (app_suspend_count++ == 0) {
      app_suspend_display();
      return 1;
    }
    return 0;
  }
  if (app_suspend_count == 0) return 0;
  if (--app_suspend_count == 0) {
    app_resume_display();
    return 1;
  }
  return 0;
}

void app_set_active(int active) {
  // Repeated notices of the same state are dropped, so one deactivation never raises the
  // suspension count twice.
  if (active == app_active) return;
  app_active = active;
  app_suspend(active == 0);
}

// The client area, or the whole screen in full screen.
static void update_window_rect() {
  if (gfx_screen_flags & GFX_CFG_FULLSCREEN) {
    int w, h;
    plat_screen_size(&w, &h);
    app_window_rect = {0, 0, w, h};
  } else {
    plat_window_client_rect(&app_window_rect);
  }
}

intptr_t app_window_proc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  intptr_t result = 1;
  switch (message) {
    case PLAT_MSG_MOVE:
    case PLAT_MSG_SIZE: {
      update_window_rect();
      // Only a size message can report minimised; a move message always counts as restored, and
      // the clock is paused or resumed only when this changes.
      int minimised = message == PLAT_MSG_SIZE && wparam == PLAT_SIZE_MINIMIZED;
      if (minimised != app_minimised) {
        app_minimised = minimised;
        clock_pause(minimised);
      }
      break;
    }
    // Active when the low word is non-zero and the high word is zero: 0x00000001 activates,
    // 0x00010001 deactivates.
    case PLAT_MSG_ACTIVATE: app_set_active((wparam & 0xFFFF) != 0 && ((wparam >> 16) & 0xFFFF) == 0); break;
    case PLAT_MSG_CLOSE: plat_post_quit(); break;
    case PLAT_MSG_ERASEBKGND:
    case PLAT_MSG_SYSKEYUP: break;
    case PLAT_MSG_SETCURSOR:
      if (gfx_screen_flags & GFX_CFG_FULLSCREEN) plat_show_cursor(0);
      break;
    case PLAT_MSG_GETMINMAXINFO: result = 0; break;
    case PLAT_MSG_SYSCOMMAND:
      // These system commands return 0 at once, so cd_notify never sees them.
      if (wparam == PLAT_SC_TASKLIST || wparam == PLAT_SC_SCREENSAVE || wparam == PLAT_SC_MONITORPOWER)
        return 0;
      result = 0;
      break;
    default:
      input_window_message(message, wparam, lparam);
      result = 0;
      break;
  }
  cd_notify(message, wparam, lparam);
  return result;
}

void app_pump_messages() {
  sPlatMsg m;
  while (plat_peek_message()) {
    int r = plat_get_message(&m);
    if (r == -1) {
      quit_flag = 1;
      return;
    }
    if (r == 0) {
      // When quitting from a paused race, the saved effects volume is written back and applied
      // before the quit flag is set.
      if (level_loaded == 1 && race_paused) {
        race_paused = 0;
        sound_volumes()->effects = static_cast<uint16_t>(race_saved_effects_volume);
        sound_apply_volumes();
      }
      quit_flag = 1;
      return;
    }
    app_window_proc(m.message, m.wparam, m.lparam);
  }
}
