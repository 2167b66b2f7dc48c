// Keyboard and joystick input: the key-state table, the typed-character ring, the joystick poll,
// input variables and the binding and chord machinery.
#include "core/input.h"

#include <cstring>
#include <initializer_list>

#include "core/base/fatal.h"
#include "core/clock.h"
#include "platform/plat_window.h"

// ---- keyboard state ----------------------------------------------------------------------------
uint8_t key_state_table[KEY_ROWS];
// Holds at most 16 pending characters; read and write advance modulo 16 and count says how many
// are waiting.
sTypedCharRing typed_char_ring;
// A mask of INPUT_MOD_SHIFT, INPUT_MOD_CTRL and INPUT_MOD_ALT built from the generic shift,
// control and menu rows; input_init and input_set_key_state rebuild it.
int32_t input_modifiers;

// ---- binding machinery ---------------------------------------------------------------------------
sKeyBinding key_bindings[KEY_BINDING_ROWS];
// Chord n owns row KEY_ROW_CHORD + n of the key-state table, so chords are dispatched like keys.
sKeyChord key_chords[KEY_CHORDS];
// Chord numbers to re-evaluate whenever shift changes; the ctrl and alt lists work the same way.
sList *input_shift_chords;
sList *input_ctrl_chords;

namespace {

sList *input_alt_chords;

}  // namespace

// Rows whose KEY_BIND_HELD binding is down; input_run_held calls their handlers with 1 each time
// it runs.
sList *input_held_list;
// Called with each changed row and its new state, before the row's binding is dispatched.
input_learn_fn input_learn_hook;
// Gets the low byte of every typed character, even one the full ring drops.
input_char_fn input_char_hook;

// ---- joystick state ------------------------------------------------------------------------------
sPlatJoyCaps joy_caps[JOY_SLOTS];
sPlatJoyPos joy_info[JOY_SLOTS];
int32_t joy_present[JOY_SLOTS];
// Per joystick, the sum of its button and axis interest counts; the poll reads only joysticks
// above 0.
int32_t joy_wanted[JOY_SLOTS];
// Indexed JOY_BUTTONS·j + b; input_joystick_present sets flags and only input_joystick_shutdown
// clears them.
int32_t joy_button_available[JOY_SLOTS * JOY_BUTTONS];
int32_t joy_button_wanted[JOY_SLOTS * JOY_BUTTONS];
// Indexed JOY_AXES·j + a, which is also the number of the input variable that carries that axis.
int32_t joy_axis_available[JOY_SLOTS * JOY_AXES];
int32_t joy_axis_wanted[JOY_SLOTS * JOY_AXES];
int32_t joy_pov_available[JOY_SLOTS];
// The last hat value published per joystick, -1 when centred; it starts at 0, so a first 0 is not
// published.
int32_t joy_pov[JOY_SLOTS];
int32_t joy_count;
int32_t joy_layer_ready;
// Each absent joystick adds one frame's time to this single timer per poll, and the one that
// crosses JOY_REPROBE_CS resets it.
int32_t joy_reprobe_timer;

// ---- input variables -----------------------------------------------------------------------------
int32_t input_var_table[INPUT_VARS];

namespace {

// Each variable's first subscriber plus a list of indices into input_var_extra for the rest.
sInputVarSlot input_var_slots[INPUT_VARS];
sInputVarSlot joy_pov_slots[JOY_SLOTS];  // subscribers of each hat
int *input_var_extra[INPUT_VAR_EXTRA];   // extra subscribers, null = free

}  // namespace

static int input_ready;  // input_init has run (until input_shutdown)
static int keyboard_on;  // input_keyboard_resync may read the keyboard
static int vars_ready;   // input_vars_init has run (until input_vars_reset)

// Scan-code bits (lparam & 0x1FF0000) of the keys whose left and right halves have rows.
constexpr intptr_t SCAN_BITS_MASK = 0x1FF0000;
// Left-side and main-Enter codes; the right-hand and keypad keys carry the extended bit 0x1000000,
// which the mask keeps, so they never compare equal.
constexpr intptr_t SCAN_MAIN_ENTER = 0x1C0000;
constexpr intptr_t SCAN_LEFT_SHIFT = 0x2A0000;
constexpr intptr_t SCAN_LEFT_CTRL = 0x1D0000;
constexpr intptr_t SCAN_LEFT_ALT = 0x380000;
// Set in a key-down message when the key was already down, that is, on auto-repeat.
constexpr intptr_t KEY_REPEAT_BIT = intptr_t{1} << 30;

