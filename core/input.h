// Keyboard and joystick input: one table of key rows (keys, toggles, the two Enter keys, joystick
// buttons, chords) fed by the window's key messages and by a joystick poll once per frame; a
// ring of typed characters; joystick axes published as input variables that other code
// subscribes to with the address of an int; and a binding and chord machinery the game leaves empty.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "platform/plat_joystick.h"

// ---- virtual-key rows (the numbers are stored in the settings file) -------------------------
constexpr int KEY_VK_BACK = 0x08;
constexpr int KEY_VK_TAB = 0x09;
constexpr int KEY_VK_RETURN = 0x0D;
constexpr int KEY_VK_SHIFT = 0x10;
constexpr int KEY_VK_CONTROL = 0x11;
constexpr int KEY_VK_MENU = 0x12;  // Alt
constexpr int KEY_VK_PAUSE = 0x13;
constexpr int KEY_VK_CAPITAL = 0x14;  // Caps Lock
constexpr int KEY_VK_ESCAPE = 0x1B;
constexpr int KEY_VK_SPACE = 0x20;
constexpr int KEY_VK_PRIOR = 0x21;  // Page Up
constexpr int KEY_VK_NEXT = 0x22;   // Page Down
constexpr int KEY_VK_END = 0x23;
constexpr int KEY_VK_HOME = 0x24;
constexpr int KEY_VK_LEFT = 0x25;
constexpr int KEY_VK_UP = 0x26;
constexpr int KEY_VK_RIGHT = 0x27;
constexpr int KEY_VK_DOWN = 0x28;
constexpr int KEY_VK_INSERT = 0x2D;
constexpr int KEY_VK_DELETE = 0x2E;
constexpr int KEY_VK_0 = 0x30;  // '0'..'9' are 0x30..0x39, 'A'..'Z' are 0x41..0x5A
constexpr int KEY_VK_A = 0x41;
constexpr int KEY_VK_NUMPAD0 = 0x60;  // keypad 0..9 are 0x60..0x69
constexpr int KEY_VK_MULTIPLY = 0x6A;
constexpr int KEY_VK_ADD = 0x6B;
constexpr int KEY_VK_SUBTRACT = 0x6D;
constexpr int KEY_VK_DECIMAL = 0x6E;
constexpr int KEY_VK_DIVIDE = 0x6F;
constexpr int KEY_VK_F1 = 0x70;
constexpr int KEY_VK_NUMLOCK = 0x90;
constexpr int KEY_VK_SCROLL = 0x91;
constexpr int KEY_VK_LSHIFT = 0xA0;
constexpr int KEY_VK_RSHIFT = 0xA1;
constexpr int KEY_VK_LCONTROL = 0xA2;
constexpr int KEY_VK_RCONTROL = 0xA3;
constexpr int KEY_VK_LMENU = 0xA4;
constexpr int KEY_VK_RMENU = 0xA5;
constexpr int KEY_VK_OEM_1 = 0xBA;       // ;
constexpr int KEY_VK_OEM_PLUS = 0xBB;    // =
constexpr int KEY_VK_OEM_COMMA = 0xBC;   // ,
constexpr int KEY_VK_OEM_MINUS = 0xBD;   // -
constexpr int KEY_VK_OEM_PERIOD = 0xBE;  // .
constexpr int KEY_VK_OEM_2 = 0xBF;       // /
constexpr int KEY_VK_OEM_3 = 0xC0;       // '
constexpr int KEY_VK_OEM_4 = 0xDB;       // [
constexpr int KEY_VK_OEM_5 = 0xDC;       // backslash
constexpr int KEY_VK_OEM_6 = 0xDD;       // ]
constexpr int KEY_VK_OEM_7 = 0xDE;       // #

