// The dialog controls as USER window classes ("Button", "Edit", "Static"), their states, and the
// GetDlgItem family. The state lives here; a GTK view, when the dialog has one, mirrors it.
#include "dialog_controls.h"

#include "../include/qvwin/kernel.h"

#include <climits>
#include <utility>
#include <mutex>
#include <unordered_map>

namespace qvwin::user::dialogs {
namespace {

struct ControlState {
  int check = BST_UNCHECKED;
  bool allSelected = false;  // an edit whose whole text is selected: typing replaces it
  bool spaceDown = false;    // a button pressed with the space bar, clicked when it comes up
};

std::mutex controlsLock;
std::unordered_map<HWND, ControlState> controls;
// Set while a change that the view itself reported is applied, so it is not echoed back.
bool applyingUserChange = false;

DWORD styleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

void notifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(control)), code), LPARAM(control));
}

void setCheck(HWND hwnd, int state) {
  {
    std::lock_guard<std::mutex> guard(controlsLock);
    controls[hwnd].check = state;
  }
  if (!applyingUserChange) viewSetCheck(viewOf(GetParent(hwnd)), hwnd, state);
}

int getCheck(HWND hwnd) {
  std::lock_guard<std::mutex> guard(controlsLock);
  auto it = controls.find(hwnd);
  return it == controls.end() ? BST_UNCHECKED : it->second.check;
}

// Reads or changes one field of a control's state under the lock.
template <typename F>
auto withState(HWND hwnd, F&& f) {
  std::lock_guard<std::mutex> guard(controlsLock);
  return f(controls[hwnd]);
}

void forget(HWND hwnd) {
  std::lock_guard<std::mutex> guard(controlsLock);
  controls.erase(hwnd);
}

// The other auto radio buttons of the control's group: from the group's first control (the
// nearest one at or before it with WS_GROUP) to the next WS_GROUP.
void uncheckGroupSiblings(HWND hwnd) {
  HWND dialog = GetParent(hwnd);
  std::vector<HWND> siblings;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* d = find(dialog);
    if (!d) return;
    siblings = d->children;
  }
  std::size_t at = 0;
  while (at < siblings.size() && siblings[at] != hwnd) ++at;
  if (at == siblings.size()) return;
  std::size_t first = at;
  while (first > 0 && !(styleOf(siblings[first]) & WS_GROUP)) --first;
  for (std::size_t i = first; i < siblings.size(); ++i) {
    if (i > first && (styleOf(siblings[i]) & WS_GROUP)) break;
    if (siblings[i] != hwnd && (styleOf(siblings[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      setCheck(siblings[i], BST_UNCHECKED);
  }
}

void click(HWND hwnd) {
  switch (styleOf(hwnd) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
      setCheck(hwnd, getCheck(hwnd) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTORADIOBUTTON:
      setCheck(hwnd, BST_CHECKED);
      uncheckGroupSiblings(hwnd);
      break;
    case BS_GROUPBOX:
      return;  // a frame, not a button
    default:
      break;
  }
  notifyParent(hwnd, BN_CLICKED);
}

std::u16string textOf(HWND hwnd) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hwnd);
  return w ? w->text : std::u16string();
}

void showText(HWND hwnd) {
  if (!applyingUserChange) viewSetText(viewOf(GetParent(hwnd)), hwnd, textOf(hwnd));
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD type = styleOf(hwnd) & BS_TYPEMASK;
  bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                   type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
  switch (msg) {
    case BM_GETCHECK:
      return checkable ? getCheck(hwnd) : BST_UNCHECKED;
    case BM_SETCHECK:
      if (checkable) setCheck(hwnd, int(wParam) & 3);
      // As under Wine: checking an auto radio button clears the rest of its group.
      if (type == BS_AUTORADIOBUTTON && (wParam & 3) == BST_CHECKED) uncheckGroupSiblings(hwnd);
      return 0;
    case BM_CLICK:
      click(hwnd);
      return 0;
    // The space bar clicks a button when it is let go, as on Windows.
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) withState(hwnd, [](ControlState& c) { c.spaceDown = true; });
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE &&
          withState(hwnd, [](ControlState& c) { return std::exchange(c.spaceDown, false); }))
        click(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      showText(hwnd);
      return r;
    }
    case WM_NCDESTROY:
      forget(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A one-line edit whose caret stays at the end of its text: typing appends, backspace removes
// the last character; when the whole text is selected (the dialog manager's Tab selects it),
// typing replaces it.
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      withState(hwnd, [](ControlState& c) { c.allSelected = false; });
      showText(hwnd);
      notifyParent(hwnd, EN_CHANGE);
      return r;
    }
    case EM_SETSEL: {
      // Only the two selections the dialog manager makes: all of the text, or none of it.
      int start = int(wParam), end = int(lParam);
      bool all = start == 0 && (end == -1 || end >= int(textOf(hwnd).size())) && !textOf(hwnd).empty();
      withState(hwnd, [all](ControlState& c) { c.allSelected = all; });
      return 0;
    }
    case WM_CHAR: {
      DWORD style = styleOf(hwnd);
      if (style & ES_READONLY) return 0;
      char16_t ch = char16_t(wParam);
      std::u16string text = textOf(hwnd);
      bool typedOver = (ch == 8 || ch >= 0x20) &&
                       !((style & ES_NUMBER) && ch >= 0x20 && (ch < u'0' || ch > u'9'));
      if (typedOver && withState(hwnd, [](ControlState& c) { return std::exchange(c.allSelected, false); })) {
        // The selection goes: a character replaces it, backspace deletes it.
        text.clear();
        if (ch == 8) {
          SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
          return 0;
        }
      }
      if (ch == 8) {
        if (text.empty()) return 0;
        text.pop_back();
      } else if (ch >= 0x20) {
        if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return 0;
        text += ch;
      } else {
        return 0;
      }
      SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
      return 0;
    }
    case WM_NCDESTROY:
      forget(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_SETTEXT) showText(hwnd);
  return r;
}

void registerClass(LPCWSTR name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassExW(&wc);
}

}  // namespace

void registerControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerClass(u"Button", buttonProc);
    registerClass(u"Edit", editProc);
    registerClass(u"Static", staticProc);
  });
}

void userEdited(HWND control, const std::u16string& text) {
  applyingUserChange = true;
  SendMessageW(control, WM_SETTEXT, 0, LPARAM(text.c_str()));
  applyingUserChange = false;
}

void userClicked(HWND control) {
  // The view already shows the click; a radio button's siblings follow through the model.
  DWORD type = styleOf(control) & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON) {
    applyingUserChange = true;
    setCheck(control, type == BS_AUTOCHECKBOX && getCheck(control) == BST_CHECKED ? BST_UNCHECKED
                                                                                  : BST_CHECKED);
    applyingUserChange = false;
    if (type == BS_AUTORADIOBUTTON) uncheckGroupSiblings(control);
    notifyParent(control, BN_CLICKED);
    return;
  }
  click(control);
}

}  // namespace qvwin::user::dialogs

using namespace qvwin::user;

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* d = find(hDlg);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND child : d->children)
    if (Window* c = find(child); c && int(c->id) == nIDDlgItem) return child;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  Window* parent = (w->style & WS_CHILD) ? find(w->parent) : nullptr;
  if (!parent) return nullptr;
  const std::vector<HWND>& siblings = parent->children;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i] != hWnd) continue;
    switch (uCmd) {
      case GW_HWNDFIRST: return siblings.front();
      case GW_HWNDLAST: return siblings.back();
      case GW_HWNDNEXT: return i + 1 < siblings.size() ? siblings[i + 1] : nullptr;
      case GW_HWNDPREV: return i > 0 ? siblings[i - 1] : nullptr;
      default: return nullptr;
    }
  }
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) { return int(GetWindowLongPtrW(hWnd, GWLP_ID)); }

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  if (lpString && cchMax > 0) lpString[0] = 0;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? UINT(GetWindowTextW(item, lpString, cchMax)) : 0;
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  WCHAR buffer[64];
  if (!GetDlgItem(hDlg, nIDDlgItem)) return 0;
  GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 64);
  // As Wine reads it: a sign in either mode (unsigned wraps, as strtoul does), the digits up to
  // the first other character, and a magnitude that fits INT_MAX (signed) or UINT_MAX.
  const WCHAR* p = buffer;
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long magnitude = 0;
  unsigned long long limit = bSigned ? INT_MAX : UINT_MAX;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    magnitude = magnitude * 10 + unsigned(*p - u'0');
    if (magnitude > limit) return 0;
  }
  if (lpTranslated) *lpTranslated = TRUE;
  UINT value = UINT(magnitude);
  return negative ? 0u - value : value;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  WCHAR buffer[16];
  wsprintfW(buffer, bSigned ? u"%d" : u"%u", uValue);
  return SetDlgItemTextW(hDlg, nIDDlgItem, buffer);
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return UINT(SendDlgItemMessageW(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}
