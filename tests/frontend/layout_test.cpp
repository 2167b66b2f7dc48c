// The sample menus' layout in every language: every screen is drawn with each of its items
// selected (and in the states that add texts: the host's addresses, a question on an item,
// the quit box), and the texts the 2-D layer draws are checked against the screen's edges,
// against each other and against the items' and widgets' rectangles.
//
// With KV_FE_SHOTS naming a folder and a real window (run under xvfb-run with
// SDL_VIDEODRIVER=x11), MenuLayoutShots writes a picture of every screen of every language
// there instead, for a person to look at.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/net/net_session.h"
#include "platform/plat_window.h"
#include "tests/frontend/fe_fixture.h"

namespace {

struct Box {
  int l, t, r, b;  // right and bottom exclusive
  bool meets(const Box &o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
  bool holds(const Box &o) const { return o.l >= l && o.r <= r && o.t >= t && o.b <= b; }
};

struct Drawn {
  std::string text;
  Box box;
};

std::vector<Drawn> drawn;

void record(const char *text, int x, int y, int width) {
  if (text[0]) drawn.push_back({text, {x, y, x + width, y + 16}});
}

std::string show(const Box &b) {
  std::ostringstream o;
  o << "(" << b.l << "," << b.t << ")-(" << b.r << "," << b.b << ")";
  return o.str();
}

// What one item covers on the screen: the badge of a tank item, the inner disc of a bubble,
// the flat plate of a plate item.
Box item_box(const sGuiScreen *s, const sGuiButton &b, int x, int y) {
  const int cls = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
  const int shift = b.tank && progress.special_tank[cls] && !s->two_player && s->kind != 14 ? 64 : 0;
  const int cx = b.x + x, cy = b.y + y;
  if (b.tank) return {cx - 32 - shift, cy - 32, cx + 32 - shift, cy + 32};
  if (b.plate) return {cx - 64, cy - 24, cx + 64, cy + 24};
  return {cx - 54, cy - 54, cx + 54, cy + 54};
}

// What one widget covers: toggles, binding frames, bars and text fields.
bool widget_box(const sGuiWidget &w, int x, int y, Box *out) {
  const int cx = x + w.x, cy = y + w.y, L = cx - (w.width >> 1);
  switch (w.type) {
    case 1:
    case 2:
    case 3:
    case 8: *out = {L - 21, cy - 16, L + w.width + 21, cy + 16}; return true;
    case 4: *out = {cx - 58, cy - 16, cx + 59, cy + 16}; return true;
    case 5:
    case 10: *out = {cx - 43, cy - 24, cx + 43, cy + 24}; return true;
    default: return false;
  }
}

// The texts an item draws as its caption (each cut as the drawing cuts it).
bool is_caption_of(const sGuiButton &b, const std::string &t) {
  for (const char *c : {b.caption, b.caption2, b.caption3})
    if (c && t == std::string(c).substr(0, 16)) return true;
  return false;
}

// The faults of one drawn frame of screen s (origin x, y), one line each.
std::vector<std::string> faults_of(const sGuiScreen *s, int x, int y) {
  std::vector<std::string> out;
  const Box screen{0, 0, 640, 480}, bar_text{256, 0, 640, 64};
  struct Owned {
    Box box;
    const sGuiButton *item;
  };
  std::vector<Owned> items;
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (b.visible && (b.kind <= 2 || b.caption)) items.push_back({item_box(s, b, x, y), &b});
  }
  std::vector<Box> widgets;
  for (uint32_t j = 0; j < s->widget_count; j++) {
    Box w;
    if (s->widgets[j].visible && widget_box(s->widgets[j], x, y, &w)) widgets.push_back(w);
  }
  const Box below_bar{0, 64, 640, 480};
  for (size_t i = 0; i < items.size(); i++) {
    if (!below_bar.holds(items[i].box))
      out.push_back("item " + show(items[i].box) + " past the screen's edge");
    for (size_t k = i + 1; k < items.size(); k++)
      if (items[i].box.meets(items[k].box))
        out.push_back("items overlap: " + show(items[i].box) + " " + show(items[k].box));
    for (const Box &w : widgets)
      if (items[i].box.meets(w)) out.push_back("item " + show(items[i].box) + " over widget " + show(w));
  }
  for (size_t i = 0; i < drawn.size(); i++) {
    const Drawn &d = drawn[i];
    const std::string name = "\"" + d.text + "\" " + show(d.box);
    if (!screen.holds(d.box)) out.push_back(name + " past the screen's edge");
    for (unsigned char ch : d.text)
      if (!fe_cmap[ch].present)
        out.push_back(name + " has a letter the menu font lacks: " + std::to_string(ch));
    if (d.box.t < 64 && !bar_text.holds(d.box)) out.push_back(name + " over the top bar's logo");
    for (size_t k = i + 1; k < drawn.size(); k++)
      if (d.box.meets(drawn[k].box)) out.push_back(name + " over \"" + drawn[k].text + "\"");
    bool own = false;
    for (const Owned &o : items) {
      if (is_caption_of(*o.item, d.text) && o.box.meets(d.box)) {
        own = true;
        if (!o.box.holds(d.box)) out.push_back(name + " outside its item " + show(o.box));
      }
    }
    if (!own)
      for (const Owned &o : items)
        if (o.box.meets(d.box)) out.push_back(name + " over an item " + show(o.box));
    for (const Box &w : widgets)
      if (w.meets(d.box) && !w.holds(d.box)) out.push_back(name + " across a widget " + show(w));
  }
  return out;
}

// Every unlock, so that every item is shown and can be selected.
void unlock_everything() {
  progress.highest_class = 2;
  for (int c = 0; c < 3; c++) progress.special_tank[c] = 1, progress.courses_unlocked[c] = 5;
  progress.awards = 0x7FFF;
  // Every round of a championship played, so that a question may stand on any of them.
  championship_race_count = 5;
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < BEST_COURSES; k++) {
      progress.race[c][k][0] = {299999, {'W', 'W', 'W'}, 5};
      progress.lap[c][k][0] = {99999, {'W', 'W', 'W'}, 5};
    }
}

