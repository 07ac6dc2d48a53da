// MessageBoxW: a modal GTK 3 message dialog, or two lines on standard error without a display;
// and the test hook that replaces both.
#include "../include/qvwin/kernel.h"
#include "../include/qvwin/user.h"
#include "../display/display.h"
#include "../testing.h"
#include "messagebox.h"
#include "termination.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex hookMutex;
qvtest::MessageBoxHook hook;

std::string utf8(LPCWSTR text, const char* fallback) {
  if (!text) return fallback;
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return fallback;
  std::string out(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

struct Buttons {
  GtkButtonsType gtk;
  int first, second;  // results of the first and second button; 0 when there is none
};

Buttons buttonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {GTK_BUTTONS_OK_CANCEL, IDOK, IDCANCEL};
    case MB_YESNO: return {GTK_BUTTONS_YES_NO, IDYES, IDNO};
    default: return {GTK_BUTTONS_OK, IDOK, 0};
  }
}

int defaultResult(UINT type) {
  Buttons b = buttonsOf(type);
  return (type & MB_DEFMASK) == MB_DEFBUTTON2 && b.second ? b.second : b.first;
}

GtkMessageType messageTypeOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION: return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION: return GTK_MESSAGE_WARNING;
    case MB_ICONASTERISK: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
  }
}

const char* iconNameOf(GtkMessageType messageType) {
  switch (messageType) {
    case GTK_MESSAGE_ERROR: return "dialog-error";
    case GTK_MESSAGE_QUESTION: return "dialog-question";
    case GTK_MESSAGE_WARNING: return "dialog-warning";
    case GTK_MESSAGE_INFO: return "dialog-information";
    default: return nullptr;
  }
}

// GTK 3 message dialogs no longer draw the icon of their type; put it beside the text, where
// a Windows message box has it.
void addIcon(GtkWidget* dialog, GtkMessageType messageType) {
  const char* name = iconNameOf(messageType);
  if (!name) return;
  gtk_window_set_icon_name(GTK_WINDOW(dialog), name);
  GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
  if (!GTK_IS_BOX(row)) return;
  GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), image, 0);
  gtk_widget_show(image);
}

int responseToId(int response) {
  switch (response) {
    case GTK_RESPONSE_OK: return IDOK;
    case GTK_RESPONSE_CANCEL: return IDCANCEL;
    case GTK_RESPONSE_YES: return IDYES;
    case GTK_RESPONSE_NO: return IDNO;
    default: return 0;
  }
}

int idToResponse(int id) {
  switch (id) {
    case IDCANCEL: return GTK_RESPONSE_CANCEL;
    case IDYES: return GTK_RESPONSE_YES;
    case IDNO: return GTK_RESPONSE_NO;
    default: return GTK_RESPONSE_OK;
  }
}

bool displayAvailable() {
  static bool opened = false;
  if (!opened) opened = gtk_init_check(nullptr, nullptr);
  return opened;
}

int showDialog(const std::string& text, const std::string& caption, UINT type) {
  Buttons buttons = buttonsOf(type);
  GtkMessageType messageType = messageTypeOf(type);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType, buttons.gtk, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  addIcon(dialog, messageType);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Above a full-screen saver window.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), idToResponse(defaultResult(type)));
  // Once shown it takes the keyboard's focus, which a full-screen window may hold: without a
  // window manager nobody else would give it.
  g_signal_connect(dialog, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                     gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
                     return FALSE;
                   }),
                   nullptr);
  bool destroyed = false;
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  // SIGTERM or SIGINT while the box is up: it answers as if closed, and the message queue
  // then ends the program.
  struct Ending {
    GtkWidget* dialog;
    bool signalled = false;
  } ending{dialog};
  int id = 0;
  {
    qvwin::user::TerminationWatch watch(
        [](void* data) {
          auto* e = static_cast<Ending*>(data);
          e->signalled = true;
          gtk_dialog_response(GTK_DIALOG(e->dialog), GTK_RESPONSE_DELETE_EVENT);
        },
        &ending);
    while (id == 0) {
      int response = gtk_dialog_run(GTK_DIALOG(dialog));
      if (ending.signalled) {
        id = buttons.second ? buttons.second : IDOK;
        break;
      }
      id = responseToId(response);
      if (id != 0) break;
      // Closing the window answers like Escape: Cancel when there is one, OK for a lone OK. A
      // Yes/No box, as on Windows, cannot be dismissed without an answer, unless its window
      // was destroyed from outside: then it answers No.
      bool mustAnswer = buttons.second == IDNO && !destroyed && response == GTK_RESPONSE_DELETE_EVENT;
      if (!mustAnswer) id = buttons.second ? buttons.second : IDOK;
    }
  }
  if (!destroyed) gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return id;
}

}  // namespace

void qvtest::setMessageBoxHook(MessageBoxHook newHook) {
  std::lock_guard<std::mutex> lock(hookMutex);
  hook = std::move(newHook);
}

// Windows titles a box without caption "Error".
int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  qvtest::MessageBoxHook active;
  {
    std::lock_guard<std::mutex> lock(hookMutex);
    active = hook;
  }
  if (active) return active(hWnd, lpText, lpCaption, uType);
  std::string text = utf8(lpText, "");
  std::string caption = utf8(lpCaption, "Error");
  // After a termination signal no box is shown: the program is on its way out.
  if (qvwin::user::terminationSignalled()) return buttonsOf(uType).second ? buttonsOf(uType).second : IDOK;
  if (displayAvailable()) {
    // The box needs the keyboard that a full-screen saver holds. As on Windows, the window
    // with the focus loses it to the box (WM_KILLFOCUS) and gets it back when the box closes
    // (WM_SETFOCUS), and a full-screen window takes the keyboard and pointer again.
    HWND focused = GetFocus();
    if (focused) SetFocus(nullptr);
    qvwin::display::backend().releaseInput();
    const int result = showDialog(text, caption, uType);
    if (focused && IsWindow(focused)) SetFocus(focused);
    return result;
  }
  std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
  return defaultResult(uType);
}

bool qvwin::user::messageBoxesOnDisplay() {
  {
    std::lock_guard<std::mutex> lock(hookMutex);
    if (hook) return true;  // a test's hook takes the box, not standard error
  }
  return displayAvailable();
}