static bool row_ok(int row) { return row >= 0 && row < KEY_ROWS; }

// ================================================================================================
// Keyboard
// ================================================================================================

int input_preinit() { return 1; }

// Runs once until input_shutdown. Bindings are zeroed before resync, and the joystick rows (not
// the chord rows) are cleared; the table writes here bypass input_set_key_state, so no hook or
// binding fires during startup.
int input_init() {
  if (input_ready) return 1;
  std::memset(key_bindings, 0, sizeof key_bindings);
  std::memset(key_chords, 0, sizeof key_chords);
  input_keyboard_resync();
  no_op();
  std::memset(key_state_table + KEY_ROW_JOYSTICK, 0, KEY_ROW_CHORD - KEY_ROW_JOYSTICK);
  input_modifiers = (key_state_table[KEY_VK_SHIFT] ? INPUT_MOD_SHIFT : 0) |
                    (key_state_table[KEY_VK_CONTROL] ? INPUT_MOD_CTRL : 0) |
                    (key_state_table[KEY_VK_MENU] ? INPUT_MOD_ALT : 0);
  // Set directly after resync, which never writes this row.
  key_state_table[KEY_ROW_ALWAYS] = 1;
  input_shift_chords = list_new();
  input_ctrl_chords = list_new();
  input_alt_chords = list_new();
  input_held_list = list_new();
  input_learn_hook = nullptr;
  input_ready = 1;
  return 1;
}

// Rows are unbound while the chord and held lists still exist, because input_unbind removes
// entries from them; those lists are destroyed afterwards. Key states and typed characters are
// left as they are.
void input_shutdown() {
  for (int row = 0; row < KEY_ROWS; row++) input_unbind(row);
  for (sKeyBinding &b : key_bindings) {
    list_destroy(b.chords);
    b.chords = nullptr;
  }
  for (sList **l : {&input_shift_chords, &input_ctrl_chords, &input_alt_chords, &input_held_list}) {
    list_destroy(*l);
    *l = nullptr;
  }
  input_ready = 0;
}

void input_keyboard_on() { keyboard_on = 1; }
void input_keyboard_off() { keyboard_on = 0; }

// The platform state gives a key's down bit as bit 7 and a toggle key's on state as bit 0.
void input_keyboard_resync() {
  if (!keyboard_on) return;
  uint8_t state[256];
  plat_keyboard_state(state);
  // Row 0 is the always-down row: the keyboard never reports virtual key 0.
  for (int vk = 1; vk < 256; vk++) key_state_table[vk] = state[vk] >> 7;
  key_state_table[KEY_ROW_CAPS_TOGGLE] = state[KEY_VK_CAPITAL] & 1;
  key_state_table[KEY_ROW_NUM_TOGGLE] = state[KEY_VK_NUMLOCK] & 1;
  key_state_table[KEY_ROW_SCROLL_TOGGLE] = state[KEY_VK_SCROLL] & 1;
}

void input_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case PLAT_MSG_KEYDOWN:
      if (lparam & KEY_REPEAT_BIT) return;  // holding a key makes one press
      if (wparam < 256) input_key_event(static_cast<int>(wparam), 1, lparam);
      break;
    case PLAT_MSG_KEYUP:
      if (wparam < 256) input_key_event(static_cast<int>(wparam), 0, lparam);
      break;
    // Only the low byte of a character message is kept.
    case PLAT_MSG_CHAR: input_put_char(static_cast<int>(wparam & 0xFF)); break;
    default: break;
  }
}

