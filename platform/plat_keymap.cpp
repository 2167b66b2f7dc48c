#include "platform/plat_keymap.h"

#include <SDL.h>

// Scan codes the game tells apart: main and keypad Enter, left and right Shift, Ctrl and Alt.
static uint32_t scan_of(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_KP_ENTER: return 0x11C;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_RCTRL: return 0x11D;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_RALT: return 0x138;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    default: return 0;
  }
}

sPlatKey plat_keymap_translate(int32_t keycode, int32_t scancode) {
  auto sc = static_cast<SDL_Scancode>(scancode);
  uint32_t scan = scan_of(sc);
  // Keypad keys by position (their key codes depend on Num Lock).
  switch (sc) {
    case SDL_SCANCODE_KP_0: return {96, scan};
    case SDL_SCANCODE_KP_1: return {97, scan};
    case SDL_SCANCODE_KP_2: return {98, scan};
    case SDL_SCANCODE_KP_3: return {99, scan};
    case SDL_SCANCODE_KP_4: return {100, scan};
    case SDL_SCANCODE_KP_5: return {101, scan};
    case SDL_SCANCODE_KP_6: return {102, scan};
    case SDL_SCANCODE_KP_7: return {103, scan};
    case SDL_SCANCODE_KP_8: return {104, scan};
    case SDL_SCANCODE_KP_9: return {105, scan};
    case SDL_SCANCODE_KP_MULTIPLY: return {106, scan};
    case SDL_SCANCODE_KP_PLUS: return {107, scan};
    case SDL_SCANCODE_KP_MINUS: return {109, scan};
    case SDL_SCANCODE_KP_PERIOD: return {110, scan};
    case SDL_SCANCODE_KP_DIVIDE: return {111, scan};
    case SDL_SCANCODE_KP_ENTER: return {13, scan};
    default: break;
  }
  // The number row gives the digits' virtual keys on every layout (AZERTY types '&' there).
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return {static_cast<uint32_t>('1' + (sc - SDL_SCANCODE_1)), scan};
  if (sc == SDL_SCANCODE_0) return {'0', scan};
  SDL_Keycode k = keycode;
  if (k >= 'a' && k <= 'z') return {static_cast<uint32_t>(k - 'a' + 'A'), scan};
  if (k >= '0' && k <= '9') return {static_cast<uint32_t>(k), scan};
  if (k >= SDLK_F1 && k <= SDLK_F12) return {static_cast<uint32_t>(112 + (k - SDLK_F1)), scan};
  if (k >= SDLK_F13 && k <= SDLK_F24) return {static_cast<uint32_t>(124 + (k - SDLK_F13)), scan};
  switch (k) {
    case SDLK_BACKSPACE: return {8, scan};
    case SDLK_TAB: return {9, scan};
    case SDLK_RETURN: return {13, scan};
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return {16, scan};
    case SDLK_LCTRL:
    case SDLK_RCTRL: return {17, scan};
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE: return {18, scan};  // AltGr reports SDLK_MODE on some layouts
    case SDLK_PAUSE: return {19, scan};
    case SDLK_CAPSLOCK: return {20, scan};
    case SDLK_ESCAPE: return {27, scan};
    case SDLK_SPACE: return {32, scan};
    case SDLK_PAGEUP: return {33, scan};
    case SDLK_PAGEDOWN: return {34, scan};
    case SDLK_END: return {35, scan};
    case SDLK_HOME: return {36, scan};
    case SDLK_LEFT: return {37, scan};
    case SDLK_UP: return {38, scan};
    case SDLK_RIGHT: return {39, scan};
    case SDLK_DOWN: return {40, scan};
    case SDLK_PRINTSCREEN: return {44, scan};
    case SDLK_INSERT: return {45, scan};
    case SDLK_DELETE: return {46, scan};
    case SDLK_LGUI: return {91, scan};
    case SDLK_RGUI: return {92, scan};
    case SDLK_APPLICATION: return {93, scan};
    case SDLK_NUMLOCKCLEAR: return {144, scan};
    case SDLK_SCROLLLOCK: return {145, scan};
    // Punctuation by the character the key types, named as the game's key table names them.
    case SDLK_SEMICOLON: return {186, scan};
    case SDLK_EQUALS: return {187, scan};
    case SDLK_COMMA: return {188, scan};
    case SDLK_MINUS: return {189, scan};
    case SDLK_PERIOD: return {190, scan};
    case SDLK_SLASH: return {191, scan};
    case SDLK_QUOTE: return {192, scan};
    case SDLK_LEFTBRACKET: return {219, scan};
    case SDLK_BACKSLASH: return {220, scan};
    case SDLK_RIGHTBRACKET: return {221, scan};
    case SDLK_HASH: return {222, scan};
    case SDLK_BACKQUOTE: return {223, scan};
    case SDLK_LESS: return {226, scan};  // the extra key beside left Shift on 102-key boards
    default: break;
  }
  // Layouts whose letter keys type no Latin letter give the letters by position, as Windows does.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return {static_cast<uint32_t>('A' + (sc - SDL_SCANCODE_A)), scan};
  return {0, 0};
}
