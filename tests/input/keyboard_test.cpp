// Key messages into the key-state table, the typed-character ring and the binding machinery.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/plat_window.h"
#include "tests/input/input_fixture.h"

namespace {

// The scan code goes from bit 16 of the message's extra word. In the cases below, scans such as
// 0x1D and 0x11D differ by 0x100, which is what tells right Ctrl from left and keypad Enter from
// main Enter.
intptr_t scan_bits(int scan) { return static_cast<intptr_t>(scan) << 16; }

// Neither helper sets bit 30, so each key_down is a fresh press rather than an auto-repeat.
void key_down(int vk, int scan) { input_window_message(PLAT_MSG_KEYDOWN, vk, scan_bits(scan)); }
void key_up(int vk, int scan) { input_window_message(PLAT_MSG_KEYUP, vk, scan_bits(scan)); }

using KeyboardTest = InputTest;

// After start-up only row 0 is down, and the joystick rows from KEY_ROW_JOYSTICK up to
// KEY_ROW_CHORD are all up.
TEST_F(KeyboardTest, StartUpLeavesRowZeroDownAndJoystickRowsUp) {
  EXPECT_EQ(input_key_state(KEY_ROW_ALWAYS), 1);
  for (int row = KEY_ROW_JOYSTICK; row < KEY_ROW_CHORD; row++) ASSERT_EQ(input_key_state(row), 0) << row;
  EXPECT_EQ(input_modifiers, 0);
}

// One key's virtual key and scan code, the rows it should set and leave alone, and its modifier
// bit.
struct KeyCase {
  const char *what;
  int vk, scan;
  int side_row;   // the second row the key sets, -1 none
  int other_row;  // the row of the other half, which must stay up, -1 none
  int modifier;   // input_modifiers while down
};

// Shift, Ctrl, Alt and Enter each set their shared virtual-key row and also the row of the half
// pressed, which the scan code picks, while the other half's row stays up. Release clears both
// rows and the modifier, and row 0 stays down.
TEST_F(KeyboardTest, KeysSetTheirRowsAndTheirSideRows) {
  const KeyCase cases[] = {
      {"A", 'A', 0x1E, -1, -1, 0},
      {"Escape", KEY_VK_ESCAPE, 0x01, -1, -1, 0},
      {"left arrow", KEY_VK_LEFT, 0x14B, -1, -1, 0},
      {"left Shift", KEY_VK_SHIFT, 0x2A, KEY_VK_LSHIFT, KEY_VK_RSHIFT, INPUT_MOD_SHIFT},
      {"right Shift", KEY_VK_SHIFT, 0x36, KEY_VK_RSHIFT, KEY_VK_LSHIFT, INPUT_MOD_SHIFT},
      {"left Ctrl", KEY_VK_CONTROL, 0x1D, KEY_VK_LCONTROL, KEY_VK_RCONTROL, INPUT_MOD_CTRL},
      {"right Ctrl", KEY_VK_CONTROL, 0x11D, KEY_VK_RCONTROL, KEY_VK_LCONTROL, INPUT_MOD_CTRL},
      {"left Alt", KEY_VK_MENU, 0x38, KEY_VK_LMENU, KEY_VK_RMENU, INPUT_MOD_ALT},
      {"right Alt", KEY_VK_MENU, 0x138, KEY_VK_RMENU, KEY_VK_LMENU, INPUT_MOD_ALT},
      {"main Enter", KEY_VK_RETURN, 0x1C, KEY_ROW_ENTER_MAIN, KEY_ROW_ENTER_PAD, 0},
      {"keypad Enter", KEY_VK_RETURN, 0x11C, KEY_ROW_ENTER_PAD, KEY_ROW_ENTER_MAIN, 0},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.what);
    key_down(c.vk, c.scan);
    EXPECT_EQ(input_key_state(c.vk), 1);
    if (c.side_row >= 0) {
      EXPECT_EQ(input_key_state(c.side_row), 1);
    }
    if (c.other_row >= 0) {
      EXPECT_EQ(input_key_state(c.other_row), 0);
    }
    EXPECT_EQ(input_modifiers, c.modifier);
    key_up(c.vk, c.scan);
    EXPECT_EQ(input_key_state(c.vk), 0);
    if (c.side_row >= 0) {
      EXPECT_EQ(input_key_state(c.side_row), 0);
    }
    EXPECT_EQ(input_modifiers, 0);
    EXPECT_EQ(input_key_state(KEY_ROW_ALWAYS), 1);
  }
}