// A shared key also sets its left or right row (or main or keypad Enter) first, then the generic
// row. Example: right shift has scan code 0x36, so s = 0x360000 differs from SCAN_LEFT_SHIFT and
// KEY_VK_RSHIFT changes before KEY_VK_SHIFT.
void input_key_event(int vk, int down, intptr_t lparam) {
  // Only virtual keys have rows here; 0 would clear the always-down row.
  if (vk < 1 || vk > 255) return;
  down = down ? 1 : 0;
  intptr_t s = lparam & SCAN_BITS_MASK;
  switch (vk) {
    case KEY_VK_RETURN:
      input_set_key_state(s == SCAN_MAIN_ENTER ? KEY_ROW_ENTER_MAIN : KEY_ROW_ENTER_PAD, down);
      break;
    case KEY_VK_SHIFT: input_set_key_state(s == SCAN_LEFT_SHIFT ? KEY_VK_LSHIFT : KEY_VK_RSHIFT, down); break;
    case KEY_VK_CONTROL:
      input_set_key_state(s == SCAN_LEFT_CTRL ? KEY_VK_LCONTROL : KEY_VK_RCONTROL, down);
      break;
    case KEY_VK_MENU: input_set_key_state(s == SCAN_LEFT_ALT ? KEY_VK_LMENU : KEY_VK_RMENU, down); break;
    case KEY_VK_CAPITAL:
      // The toggle row flips on each press; the release leaves it alone.
      if (down) input_set_key_state(KEY_ROW_CAPS_TOGGLE, !key_state_table[KEY_ROW_CAPS_TOGGLE]);
      break;
    case KEY_VK_NUMLOCK:
      if (down) input_set_key_state(KEY_ROW_NUM_TOGGLE, !key_state_table[KEY_ROW_NUM_TOGGLE]);
      break;
    case KEY_VK_SCROLL:
      if (down) input_set_key_state(KEY_ROW_SCROLL_TOGGLE, !key_state_table[KEY_ROW_SCROLL_TOGGLE]);
      break;
    default: break;
  }
  input_set_key_state(vk, down);
}

int input_key_state(int row) { return row_ok(row) ? key_state_table[row] : 0; }

// Does nothing when the row already holds the state, so hooks, bindings and chords see changes
// only. Order: learn hook, the row's binding, then for a modifier row the new mask and that
// modifier's chords, then chords keyed on this row.
void input_set_key_state(int row, int state) {
  if (!row_ok(row)) return;
  uint8_t v = state ? 1 : 0;
  if (key_state_table[row] == v) return;
  key_state_table[row] = v;
  if (input_learn_hook) input_learn_hook(row, v);
  input_dispatch_binding(row, v);
  if (row >= KEY_VK_SHIFT && row <= KEY_VK_MENU) {
    input_modifiers = (key_state_table[KEY_VK_SHIFT] ? INPUT_MOD_SHIFT : 0) |
                      (key_state_table[KEY_VK_CONTROL] ? INPUT_MOD_CTRL : 0) |
                      (key_state_table[KEY_VK_MENU] ? INPUT_MOD_ALT : 0);
    // Shift gives bit 1, and each following row the next bit; modifier_list answers null for bits
    // it does not know.
    input_modifier_changed(1 << (row - KEY_VK_SHIFT));
  }
  input_update_chords(row);
}

// ================================================================================================
// Typed characters
// ================================================================================================

int input_get_char() {
  // First in, first out; -1 when nothing is waiting.
  sTypedCharRing &r = typed_char_ring;
  if (r.count <= 0) return -1;
  int c = r.chars[r.read];
  r.read = (r.read + 1) % 16;
  r.count--;
  return c;
}

void input_flush_chars() { typed_char_ring = {}; }

// With 16 characters pending the new one is dropped.
void input_put_char(int c) {
  sTypedCharRing &r = typed_char_ring;
  if (r.count < 16) {
    r.chars[r.write] = static_cast<uint8_t>(c);
    r.write = (r.write + 1) % 16;
    r.count++;
  }
  if (input_char_hook) input_char_hook(c & 0xFF);
}

// ================================================================================================
// Joysticks
// ================================================================================================

int input_joystick_init() {
  // Runs once until input_joystick_shutdown. The device count is clamped to 0..JOY_SLOTS, and a
  // slot counts as present only when both its capabilities and its position can be read; every
  // other slot is centred as absent.
  if (joy_layer_ready) return 1;
  int n = plat_joy_num_devs();
  joy_count = n < 0 ? 0 : n > JOY_SLOTS ? JOY_SLOTS : n;
  for (int j = 0; j < JOY_SLOTS; j++) {
    joy_caps[j] = {};
    joy_info[j] = {};
    if (j < joy_count && plat_joy_caps(j, &joy_caps[j]) && plat_joy_pos(j, &joy_info[j]))
      input_joystick_present(j);
    else
      input_joystick_absent(j);
  }
  joy_layer_ready = 1;
  return 1;
}

