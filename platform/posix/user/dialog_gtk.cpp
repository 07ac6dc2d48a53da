// The GTK 3 view of a dialog: a window with a GtkFixed that holds one widget per control at the
// template's pixel rectangle. It reports what the user does to the model (dialog.cpp) and shows
// what the model says; the model stays the truth, so headless dialogs behave the same.
#include "dialog_internal.h"

#include "../include/qvwin/kernel.h"

#include <gtk/gtk.h>

#include <unordered_map>

namespace qvwin::user::dialogs {

struct View {
  HWND dialog = nullptr;
  GtkWidget* window = nullptr;
  std::unordered_map<HWND, GtkWidget*> widgets;
  std::unordered_map<GtkWidget*, HWND> controls;
  // A hidden member of each radio group, active when no radio button of the group is.
  std::unordered_map<int, GtkWidget*> noneOfGroup;
  std::unordered_map<HWND, int> groupOf;
  bool updating = false;  // set while the view shows a change of the model
};

namespace {

std::string utf8(const std::u16string& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::u16string utf16(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(std::size_t(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.pop_back();
  return out;
}

// Windows draws the dialog font small and the controls tight; GTK's theme pads every widget for
// a larger font. Without this the widgets would outgrow the template's rectangles and overlap.
constexpr char kCss[] =
    "* { font-family: Sans; font-size: 8pt; }"
    "button { padding: 0 4px; min-height: 0; min-width: 0; }"
    "entry { padding: 0 3px; min-height: 0; }"
    "checkbutton, radiobutton { padding: 0; min-height: 0; }"
    "check, radio { min-width: 12px; min-height: 12px; margin: 0 3px 0 0; }"
    "frame > label { padding: 0 2px; }"
    // A read-only edit has the dialog's face, as on Windows, so it does not invite typing.
    "entry.qv-read-only { background-color: @theme_bg_color; background-image: none; }";

HWND controlOf(View* v, GtkWidget* w) {
  auto it = v->controls.find(w);
  return it == v->controls.end() ? nullptr : it->second;
}

void onClicked(GtkWidget* w, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (v->updating) return;
  if (HWND c = controlOf(v, w)) userClicked(c);
}

void onToggled(GtkWidget* w, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (v->updating) return;
  // A radio button that GTK switched off because another was chosen: the model clears it when
  // the chosen one reports.
  if (GTK_IS_RADIO_BUTTON(w) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;
  if (HWND c = controlOf(v, w)) userClicked(c);
}

void onChanged(GtkEditable* e, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (v->updating) return;
  if (HWND c = controlOf(v, GTK_WIDGET(e))) userEdited(c, utf16(gtk_entry_get_text(GTK_ENTRY(e))));
}

// ES_NUMBER: only digits can be typed (text set by the program is not filtered, as on Windows).
void onInsertDigits(GtkEditable* e, const gchar* text, gint length, gint*, gpointer data) {
  if (static_cast<View*>(data)->updating) return;
  for (gint i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') {
      g_signal_stop_emission_by_name(e, "insert-text");
      gdk_display_beep(gdk_display_get_default());
      return;
    }
}

// The dialog manager's keys reach the model before GTK, whose own focus chain and activation
// (Enter ticking a check box, Tab in screen order) are not Windows'.
UINT dialogKeyOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return VK_DOWN;
    default: return 0;
  }
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* v = static_cast<View*>(data);
  UINT vk = dialogKeyOf(event->keyval);
  if (!vk || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return FALSE;
  bool shift = (event->state & GDK_SHIFT_MASK) || event->keyval == GDK_KEY_ISO_Left_Tab;
  if (userKey(v->dialog, vk, shift)) return TRUE;
  // An edit keeps Left and Right for its caret; Up and Down do nothing in a one-line edit, where
  // GTK would move the focus.
  return vk == VK_UP || vk == VK_DOWN;
}

gboolean onFocusIn(GtkWidget* w, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (HWND c = controlOf(v, w)) userFocused(c);
  return FALSE;
}

// The template has no system menu, so the window manager's close does nothing.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

gboolean wake(gpointer) { return G_SOURCE_CONTINUE; }

GtkWidget* makeWidget(View* v, const ViewControl& c) {
  const DialogControl& d = *c.source;
  std::string text = utf8(d.text);
  std::u16string cls = d.className;
  for (auto& ch : cls) if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch - u'A' + u'a');
  GtkWidget* w = nullptr;
  if (cls == u"button") {
    switch (d.style & BS_TYPEMASK) {
      case BS_GROUPBOX:
        w = gtk_frame_new(text.c_str());
        break;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        w = gtk_check_button_new_with_label(text.c_str());
        g_signal_connect(w, "toggled", G_CALLBACK(onToggled), v);
        break;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        GtkWidget*& none = v->noneOfGroup[c.group];
        if (!none) {
          none = gtk_radio_button_new(nullptr);
          g_object_ref_sink(none);
        }
        w = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none), text.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(none), TRUE);
        v->groupOf[c.hwnd] = c.group;
        g_signal_connect(w, "toggled", G_CALLBACK(onToggled), v);
        break;
      }
      default:
        w = gtk_button_new_with_label(text.c_str());
        g_signal_connect(w, "clicked", G_CALLBACK(onClicked), v);
        break;
    }
  } else if (cls == u"edit") {
    w = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
    gtk_entry_set_has_frame(GTK_ENTRY(w), (d.style & WS_BORDER) != 0);
    gtk_entry_set_alignment(GTK_ENTRY(w), (d.style & 3) == ES_CENTER ? 0.5f
                                          : (d.style & 3) == ES_RIGHT ? 1.0f : 0.0f);
    gtk_editable_set_editable(GTK_EDITABLE(w), !(d.style & ES_READONLY));
    gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
    if (d.style & ES_NUMBER)
      g_signal_connect(w, "insert-text", G_CALLBACK(onInsertDigits), v);
    g_signal_connect(w, "changed", G_CALLBACK(onChanged), v);
    if (d.style & ES_READONLY)
      gtk_style_context_add_class(gtk_widget_get_style_context(w), "qv-read-only");
  } else {
    w = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(w), (d.style & 3) == SS_CENTER ? 0.5f
                                        : (d.style & 3) == SS_RIGHT ? 1.0f : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
  }
  // Every button and edit can hold the focus (the arrow keys reach the radio buttons); which
  // control gets it is the model's decision.
  bool focusable = GTK_IS_ENTRY(w) || GTK_IS_BUTTON(w);
  gtk_widget_set_can_focus(w, focusable);
  if (focusable) g_signal_connect(w, "focus-in-event", G_CALLBACK(onFocusIn), v);
  gtk_widget_set_sensitive(w, !(d.style & WS_DISABLED));
  return w;
}

}  // namespace