struct ToggleCase {
  int vk, row;
};

TEST_F(KeyboardTest, LockKeysInvertTheirToggleRowOnPressOnly) {
  const ToggleCase cases[] = {{KEY_VK_CAPITAL, KEY_ROW_CAPS_TOGGLE},
                              {KEY_VK_NUMLOCK, KEY_ROW_NUM_TOGGLE},
                              {KEY_VK_SCROLL, KEY_ROW_SCROLL_TOGGLE}};
  for (const ToggleCase &c : cases) {
    SCOPED_TRACE(c.vk);
    const int expected_after[] = {1, 1, 0, 0, 1, 1};  // press, release, press, release, ...
    for (int step = 0; step < 6; step++) {
      if (step % 2 == 0)
        key_down(c.vk, 0x3A);
      else
        key_up(c.vk, 0x3A);
      // The toggle row flips on each press and never on release.
      EXPECT_EQ(input_key_state(c.row), expected_after[step]) << "step " << step;
      EXPECT_EQ(input_key_state(c.vk), step % 2 == 0 ? 1 : 0);
    }
    // An auto-repeated press does not invert it again.
    key_down(c.vk, 0x3A);
    input_window_message(PLAT_MSG_KEYDOWN, c.vk, scan_bits(0x3A) | (intptr_t{1} << 30));
    // Six steps left the row at 1. The fresh press flipped it to 0, and the repeat, marked by bit
    // 30, left it there.
    EXPECT_EQ(input_key_state(c.row), 0);
    // Released so the next lock key starts from up.
    key_up(c.vk, 0x3A);
  }
}

int press_count, release_count;
// Counts calls by edge, with any non-zero state counted as a press.
void count_handler(uintptr_t, int state) { (state ? press_count : release_count)++; }

TEST_F(KeyboardTest, HoldingAKeyMakesOnePress) {
  press_count = release_count = 0;
  // key_bindings is indexed by row. This is a press binding on Z, with user word 0 and no chord
  // list.
  key_bindings[int{'Z'}] = {KEY_BIND_PRESS, count_handler, 0, nullptr};
  key_down('Z', 0x2C);
  for (int i = 0; i < 5; i++)
    input_window_message(PLAT_MSG_KEYDOWN, 'Z', scan_bits(0x2C) | (intptr_t{1} << 30));
  EXPECT_EQ(input_key_state('Z'), 1);
  key_up('Z', 0x2C);
  EXPECT_EQ(press_count, 1);
  EXPECT_EQ(input_key_state('Z'), 0);
  // A repeat after the release (a lost key-down) does not press the key either.
  input_window_message(PLAT_MSG_KEYDOWN, 'Z', scan_bits(0x2C) | (intptr_t{1} << 30));
  EXPECT_EQ(input_key_state('Z'), 0);
}

TEST_F(KeyboardTest, OutOfRangeRowsAndMessagesChangeNothing) {
  // A snapshot of the whole table, compared after every message below.
  uint8_t before[KEY_ROWS];
  std::memcpy(before, key_state_table, sizeof before);
  input_window_message(PLAT_MSG_KEYDOWN, 300, 0);
  input_window_message(PLAT_MSG_KEYDOWN, 0, 0);  // no virtual key 0: row 0 stays down
  input_window_message(PLAT_MSG_KEYUP, 0, 0);
  input_window_message(PLAT_MSG_KEYDOWN, ~uintptr_t{0}, 0);
  input_window_message(PLAT_MSG_SYSKEYDOWN, 'A', 0);  // Alt combinations do not reach the table
  // An activate message changes no row.
  input_window_message(PLAT_MSG_ACTIVATE, 1, 0);
  // input_key_event refuses rows below 0 and from 256 up.
  input_key_event(-5, 1, 0);
  input_key_event(256, 1, 0);
  input_set_key_state(-1, 1);
  input_set_key_state(KEY_ROWS, 1);
  EXPECT_EQ(std::memcmp(before, key_state_table, sizeof before), 0);
  EXPECT_EQ(input_key_state(-1), 0);
  EXPECT_EQ(input_key_state(KEY_ROWS), 0);
  EXPECT_EQ(input_key_state(1 << 30), 0);
}

