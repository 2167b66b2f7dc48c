// SDL key events through the window stand-in's translation into window messages, and on into
// the key-state table and the character ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/plat_window.h"
#include "tests/input/input_fixture.h"

namespace {

// SDL's own numbers (key codes of non-character keys are scan code | 0x40000000).
constexpr int SC_A = 4, SC_Q = 20, SC_1 = 30, SC_0 = 39, SC_RETURN = 40, SC_ESCAPE = 41, SC_BACKSPACE = 42;
constexpr int SC_F13 = 104;
constexpr int SC_KP_ENTER = 88, SC_KP_5 = 93, SC_LSHIFT = 225, SC_RCTRL = 228, SC_RALT = 230;
// Builds the SDL key code of a non-character key by setting bit 30 on its scan code, e.g. SC_RCTRL
// 228 gives 0x400000E4.
constexpr int key_of_scan(int sc) { return sc | 0x40000000; }
// The mode-switch key code is built from scan code 257; the AltGr case pairs it with the right Alt
// scan code and expects the same message as right Alt itself.
constexpr int SDLK_MODE_CODE = key_of_scan(257);

// One drained window message, compared field by field so EXPECT_EQ can compare whole vectors of
// them.
struct Msg {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
  bool operator==(const Msg &o) const {
    return message == o.message && wparam == o.wparam && lparam == o.lparam;
  }
};

// Lets gtest print a mismatched message; lparam is shown in hex so its scan-code and repeat bits
// can be read, and std::dec puts the stream back to decimal afterwards.
std::ostream &operator<<(std::ostream &os, const Msg &m) {
  return os << "{" << m.message << ", " << m.wparam << ", 0x" << std::hex << m.lparam << std::dec << "}";
}

// Every message waiting, oldest first.
std::vector<Msg> drain() {
  // Loops until plat_get_message returns a negative value, which ends the drain, so a call also
  // clears anything left over from earlier events.
  std::vector<Msg> out;
  sPlatMsg m;
  while (plat_get_message(&m) >= 0) out.push_back({m.message, m.wparam, m.lparam});
  return out;
}

// Places a scan code at bit 16 and up of lparam, as the expected messages carry it: scan(0x1C) is
// 0x1C0000.
constexpr intptr_t scan(int s) { return static_cast<intptr_t>(s) << 16; }
// Bit 30 of lparam, expected on both messages of a pushed event whose repeat flag is set.
constexpr intptr_t REPEAT = intptr_t{1} << 30;

class PlatformKeysTest : public InputTest {
 protected:
  // The dummy driver lets SDL start without a display; overwrite 0 keeps a driver already named in
  // the environment. Messages left by the start are drained before the input layer is set up, so
  // every test begins with an empty queue.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(plat_video_init(), 1);
    drain();
    InputTest::SetUp();
  }
};

// One pushed key event (SDL key code, scan code, down, repeat) and the exact messages it must
// make, oldest first.
struct PushCase {
  const char *what;
  int keycode, scancode, down, repeat;
  std::vector<Msg> messages;
};

TEST_F(PlatformKeysTest, KeyEventsBecomeWindowMessages) {
  // Keys that type a character (Enter, Escape, Backspace) expect a CHAR right after the KEYDOWN
  // with the same lparam, while key-ups give a KEYUP alone; printable keys are named by position,
  // so 'a' on SC_Q expects 'A', and those messages carry lparam 0.
  const PushCase cases[] = {
      {"right Ctrl", key_of_scan(SC_RCTRL), SC_RCTRL, 1, 0, {{PLAT_MSG_KEYDOWN, 17, scan(0x11D)}}},
      {"right Ctrl up", key_of_scan(SC_RCTRL), SC_RCTRL, 0, 0, {{PLAT_MSG_KEYUP, 17, scan(0x11D)}}},
      {"left Shift", key_of_scan(SC_LSHIFT), SC_LSHIFT, 1, 0, {{PLAT_MSG_KEYDOWN, 16, scan(0x2A)}}},
      {"keypad Enter",
       key_of_scan(SC_KP_ENTER),
       SC_KP_ENTER,
       1,
       0,
       {{PLAT_MSG_KEYDOWN, 13, scan(0x11C)}, {PLAT_MSG_CHAR, 13, scan(0x11C)}}},
      {"main Enter",
       13,
       SC_RETURN,
       1,
       0,
       {{PLAT_MSG_KEYDOWN, 13, scan(0x1C)}, {PLAT_MSG_CHAR, 13, scan(0x1C)}}},
      {"Escape", 27, SC_ESCAPE, 1, 0, {{PLAT_MSG_KEYDOWN, 27, scan(0x01)}, {PLAT_MSG_CHAR, 27, scan(0x01)}}},
      {"Escape repeated",
       27,
       SC_ESCAPE,
       1,
       1,
       {{PLAT_MSG_KEYDOWN, 27, scan(0x01) | REPEAT}, {PLAT_MSG_CHAR, 27, scan(0x01) | REPEAT}}},
      {"Escape up", 27, SC_ESCAPE, 0, 0, {{PLAT_MSG_KEYUP, 27, scan(0x01)}}},
      {"Backspace",
       8,
       SC_BACKSPACE,
       1,
       0,
       {{PLAT_MSG_KEYDOWN, 8, scan(0x0E)}, {PLAT_MSG_CHAR, 8, scan(0x0E)}}},
      {"Backspace up", 8, SC_BACKSPACE, 0, 0, {{PLAT_MSG_KEYUP, 8, scan(0x0E)}}},
      {"right Alt is a system key",
       key_of_scan(SC_RALT),
       SC_RALT,
       1,
       0,
       {{PLAT_MSG_SYSKEYDOWN, 18, scan(0x138)}}},
      {"AltGr reported as mode switch",
       SDLK_MODE_CODE,
       SC_RALT,
       1,
       0,
       {{PLAT_MSG_SYSKEYDOWN, 18, scan(0x138)}}},
      {"number row on AZERTY ('&')", '&', SC_1, 1, 0, {{PLAT_MSG_KEYDOWN, '1', 0}}},
      {"number row on AZERTY (a grave)", 0xE0, SC_0, 1, 0, {{PLAT_MSG_KEYDOWN, '0', 0}}},
      {"AZERTY A on the Q position", 'a', SC_Q, 1, 0, {{PLAT_MSG_KEYDOWN, 'A', 0}}},
      {"Cyrillic letter by position", 0x444, SC_A, 1, 0, {{PLAT_MSG_KEYDOWN, 'A', 0}}},
      {"keypad 5 by position", key_of_scan(SC_KP_5), SC_KP_5, 1, 0, {{PLAT_MSG_KEYDOWN, 101, 0}}},
      {"F13", key_of_scan(SC_F13), SC_F13, 1, 0, {{PLAT_MSG_KEYDOWN, 124, 0}}},
  };
  // Each case is pushed and drained on its own, so a missing or extra message fails that case and
  // cannot spill into the next; c.what names it in the failure.
  for (const PushCase &c : cases) {
    plat_test_push_key(c.keycode, c.scancode, c.down, c.repeat);
    EXPECT_EQ(drain(), c.messages) << c.what;
  }
}