bool viewAvailable() {
  static bool available = gtk_init_check(nullptr, nullptr);
  return available;
}

void viewBaseUnits(const DialogTemplate& t, int& baseX, int& baseY) {
  // The template's face stands for the system's dialog font; GTK's sans face plays that part.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  pango_font_description_set_size(font, (t.pointSize > 0 ? t.pointSize : 8) * PANGO_SCALE);
  pango_cairo_context_set_resolution(context, 96);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  // The documented average: the width of the 52 letters, divided by 52, rounded.
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  baseX = (width / 26 + 1) / 2;
  baseY = height;
  if (baseX <= 0 || baseY <= 0) baseX = 6, baseY = 13;
  g_object_unref(layout);
  pango_font_description_free(font);
  g_object_unref(context);
}

View* createView(HWND dialog, const DialogTemplate& t, const RECT& pixels,
                 const std::vector<ViewControl>& controls) {
  static GtkCssProvider* css = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, kCss, -1, nullptr);
    return p;
  }();
  auto* v = new View;
  v->dialog = dialog;
  v->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(v->window);
  gtk_window_set_title(win, utf8(t.caption).c_str());
  gtk_window_set_resizable(win, FALSE);
  gtk_window_set_deletable(win, FALSE);
  gtk_window_set_modal(win, TRUE);
  gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_move(win, pixels.left, pixels.top);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(v->window),
                                            GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, pixels.right - pixels.left, pixels.bottom - pixels.top);
  gtk_container_add(GTK_CONTAINER(v->window), fixed);
  for (const ViewControl& c : controls) {
    GtkWidget* w = makeWidget(v, c);
    gtk_widget_set_size_request(w, c.pixels.right - c.pixels.left, c.pixels.bottom - c.pixels.top);
    gtk_fixed_put(GTK_FIXED(fixed), w, c.pixels.left, c.pixels.top);
    v->widgets[c.hwnd] = w;
    v->controls[w] = c.hwnd;
  }
  g_signal_connect(v->window, "key-press-event", G_CALLBACK(onKey), v);
  g_signal_connect(v->window, "delete-event", G_CALLBACK(onDelete), v);
  return v;
}

void showView(View* v) {
  if (!v) return;
  gtk_widget_show_all(v->window);
  // The focus is always drawn, so a keyboard user sees where it is from the start.
  gtk_window_set_focus_visible(GTK_WINDOW(v->window), TRUE);
  gtk_window_present(GTK_WINDOW(v->window));
}

void destroyView(View* v) {
  if (!v) return;
  gtk_widget_destroy(v->window);
  for (auto& [group, none] : v->noneOfGroup) g_object_unref(none);
  delete v;
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void viewSetText(View* v, HWND control, const std::u16string& text) {
  if (!v) return;
  auto it = v->widgets.find(control);
  if (it == v->widgets.end()) return;
  v->updating = true;
  std::string t = utf8(text);
  GtkWidget* w = it->second;
  if (GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), t.c_str());
  else if (GTK_IS_FRAME(w)) gtk_frame_set_label(GTK_FRAME(w), t.c_str());
  else if (GTK_IS_LABEL(w)) gtk_label_set_text(GTK_LABEL(w), t.c_str());
  else if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), t.c_str());
  v->updating = false;
}

void viewSetCheck(View* v, HWND control, int state) {
  if (!v) return;
  auto it = v->widgets.find(control);
  if (it == v->widgets.end() || !GTK_IS_TOGGLE_BUTTON(it->second)) return;
  v->updating = true;
  GtkToggleButton* b = GTK_TOGGLE_BUTTON(it->second);
  if (state == BST_CHECKED) {
    gtk_toggle_button_set_active(b, TRUE);
  } else if (gtk_toggle_button_get_active(b)) {
    auto g = v->groupOf.find(control);
    if (g != v->groupOf.end()) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v->noneOfGroup[g->second]), TRUE);
    else gtk_toggle_button_set_active(b, FALSE);
  }
  if (!GTK_IS_RADIO_BUTTON(b)) gtk_toggle_button_set_inconsistent(b, state == BST_INDETERMINATE);
  v->updating = false;
}

void viewFocus(View* v, HWND control) {
  if (!v) return;
  auto it = v->widgets.find(control);
  if (it == v->widgets.end()) return;
  gtk_widget_grab_focus(it->second);
  gtk_window_set_focus_visible(GTK_WINDOW(v->window), TRUE);
}

void viewIteration() {
  static guint tick = g_timeout_add(10, wake, nullptr);
  (void)tick;
  g_main_context_iteration(nullptr, TRUE);
}

}  // namespace qvwin::user::dialogs