TEST_F(KeyboardTest, RingKeepsSixteenCharactersInOrderAndDropsTheSeventeenth) {
  // 17 characters go in. The first 16 come back in order, the 17th is dropped, and the ring ends
  // empty.
  for (int i = 0; i < 17; i++) input_window_message(PLAT_MSG_CHAR, 'a' + i, 0);
  for (int i = 0; i < 16; i++) EXPECT_EQ(input_get_char(), 'a' + i);
  EXPECT_EQ(input_get_char(), -1);
  // The ring wraps: after draining, another sixteen fit.
  for (int i = 0; i < 16; i++) input_put_char(200 + i);
  for (int i = 0; i < 16; i++) EXPECT_EQ(input_get_char(), 200 + i);
  EXPECT_EQ(input_get_char(), -1);
}

TEST_F(KeyboardTest, ControlCharactersAndHighBytesPassThrough) {
  const uintptr_t sent[] = {8, 13, 27, 0xE9, 0x141};  // the last keeps its low byte
  const int got[] = {8, 13, 27, 0xE9, 0x41};
  for (uintptr_t c : sent) input_window_message(PLAT_MSG_CHAR, c, 0);
  // 0x141 comes back as 0x41.
  for (int c : got) EXPECT_EQ(input_get_char(), c);
  EXPECT_EQ(input_get_char(), -1);
  input_put_char('x');
  // Flushing empties the ring, so 'x' is never read.
  input_flush_chars();
  EXPECT_EQ(input_get_char(), -1);
}

std::vector<int> hooked_chars;
void char_hook(int c) { hooked_chars.push_back(c); }

TEST_F(KeyboardTest, CharHookHearsEveryCharacter) {
  hooked_chars.clear();
  input_char_hook = char_hook;
  for (int i = 0; i < 17; i++) input_put_char('A' + i);
  // The hook is called for all 17 characters, including the one the full ring drops.
  EXPECT_EQ(hooked_chars.size(), 17u);
  input_char_hook = nullptr;
}

// ---- binding machinery ------------------------------------------------------------------------

std::vector<int> calls;  // user * 10 + state
// user * 10 + state records which binding ran and on which edge, so 11 means binding 1 on a press.
void record_handler(uintptr_t user, int state) { calls.push_back(static_cast<int>(user) * 10 + state); }

TEST_F(KeyboardTest, BindingTypesDispatchOnTheirEdges) {
  calls.clear();
  key_bindings[int{'P'}] = {KEY_BIND_PRESS, record_handler, 1, nullptr};
  key_bindings[int{'R'}] = {KEY_BIND_RELEASE, record_handler, 2, nullptr};
  key_bindings[int{'C'}] = {KEY_BIND_CHANGE, record_handler, 3, nullptr};
  for (int vk : {'P', 'R', 'C'}) {
    key_down(vk, 0x10);
    key_up(vk, 0x10);
  }
  // Press runs only on the down edge with state 1, release only on the up edge with state 0, and
  // change on both.
  EXPECT_EQ(calls, (std::vector<int>{11, 20, 31, 30}));
}

TEST_F(KeyboardTest, HeldBindingRunsEveryFrameWhileDown) {
  calls.clear();
  key_bindings[int{'H'}] = {KEY_BIND_HELD, record_handler, 4, nullptr};
  input_run_held();
  EXPECT_TRUE(calls.empty());
  key_down('H', 0x23);
  EXPECT_TRUE(calls.empty());  // nothing at the press itself
  input_run_held();
  input_run_held();
  input_run_held();
  // Each run while the key is down called the handler once with state 1.
  EXPECT_EQ(calls, (std::vector<int>{41, 41, 41}));
  key_up('H', 0x23);
  input_run_held();
  // After release, the run calls nothing more.
  EXPECT_EQ(calls.size(), 3u);
  // Unbinding a held row takes it off the held list.
  key_down('H', 0x23);
  // The key is still down, so only its removal from the held list keeps the next run quiet.
  input_unbind('H');
  input_run_held();
  EXPECT_EQ(calls.size(), 3u);
}

// Chord 0: Ctrl + S, listed under Ctrl and under the S key.
void bind_ctrl_s() {
  // Chord 0 watches row S with a modifier mask of Ctrl and Shift and a required value of Ctrl, so
  // Shift must be up.
  key_chords[0] = {KEY_BIND_CHANGE, record_handler, 5, 'S', INPUT_MOD_CTRL | INPUT_MOD_SHIFT,
                   INPUT_MOD_CTRL,  INPUT_MOD_CTRL};
  // S gets a chord list holding chord 0, and the test expects pressing S to raise the chord.
  key_bindings[int{'S'}].chords = list_new();
  list_push_front(0, key_bindings[int{'S'}].chords);
  list_push_front(0, input_ctrl_chords);
  // Chord 0 is also pushed onto the Shift list, and the test expects a Shift press to drop the
  // chord.
  list_push_front(0, input_shift_chords);
}

