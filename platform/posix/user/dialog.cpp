// Modal dialogs from the templates of the program's .rc file: the dialog window and its controls
// are our windows; with a display a GTK window shows them (dialog_gtk.cpp). The modal loop hands
// the dialog manager's keys to dialog_keys.cpp before the focused control sees them.
#include "dialog_controls.h"

#include "../include/qvwin/kernel.h"

#include <mutex>
#include <unordered_map>

namespace qvwin::user::dialogs {
namespace {

constexpr char16_t kDialogClass[] = u"#32770";

struct Dialog {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  View* view = nullptr;
};

std::mutex dialogsLock;
std::unordered_map<HWND, Dialog> openDialogs;

struct TemplateTable {
  const DialogTemplate* templates;
  int count;
};
// Filled by static initialisers before main; read only afterwards.
std::vector<TemplateTable>& templateTables() {
  static std::vector<TemplateTable> tables;
  return tables;
}

DLGPROC procOf(HWND hwnd) {
  std::lock_guard<std::mutex> guard(dialogsLock);
  auto it = openDialogs.find(hwnd);
  return it == openDialogs.end() ? nullptr : it->second.proc;
}

bool ended(HWND hwnd) {
  std::lock_guard<std::mutex> guard(dialogsLock);
  auto it = openDialogs.find(hwnd);
  return it == openDialogs.end() || it->second.ended;
}

void command(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

LRESULT CALLBACK dialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (DLGPROC proc = procOf(hwnd)) {
    INT_PTR r = proc(hwnd, msg, wParam, lParam);
    if (r) return r;
  }
  if (msg == WM_CLOSE) {
    // The documented default: a dialog closes as if its Cancel button had been pressed.
    command(hwnd, IDCANCEL);
    return 0;
  }
  return msg == WM_INITDIALOG ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void registerDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = dialogProc;
    wc.lpszClassName = kDialogClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExW(&wc);
  });
  registerControlClasses();
}

bool isInDialog(HWND dialog, HWND hwnd) { return hwnd == dialog || IsChild(dialog, hwnd); }

// The keys that the dialog manager takes before the focused control sees them.
bool dialogKey(HWND dialog, const MSG& m) {
  if (m.message != WM_KEYDOWN || !isInDialog(dialog, m.hwnd)) return false;
  return navigationKey(dialog, m.hwnd, UINT(m.wParam), GetKeyState(VK_SHIFT) < 0);
}

