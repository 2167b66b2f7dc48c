// The modal dialog built from a control template, and the message boxes.
#include <cstdio>

#include "platform/gtk/plat_ui_private.h"

// The innermost dialog now running, or null. plat_ui_dialog_box keeps the one it covers in a local
// and puts it back when it returns, so nested dialogs behave as a stack and script commands always
// reach the top one.
sPlatUiDialog *plat_ui_open_dialog;
// The innermost message box now running, kept as a stack by plat_ui_message_box in the same way as
// the dialogs.
GtkWidget *plat_ui_open_box;

namespace {

// Dialog units follow the dialog's font: 4 across an average character, 8 down a line (the
// template's 8-point font gives 6 x 13 pixels; the desktop's font is usually larger).
int base_x = 6, base_y = 13;
// Dialog units to pixels with integer truncation: with base_x 6, 40 units across give 40 * 6 / 4 =
// 60 pixels.
int du_x(int v) { return v * base_x / 4; }
// With base_y 13, 12 units down give 12 * 13 / 8 = 19 pixels.
int du_y(int v) { return v * base_y / 8; }

// Sets the shared bases from the widget's font, so every dialog overwrites them and du_x and du_y
// follow the last dialog measured.
void measure_font(GtkWidget *widget) {
  // The 52 letters are 26 pairs, so w / 26 is twice the average width; (w / 26 + 1) / 2 rounds it:
  // w = 364 gives 14, then 7. The minimums keep controls at least as large as the template's own 6
  // x 13 font would make them.
  PangoLayout *layout =
      gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  base_x = w > 0 ? (w / 26 + 1) / 2 : 6;
  base_y = h > 0 ? h : 13;
  if (base_x < 6) base_x = 6;
  if (base_y < 13) base_y = 13;
}

// The data of one button's "clicked" handler. The signal connection owns it and free_ref deletes
// it when the handler goes with its widget.
struct ItemRef {
  sPlatUiDialog *dialog;
  int id;
};

// Clicks arriving after plat_ui_end_dialog are dropped, so proc is not called for a dialog whose
// result is already set.
void on_item_clicked(GtkButton *, gpointer data) {
  auto *ref = static_cast<ItemRef *>(data);
  if (ref->dialog->ended) return;
  ref->dialog->proc(ref->dialog, PLAT_UI_COMMAND, plat_ui_command_wparam(ref->id, PLAT_UI_BN_CLICKED), 0);
}

// Escape and the close box: the command of control 2.
void on_response(GtkDialog *, gint response, gpointer data) {
  // Only GTK_RESPONSE_DELETE_EVENT becomes a command; the GTK_RESPONSE_NONE sent by
  // plat_ui_end_dialog is ignored here.
  auto *d = static_cast<sPlatUiDialog *>(data);
  if (d->ended || response != GTK_RESPONSE_DELETE_EVENT) return;
  d->proc(d, PLAT_UI_COMMAND, plat_ui_command_wparam(2, PLAT_UI_BN_CLICKED), 0);
}

void free_ref(gpointer data, GClosure *) { delete static_cast<ItemRef *>(data); }

}  // namespace