// UTF-8 text pushed as one text event and the character codes it must make, each expected as a
// CHAR with lparam 0.
struct TextCase {
  const char *what;
  const char *utf8;
  std::vector<uintptr_t> chars;
};

TEST_F(PlatformKeysTest, TextInputBecomesLatin1Characters) {
  // Only code points up to 0xFF become characters: the euro sign, the four-byte sequence and a
  // lead byte followed by plain ASCII are dropped while the letters around them still arrive.
  const TextCase cases[] = {
      {"plain letters", "ab", {'a', 'b'}},
      {"e acute", "\xC3\xA9", {0xE9}},
      {"y diaeresis, the last Latin-1 character", "\xC3\xBF", {0xFF}},
      {"the euro sign has no Latin-1 byte",
       "a\xE2\x82\xAC"
       "b",
       {'a', 'b'}},
      {"a character beyond the basic plane", "\xF0\x9F\x98\x80z", {'z'}},
      {"a cut sequence is dropped",
       "\xC3"
       "c",
       {'c'}},
  };
  for (const TextCase &c : cases) {
    plat_test_push_text(c.utf8);
    std::vector<Msg> expected;
    for (uintptr_t ch : c.chars) expected.push_back({PLAT_MSG_CHAR, ch, 0});
    EXPECT_EQ(drain(), expected) << c.what;
  }
}

// Pushes one key and hands every message it makes to the input layer, as the window procedure does.
void press(int keycode, int scancode, int down, int repeat = 0) {
  // Pushes the event; the messages are then fed in drained order, so a KEYDOWN reaches the input
  // layer before its CHAR.
  plat_test_push_key(keycode, scancode, down, repeat);
  for (const Msg &m : drain()) input_window_message(m.message, m.wparam, m.lparam);
}

TEST_F(PlatformKeysTest, RightCtrlKeypadEnterAndEscapeReachTheTableAndTheRing) {
  press(key_of_scan(SC_RCTRL), SC_RCTRL, 1);
  // Right Ctrl sets both the generic control entry and the right-hand one, leaving the left-hand
  // one at 0; its key-up clears both.
  EXPECT_EQ(input_key_state(KEY_VK_CONTROL), 1);
  EXPECT_EQ(input_key_state(KEY_VK_RCONTROL), 1);
  EXPECT_EQ(input_key_state(KEY_VK_LCONTROL), 0);
  press(key_of_scan(SC_RCTRL), SC_RCTRL, 0);
  EXPECT_EQ(input_key_state(KEY_VK_CONTROL), 0);
  EXPECT_EQ(input_key_state(KEY_VK_RCONTROL), 0);

  // Keypad Enter sets the generic return entry and the pad row but not the main row, and its CHAR
  // puts 13 in the ring.
  press(key_of_scan(SC_KP_ENTER), SC_KP_ENTER, 1);
  EXPECT_EQ(input_key_state(KEY_VK_RETURN), 1);
  EXPECT_EQ(input_key_state(KEY_ROW_ENTER_PAD), 1);
  EXPECT_EQ(input_key_state(KEY_ROW_ENTER_MAIN), 0);
  EXPECT_EQ(input_get_char(), 13);
  press(key_of_scan(SC_KP_ENTER), SC_KP_ENTER, 0);
  EXPECT_EQ(input_key_state(KEY_ROW_ENTER_PAD), 0);

  press(27, SC_ESCAPE, 1);
  press(27, SC_ESCAPE, 1, 1);  // held: the row stays down, the character repeats
  EXPECT_EQ(input_key_state(KEY_VK_ESCAPE), 1);
  // The two downs leave two 27s in the ring, read oldest first; an empty ring gives -1.
  EXPECT_EQ(input_get_char(), 27);
  EXPECT_EQ(input_get_char(), 27);
  EXPECT_EQ(input_get_char(), -1);
  // The key-up clears the state and adds nothing to the ring, so it stays empty.
  press(27, SC_ESCAPE, 0);
  EXPECT_EQ(input_key_state(KEY_VK_ESCAPE), 0);
  EXPECT_EQ(input_get_char(), -1);
}

}  // namespace