// An axis is usable only when its range spans exactly 0xFFFF, such as 0..65535; buttons are capped
// at JOY_BUTTONS. Flags are set here, never cleared.
void input_joystick_present(int j) {
  if (j < 0 || j >= JOY_SLOTS) return;
  const sPlatJoyCaps &c = joy_caps[j];
  for (int a = 0; a < JOY_AXES; a++)
    if (c.axis_max[a] - c.axis_min[a] == 0xFFFFu) joy_axis_available[JOY_AXES * j + a] = 1;
  uint32_t buttons = c.num_buttons < JOY_BUTTONS ? c.num_buttons : JOY_BUTTONS;
  for (uint32_t b = 0; b < buttons; b++) joy_button_available[JOY_BUTTONS * j + b] = 1;
  if (c.caps & PLAT_JOYCAPS_HASPOV) joy_pov_available[j] = 1;
  joy_present[j] = 1;
}

void input_joystick_absent(int j) {
  if (j < 0 || j >= JOY_SLOTS) return;
  const sPlatJoyCaps &c = joy_caps[j];
  // The midpoint of each axis range: 0..65535 gives 32768, which the poll publishes as 0.
  for (int a = 0; a < JOY_AXES; a++) joy_info[j].axis[a] = (c.axis_min[a] + c.axis_max[a] + 1) / 2;
  joy_info[j].pov = PLAT_JOY_POV_CENTERED;
  joy_info[j].buttons = 0;
  joy_present[j] = 0;
}

// The first pass re-probes absent joysticks and re-reads wanted ones, marking them absent when a
// read fails; the second pass publishes buttons, axes and the hat only for joysticks with
// interest. Unwanted present joysticks keep their last reading.
void input_joystick_poll() {
  if (!joy_layer_ready) return;
  for (int j = 0; j < joy_count; j++) {
    if (!joy_present[j]) {
      joy_reprobe_timer += clock_frame_cs;
      if (joy_reprobe_timer >= JOY_REPROBE_CS) {
        joy_reprobe_timer = 0;
        if (plat_joy_pos(j, &joy_info[j])) input_joystick_present(j);
      }
    } else if (joy_wanted[j] > 0) {
      if (!plat_joy_pos(j, &joy_info[j])) input_joystick_absent(j);
    }
  }
  for (int j = 0; j < joy_count; j++) {
    if (joy_wanted[j] <= 0) continue;
    const sPlatJoyPos &p = joy_info[j];
    for (int b = 0; b < JOY_BUTTONS; b++)
      if (joy_button_wanted[JOY_BUTTONS * j + b] > 0)
        input_set_key_state(KEY_ROW_JOYSTICK + JOY_BUTTONS * j + b, (p.buttons >> b) & 1);
    for (int a = 0; a < JOY_AXES; a++)
      if (joy_axis_wanted[JOY_AXES * j + a] > 0)
        input_var_set(JOY_AXES * j + a, static_cast<int32_t>(p.axis[a] - 0x8000u));
    // Example: a hat reading of 9000 becomes 9000·182/100 = 16380.
    input_pov_set(j, p.pov == PLAT_JOY_POV_CENTERED ? -1 : static_cast<int>(p.pov * 182 / 100));
  }
}

// Clearing joy_layer_ready lets input_joystick_init probe again.
void input_joystick_shutdown() {
  std::memset(joy_caps, 0, sizeof joy_caps);
  std::memset(joy_info, 0, sizeof joy_info);
  std::memset(joy_present, 0, sizeof joy_present);
  std::memset(joy_wanted, 0, sizeof joy_wanted);
  std::memset(joy_button_available, 0, sizeof joy_button_available);
  std::memset(joy_button_wanted, 0, sizeof joy_button_wanted);
  std::memset(joy_axis_available, 0, sizeof joy_axis_available);
  std::memset(joy_axis_wanted, 0, sizeof joy_axis_wanted);
  std::memset(joy_pov_available, 0, sizeof joy_pov_available);
  std::memset(joy_pov, 0, sizeof joy_pov);
  joy_count = 0;
  joy_reprobe_timer = 0;
  joy_layer_ready = 0;
  plat_joy_shutdown();
}

