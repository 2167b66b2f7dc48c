// The launcher window: a GtkFixed holding a drawing area for the picture and the push buttons.
#include <cstdio>
#include <cstring>

#include "platform/gtk/plat_ui_private.h"

// Set by plat_ui_create_window to each new window and cleared by plat_ui_destroy_window only when
// that same window goes.
sPlatUiWindow *plat_ui_main_window;

namespace {

// Becomes 1 once gtk_init_check succeeds; plat_ui_create_window returns null until then, and later
// calls to plat_ui_init return 1 at once.
int gtk_up;
// Reset to 0 by plat_ui_run, set by plat_ui_quit, and returned by plat_ui_run when gtk_main ends.
int quit_code;
// Set only by plat_ui_test_set_screen_size; a width above zero makes plat_ui_screen_size give both
// values without asking GDK.
int screen_w_override, screen_h_override;

// What plat_ui_load_picture hands out, cast to sPlatUiPicture; it holds one pixbuf reference,
// which plat_ui_free_picture drops.
struct sPicture {
  GdkPixbuf *pixbuf;
};

// A null window or a window without a procedure drops the message.
void send(sPlatUiWindow *w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (w && w->proc) w->proc(w, message, wparam, lparam);
}

gboolean on_draw(GtkWidget *, cairo_t *cr, gpointer data) {
  auto *w = static_cast<sPlatUiWindow *>(data);
  // The cairo context is kept only while PLAT_UI_PAINT is handled, so plat_ui_paint_picture draws
  // only from inside that handler; painted counts the paints so plat_ui_show_window can wait for
  // the first.
  w->painting = cr;
  send(w, PLAT_UI_PAINT, 0, 0);
  w->painting = nullptr;
  w->painted++;
  return FALSE;
}

// Closing only reports PLAT_UI_DESTROY to the window procedure; the widget itself goes only
// through plat_ui_destroy_window.
gboolean on_delete(GtkWidget *, GdkEvent *, gpointer data) {
  send(static_cast<sPlatUiWindow *>(data), PLAT_UI_DESTROY, 0, 0);
  return TRUE;  // the window stays until the program ends
}

// Tab and the arrows never move the focus between the buttons.
gboolean on_key(GtkWidget *, GdkEventKey *event, gpointer) {
  // The handler sits on the toplevel, so returning TRUE stops these keys before GTK can use them
  // to move the focus; every other key returns FALSE and takes its usual path.
  switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Down: return TRUE;
    default: return FALSE;
  }
}

void notify(sPlatUiControl *c, uint32_t code) {
  // The button's id and the notification code share wparam through plat_ui_command_wparam, and
  // lparam carries the control itself.
  send(c->window, PLAT_UI_COMMAND, plat_ui_command_wparam(c->id, code), reinterpret_cast<intptr_t>(c));
}

void on_clicked(GtkButton *, gpointer data) {
  notify(static_cast<sPlatUiControl *>(data), PLAT_UI_BN_CLICKED);
}

gboolean on_focus_in(GtkWidget *, GdkEvent *, gpointer data) {
  notify(static_cast<sPlatUiControl *>(data), PLAT_UI_BN_SETFOCUS);
  // FALSE lets GTK go on with its own focus handling, such as drawing the focus ring.
  return FALSE;
}

gboolean on_focus_out(GtkWidget *, GdkEvent *, gpointer data) {
  notify(static_cast<sPlatUiControl *>(data), PLAT_UI_BN_KILLFOCUS);
  return FALSE;
}

gboolean on_press(GtkWidget *, GdkEventButton *event, gpointer data) {
  // GTK delivers GDK_2BUTTON_PRESS after the two single presses, so each single press still ends
  // in "clicked" and only this extra event adds PLAT_UI_BN_DOUBLECLICKED.
  if (event->type == GDK_2BUTTON_PRESS) notify(static_cast<sPlatUiControl *>(data), PLAT_UI_BN_DOUBLECLICKED);
  return FALSE;
}

}  // namespace

// Latin-1 byte values equal their code points, so each byte of 0x80 or more becomes two bytes:
// 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9. Null gives an empty string.
std::string plat_ui_utf8(const char *latin1) {
  std::string out;
  if (!latin1) return out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(latin1); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

namespace {

// The inverse of plat_ui_utf8: C3 A9 decodes to (3<<6)|0x29 = 0xE9, while C4 80 decodes to 0x100
// and becomes '?'. A lead byte of a longer sequence, or one without a continuation byte, gives one
// '?', and stray continuation bytes add nothing.
std::string plat_ui_latin1(const char *utf8) {
  std::string out;
  if (!utf8) return out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      const int c = ((*p & 0x1F) << 6) | (p[1] & 0x3F);
      out += c < 0x100 ? static_cast<char>(c) : '?';
      ++p;
    } else if ((*p & 0xC0) != 0x80) {
      out += '?';
    }
  }
  return out;
}

}  // namespace