// Runs until EndDialog; false when a WM_QUIT ended it (posted again for the caller's loop).
bool modalLoop(HWND dialog, bool withView) {
  MSG m;
  // A procedure that destroys its own dialog ends it too.
  while (!ended(dialog) && IsWindow(dialog)) {
    bool got = withView ? PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) != FALSE
                        : GetMessageW(&m, nullptr, 0, 0) != -1;
    if (got && m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
    if (got) {
      if (!dialogKey(dialog, m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    if (withView) viewIteration();
  }
  return true;
}

// Dialog units to pixels, rounded to nearest as MapDialogRect does.
int mapX(int du, int baseX) { return (du * baseX + 2) / 4; }
int mapY(int du, int baseY) { return (du * baseY + 4) / 8; }

}  // namespace

View* viewOf(HWND dialog) {
  std::lock_guard<std::mutex> guard(dialogsLock);
  auto it = openDialogs.find(dialog);
  return it == openDialogs.end() ? nullptr : it->second.view;
}

bool userKey(HWND dialog, UINT vk, bool shift) { return navigationKey(dialog, nullptr, vk, shift); }

}  // namespace qvwin::user::dialogs

namespace qvwin::user {

void registerDialogTemplates(const DialogTemplate* templates, int count) {
  dialogs::templateTables().push_back({templates, count});
}

const DialogTemplate* findDialogTemplate(int id) {
  for (const auto& table : dialogs::templateTables())
    for (int i = 0; i < table.count; ++i)
      if (table.templates[i].id == id) return &table.templates[i];
  return nullptr;
}

}  // namespace qvwin::user

using namespace qvwin::user;
using namespace qvwin::user::dialogs;

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // Only numeric template names: the .rc names its dialogs by number.
  const DialogTemplate* t =
      lpTemplateName && IS_INTRESOURCE(lpTemplateName)
          ? findDialogTemplate(int(reinterpret_cast<ULONG_PTR>(lpTemplateName)))
          : nullptr;
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  registerDialogClass();
  bool withView = viewAvailable();
  int baseX = 6, baseY = 13;  // "MS Shell Dlg" 8 at 96 dpi, for windows that nobody sees
  if (withView) viewBaseUnits(*t, baseX, baseY);

  // A foreign owner (a window of another program) cannot own one of our windows.
  bool ownOwner = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    ownOwner = hWndParent && find(hWndParent);
  }
  HWND owner = ownOwner ? hWndParent : nullptr;
  POINT origin{};
  if (owner) ClientToScreen(owner, &origin);
  RECT pixels{origin.x + mapX(t->x, baseX), origin.y + mapY(t->y, baseY), 0, 0};
  pixels.right = pixels.left + mapX(t->cx, baseX);
  pixels.bottom = pixels.top + mapY(t->cy, baseY);

  HWND dialog = CreateWindowExW(t->exStyle, kDialogClass, t->caption,
                                t->style & ~DWORD(WS_VISIBLE | WS_CHILD), pixels.left, pixels.top,
                                pixels.right - pixels.left, pixels.bottom - pixels.top, owner,
                                nullptr, hInstance, nullptr);
  if (!dialog) return -1;
  {
    std::lock_guard<std::mutex> guard(dialogsLock);
    openDialogs[dialog].proc = lpDialogFunc;
  }

  std::vector<ViewControl> viewControls;
  HWND firstTabStop = nullptr;
  int group = 0;
  for (int i = 0; i < t->controlCount; ++i) {
    const DialogControl& c = t->controls[i];
    RECT r{mapX(c.x, baseX), mapY(c.y, baseY), 0, 0};
    r.right = r.left + mapX(c.cx, baseX);
    r.bottom = r.top + mapY(c.cy, baseY);
    HWND hwnd = CreateWindowExW(c.exStyle, c.className, c.text, c.style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(INT_PTR(c.id)), hInstance, nullptr);
    if (!hwnd) {
      DestroyWindow(dialog);
      std::lock_guard<std::mutex> guard(dialogsLock);
      openDialogs.erase(dialog);
      return -1;
    }
    if (i == 0 || (c.style & WS_GROUP)) group = i;
    if (!firstTabStop && (c.style & WS_TABSTOP)) firstTabStop = hwnd;
    viewControls.push_back({hwnd, &c, r, group});
  }
  if (withView) {
    View* view = createView(dialog, *t, pixels, viewControls);
    std::lock_guard<std::mutex> guard(dialogsLock);
    openDialogs[dialog].view = view;
  }

  // TRUE: the first tab stop gets the focus, as the keyboard would give it (an edit's text
  // selected). FALSE: the procedure has set the focus itself, and the view shows that.
  if (SendMessageW(dialog, WM_INITDIALOG, WPARAM(firstTabStop), dwInitParam)) {
    if (firstTabStop) focusControl(dialog, firstTabStop);
  } else if (HWND focus = GetFocus(); focus && IsChild(dialog, focus)) {
    viewFocus(viewOf(dialog), focus);
  }
  if (owner) EnableWindow(owner, FALSE);
  if (!ended(dialog) && (t->style & WS_VISIBLE)) {
    if (withView) {
      // The GTK window is what the user sees; our own window stays unmapped behind it.
      {
        std::lock_guard<std::mutex> guard(state().lock);
        if (Window* w = find(dialog)) w->style |= WS_VISIBLE;
      }
      showView(viewOf(dialog));
    } else {
      ShowWindow(dialog, SW_SHOW);
    }
  }
  bool endedByDialog = modalLoop(dialog, withView);
  if (owner) EnableWindow(owner, TRUE);

  INT_PTR result = 0;
  View* view = nullptr;
  {
    std::lock_guard<std::mutex> guard(dialogsLock);
    Dialog& d = openDialogs[dialog];
    result = endedByDialog ? d.result : 0;
    view = d.view;
    d.view = nullptr;
  }
  destroyView(view);
  DestroyWindow(dialog);
  std::lock_guard<std::mutex> guard(dialogsLock);
  openDialogs.erase(dialog);
  return result;
}

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!hDlg || !lpMsg || !isInDialog(hDlg, lpMsg->hwnd)) return FALSE;
  if (!dialogKey(hDlg, *lpMsg)) {
    TranslateMessage(lpMsg);
    DispatchMessageW(lpMsg);
  }
  return TRUE;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  std::lock_guard<std::mutex> guard(dialogsLock);
  auto it = openDialogs.find(hDlg);
  if (it == openDialogs.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  it->second.ended = true;
  it->second.result = nResult;
  return TRUE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* w = findOwn(hWnd);
    if (!w) return FALSE;
    wasDisabled = w->style & WS_DISABLED;
    if (bEnable == !wasDisabled) return wasDisabled;
    if (bEnable) w->style &= ~DWORD(WS_DISABLED);
    else w->style |= WS_DISABLED;
  }
  SendMessageW(hWnd, WM_ENABLE, bEnable, 0);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hWnd);
  return w && !(w->style & WS_DISABLED);
}
