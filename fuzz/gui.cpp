// Fuzz target: menu files (".gui"). The input is loaded as a menu file image, icons and all, into
// the front end that the sample installation's menus started; every bad file must end in a
// handled fatal error naming the file and field, or load. A loaded file then has, screen by
// screen, its widgets synchronised with the settings and its item states worked out and drawn for
// every vehicle class, and every item is selected, activated and moved from: an activated widget
// is edited (list boxes stepped, sliders moved, text typed) and drawn while edited, then left. The
// network it may reach is the fake session of the network targets; what a real session or movie
// would start stays pending, as it does until the menus' next frame.
#include <cstring>
#include <set>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/controls.h"
#include "core/fix.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/view.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/net_fuzz_session.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"

namespace {

// The front end as the game enters it, on the sample installation's menus; the settings and the
// network preferences a menu action saves go to the scratch folder, not into the installation.
void start_front_end() {
  fuzz_setup();
  fix_trig_init();
  pool_init();
  ff_init();
  ff_cwd_dir = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ff_cwd_root = ff_open_root("", ff_cwd_dir);
  ff_data_root = ff_open_root("data", ff_cwd_dir);
  rec_screen_install();
  app_frontend_mode = 1;
  input_init();
  controls_init();
  for (int r = 0; r < KEY_ROWS; r++) key_state_table[r] = 0;
  key_state_table[KEY_ROW_ALWAYS] = 1;
  language = 1;
  game_frame_ms = 20;
  bool entered = false;
  fuzz_guard([&] {
    enter_front_end();
    entered = true;
  });
  if (!entered) std::abort();  // the sample installation's menus must load
  ff_cwd_dir = ff_add_base_dir(fuzz_files_dir().c_str(), nullptr);
  ff_cwd_root = ff_open_root("", ff_cwd_dir);
  net_ops = &fuzz_net::ops;
}

void push_event(uint32_t code) {
  if (fe_event_queue.count >= FE_EVENT_QUEUE_SIZE) return;
  fe_event_queue.entries[fe_event_queue.write] = {code, 0};
  fe_event_queue.write = (fe_event_queue.write + 1) % FE_EVENT_QUEUE_SIZE;
  fe_event_queue.count++;
}

// One menu event handled, as a frame of the menus handles it.
void event(uint32_t code) {
  push_event(code);
  fe_navigate();
}

void draw(int s) {
  recdrv_clear();
  fe_reset_quads();
  fe_draw_screen(s, fe_selection, 0, 1);
  fe_flush_quads();
}

// The screen s with nothing pending, item p selected.
bool enter(int s, int p) {
  fe_reset_events();
  fe_screen = s;
  fe_state = FE_STATE_MENU;
  fe_widget = -1;
  fe_picked_1 = fe_picked_2 = 0;
  sGuiScreen *scr = fe_screen_rec(s);
  if (!scr) return false;
  fe_selection = fe_fix_selection(scr, p);
  return true;
}

// Edits the widget the activation chose: the list box steps, the slider's knob moves, the text
// field takes characters, a deletion and a cursor move; the screen is drawn while edited.
void edit_widget(int s) {
  sGuiScreen *scr = fe_screen_rec(s);
  if (!scr || fe_widget < 0 || uint32_t(fe_widget) >= scr->widget_count) return;
  sGuiWidget *w = &scr->widgets[fe_widget];
  if (fe_state == FE_STATE_TEXT_ENTRY) {
    for (const char *c = "a1.\x08Z"; *c; c++) input_put_char(uint8_t(*c));
    fe_text_entry();
    draw(s);
    input_put_char(13);
    fe_text_entry();
    return;
  }
  if (fe_state != FE_STATE_MENU) return;
  if (w->type >= 1 && w->type <= 3) {
    fe_slider_step_right(w, 60);
    fe_slider_step_left(w, 100);
    fe_slider_edit(w);
  }
  event(FE_EVENT_DOWN);
  event(FE_EVENT_DOWN);
  draw(s);
  event(FE_EVENT_UP);
  event(FE_EVENT_SELECT2);
}

void exercise(int s) {
  sGuiScreen *scr = fe_screen_rec(s);
  if (!enter(s, 0)) return;
  fe_sync_widgets(scr);
  for (int cls = 0; cls < 3; cls++) {
    vehicle_class = cls;
    fe_item_states(scr);
    fe_selection = fe_fix_selection(scr, fe_selection);
    fe_state = FE_STATE_MENU;
    draw(s);
    fe_state = FE_STATE_CONFIRM;
    draw(s);
  }
  fe_state = FE_STATE_MENU;
  for (uint32_t p = 0; p < scr->button_count; p++) {
    if (!enter(s, int(p))) return;
    event(FE_EVENT_SELECT);
    if (fe_screen == s) edit_widget(s);
    if (!enter(s, int(p))) return;
    for (uint32_t code :
         {FE_EVENT_DOWN, FE_EVENT_RIGHT, FE_EVENT_UP, FE_EVENT_LEFT, FE_EVENT_RESET, FE_EVENT_BACK})
      event(code);
    if (fe_screen_rec(fe_screen)) draw(fe_screen);
  }
}

// What the input's icons added to the texture cache goes (the installation's sprites stay).
void free_new_textures(const std::set<sTexture *> &kept) {
  if (!texture_cache) return;
  for (sListNode *n = texture_cache->next; n != texture_cache;) {
    sListNode *next = n->next;
    auto *t = reinterpret_cast<sTexture *>(n->data);
    if (!kept.count(t)) free_texture(t, TEX_LEVEL);
    n = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = (start_front_end(), true);
  (void)ready;
  std::set<sTexture *> kept;
  if (texture_cache)
    for (sListNode *n = texture_cache->next; n != texture_cache; n = n->next)
      kept.insert(reinterpret_cast<sTexture *>(n->data));
  const int saved_language = language;
  fuzz_guard([&] {
    gui_load_image("fuzz.gui", data, size, 1);
    for (int s = 0; s < gui_screen_count; s++) exercise(s);
  });
  fuzz_guard([&] {
    net_close();
    net_release();
  });
  for (sGuiButton &b : gui_buttons) b.icon = nullptr;
  free_new_textures(kept);
  net_is_host = net_dedicated = 0;
  fe_reset_events();
  input_flush_chars();
  fe_screen = 0;
  fe_state = FE_STATE_MENU;
  fe_widget = -1;
  vehicle_class = 0;
  language = saved_language;
  game_mode = GAME_MODE_SINGLE_RACE;
  race_start_pending = 0;
  quit_flag = 0;
  frame_hook = fe_tick;
  render_custom_hook = fe_render;
  movie_end_hook = nullptr;
  recdrv_clear();
  return 0;
}