int plat_ui_init() {
  if (gtk_up) return 1;
  if (!gtk_init_check(nullptr, nullptr)) return 0;
  gtk_up = 1;
  // The script is read only on the first successful init, since later calls return early; an
  // unreadable script only warns, and init still reports success.
  if (const char *path = g_getenv("KRAVOLT_UI_SCRIPT"); path && *path) {
    gchar *text = nullptr;
    if (g_file_get_contents(path, &text, nullptr, nullptr)) {
      plat_ui_script_set_text(text);
      g_free(text);
    } else {
      std::fprintf(stderr, "launcher: cannot read the input script %s\n", path);
    }
  }
  return 1;
}

sPlatUiWindow *plat_ui_create_window(const char *title, const char *icon_path, int outer_w, int outer_h,
                                     int client_w, int client_h, plat_ui_window_proc proc) {
  // The outer size is only stored for plat_ui_window_rect; the client size sizes the window, the
  // GtkFixed and the canvas. PLAT_UI_CREATE is sent before returning, so the procedure can add
  // buttons before the window is shown.
  if (!gtk_up) return nullptr;
  auto *w = new sPlatUiWindow{};
  w->proc = proc;
  w->outer_w = outer_w;
  w->outer_h = outer_h;
  w->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->widget), plat_ui_utf8(title).c_str());
  gtk_window_set_resizable(GTK_WINDOW(w->widget), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w->widget), client_w, client_h);
  if (icon_path) gtk_window_set_icon_from_file(GTK_WINDOW(w->widget), icon_path, nullptr);
  w->fixed = gtk_fixed_new();
  gtk_widget_set_size_request(w->fixed, client_w, client_h);
  gtk_container_add(GTK_CONTAINER(w->widget), w->fixed);
  w->canvas = gtk_drawing_area_new();
  gtk_widget_set_size_request(w->canvas, client_w, client_h);
  // The canvas goes in first at 0,0, so the buttons put into the same GtkFixed later are stacked
  // above it.
  gtk_fixed_put(GTK_FIXED(w->fixed), w->canvas, 0, 0);
  g_signal_connect(w->canvas, "draw", G_CALLBACK(on_draw), w);
  g_signal_connect(w->widget, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(w->widget, "key-press-event", G_CALLBACK(on_key), w);
  plat_ui_main_window = w;
  send(w, PLAT_UI_CREATE, 0, 0);
  return w;
}

void plat_ui_show_window(sPlatUiWindow *window) {
  if (!window) return;
  gtk_widget_show_all(window->widget);
  // The first paint happens here, before the loop runs (a second at most on a slow display).
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
  // Events are handled one at a time until the draw handler has counted a paint or the second runs
  // out; when nothing is pending, a 1 ms sleep keeps the wait from spinning.
  while (!window->painted && g_get_monotonic_time() < until) {
    if (gtk_events_pending()) {
      gtk_main_iteration_do(FALSE);
    } else {
      g_usleep(1000);
    }
  }
}

void plat_ui_destroy_window(sPlatUiWindow *window) {
  if (!window) return;
  if (plat_ui_main_window == window) plat_ui_main_window = nullptr;
  // The widget goes before the controls are deleted, so the signal handlers that hold control
  // pointers are gone with their widgets; the events still queued are then handled before
  // returning.
  gtk_widget_destroy(window->widget);
  for (sPlatUiControl *c : window->controls) delete c;
  delete window;
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Built from the position last given to plat_ui_move_window and the outer size given at creation,
// not asked of GTK: x 100 with outer width 400 gives left 100, right 500. A null window gives all
// zeros.
void plat_ui_window_rect(sPlatUiWindow *window, int *left, int *top, int *right, int *bottom) {
  *left = window ? window->x : 0;
  *top = window ? window->y : 0;
  *right = *left + (window ? window->outer_w : 0);
  *bottom = *top + (window ? window->outer_h : 0);
}

void plat_ui_screen_size(int *w, int *h) {
  if (screen_w_override > 0) {
    *w = screen_w_override;
    *h = screen_h_override;
    return;
  }
  *w = 640;
  *h = 480;
  // 640 by 480 stays when there is no display or no monitor; the primary monitor is used, else the
  // first.
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) {
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    *w = r.width;
    *h = r.height;
  }
}

void plat_ui_move_window(sPlatUiWindow *window, int x, int y) {
  if (!window) return;
  // Stored for plat_ui_window_rect, which cannot learn the position from GTK.
  window->x = x;
  window->y = y;
  gtk_window_move(GTK_WINDOW(window->widget), x, y);
}