TEST_F(KeyboardTest, ChordFollowsItsKeyAndItsModifiers) {
  calls.clear();
  bind_ctrl_s();
  // Chord 0's state shows in row KEY_ROW_CHORD.
  const int chord_row = KEY_ROW_CHORD;
  key_down('S', 0x1F);
  EXPECT_EQ(input_key_state(chord_row), 0);  // S alone
  key_down(KEY_VK_CONTROL, 0x1D);
  // The chord goes down whichever of its key and its modifier comes second.
  EXPECT_EQ(input_key_state(chord_row), 1);  // Ctrl joined an S already down
  key_down(KEY_VK_SHIFT, 0x2A);
  EXPECT_EQ(input_key_state(chord_row), 0);  // Shift is masked in and must be up
  key_up(KEY_VK_SHIFT, 0x2A);
  EXPECT_EQ(input_key_state(chord_row), 1);
  key_up('S', 0x1F);
  EXPECT_EQ(input_key_state(chord_row), 0);
  key_down('S', 0x1F);
  EXPECT_EQ(input_key_state(chord_row), 1);
  key_up(KEY_VK_CONTROL, 0x1D);
  EXPECT_EQ(input_key_state(chord_row), 0);
  // The change binding ran on each of the chord row's three downs and three ups.
  EXPECT_EQ(calls, (std::vector<int>{51, 50, 51, 50, 51, 50}));
  // Unbound, the chord no longer follows.
  input_unbind(chord_row);
  key_down(KEY_VK_CONTROL, 0x1D);
  EXPECT_EQ(input_key_state(chord_row), 0);
  EXPECT_EQ(list_count(input_ctrl_chords), 0);
  // Unbinding took chord 0 off both the Ctrl list and S's list.
  EXPECT_EQ(list_count(key_bindings[int{'S'}].chords), 0);
}

TEST_F(KeyboardTest, ChordWithAKeyRowOutsideTheTableStaysUp) {
  bind_ctrl_s();
  // With the key row at 5000, outside the table, the chord stays up even with Ctrl down.
  key_chords[0].key_row = 5000;  // a record that no key could have made
  key_down(KEY_VK_CONTROL, 0x1D);
  EXPECT_EQ(input_key_state(KEY_ROW_CHORD), 0);
  key_up(KEY_VK_CONTROL, 0x1D);
  // Unbinding takes chord 0 back off the lists it was pushed to.
  input_unbind(KEY_ROW_CHORD);
}

std::vector<int> learned;
// row * 2 + state keeps the row and the edge in one number.
void learn_hook(int row, int state) { learned.push_back(row * 2 + state); }

TEST_F(KeyboardTest, LearnHookHearsRowChanges) {
  learned.clear();
  input_learn_hook = learn_hook;
  key_down('Q', 0x10);
  // Q is already down, so this press changes no row even without the repeat bit, and the hook is
  // not called.
  key_down('Q', 0x10);  // no change, no call
  key_up('Q', 0x10);
  EXPECT_EQ(learned, (std::vector<int>{'Q' * 2 + 1, 'Q' * 2}));
  input_learn_hook = nullptr;
}

TEST_F(KeyboardTest, InitAfterShutdownStartsEmpty) {
  key_bindings[int{'P'}] = {KEY_BIND_PRESS, record_handler, 1, nullptr};
  // Shutdown drops the held list and every binding.
  input_shutdown();
  EXPECT_EQ(input_held_list, nullptr);
  EXPECT_EQ(key_bindings[int{'P'}].handler, nullptr);
  EXPECT_EQ(input_init(), 1);
  // Init builds the held list and the chord lists again.
  EXPECT_NE(input_held_list, nullptr);
  EXPECT_NE(input_ctrl_chords, nullptr);
  EXPECT_EQ(input_init(), 1);  // the second call changes nothing
  // Unbinding rows outside the table is refused quietly.
  input_unbind(-1);
  input_unbind(KEY_ROWS);
}

}  // namespace