// Interest bookkeeping shared by buttons and axes. A count never goes below 0: giving back
// interest that was never registered must not cancel a later registration.
static void want(int32_t &count, int32_t &joystick_count, int on, int reset) {
  if (on == 1) {
    count++;
    joystick_count++;
  } else if (reset) {
    joystick_count -= count;
    count = 0;
  } else if (count > 0) {
    count--;
    joystick_count--;
  }
}

void input_joystick_want(int index, int on, int reset) {
  // Interest in a button the joystick lacks is ignored, so its count stays 0.
  if (index < 0 || index >= JOY_SLOTS * JOY_BUTTONS || !joy_button_available[index]) return;
  want(joy_button_wanted[index], joy_wanted[index / JOY_BUTTONS], on, reset);
}

void input_var_want(int index, int on, int reset) {
  // The variable number is the axis index, so its joystick is index / JOY_AXES.
  if (index < 0 || index >= INPUT_VARS || !joy_axis_available[index]) return;
  want(joy_axis_wanted[index], joy_wanted[index / JOY_AXES], on, reset);
}

// ================================================================================================
// Input variables
// ================================================================================================

void input_vars_reset() {
  for (int v = 0; v < INPUT_VARS; v++) {
    list_destroy(input_var_slots[v].extra);
    input_var_slots[v].extra = nullptr;
    input_var_want(v, 0, 1);
    input_var_slots[v].primary = nullptr;
  }
  for (sInputVarSlot &s : joy_pov_slots) {
    list_destroy(s.extra);
    s = {};
  }
  for (int *&p : input_var_extra) p = nullptr;
  std::memset(input_var_table, 0, sizeof input_var_table);
  vars_ready = 0;
}

void input_vars_init() {
  if (vars_ready) return;
  input_vars_reset();
  vars_ready = 1;
}

// The first subscriber becomes primary and the call returns v; later ones take the lowest free
// input_var_extra slot k and return k. Example: binding variable 2 twice with no extras in use
// returns 2, then 0. Each subscriber gets the current value at once and adds one unit of axis
// interest; -1 means a bad variable, a null pointer, no free slot or a failed list insert.
int input_var_bind(int v, int *p) {
  if (v < 0 || v >= INPUT_VARS || !p) return -1;
  sInputVarSlot &s = input_var_slots[v];
  if (!s.primary) {
    s.primary = p;
    *p = input_var_table[v];
    input_var_want(v, 1, 0);
    return v;
  }
  int k = 0;
  while (k < INPUT_VAR_EXTRA && input_var_extra[k]) k++;
  if (k == INPUT_VAR_EXTRA) return -1;
  if (!s.extra) s.extra = list_new();
  if (!s.extra || !list_insert_before(static_cast<uintptr_t>(k), s.extra)) return -1;
  input_var_extra[k] = p;
  *p = input_var_table[v];
  input_var_want(v, 1, 0);
  return k;
}

// Writes value to a slot's primary and extra subscribers.
static void publish(const sInputVarSlot &s, int value) {
  if (s.primary) *s.primary = value;
  if (!s.extra) return;
  for (sListNode *n = s.extra->next; n != s.extra; n = n->next)
    if (n->data < INPUT_VAR_EXTRA && input_var_extra[n->data]) *input_var_extra[n->data] = value;
}

// Publishes even when the value is unchanged.
void input_var_set(int v, int value) {
  if (v < 0 || v >= INPUT_VARS) return;
  input_var_table[v] = value;
  publish(input_var_slots[v], value);
}

void input_pov_set(int j, int value) {
  // Unlike input_var_set, an unchanged hat value is not republished.
  if (j < 0 || j >= JOY_SLOTS || joy_pov[j] == value) return;
  joy_pov[j] = value;
  publish(joy_pov_slots[j], value);
}

// ================================================================================================
// Binding machinery
// ================================================================================================

