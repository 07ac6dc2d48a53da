// SHBrowseForFolderW on the GTK 3 folder chooser. The callback talks to the browser through a
// hidden USER window of ours, so BFFM_SETSELECTIONW and BFFM_SETSTATUSTEXTW arrive as messages.
#include "shell_internal.h"

#include "../include/qvwin/kernel.h"
#include "../kernel/kernel_internal.h"
#include "../user/termination.h"

#include <gtk/gtk.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace qvwin::shell {
namespace {

constexpr char16_t kBrowserClass[] = u"qvBrowseForFolder";

struct Browser {
  GtkWidget* chooser = nullptr;
  GtkWidget* status = nullptr;
  BFFCALLBACK callback = nullptr;
  LPARAM data = 0;
  HWND window = nullptr;
};

// Browsers open on this thread; they nest only if a callback opens another.
std::unordered_map<HWND, Browser*> browsers;

std::string posixFolder(LPCWSTR win32Path) {
  std::string out;
  if (!win32Path || !win32Path[0] || !kernel::posixPathFor(win32Path, out)) return {};
  return out;
}

std::string currentChoice(Browser* b) {
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(b->chooser));
  if (!name) name = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(b->chooser));
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

LRESULT CALLBACK browserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = browsers.find(hwnd);
  Browser* b = it == browsers.end() ? nullptr : it->second;
  if (!b) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case BFFM_SETSELECTIONW: {
      WCHAR path[MAX_PATH];
      LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
      if (!wParam) {
        // lParam is an item list rather than a path.
        if (!SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) return FALSE;
        text = path;
      }
      std::string folder = posixFolder(text);
      if (folder.empty()) return FALSE;
      return gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(b->chooser), folder.c_str());
    }
    case BFFM_SETSTATUSTEXTW:
      if (b->status)
        gtk_label_set_text(GTK_LABEL(b->status),
                           kernel::utf8FromWide(reinterpret_cast<LPCWSTR>(lParam)).c_str());
      return TRUE;
    case BFFM_ENABLEOK:
      gtk_dialog_set_response_sensitive(GTK_DIALOG(b->chooser), GTK_RESPONSE_ACCEPT, lParam != 0);
      return TRUE;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void onSelectionChanged(GtkFileChooser*, gpointer data) {
  auto* b = static_cast<Browser*>(data);
  if (!b->callback) return;
  std::string choice = currentChoice(b);
  if (choice.empty()) return;
  LPITEMIDLIST list = makeItemList(kernel::win32PathFor(choice));
  if (!list) return;
  b->callback(b->window, BFFM_SELCHANGED, LPARAM(list), b->data);
  release(list);
}

bool registerBrowserClass() {
  static bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = browserProc;
    wc.lpszClassName = kBrowserClass;
    return RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

}  // namespace
}  // namespace qvwin::shell

using namespace qvwin;
using namespace qvwin::shell;

LPITEMIDLIST WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
  if (!lpbi || lpbi->pidlRoot) return nullptr;  // only the whole file system as the root
  static bool haveDisplay = gtk_init_check(nullptr, nullptr);
  // After a termination signal nothing more is asked: the program is on its way out.
  if (!haveDisplay || user::terminationSignalled() || !registerBrowserClass()) return nullptr;

  Browser b;
  b.callback = lpbi->lpfn;
  b.data = lpbi->lParam;
  std::string title = lpbi->lpszTitle ? kernel::utf8FromWide(lpbi->lpszTitle) : "";
  b.chooser = gtk_file_chooser_dialog_new(title.c_str(), nullptr,
                                          GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Annulla",
                                          GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(b.chooser), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(b.chooser), FALSE);
  if (lpbi->ulFlags & BIF_STATUSTEXT) {
    b.status = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(b.status), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(b.status), PANGO_ELLIPSIZE_MIDDLE);
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(b.chooser), b.status);
  }
  // The browser starts at the current folder, as Windows' does when nothing else is chosen.
  WCHAR current[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, current);
  if (n > 0 && n < MAX_PATH) {
    std::string folder = posixFolder(current);
    if (!folder.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(b.chooser), folder.c_str());
  }
  b.window = CreateWindowExW(0, kBrowserClass, lpbi->lpszTitle, WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, nullptr, nullptr);
  if (!b.window) {
    gtk_widget_destroy(b.chooser);
    return nullptr;
  }
  browsers[b.window] = &b;
  g_signal_connect(b.chooser, "selection-changed", G_CALLBACK(onSelectionChanged), &b);
  if (b.callback) b.callback(b.window, BFFM_INITIALIZED, 0, b.data);

  // SIGTERM or SIGINT while the browser is up: cancelled, and the dialog's loop then closes.
  gint response;
  {
    user::TerminationWatch watch(
        [](void* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); },
        b.chooser);
    response = gtk_dialog_run(GTK_DIALOG(b.chooser));
  }
  std::string choice = response == GTK_RESPONSE_ACCEPT ? currentChoice(&b) : "";
  browsers.erase(b.window);
  DestroyWindow(b.window);
  gtk_widget_destroy(b.chooser);
  // The browser leaves the screen now, but no event is dispatched before the caller has the
  // answer: a click on the owner's "Ok" queued meanwhile must find the chosen folder in place,
  // and must not end the owner while its handler still waits on this call.
  gdk_display_flush(gdk_display_get_default());
  if (choice.empty()) return nullptr;

  std::u16string path = kernel::win32PathFor(choice);
  if (lpbi->pszDisplayName) {
    std::size_t slash = path.find_last_of(u'\\');
    std::u16string name = slash == std::u16string::npos || slash + 1 == path.size()
                              ? path
                              : path.substr(slash + 1);
    lstrcpynW(lpbi->pszDisplayName, name.c_str(), MAX_PATH);
  }
  return makeItemList(path);
}