int plat_ui_dialog_box(const sPlatUiTemplate *tmpl, sPlatUiWindow *owner, plat_ui_dialog_proc proc,
                       intptr_t param) {
  // No template, no procedure or no display: the dialog is never built and proc is never called.
  if (!tmpl || !proc || !gdk_display_get_default()) return -1;
  auto *d = new sPlatUiDialog{};
  d->proc = proc;
  d->widget = gtk_dialog_new();
  GtkWindow *win = GTK_WINDOW(d->widget);
  // Measured before any control is placed, so every du_x and du_y below uses this dialog's font.
  measure_font(d->widget);
  gtk_window_set_title(win, plat_ui_utf8(tmpl->caption).c_str());
  gtk_window_set_resizable(win, FALSE);
  gtk_window_set_modal(win, TRUE);
  if (owner) gtk_window_set_transient_for(win, GTK_WINDOW(owner->widget));
  GtkWidget *fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, du_x(tmpl->w), du_y(tmpl->h));
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(d->widget))), fixed);
  GtkWidget *default_button = nullptr;
  GSList *radio_group = nullptr;
  for (int i = 0; i < tmpl->count; i++) {
    const sPlatUiItem &it = tmpl->items[i];
    const std::string text = plat_ui_utf8(it.text);
    GtkWidget *w = nullptr;
    switch (it.kind) {
      case PLAT_UI_ITEM_STATIC:
        w = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
        break;
      case PLAT_UI_ITEM_GROUPBOX: w = gtk_frame_new(text.c_str()); break;
      case PLAT_UI_ITEM_RADIO:
        // A radio with group set starts a fresh group; one without joins the latest group, even
        // when other kinds of item stand between them.
        if (it.group) radio_group = nullptr;
        w = gtk_radio_button_new_with_label(radio_group, text.c_str());
        radio_group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w));
        break;
      case PLAT_UI_ITEM_DEFPUSH:
      case PLAT_UI_ITEM_PUSH:
        w = gtk_button_new_with_label(text.c_str());
        if (it.kind == PLAT_UI_ITEM_DEFPUSH) default_button = w;
        break;
      case PLAT_UI_ITEM_DROPLIST: w = gtk_combo_box_text_new(); break;
      // An unknown kind gets no widget and no entry in items.
      default: continue;
    }
    // A drop-down's height is that of its open list; closed it is one line.
    const int h = it.kind == PLAT_UI_ITEM_DROPLIST ? du_y(12) : du_y(it.h);
    gtk_widget_set_size_request(w, du_x(it.w), h);
    gtk_fixed_put(GTK_FIXED(fixed), w, du_x(it.x), du_y(it.y));
    if (it.kind == PLAT_UI_ITEM_RADIO || it.kind == PLAT_UI_ITEM_PUSH || it.kind == PLAT_UI_ITEM_DEFPUSH) {
      g_signal_connect_data(w, "clicked", G_CALLBACK(on_item_clicked), new ItemRef{d, it.id}, free_ref,
                            static_cast<GConnectFlags>(0));
    }
    // Items keep the template's order, and plat_ui_find_item returns the first of any duplicate
    // ids.
    d->items.push_back({w, it.id, it.kind});
  }
  if (default_button) {
    gtk_widget_set_can_default(default_button, TRUE);
    gtk_window_set_default(win, default_button);
  }
  g_signal_connect(d->widget, "response", G_CALLBACK(on_response), d);
  // Made the open dialog before INITDIALOG, so script commands and nested dialogs opened from proc
  // see it.
  sPlatUiDialog *outer = plat_ui_open_dialog;
  plat_ui_open_dialog = d;
  // Sent before the dialog shows, so proc can fill lists and set texts first. If proc already ends
  // the dialog here, the loop below never runs and the dialog is destroyed at once.
  proc(d, PLAT_UI_INITDIALOG, 0, param);
  gtk_widget_show_all(d->widget);
  if (owner) {
    // Centred on the owner's client area, so that it covers the buttons it was opened from
    // rather than hanging off the launcher's corner.
    gint ox = 0, oy = 0, dw = 0, dh = 0;
    GdkWindow *gw = gtk_widget_get_window(owner->fixed);
    if (gw) gdk_window_get_origin(gw, &ox, &oy);
    GtkAllocation client;
    gtk_widget_get_allocation(owner->fixed, &client);
    gtk_window_get_size(win, &dw, &dh);
    // Client 640 x 480 at (100, 50) and dialog 300 x 200 give (270, 190); a dialog larger than the
    // client area starts left of or above it.
    const int x = ox + (client.width - dw) / 2, y = oy + (client.height - dh) / 2;
    gtk_window_move(win, x, y);
  }
  // gtk_dialog_run returns on every response, including the close box, which on_response turns
  // into a command for control 2. Only plat_ui_end_dialog sets ended, so the loop runs again until
  // proc ends the dialog.
  if (default_button) gtk_widget_grab_focus(default_button);
  while (!d->ended) gtk_dialog_run(GTK_DIALOG(d->widget));
  // Restored before the widget goes, so the script never reaches a destroyed dialog.
  plat_ui_open_dialog = outer;
  const int result = d->result;
  // The widget goes first: its handlers and their ItemRefs refer to d, which is deleted only after
  // them.
  gtk_widget_destroy(d->widget);
  delete d;
  return result;
}

