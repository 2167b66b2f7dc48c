// Test hook: SDL key events pushed into SDL's own queue, so that tests run the whole keyboard
// translation of the window stand-in.
#include <SDL.h>

#include "platform/plat_window.h"

void plat_test_push_key(int sdl_keycode, int sdl_scancode, int down, int repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sdl_keycode;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(sdl_scancode);
  e.key.keysym.mod = KMOD_NONE;
  SDL_PushEvent(&e);
}

void plat_test_push_text(const char *utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  SDL_PushEvent(&e);
}
