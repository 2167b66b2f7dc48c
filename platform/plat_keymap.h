// Private to platform/: SDL key codes to Windows virtual-key rows and scan-code bits.
#pragma once
#include <cstdint>

struct sPlatKey {
  uint32_t vk;    // virtual-key row, 0 when the key has none
  uint32_t scan;  // scan code with bit 8 for extended keys (goes to lparam bits 16-24)
};

// keycode follows the user's layout (as virtual keys do); scancode tells left from right.
sPlatKey plat_keymap_translate(int32_t keycode, int32_t scancode);
