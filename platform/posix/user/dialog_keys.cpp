// The dialog manager's keyboard, as IsDialogMessage gives it: Tab and Shift+Tab over the tab
// stops in template order, the arrow keys round a WS_GROUP group (an auto radio button they
// reach is chosen), Enter for the focused push button or else the default command, Esc for
// IDCANCEL; and GetNextDlgTabItem and GetNextDlgGroupItem, which it is built on. The headless
// dialog gets the keys from our queue, the GTK view hands them over before GTK sees them.
#include "dialog_controls.h"

#include "../include/qvwin/kernel.h"

#include <mutex>

namespace qvwin::user::dialogs {
namespace {

enum class Kind { pushButton, checkBox, radioButton, groupBox, edit, other };

std::vector<HWND> controlsOf(HWND dialog) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* d = find(dialog);
  return d ? d->children : std::vector<HWND>();
}

DWORD styleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

bool classIs(HWND hwnd, const char16_t* name) {
  WCHAR actual[32] = {};
  GetClassNameW(hwnd, actual, 32);
  return lstrcmpiW(actual, name) == 0;
}

Kind kindOf(HWND hwnd) {
  if (classIs(hwnd, u"Edit")) return Kind::edit;
  if (!classIs(hwnd, u"Button")) return Kind::other;
  switch (styleOf(hwnd) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return Kind::pushButton;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::radioButton;
    case BS_GROUPBOX: return Kind::groupBox;
    default: return Kind::checkBox;
  }
}

// Visible and enabled by its own style, as the dialog functions count it: during
// WM_INITDIALOG the dialog itself is not shown yet.
bool usable(HWND hwnd) {
  DWORD style = styleOf(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Frames and labels never hold the focus; the arrow keys pass over them.
bool takesFocus(HWND hwnd) {
  Kind k = kindOf(hwnd);
  return usable(hwnd) && k != Kind::groupBox && k != Kind::other;
}

std::size_t indexOf(const std::vector<HWND>& controls, HWND hwnd) {
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i] == hwnd) return i;
  return controls.size();
}

void command(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

// Tab into a group of radio buttons lands on the chosen one.
HWND chosenRadioOfGroup(HWND dialog, HWND hwnd) {
  if (kindOf(hwnd) != Kind::radioButton) return hwnd;
  HWND candidate = hwnd;
  do {
    if (kindOf(candidate) == Kind::radioButton && usable(candidate) &&
        SendMessageW(candidate, BM_GETCHECK, 0, 0) == BST_CHECKED)
      return candidate;
    candidate = GetNextDlgGroupItem(dialog, candidate, FALSE);
  } while (candidate && candidate != hwnd);
  return hwnd;
}

// The template's BS_DEFPUSHBUTTON, else IDOK, which the dialog manager sends when a dialog
// names no default button.
int defaultCommand(HWND dialog) {
  for (HWND c : controlsOf(dialog))
    if (kindOf(c) == Kind::pushButton && (styleOf(c) & BS_TYPEMASK) == BS_DEFPUSHBUTTON && usable(c))
      return GetDlgCtrlID(c);
  return IDOK;
}

}  // namespace

void focusControl(HWND dialog, HWND to) {
  SetFocus(to);
  // An edit reached from the keyboard has its whole text selected, so typing replaces it.
  if (kindOf(to) == Kind::edit) SendMessageW(to, EM_SETSEL, 0, -1);
  viewFocus(viewOf(dialog), to);
}

bool navigationKey(HWND dialog, HWND target, UINT vk, bool shift) {
  HWND focus = GetFocus();
  if (!focus || !IsChild(dialog, focus)) focus = IsChild(dialog, target) ? target : nullptr;
  Kind kind = focus ? kindOf(focus) : Kind::other;
  switch (vk) {
    case VK_ESCAPE:
      command(dialog, IDCANCEL);
      return true;
    case VK_RETURN:
      if (kind == Kind::pushButton) SendMessageW(focus, BM_CLICK, 0, 0);
      else command(dialog, defaultCommand(dialog));
      return true;
    case VK_TAB: {
      HWND next = GetNextDlgTabItem(dialog, focus, shift);
      if (next && next != focus) focusControl(dialog, chosenRadioOfGroup(dialog, next));
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (kind == Kind::edit || !focus) return false;  // an edit moves its caret
      bool back = vk == VK_LEFT || vk == VK_UP;
      HWND next = focus;
      std::size_t guard = controlsOf(dialog).size();
      do {
        next = GetNextDlgGroupItem(dialog, next, back);
      } while (next && next != focus && !takesFocus(next) && guard-- > 0);
      if (!next || next == focus || !takesFocus(next)) return true;
      focusControl(dialog, next);
      if (kindOf(next) == Kind::radioButton && (styleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
          SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
        SendMessageW(next, BM_CLICK, 0, 0);
      return true;
    }
    default:
      return false;
  }
}

void userFocused(HWND control) {
  if (GetFocus() != control) SetFocus(control);
}

}  // namespace qvwin::user::dialogs

using namespace qvwin::user;
using namespace qvwin::user::dialogs;

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> controls = controlsOf(hDlg);
  if (controls.empty()) return nullptr;
  std::size_t n = controls.size();
  std::size_t from = hCtl ? indexOf(controls, hCtl) : (bPrevious ? 0 : n - 1);
  if (from == n) return nullptr;
  // A null start stands just past the end: forwards the first control comes next, backwards
  // the last.
  for (std::size_t step = 1; step <= n; ++step) {
    HWND c = controls[bPrevious ? (from + n - step) % n : (from + step) % n];
    if ((styleOf(c) & WS_TABSTOP) && usable(c)) return c;
  }
  return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> controls = controlsOf(hDlg);
  std::size_t n = controls.size();
  std::size_t at = hCtl ? indexOf(controls, hCtl) : n;
  if (at == n) return hCtl ? nullptr : (n ? controls[0] : nullptr);
  // The controls form a ring; a group runs from a WS_GROUP control to the one before the next,
  // round the end of the template when the first control does not start a group (a dialog
  // without WS_GROUP is one group).
  auto startsGroup = [&](std::size_t i) { return (styleOf(controls[i]) & WS_GROUP) != 0; };
  std::size_t first = at, size = 1;
  while (size < n && !startsGroup(first)) first = (first + n - 1) % n, ++size;
  if (size == n && !startsGroup(first)) first = (at + 1) % n;  // no WS_GROUP at all
  size = 1;
  while (size < n && !startsGroup((first + size) % n)) ++size;
  std::size_t offset = (at + n - first) % n;
  for (std::size_t step = 1; step < size; ++step) {
    std::size_t i = (first + (bPrevious ? offset + size - step : offset + step) % size) % n;
    if (usable(controls[i])) return controls[i];
  }
  return hCtl;
}