void input_dispatch_binding(int row, int state) {
  if (!row_ok(row)) return;
  int32_t type;
  input_handler_fn handler;
  uintptr_t user;
  if (row < KEY_ROW_CHORD) {
    const sKeyBinding &b = key_bindings[row];
    type = b.type, handler = b.handler, user = b.user;
  } else {
    const sKeyChord &c = key_chords[row - KEY_ROW_CHORD];
    type = c.type, handler = c.handler, user = c.user;
  }
  if (!handler) return;
  switch (type) {
    case KEY_BIND_PRESS:
      if (state) handler(user, state);
      break;
    case KEY_BIND_RELEASE:
      if (!state) handler(user, state);
      break;
    case KEY_BIND_CHANGE: handler(user, state); break;
    case KEY_BIND_HELD:
      if (!input_held_list) break;
      if (state)
        list_add_unique(static_cast<uintptr_t>(row), input_held_list);
      else
        list_remove(static_cast<uintptr_t>(row), input_held_list);
      break;
    default: break;
  }
}

void input_run_held() {
  if (!input_held_list) return;
  // A handler may unbind rows: take a copy of the rows first.
  int rows[KEY_ROWS];
  int n = 0;
  for (sListNode *node = input_held_list->next; node != input_held_list && n < KEY_ROWS; node = node->next)
    rows[n++] = static_cast<int>(node->data);
  for (int i = 0; i < n; i++) {
    int row = rows[i];
    // Skips a row that an earlier handler in this pass removed or unbound.
    if (!row_ok(row) || !list_contains(static_cast<uintptr_t>(row), input_held_list)) continue;
    input_handler_fn h =
        row < KEY_ROW_CHORD ? key_bindings[row].handler : key_chords[row - KEY_ROW_CHORD].handler;
    uintptr_t user = row < KEY_ROW_CHORD ? key_bindings[row].user : key_chords[row - KEY_ROW_CHORD].user;
    if (h) h(user, 1);
  }
}

// The chord lists a modifier bit keeps, or null.
static sList *modifier_list(int modifier) {
  switch (modifier) {
    case INPUT_MOD_SHIFT: return input_shift_chords;
    case INPUT_MOD_CTRL: return input_ctrl_chords;
    case INPUT_MOD_ALT: return input_alt_chords;
    default: return nullptr;
  }
}

// Re-evaluates each chord of a list; the numbers are copied first because dispatching may
// change the lists.
static void evaluate_chords(sList *list) {
  if (!list) return;
  int chords[KEY_CHORDS];
  int n = 0;
  for (sListNode *node = list->next; node != list && n < KEY_CHORDS; node = node->next)
    chords[n++] = static_cast<int>(node->data);
  for (int i = 0; i < n; i++) {
    int c = chords[i];
    if (c < 0 || c >= KEY_CHORDS) continue;
    const sKeyChord &k = key_chords[c];
    bool key_down = k.key_row >= 0 && k.key_row < KEY_ROW_CHORD && key_state_table[k.key_row];
    input_set_key_state(KEY_ROW_CHORD + c, key_down && (input_modifiers & k.mask) == k.value);
  }
}

void input_modifier_changed(int modifier) { evaluate_chords(modifier_list(modifier)); }

// Only key rows carry chord lists; chord rows changing do not re-evaluate other chords.
void input_update_chords(int row) {
  if (row >= 0 && row < KEY_ROW_CHORD) evaluate_chords(key_bindings[row].chords);
}

// A key row loses its handler, and a bound joystick row gives back one button interest; its chord
// list is kept. A chord leaves its key's list and every modifier list before it is zeroed. The
// row's key state is not changed.
void input_unbind(int row) {
  if (!row_ok(row)) return;
  if (input_held_list) list_remove(static_cast<uintptr_t>(row), input_held_list);
  if (row < KEY_ROW_CHORD) {
    sKeyBinding &b = key_bindings[row];
    bool bound = b.handler != nullptr;
    b.type = 0;
    b.handler = nullptr;
    b.user = 0;
    if (bound && row >= KEY_ROW_JOYSTICK) input_joystick_want(row - KEY_ROW_JOYSTICK, 0, 0);
    return;
  }
  int c = row - KEY_ROW_CHORD;
  sKeyChord &k = key_chords[c];
  if (k.key_row >= 0 && k.key_row < KEY_ROW_CHORD && key_bindings[k.key_row].chords)
    list_remove(static_cast<uintptr_t>(c), key_bindings[k.key_row].chords);
  for (sList *l : {input_shift_chords, input_ctrl_chords, input_alt_chords})
    if (l) list_remove(static_cast<uintptr_t>(c), l);
  k = {};
}