sPlatUiControl *plat_ui_create_button(sPlatUiWindow *window, const char *caption, int x, int y, int w, int h,
                                      int id) {
  if (!window) return nullptr;
  // The caption arrives in Latin-1 and is converted for GTK; the control goes into
  // window->controls, and plat_ui_destroy_window deletes it.
  auto *c = new sPlatUiControl{gtk_button_new_with_label(plat_ui_utf8(caption).c_str()), id, window};
  // The theme's padding would make a button taller than the column's 30-pixel rows, so that it
  // covered its neighbour: the buttons keep the height they are given.
  static GtkCssProvider *compact = nullptr;
  // Created on the first button and shared by every button after it.
  if (!compact) {
    compact = gtk_css_provider_new();
    gtk_css_provider_load_from_data(compact, "button { min-height: 0; padding-top: 0; padding-bottom: 0; }",
                                    -1, nullptr);
  }
  gtk_style_context_add_provider(gtk_widget_get_style_context(c->widget), GTK_STYLE_PROVIDER(compact),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_set_size_request(c->widget, w, h);
  gtk_fixed_put(GTK_FIXED(window->fixed), c->widget, x, y);
  g_signal_connect(c->widget, "clicked", G_CALLBACK(on_clicked), c);
  g_signal_connect(c->widget, "focus-in-event", G_CALLBACK(on_focus_in), c);
  g_signal_connect(c->widget, "focus-out-event", G_CALLBACK(on_focus_out), c);
  g_signal_connect(c->widget, "button-press-event", G_CALLBACK(on_press), c);
  window->controls.push_back(c);
  return c;
}

void plat_ui_enable(sPlatUiControl *control, int enabled) {
  // Any nonzero value enables.
  if (control) gtk_widget_set_sensitive(control->widget, enabled != 0);
}

sPlatUiPicture *plat_ui_load_picture(const char *path) {
  // A null path or a file GdkPixbuf cannot load gives null.
  GdkPixbuf *pixbuf = path ? gdk_pixbuf_new_from_file(path, nullptr) : nullptr;
  if (!pixbuf) return nullptr;
  return reinterpret_cast<sPlatUiPicture *>(new sPicture{pixbuf});
}

void plat_ui_free_picture(sPlatUiPicture *picture) {
  auto *p = reinterpret_cast<sPicture *>(picture);
  if (!p) return;
  g_object_unref(p->pixbuf);
  delete p;
}

void plat_ui_paint_picture(sPlatUiWindow *window, sPlatUiPicture *picture, int x, int y, int w, int h) {
  auto *p = reinterpret_cast<sPicture *>(picture);
  // Outside a paint nothing awaits drawing: what needs it gets a paint of its own.
  if (!window || !window->painting || !p) return;
  cairo_t *cr = window->painting;
  // The clip shows only the w by h part of the picture starting at its top-left corner; save and
  // restore keep the clip from reaching what is drawn later in the same paint.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  gdk_cairo_set_source_pixbuf(cr, p->pixbuf, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
}

int plat_ui_run() {
  quit_code = 0;
  // Blocks until plat_ui_quit ends the loop.
  gtk_main();
  return quit_code;
}

void plat_ui_quit(int code) {
  quit_code = code;
  // Without a running loop the code is only stored, and a later plat_ui_run resets it to 0.
  if (gtk_main_level() > 0) gtk_main_quit();
}

namespace {

sPlatUiControl *plat_ui_find_control(sPlatUiWindow *window, int id) {
  if (!window) return nullptr;
  // The first control with that id wins.
  for (sPlatUiControl *c : window->controls)
    if (c->id == id) return c;
  return nullptr;
}

}  // namespace

void plat_ui_print_state(sPlatUiWindow *window) {
  if (!window) return;
  for (sPlatUiControl *c : window->controls) {
    // One line per button in creation order, with the label as GTK holds it (UTF-8); the flush
    // lets a process reading the output see it at once.
    std::printf("button %d %s \"%s\"\n", c->id, gtk_widget_get_sensitive(c->widget) ? "enabled" : "disabled",
                gtk_button_get_label(GTK_BUTTON(c->widget)));
  }
  std::fflush(stdout);
}

// ---- in-process tests ---------------------------------------------------------------------
int plat_ui_test_key(sPlatUiWindow *window, const char *key_name) {
  // Sends a made-up key press through the toplevel's own key handler and returns whether a handler
  // claimed it; gdk_event_free drops the window reference taken for the event.
  if (!window) return 0;
  GdkEvent *e = gdk_event_new(GDK_KEY_PRESS);
  e->key.keyval = gdk_keyval_from_name(key_name);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window->widget)));
  gboolean handled = FALSE;
  g_signal_emit_by_name(window->widget, "key-press-event", e, &handled);
  gdk_event_free(e);
  return handled ? 1 : 0;
}