// ---- key-state rows ----------------------------------------------------------------------------
constexpr int KEY_ROWS = 650;             // rows of key_state_table
constexpr int KEY_ROW_ALWAYS = 0;         // set by input_init, never cleared
constexpr int KEY_ROW_CAPS_TOGGLE = 256;  // toggle states of Caps, Num and Scroll Lock
constexpr int KEY_ROW_NUM_TOGGLE = 257;
constexpr int KEY_ROW_SCROLL_TOGGLE = 258;
constexpr int KEY_ROW_ENTER_MAIN = 261;               // the main Enter key
constexpr int KEY_ROW_ENTER_PAD = 262;                // the keypad Enter key
constexpr int KEY_ROW_JOYSTICK = 266;                 // + 12 x joystick + button
constexpr int KEY_ROW_CHORD = 458;                    // first chord row
constexpr int KEY_BINDING_ROWS = KEY_ROW_CHORD;       // rows 0-457 carry an sKeyBinding
constexpr int KEY_CHORDS = KEY_ROWS - KEY_ROW_CHORD;  // 192 chord rows

// ---- joysticks -----------------------------------------------------------------------------------
constexpr int JOY_SLOTS = 16;
constexpr int JOY_BUTTONS = 12;      // buttons per joystick that reach the key table
constexpr int JOY_AXES = 6;          // X, Y, Z, R, U, V
constexpr int JOY_REPROBE_CS = 300;  // an absent joystick is asked again every 3 seconds

// ---- input variables -------------------------------------------------------------------------
constexpr int INPUT_VARS = JOY_SLOTS * JOY_AXES;  // 96: number 6 x joystick + axis
constexpr int INPUT_VAR_EXTRA = 10;               // extra subscriber slots shared by all variables

// Modifier bits of input_modifiers.
constexpr int INPUT_MOD_SHIFT = 1;
constexpr int INPUT_MOD_CTRL = 2;
constexpr int INPUT_MOD_ALT = 4;

// Binding types.
enum : int32_t { KEY_BIND_PRESS = 0, KEY_BIND_RELEASE = 1, KEY_BIND_CHANGE = 2, KEY_BIND_HELD = 3 };

using input_handler_fn = void (*)(uintptr_t user, int state);
using input_learn_fn = void (*)(int row, int state);
using input_char_fn = void (*)(int c);

// One action bound to a key row (rows 0-457).
struct sKeyBinding {
  int32_t type;              // KEY_BIND_*
  input_handler_fn handler;  // null = none
  uintptr_t user;            // handed to the handler
  sList *chords;             // chord numbers (0-191) built on this key, null until used
};

// A chord row (458 + number): down while its key row is down and the modifiers match.
struct sKeyChord {
  int32_t type;              // KEY_BIND_*, as for a binding
  input_handler_fn handler;  // null = none
  uintptr_t user;
  int32_t key_row;  // the key (0-457)
  int32_t mask;     // modifier bits looked at
  int32_t value;    // what (input_modifiers & mask) must equal
  int32_t flags;    // listed under Shift 1 / Ctrl 2 / Alt 4
};

// Subscribers of one input variable or hat.
struct sInputVarSlot {
  int *primary;  // null = free
  sList *extra;  // numbers of extra slots, null until used
};

// The typed-character ring.
struct sTypedCharRing {
  uint8_t chars[16];
  int32_t read;
  int32_t write;
  int32_t count;
};

// ---- keyboard state ----------------------------------------------------------------------------
extern uint8_t key_state_table[KEY_ROWS];  // 1 = down
extern sTypedCharRing typed_char_ring;     // characters typed, oldest first
extern int32_t input_modifiers;            // INPUT_MOD_* from rows 16, 17, 18

// ---- binding machinery (never filled by the game) ---------------------------------------------
extern sKeyBinding key_bindings[KEY_BINDING_ROWS];
extern sKeyChord key_chords[KEY_CHORDS];
extern sList *input_shift_chords;  // chord numbers listed under each modifier
extern sList *input_ctrl_chords;
extern sList *input_held_list;           // rows of held KEY_BIND_HELD bindings
extern input_learn_fn input_learn_hook;  // told of every key-row change when set
extern input_char_fn input_char_hook;    // told of every typed character when set