// A host with a TCP/IP connection and two addresses, as the host screen shows them.
void tcpip_host() {
  net_connection_count = 1;
  net_connections[0].provider = NET_PROVIDER_TCPIP;
  fe_connection = 0;
  std::snprintf(net_host_name, sizeof net_host_name, "%s", "kravolt-host.local");
  const uint8_t a[2][4] = {{192, 168, 100, 200}, {10, 100, 200, 250}};
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 4; k++) net_host_addresses[i][k] = a[i][k];
  net_host_address_count = 1;
}

// Draws screen i with selection sel (and picks sel, sel + 1 on a two-player screen).
void draw_screen(int i, int sel) {
  fe_screen = i;
  fe_view_at(i);
  fe_selection = sel;
  fe_pick_1 = sel;
  fe_pick_2 = sel + 1 < int(gui_screens[i].button_count) ? sel + 1 : 0;
  drawn.clear();
  game_frame_ms = 20;
  fe_render();
}

// Where fe_draw_screen puts screen i when it is the current one.
void origin_of(int i, int *x, int *y) {
  const sGuiScreen *s = &gui_screens[i];
  *x = 640 * s->grid_x - fe_view_x + 320;
  *y = 416 * s->grid_y - fe_view_y + 272;
  if (fe_state == FE_STATE_QUIT_CONFIRM) *x = 320, *y = 272;
  if (s->centre) {
    int dx, dy;
    fe_screen_centre(s, &dx, &dy);
    *x -= dx, *y -= dy;
  }
}

struct LayoutTest : FeTest {
  void TearDown() override {
    fe_text_hook = nullptr;
    FeTest::TearDown();
  }
};

