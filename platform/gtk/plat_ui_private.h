// Shared between the GTK files of the launcher's toolkit.
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gtk/plat_ui.h"

struct sPlatUiControl {
  GtkWidget *widget;
  int id;
  sPlatUiWindow *window;
};

struct sPlatUiWindow {
  GtkWidget *widget;  // the GtkWindow
  GtkWidget *fixed;   // the client area
  GtkWidget *canvas;  // the drawing area under the buttons
  plat_ui_window_proc proc;
  std::vector<sPlatUiControl *> controls;
  int x, y, outer_w, outer_h;
  cairo_t *painting;  // set while the system paints
  int painted;        // paints so far
};

struct sPlatUiDialogItem {
  GtkWidget *widget;
  int id, kind;
};

struct sPlatUiDialog {
  GtkWidget *widget;  // the GtkDialog
  plat_ui_dialog_proc proc;
  std::vector<sPlatUiDialogItem> items;
  int ended, result;
};

// Latin-1 to UTF-8 (GTK's texts).
std::string plat_ui_utf8(const char *latin1);

// The window, dialog and box that are open now (null when none), for the test input.
extern sPlatUiWindow *plat_ui_main_window;
extern sPlatUiDialog *plat_ui_open_dialog;
extern GtkWidget *plat_ui_open_box;

// Lookups for the test input.
sPlatUiDialogItem *plat_ui_find_item(sPlatUiDialog *dialog, int id);
void plat_ui_print_state(sPlatUiWindow *window);
void plat_ui_print_dialog(sPlatUiDialog *dialog);
