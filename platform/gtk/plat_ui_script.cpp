// The test input script: one command per tick of whatever loop runs, so that nested loops
// (dialogs, boxes) are driven as well as the main one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>

#include "platform/gtk/plat_ui_private.h"

sPlatUiTestDialogPlace plat_ui_test_dialog_place;

namespace {

constexpr guint TICK_MS = 20;        // between two commands
constexpr int WAIT_TICKS_MAX = 500;  // a command waiting for a box or a dialog gives up after 10 s

std::deque<std::string> commands;
guint source_id;
int waited;

GtkWidget *dialog_widget(int id) {
  sPlatUiDialogItem *it = plat_ui_find_item(plat_ui_open_dialog, id);
  return it ? it->widget : nullptr;
}

// Runs one command: 1 when done, 0 when it must wait for a box or a dialog.
int run(const std::string &line) {
  std::istringstream in(line);
  std::string verb, arg;
  int id = 0, index = 0;
  in >> verb;
  if (verb.empty() || verb[0] == '#' || verb == "wait") return 1;
  if (verb == "box") {
    in >> arg;
    if (!plat_ui_open_box) return 0;
    const int answer = arg == "retry" ? PLAT_UI_IDRETRY : arg == "cancel" ? PLAT_UI_IDCANCEL : PLAT_UI_IDOK;
    gtk_dialog_response(GTK_DIALOG(plat_ui_open_box), answer);
    return 1;
  }
  if (verb == "choose") {
    in >> id >> index;
    GtkWidget *w = dialog_widget(id);
    if (!w) return 0;
    gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
    return 1;
  }
  if (verb == "escape") {
    if (!plat_ui_open_dialog) return 0;
    g_signal_emit_by_name(plat_ui_open_dialog->widget, "close");
    return 1;
  }
  if (verb == "dialog") {
    if (!plat_ui_open_dialog) return 0;
    plat_ui_print_dialog(plat_ui_open_dialog);
    return 1;
  }
  if (verb == "close") {
    if (plat_ui_open_box) {
      gtk_dialog_response(GTK_DIALOG(plat_ui_open_box), GTK_RESPONSE_DELETE_EVENT);
    } else if (plat_ui_open_dialog) {
      gtk_dialog_response(GTK_DIALOG(plat_ui_open_dialog->widget), GTK_RESPONSE_DELETE_EVENT);
    } else {
      plat_ui_test_close(plat_ui_main_window);
    }
    return 1;
  }
  if (verb == "state") {
    plat_ui_print_state(plat_ui_main_window);
    return 1;
  }
  if (verb == "shot") {
    // The top window (box, dialog or the main window) as it shows now, as a PNG file.
    in >> arg;
    GtkWidget *w = plat_ui_open_box      ? plat_ui_open_box
                   : plat_ui_open_dialog ? plat_ui_open_dialog->widget
                   : plat_ui_main_window ? plat_ui_main_window->widget
                                         : nullptr;
    GdkWindow *gw = w ? gtk_widget_get_window(w) : nullptr;
    GdkPixbuf *pb =
        gw ? gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw))
           : nullptr;
    if (!pb || !gdk_pixbuf_save(pb, arg.c_str(), "png", nullptr, nullptr))
      std::fprintf(stderr, "input script: no picture of the window for %s\n", arg.c_str());
    if (pb) g_object_unref(pb);
    return 1;
  }
  if (verb == "place") {
    if (!plat_ui_open_dialog) return 0;
    sPlatUiTestDialogPlace &p = plat_ui_test_dialog_place;
    p = {};
    if (GdkWindow *gw = gtk_widget_get_window(plat_ui_open_dialog->widget)) {
      gdk_window_get_origin(gw, &p.x, &p.y);
      p.w = gdk_window_get_width(gw), p.h = gdk_window_get_height(gw);
    }
    if (plat_ui_main_window)
      if (GdkWindow *gw = gtk_widget_get_window(plat_ui_main_window->fixed)) {
        gdk_window_get_origin(gw, &p.owner_x, &p.owner_y);
        GtkAllocation a;
        gtk_widget_get_allocation(plat_ui_main_window->fixed, &a);
        p.owner_w = a.width, p.owner_h = a.height;
      }
    return 1;
  }
  if (verb == "cwd") {
    char dir[4096];
    std::printf("cwd %s\n", getcwd(dir, sizeof dir) ? dir : "?");
    std::fflush(stdout);
    return 1;
  }
  if (verb == "click" || verb == "focus" || verb == "dclick") {
    in >> id;
    if (plat_ui_open_dialog) {
      GtkWidget *w = dialog_widget(id);
      if (w && verb == "click" && GTK_IS_BUTTON(w)) gtk_button_clicked(GTK_BUTTON(w));
      return 1;
    }
    if (verb == "click") plat_ui_test_click(plat_ui_main_window, id);
    if (verb == "focus") plat_ui_test_focus(plat_ui_main_window, id);
    if (verb == "dclick") plat_ui_test_double_click(plat_ui_main_window, id);
    return 1;
  }
  std::fprintf(stderr, "input script: unknown command \"%s\"\n", line.c_str());
  return 1;
}

gboolean tick(gpointer) {
  if (commands.empty()) {
    source_id = 0;
    return G_SOURCE_REMOVE;
  }
  // The window is seen as the user sees it: after its first paint.
  if (plat_ui_main_window && !plat_ui_main_window->painted && ++waited < WAIT_TICKS_MAX)
    return G_SOURCE_CONTINUE;
  // Taken off before it runs: a command may start a nested loop in which the next ones run.
  std::string line = commands.front();
  commands.pop_front();
  if (!run(line)) {
    if (++waited < WAIT_TICKS_MAX) {
      commands.push_front(line);
      return G_SOURCE_CONTINUE;
    }
    std::fprintf(stderr, "input script: gave up waiting for \"%s\"\n", line.c_str());
  }
  waited = 0;
  if (commands.empty()) {
    source_id = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Starts the script's ticks (plat_ui_init, and a script set later).
void plat_ui_script_start() {
  if (source_id || commands.empty()) return;
  GSource *source = g_timeout_source_new(TICK_MS);
  g_source_set_callback(source, tick, nullptr, nullptr);
  g_source_set_can_recurse(source, TRUE);
  source_id = g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace

void plat_ui_script_set_text(const char *text) {
  commands.clear();
  waited = 0;
  std::istringstream in(text ? text : "");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    commands.push_back(line);
  }
  plat_ui_script_start();
}

int plat_ui_script_pending() { return commands.empty() ? 0 : 1; }
