// Fuzz target: menu files (".gui"). The input is loaded as a menu file image; every bad file
// must end in a handled fatal error naming the file and field, or load. A loaded file then has
// every screen's item states worked out and is drawn screen by screen through the null driver.
#include "core/fix.h"
#include "core/view.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "fuzz/fuzz_support.h"
#include "game/options.h"
#include "graphics/null_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    fix_trig_init();
    null_install();
    fix_set_viewport(0, 639, 0, 479);
    for (int c = 32; c < 127; c++) fe_cmap[c] = {1, 0, uint32_t(16 * (c % 16)), uint32_t(16 * (c / 16)), 9};
    return true;
  }();
  (void)ready;
  fuzz_guard([&] {
    gui_load_image("fuzz.gui", data, size, 0);
    for (int s = 0; s < gui_screen_count; s++) {
      for (int cls = 0; cls < 3; cls++) {
        vehicle_class = cls;
        fe_item_states(&gui_screens[s]);
      }
      fe_fix_selection(&gui_screens[s], 0);
      fe_reset_quads();
      fe_screen = s;
      fe_state = FE_STATE_MENU;
      fe_draw_screen(s, 0, 0, 1);
      fe_state = FE_STATE_CONFIRM;
      fe_draw_screen(s, 1, 0, 0);
      fe_flush_quads();
    }
  });
  fe_screen = 0;
  fe_state = FE_STATE_MENU;
  vehicle_class = 0;
  return 0;
}