void plat_ui_end_dialog(sPlatUiDialog *dialog, int result) {
  // Only the first result counts; later calls and a null dialog do nothing.
  if (!dialog || dialog->ended) return;
  dialog->ended = 1;
  dialog->result = result;
  // Only wakes gtk_dialog_run; on_response ignores this response.
  gtk_dialog_response(GTK_DIALOG(dialog->widget), GTK_RESPONSE_NONE);
}

sPlatUiDialogItem *plat_ui_find_item(sPlatUiDialog *dialog, int id) {
  if (!dialog) return nullptr;
  for (sPlatUiDialogItem &it : dialog->items)
    if (it.id == id) return &it;
  return nullptr;
}

void plat_ui_dlg_set_text(sPlatUiDialog *dialog, int id, const char *text) {
  if (!dialog) return;
  const std::string t = plat_ui_utf8(text);
  // Id 0 names the dialog, whose title takes the text.
  if (id == 0) {
    gtk_window_set_title(GTK_WINDOW(dialog->widget), t.c_str());
    return;
  }
  sPlatUiDialogItem *it = plat_ui_find_item(dialog, id);
  if (!it) return;
  switch (it->kind) {
    case PLAT_UI_ITEM_STATIC: gtk_label_set_text(GTK_LABEL(it->widget), t.c_str()); break;
    case PLAT_UI_ITEM_GROUPBOX: gtk_frame_set_label(GTK_FRAME(it->widget), t.c_str()); break;
    // A drop-down list keeps its rows; setting a text on it does nothing.
    case PLAT_UI_ITEM_DROPLIST: break;
    default: gtk_button_set_label(GTK_BUTTON(it->widget), t.c_str()); break;
  }
}

void plat_ui_dlg_click(sPlatUiDialog *dialog, int id) {
  sPlatUiDialogItem *it = plat_ui_find_item(dialog, id);
  if (!it || it->kind == PLAT_UI_ITEM_STATIC || it->kind == PLAT_UI_ITEM_GROUPBOX ||
      it->kind == PLAT_UI_ITEM_DROPLIST)
    return;
  // Emits "clicked", which reaches on_item_clicked and sends proc a PLAT_UI_COMMAND as a real
  // click would.
  gtk_button_clicked(GTK_BUTTON(it->widget));
}

int plat_ui_dlg_checked(sPlatUiDialog *dialog, int id) {
  sPlatUiDialogItem *it = plat_ui_find_item(dialog, id);
  // Unknown ids and items that are not radios read as unchecked.
  if (!it || it->kind != PLAT_UI_ITEM_RADIO) return 0;
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(it->widget)) ? 1 : 0;
}

void plat_ui_dlg_add_string(sPlatUiDialog *dialog, int id, const char *text) {
  sPlatUiDialogItem *it = plat_ui_find_item(dialog, id);
  if (it && it->kind == PLAT_UI_ITEM_DROPLIST)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(it->widget), plat_ui_utf8(text).c_str());
}

void plat_ui_dlg_set_selection(sPlatUiDialog *dialog, int id, int index) {
  sPlatUiDialogItem *it = plat_ui_find_item(dialog, id);
  if (it && it->kind == PLAT_UI_ITEM_DROPLIST) gtk_combo_box_set_active(GTK_COMBO_BOX(it->widget), index);
}