TEST_F(LayoutTest, NoTextOutsideItsItemOrPastTheEdgeInAnyLanguage) {
  unlock_everything();
  tcpip_host();
  fe_text_hook = record;
  std::vector<std::string> faults;
  for (int lang = 1; lang <= 5; lang++) {
    language = lang;
    load_gui_file();
    load_cmap();
    for (int i = 0; i < gui_screen_count; i++) {
      sGuiScreen *s = &gui_screens[i];
      // The states a screen is seen in: the menu, a question on an item of a championship
      // grid, and the quit box over the quit screen.
      std::vector<int> states = {FE_STATE_MENU};
      if (s->kind == 4) states.push_back(FE_STATE_CONFIRM);
      if (i == fe_quit_screen) states = {FE_STATE_QUIT_CONFIRM};
      for (int state : states) {
        fe_state = state;
        fe_confirm_text = gui_text(28);
        fe_confirm_choice = 1;
        // A class screen's courses are checked against its class's order: the first class
        // whose order holds them all.
        for (vehicle_class = 0; vehicle_class < 2; vehicle_class++)
          if (fatal_text_of([&] { fe_item_states(s); }).empty()) break;
        fe_item_states(s);
        for (int sel = 0; sel < int(s->button_count) || sel == 0; sel++) {
          if (s->button_count && !(s->buttons[sel].enabled && s->buttons[sel].visible)) continue;
          if (state == FE_STATE_QUIT_CONFIRM) fe_quit_choice = uint32_t(sel);
          draw_screen(i, s->button_count ? sel : -1);
          int x, y;
          origin_of(i, &x, &y);
          for (const std::string &f : faults_of(s, x, y)) {
            std::ostringstream o;
            o << "language " << lang << " screen " << i << " (kind " << s->kind << ") state " << state
              << " item " << sel << ": " << f;
            faults.push_back(o.str());
          }
        }
      }
    }
  }
  fe_state = FE_STATE_MENU;
  std::string all;
  for (const std::string &f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

// The check itself finds each kind of fault in a small menu of its own.
TEST_F(LayoutTest, TheCheckSeesEachKindOfFault) {
  struct Case {
    const char *what;
    int x, y, plate;
    const char *caption;
    bool second;  // a second item at (0, 0)
    bool fault;
  };
  const Case cases[] = {
      {"a short caption inside its plate", 0, 0, 1, "OK", false, false},
      {"a caption wider than its plate", 0, 0, 1, "A VERY LONG CAPTION", false, true},
      {"a caption wider than its bubble", 0, 0, 0, "MITWIRKENDE!", false, true},
      {"an item past the right edge", 300, 0, 1, "EDGE", false, true},
      {"two items on one another", 40, 0, 1, "TWO", true, true},
      {"two items apart", 200, 0, 1, "TWO", true, false},
      {"a letter the menu font lacks", 0, 0, 1, "A\x81", false, true},
  };
  fe_text_hook = record;
  for (const Case &c : cases) {
    sample_gui g = small_gui(1);
    g.texts[30] = sample_gui_text({c.caption});
    g.texts[31] = sample_gui_text({"X"});
    sample_gui_button &a = add_item(g, c.x, c.y);
    a.caption = 31, a.plate = c.plate, a.enabled = a.visible = 1;
    if (c.second) {
      sample_gui_button &b = add_item(g, 0, 0);
      b.caption = 32, b.plate = 1, b.enabled = b.visible = 1;
    }
    load_gui(g);
    fe_state = FE_STATE_MENU;
    fe_item_states(&gui_screens[0]);
    draw_screen(0, 0);
    int x, y;
    origin_of(0, &x, &y);
    const std::vector<std::string> f = faults_of(&gui_screens[0], x, y);
    EXPECT_EQ(!f.empty(), c.fault) << c.what << (f.empty() ? "" : ": " + f[0]);
  }
}

// A course not yet open in the class shows as a grey bubble on the course screens; an open one
// as a bubble plate; whatever the progress, every course of the class stays shown.
TEST_F(LayoutTest, LockedCoursesShowGreyOnTheCourseScreens) {
  struct Case {
    int vehicle_class, unlocked;
  };
  const Case cases[] = {{0, 0}, {0, 1}, {1, 2}, {2, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.vehicle_class << " unlocked " << c.unlocked);
    progress = {};
    progress.highest_class = 2;
    progress.courses_unlocked[c.vehicle_class] = c.unlocked;
    vehicle_class = c.vehicle_class;
    // The course screen of the class: the one whose first course item is the class's first.
    int screen = -1;
    for (int i = 0; i < gui_screen_count && screen < 0; i++) {
      const sGuiScreen &s = gui_screens[i];
      if (s.kind != 0 || !s.button_count || !s.buttons[0].course[0]) continue;
      if (std::string(s.buttons[0].course, strnlen(s.buttons[0].course, 8)) ==
          course_table[course_order[c.vehicle_class][0]])
        screen = i;
    }
    ASSERT_GE(screen, 0);
    sGuiScreen *s = &gui_screens[screen];
    fe_state = FE_STATE_MENU;
    fe_item_states(s);
    draw_screen(screen, 0);
    int x, y;
    origin_of(screen, &x, &y);
    const sSurface *grey = fe_spr("gbubble")->surface, *open = fe_spr("bubble")->surface;
    for (uint32_t k = 0; k < s->button_count; k++) {
      const sGuiButton &b = s->buttons[k];
      const bool locked = int(k) > c.unlocked;
      ASSERT_TRUE(b.visible) << k;
      EXPECT_EQ(b.enabled, locked ? 0 : 1) << k;
      int greys = 0, opens = 0;
      for (int q = 0; q < fe_quad_count; q++) {
        const sFeQuad &f = fe_quad_pool[q];
        if (f.vertices[0].x != 4 * (b.x + x - 64) || f.vertices[0].y != 4 * (b.y + y - 64)) continue;
        greys += f.surface == grey;
        opens += f.surface == open;
      }
      EXPECT_EQ(greys, locked ? 1 : 0) << "course item " << k;
      EXPECT_EQ(opens, locked ? 0 : 1) << "course item " << k;
    }
  }
}

// ---- pictures for a person ------------------------------------------------------------------
void write_window(const std::string &path) {
  std::vector<uint8_t> rgb(size_t(640) * 480 * 3);
  drv_draw_to_front(1);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
  if (gfx_surface_lock(gfx_screen_surface, &d)) {
    std::vector<sColour> row(640);
    for (int y = 0; y < 480 && y < d.height; y++) {
      d.read_colours(&d, 0, y, d.width < 640 ? d.width : 640, row.data());
      for (int x = 0; x < 640 && x < d.width; x++) {
        uint8_t *p = &rgb[(size_t(y) * 640 + size_t(x)) * 3];
        p[0] = row[size_t(x)].red, p[1] = row[size_t(x)].green, p[2] = row[size_t(x)].blue;
      }
    }
    gfx_surface_unlock(&d);
  }
  drv_draw_to_front(0);
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fprintf(f, "P6\n640 480\n255\n");
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
  }
}

TEST(MenuLayoutShots, EveryScreenOfEveryLanguage) {
  const char *dir = std::getenv("KV_FE_SHOTS");
  if (!dir) GTEST_SKIP() << "pictures for a person: KV_FE_SHOTS names their folder";
  fatal_trap_install();
  pool_init();
  ASSERT_TRUE(plat_video_init());
  ff_init();
  app_screen_config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  app_create_window();
  app_active = 1;
  sScreenConfig config = app_screen_config;
  ASSERT_TRUE(gfx_setup(&config));
  app_frontend_mode = 1;
  app_display_options();
  fix_set_viewport(0, 639, 0, 479);
  reset_draw_lists();
  ff_cwd_dir = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ff_data_root = ff_open_root("data", ff_cwd_dir);
  input_init();
  controls_init();
  language = 1;
  enter_front_end();
  unlock_everything();
  tcpip_host();
  for (int lang = 1; lang <= 5; lang++) {
    language = lang;
    load_gui_file();
    load_cmap();
    for (int i = 0; i < gui_screen_count; i++) {
      sGuiScreen *s = &gui_screens[i];
      fe_state = i == fe_quit_screen ? FE_STATE_QUIT_CONFIRM : FE_STATE_MENU;
      for (vehicle_class = 0; vehicle_class < 2; vehicle_class++)
        if (fatal_text_of([&] { fe_item_states(s); }).empty()) break;
      fe_item_states(s);
      fe_screen = i;
      fe_view_at(i);
      fe_selection = fe_pick_1 = 0;
      fe_pick_2 = s->button_count > 1 ? 1 : 0;
      if (!s->button_count) fe_selection = -1;
      for (int k = 0; k < 2; k++) {
        game_frame_ms = 20;
        render_custom_frame();
        gfx_end_frame();
        app_pump_messages();
      }
      char name[64];
      std::snprintf(name, sizeof name, "/menu-%d-%02d.ppm", lang, i);
      write_window(dir + std::string(name));
    }
  }
  app_tidyup();
  fatal_trap_remove();
}

}  // namespace