int plat_ui_test_pixel(sPlatUiWindow *window, int x, int y, uint8_t rgb[3]) {
  GdkWindow *gw = window ? gtk_widget_get_window(window->canvas) : nullptr;
  // Reads one pixel of the canvas's GdkWindow; 0 when the canvas has no window yet or the read
  // fails. The first three bytes are red, green and blue.
  GdkPixbuf *pb = gw ? gdk_pixbuf_get_from_window(gw, x, y, 1, 1) : nullptr;
  if (!pb) return 0;
  const guchar *p = gdk_pixbuf_read_pixels(pb);
  rgb[0] = p[0];
  rgb[1] = p[1];
  rgb[2] = p[2];
  g_object_unref(pb);
  return 1;
}

int plat_ui_test_focus_id(sPlatUiWindow *window) {
  // 0 when the focus is on no button or on nothing.
  GtkWidget *focus = window ? gtk_window_get_focus(GTK_WINDOW(window->widget)) : nullptr;
  for (sPlatUiControl *c : window ? window->controls : std::vector<sPlatUiControl *>())
    if (c->widget == focus) return c->id;
  return 0;
}

void plat_ui_test_click(sPlatUiWindow *window, int id) {
  // Ends in on_clicked, and so in PLAT_UI_BN_CLICKED, just as a real click.
  if (sPlatUiControl *c = plat_ui_find_control(window, id)) g_signal_emit_by_name(c->widget, "clicked");
}

// Takes ownership of the event and frees it; the handled result is ignored.
static void emit_event(GtkWidget *widget, const char *signal, GdkEvent *event) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(widget, signal, event, &handled);
  gdk_event_free(event);
}

void plat_ui_test_focus(sPlatUiWindow *window, int id) {
  // The focus events are emitted directly, so the procedure gets the KILLFOCUS and SETFOCUS
  // notifications before this returns.
  sPlatUiControl *c = plat_ui_find_control(window, id);
  if (!c) return;
  // The button that has the focus loses it first, as the system tells them.
  GtkWidget *old = gtk_window_get_focus(GTK_WINDOW(window->widget));
  if (old && old != c->widget) {
    GdkEvent *out = gdk_event_new(GDK_FOCUS_CHANGE);
    out->focus_change.in = FALSE;
    emit_event(old, "focus-out-event", out);
  }
  gtk_window_set_focus(GTK_WINDOW(window->widget), c->widget);
  GdkEvent *in = gdk_event_new(GDK_FOCUS_CHANGE);
  in->focus_change.in = TRUE;
  emit_event(c->widget, "focus-in-event", in);
}

void plat_ui_test_double_click(sPlatUiWindow *window, int id) {
  sPlatUiControl *c = plat_ui_find_control(window, id);
  if (!c) return;
  // Only the double press is emitted, so the procedure sees DOUBLECLICKED without any CLICKED.
  GdkEvent *e = gdk_event_new(GDK_2BUTTON_PRESS);
  e->button.button = 1;
  emit_event(c->widget, "button-press-event", e);
}

int plat_ui_test_button(sPlatUiWindow *window, int id, int *enabled, char *caption, int n) {
  sPlatUiControl *c = plat_ui_find_control(window, id);
  if (!c) return 0;
  if (enabled) *enabled = gtk_widget_get_sensitive(c->widget) ? 1 : 0;
  if (caption && n > 0)
    g_strlcpy(caption, plat_ui_latin1(gtk_button_get_label(GTK_BUTTON(c->widget))).c_str(), n);
  return 1;
}

int plat_ui_test_button_box(sPlatUiWindow *window, int id, int *x, int *y, int *w, int *h) {
  sPlatUiControl *c = plat_ui_find_control(window, id);
  if (!c) return 0;
  GtkAllocation a;
  // The box is the allocation GTK last gave the button, relative to its parent.
  gtk_widget_get_allocation(c->widget, &a);
  *x = a.x, *y = a.y, *w = a.width, *h = a.height;
  return 1;
}

void plat_ui_test_close(sPlatUiWindow *window) {
  if (!window) return;
  GdkEvent *e = gdk_event_new(GDK_DELETE);
  // Goes through on_delete, so the procedure receives PLAT_UI_DESTROY without a window manager.
  emit_event(window->widget, "delete-event", e);
}

void plat_ui_test_iterate() {
  // At most 1000 iterations, so a source that keeps posting events cannot hold a test forever.
  for (int i = 0; i < 1000 && gtk_events_pending(); i++) gtk_main_iteration_do(FALSE);
}

void plat_ui_test_set_screen_size(int w, int h) {
  // A width of 0 or less returns plat_ui_screen_size to the real monitor.
  screen_w_override = w;
  screen_h_override = h;
}