int plat_ui_dlg_selection(sPlatUiDialog *dialog, int id) {
  sPlatUiDialogItem *it = plat_ui_find_item(dialog, id);
  if (!it || it->kind != PLAT_UI_ITEM_DROPLIST) return -1;
  // GTK answers -1 when no row is chosen.
  return gtk_combo_box_get_active(GTK_COMBO_BOX(it->widget));
}

// Prints a "dialog" line with the title, then one "item" line per control in template order, for
// the script's "dialog" command.
void plat_ui_print_dialog(sPlatUiDialog *dialog) {
  if (!dialog) return;
  std::printf("dialog \"%s\"\n", gtk_window_get_title(GTK_WINDOW(dialog->widget)));
  for (sPlatUiDialogItem &it : dialog->items) {
    switch (it.kind) {
      case PLAT_UI_ITEM_STATIC:
        std::printf("item %d \"%s\"\n", it.id, gtk_label_get_text(GTK_LABEL(it.widget)));
        break;
      case PLAT_UI_ITEM_GROUPBOX:
        std::printf(
            "item %d \"%s\"\n", it.id,
            gtk_frame_get_label(GTK_FRAME(it.widget)) ? gtk_frame_get_label(GTK_FRAME(it.widget)) : "");
        break;
      case PLAT_UI_ITEM_RADIO:
        std::printf("item %d \"%s\" %s\n", it.id, gtk_button_get_label(GTK_BUTTON(it.widget)),
                    gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(it.widget)) ? "checked" : "unchecked");
        break;
      case PLAT_UI_ITEM_DROPLIST: {
        gchar *t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(it.widget));
        std::printf("item %d \"%s\" %d\n", it.id, t ? t : "",
                    gtk_combo_box_get_active(GTK_COMBO_BOX(it.widget)));
        g_free(t);
        break;
      }
      default: std::printf("item %d \"%s\"\n", it.id, gtk_button_get_label(GTK_BUTTON(it.widget))); break;
    }
  }
  std::fflush(stdout);
}

int plat_ui_message_box(sPlatUiWindow *owner, const char *text, const char *caption, int kind) {
  std::fprintf(stderr, "%s: %s\n", plat_ui_utf8(caption).c_str(), plat_ui_utf8(text).c_str());
  std::fflush(stderr);
  const bool retry = kind == PLAT_UI_BOX_RETRY_CANCEL;
  // With no display the box is not shown and the answer is Cancel for a retry box, OK otherwise.
  if (!gdk_display_get_default()) return retry ? PLAT_UI_IDCANCEL : PLAT_UI_IDOK;
  GtkWidget *box = gtk_message_dialog_new(owner ? GTK_WINDOW(owner->widget) : nullptr, GTK_DIALOG_MODAL,
                                          retry ? GTK_MESSAGE_OTHER : GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
                                          "%s", plat_ui_utf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), plat_ui_utf8(caption).c_str());
  // The buttons carry their own labels, so a box whose texts are empty can still be answered.
  if (retry) {
    // The response ids are the PLAT_UI_ID values, so gtk_dialog_run's answer needs no mapping.
    gtk_dialog_add_button(GTK_DIALOG(box), "_Retry", PLAT_UI_IDRETRY);
    gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", PLAT_UI_IDCANCEL);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(box), "_OK", PLAT_UI_IDOK);
  }
  // Stacked like plat_ui_open_dialog, so a box opened from a dialog's procedure is the one the
  // script's "box" command answers.
  GtkWidget *outer = plat_ui_open_box;
  plat_ui_open_box = box;
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  plat_ui_open_box = outer;
  gtk_widget_destroy(box);
  // Any other response, such as GTK_RESPONSE_DELETE_EVENT from the close box, counts as Cancel in
  // a retry box and as OK in an OK box.
  if (response == PLAT_UI_IDRETRY && retry) return PLAT_UI_IDRETRY;
  return retry ? PLAT_UI_IDCANCEL : PLAT_UI_IDOK;
}