// ---- joystick state ------------------------------------------------------------------------------
extern sPlatJoyCaps joy_caps[JOY_SLOTS];  // capabilities read at joystick start-up
extern sPlatJoyPos joy_info[JOY_SLOTS];   // the last position read
extern int32_t joy_present[JOY_SLOTS];
extern int32_t joy_wanted[JOY_SLOTS];  // interest count of each joystick
extern int32_t joy_button_available[JOY_SLOTS * JOY_BUTTONS];
extern int32_t joy_button_wanted[JOY_SLOTS * JOY_BUTTONS];
extern int32_t joy_axis_available[JOY_SLOTS * JOY_AXES];
extern int32_t joy_axis_wanted[JOY_SLOTS * JOY_AXES];
extern int32_t joy_pov_available[JOY_SLOTS];
extern int32_t joy_pov[JOY_SLOTS];  // angle units (182 per degree), -1 centred
extern int32_t joy_count;           // slots the layer offers (at most 16)
extern int32_t joy_layer_ready;     // input_joystick_init has run
extern int32_t joy_reprobe_timer;   // hundredths of a second, shared by all absent slots

// ---- input variables -----------------------------------------------------------------------------
extern int32_t input_var_table[INPUT_VARS];  // axis position - 0x8000

// ---- keyboard --------------------------------------------------------------------------------
// Start-up step before the packed files; does nothing. Returns 1.
int input_preinit();
// Empties the bindings, reads the keyboard, releases joystick rows, sets row 0, creates the
// modifier and held lists (once until input_shutdown). Returns 1.
int input_init();
// Unbinds every row and frees the lists.
void input_shutdown();
// Enable or disable input_keyboard_resync.
void input_keyboard_on();
void input_keyboard_off();
// When enabled: rows 1-255 from the keyboard's down bits, rows 256-258 from the lock toggles.
void input_keyboard_resync();
// The window procedure's hand-off: key down (auto-repeat ignored), key up and typed characters.
void input_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// One key change with its scan bits (lparam bits 16-24).
void input_key_event(int vk, int down, intptr_t lparam);
// 1 when the row is down; 0 for rows outside the table.
int input_key_state(int row);
// Stores a row's state and dispatches what hangs on it; rows outside the table are refused.
void input_set_key_state(int row, int state);

// ---- typed characters ------------------------------------------------------------------------
// The oldest typed character (0-255), or -1 when none waits.
int input_get_char();
// Forgets every waiting character.
void input_flush_chars();
// Adds c unless 16 are waiting (then c is dropped), then tells input_char_hook.
void input_put_char(int c);

// ---- joysticks ---------------------------------------------------------------------------------
// Finds the joysticks (once until input_joystick_shutdown). Returns 1.
int input_joystick_init();
// Once per frame: re-probes absent joysticks every 3 seconds, reads the wanted ones and
// publishes their buttons, axes and hats.
void input_joystick_poll();
// Marks slot j answering / not answering (absent: centred axes, released buttons).
void input_joystick_present(int j);
void input_joystick_absent(int j);
// Clears every joystick table and releases the devices.
void input_joystick_shutdown();
// Interest in button index (12 x joystick + button) or axis index (6 x joystick + axis):
// on 1 adds one, reset drops it all, else one is taken back. Unavailable or unknown: nothing.
void input_joystick_want(int index, int on, int reset);
void input_var_want(int index, int on, int reset);

// ---- input variables ---------------------------------------------------------------------------
// Sets up the variables (once until input_vars_reset).
void input_vars_init();
// Drops every subscriber and interest and clears the values.
void input_vars_reset();
// Subscribes *p to variable v and writes the current value: v for the primary slot, else the
// extra slot number; -1 for an unknown variable, a null address or when all ten extras are taken.
int input_var_bind(int v, int *p);
// Stores a variable's value and writes it to its subscribers.
void input_var_set(int v, int value);
// Stores joystick j's hat value and writes it to the hat's subscribers when it changed.
void input_pov_set(int j, int value);

// ---- binding machinery -----------------------------------------------------------------------
// Calls the handler of every held binding with state 1 (once per frame).
void input_run_held();
// Removes the row's binding or chord from every list; a bound joystick row gives back its interest.
void input_unbind(int row);
// Hands a row's change to its binding or chord by the binding's type.
void input_dispatch_binding(int row, int state);
// Re-evaluates the chords listed under a modifier bit (INPUT_MOD_*).
void input_modifier_changed(int modifier);
// Re-evaluates the chords built on a key row.
void input_update_chords(int row);
