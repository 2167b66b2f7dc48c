// Test hook: SDL mouse events pushed into SDL's own queue, so that tests run the pointer
// translation of the window stand-in.
#include <SDL.h>

#include "platform/plat_sdl.h"
#include "platform/plat_window.h"

void plat_test_push_mouse_motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.type = SDL_MOUSEMOTION;
  SDL_Window *w = plat_sdl_window();
  e.motion.windowID = w ? SDL_GetWindowID(w) : 0;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}
