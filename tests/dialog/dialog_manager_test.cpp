// The dialog manager through the Win32 API, on both targets, with dialog 2003 of the program's
// resources and a procedure of the test's own: the template's windows and styles, the messages
// a dialog gets, EndDialog, the keys the manager takes, and the GetDlgItem family.
#include "support/wide.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kTemplate = 2003;
constexpr UINT kRunScript = WM_APP + 9;

struct DialogRun {
  std::function<void(HWND)> atInit;    // inside WM_INITDIALOG
  std::function<void(HWND)> inLoop;    // from a message posted at WM_INITDIALOG
  std::vector<WPARAM> commands;        // every WM_COMMAND's WPARAM
  WPARAM initWParam = 0;
  LPARAM initLParam = 0;
  BOOL initResult = TRUE;              // what WM_INITDIALOG returns
};
DialogRun* current = nullptr;

INT_PTR CALLBACK testProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      current->initWParam = wParam;
      current->initLParam = lParam;
      SetTimer(dialog, 1, 5000, nullptr);
      PostMessageW(dialog, kRunScript, 0, 0);
      if (current->atInit) current->atInit(dialog);
      return current->initResult;
    case kRunScript:
      if (current->inLoop) current->inLoop(dialog);
      return TRUE;
    case WM_COMMAND:
      current->commands.push_back(wParam);
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 100 + LOWORD(wParam));
      return TRUE;
    case WM_TIMER:
      EndDialog(dialog, -2);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR runDialog(DialogRun& run, LPARAM initParam = 0) {
  current = &run;
  INT_PTR r = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTemplate), nullptr,
                              testProc, initParam);
  current = nullptr;
  return r;
}

std::string classOf(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return toUtf8(name);
}

bool sameClass(HWND hwnd, const char* expected) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  WString want;
  for (const char* p = expected; *p; ++p) want += WCHAR(*p);
  return lstrcmpiW(name, want.c_str()) == 0;
}

TEST(DialogBox, AMissingTemplateFailsWithMinusOne) {
  DialogRun run;
  current = &run;
  SetLastError(0);
  INT_PTR r = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(4321), nullptr,
                              testProc, 0);
  current = nullptr;
  EXPECT_EQ(r, -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(DialogBox, EndDialogDuringInitReturnsItsResultAndDestroysTheWindow) {
  DialogRun run;
  HWND seen = nullptr;
  run.atInit = [&](HWND d) {
    seen = d;
    EXPECT_TRUE(EndDialog(d, 42));
  };
  EXPECT_EQ(runDialog(run, 0x1234), 42);
  EXPECT_EQ(run.initLParam, 0x1234) << "WM_INITDIALOG carries the init parameter";
  EXPECT_FALSE(IsWindow(seen));
}

TEST(DialogBox, InitDialogNamesTheFirstTabStopAndSetsTheFocus) {
  DialogRun run;
  HWND focus = nullptr, first = nullptr;
  run.inLoop = [&](HWND d) {
    first = GetDlgItem(d, 102);
    focus = GetFocus();
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(run.initWParam, WPARAM(first));
  EXPECT_EQ(focus, first);
}

TEST(DialogBox, AProcedureThatSetsTheFocusAndReturnsFalseKeepsIt) {
  DialogRun run;
  run.initResult = FALSE;
  run.atInit = [](HWND d) { SetFocus(GetDlgItem(d, 106)); };
  int focus = 0;
  run.inLoop = [&](HWND d) {
    focus = GetDlgCtrlID(GetFocus());
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(focus, 106);
}

struct ControlCase {
  int id;
  const char* cls;
  DWORD styleBits;  // bits the template sets and the control must keep
  const char* text;
};

TEST(DialogBox, EveryControlOfTheTemplateIsAChildWithItsClassStyleAndText) {
  const ControlCase cases[] = {
      {102, "Button", WS_TABSTOP | BS_CENTER, "..."},
      {IDOK, "Button", WS_TABSTOP | BS_CENTER, "Ok"},
      {101, "Edit", WS_TABSTOP | ES_READONLY | ES_CENTER | ES_AUTOHSCROLL, ""},
      {106, "Edit", WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL, ""},
      {IDCANCEL, "Button", WS_TABSTOP | BS_CENTER, "Annulla"},
      {107, "Button", BS_AUTORADIOBUTTON, "DirectX"},
      {108, "Button", BS_AUTORADIOBUTTON, "GDI"},
      {109, "Button", BS_AUTORADIOBUTTON, "D3D"},
      {110, "Button", WS_TABSTOP | BS_AUTOCHECKBOX, "Ordina Z-Order (solo D3D)"},
      {111, "Edit", WS_TABSTOP | ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL, ""},
  };
  DialogRun run;
  std::vector<std::string> failures;
  DWORD dialogStyle = 0;
  run.inLoop = [&](HWND d) {
    dialogStyle = DWORD(GetWindowLongW(d, GWL_STYLE));
    for (const ControlCase& c : cases) {
      HWND h = GetDlgItem(d, c.id);
      std::string where = "control " + std::to_string(c.id) + ": ";
      if (!h) {
        failures.push_back(where + "missing");
        continue;
      }
      DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE));
      if (GetParent(h) != d) failures.push_back(where + "not the dialog's child");
      if (!sameClass(h, c.cls)) failures.push_back(where + "class " + classOf(h));
      if ((style & c.styleBits) != c.styleBits) failures.push_back(where + "style bits missing");
      if (!(style & WS_CHILD)) failures.push_back(where + "not WS_CHILD");
      if (GetDlgCtrlID(h) != c.id) failures.push_back(where + "GetDlgCtrlID");
      WCHAR text[64] = {};
      GetWindowTextW(h, text, 64);
      if (toUtf8(text) != c.text) failures.push_back(where + "text " + toUtf8(text));
    }
    // The radio buttons form one group with no tab stop; the label after them starts the next.
    for (int id : {107, 108, 109})
      if (GetWindowLongW(GetDlgItem(d, id), GWL_STYLE) & (WS_GROUP | WS_TABSTOP))
        failures.push_back("radio " + std::to_string(id) + " has WS_GROUP or WS_TABSTOP");
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(dialogStyle & (WS_POPUP | WS_CAPTION | WS_VISIBLE), DWORD(WS_POPUP | WS_CAPTION | WS_VISIBLE));
  EXPECT_EQ(dialogStyle & WS_SYSMENU, 0u) << "no system menu, so no close button";
}

TEST(DialogBox, TheAccentedLabelSurvivesTheResourceFile) {
  DialogRun run;
  WString label;
  run.inLoop = [&](HWND d) {
    // The label has the identifier -1: found by walking the dialog's children.
    for (HWND h = GetWindow(d, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      WCHAR text[64] = {};
      GetWindowTextW(h, text, 64);
      if (text[0] == 'O' && text[1] == 'p') label = text;
    }
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(label, WString(TEXT("Opacit\x00E0 Sprite (solo D3D) (0-255)")));
}

struct KeyCase {
  const char* name;
  int control;
  UINT vk;
  INT_PTR result;  // what testProc ends with
};

class DialogKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, TheDialogManagerTurnsKeysIntoCommands) {
  DialogRun run;
  run.inLoop = [&](HWND d) {
    SetFocus(GetDlgItem(d, GetParam().control));
    PostMessageW(GetDlgItem(d, GetParam().control), WM_KEYDOWN, GetParam().vk, 1);
  };
  INT_PTR result = runDialog(run);
  EXPECT_EQ(result, GetParam().result);
  // The closing command comes as a click of its button (other notifications may come first).
  WORD id = WORD(result - 100);
  EXPECT_NE(std::find(run.commands.begin(), run.commands.end(), MAKEWPARAM(id, BN_CLICKED)),
            run.commands.end());
}

INSTANTIATE_TEST_SUITE_P(
    All, DialogKeys,
    testing::Values(KeyCase{"EscInAnEdit", 106, VK_ESCAPE, 100 + IDCANCEL},
                    KeyCase{"EscOnAButton", 102, VK_ESCAPE, 100 + IDCANCEL},
                    KeyCase{"EnterInAnEdit", 106, VK_RETURN, 100 + IDOK},
                    KeyCase{"EnterOnTheCheckBox", 110, VK_RETURN, 100 + IDOK}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The dialog manager's keyboard, one key at a time through IsDialogMessageW as a modeless
// loop gives it: where the focus goes, what gets chosen, what each key commands.
struct Keys {
  const char* name;
  std::vector<UINT> keys;           // from the focus the dialog gives at the start ("...")
  std::vector<int> focusAfterEach;  // the control holding the focus after each key but Enter and Esc
  std::vector<int> checked;         // the radio buttons and check box checked at the end
  std::vector<WORD> commands;       // the BN_CLICKED commands the keys sent, in order
  bool wineDiffers = false;
};

class DialogKeyboard : public testing::TestWithParam<Keys> {};

TEST_P(DialogKeyboard, MovesTheFocusAsWindowsDoes) {
  const Keys& k = GetParam();
  // Wine's arrow keys put the focus on group boxes and labels, which take no input; a Windows
  // user never finds the focus there, and neither do ours.
  if (k.wineDiffers && runningUnderWine()) GTEST_SKIP() << "Wine's arrow keys stop on frames and labels";
  DialogRun run;
  std::vector<int> focus, checked;
  run.inLoop = [&](HWND d) {
    focus.push_back(GetDlgCtrlID(GetFocus()));
    for (UINT vk : k.keys) {
      MSG m{};
      m.hwnd = GetFocus();
      m.message = WM_KEYDOWN;
      m.wParam = vk;
      m.lParam = 1;
      IsDialogMessageW(d, &m);
      if (vk != VK_RETURN && vk != VK_ESCAPE) focus.push_back(GetDlgCtrlID(GetFocus()));
    }
    for (int id : {107, 108, 109, 110})
      if (IsDlgButtonChecked(d, id) == BST_CHECKED) checked.push_back(id);
    EndDialog(d, 0);
  };
  // The procedure ends on IDOK and IDCANCEL; a case that presses them stops there.
  runDialog(run);
  std::vector<int> expectedFocus{102};
  expectedFocus.insert(expectedFocus.end(), k.focusAfterEach.begin(), k.focusAfterEach.end());
  EXPECT_EQ(focus, expectedFocus);
  EXPECT_EQ(checked, k.checked);
  std::vector<WORD> clicks;
  for (WPARAM w : run.commands)
    if (HIWORD(w) == BN_CLICKED) clicks.push_back(LOWORD(w));
  EXPECT_EQ(clicks, k.commands);
}

INSTANTIATE_TEST_SUITE_P(
    All, DialogKeyboard,
    testing::Values(
        // The tab stops in template order, round: "Ok", the folder, the file name, "Annulla",
        // the check box, the opacity, "..." again. The radio buttons have no tab stop.
        Keys{"TabVisitsTheTabStopsInTemplateOrder",
             {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB},
             {IDOK, 101, 106, IDCANCEL, 110, 111, 102},
             {},
             {}},
        // The only WS_GROUP is the label's, so every control is in one group, round the end of
        // the template; the arrows choose each radio button they reach that is not chosen yet.
        Keys{"ArrowsMoveInTheGroupAndChooseRadioButtons",
             {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_UP, VK_LEFT},
             {IDOK, 101, 106, IDCANCEL, 107, 108, 109, 110, 109, 108},
             {108},
             {107, 108, 109, 108}},
        Keys{"UpFromTheFirstControlGoesRoundTheEnd", {VK_UP, VK_UP}, {111, 111}, {}, {}},
        Keys{"AnEditKeepsTheArrows",
             {VK_TAB, VK_TAB, VK_DOWN, VK_UP, VK_RIGHT},
             {IDOK, 101, 101, 101, 101},
             {},
             {}},
        Keys{"TabLeavesTheRadioButtonsForTheNextTabStop",
             {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_DOWN, VK_DOWN, VK_TAB},
             {IDOK, 101, 106, IDCANCEL, 107, 108, 110},
             {108},
             {107, 108}},
        Keys{"ArrowsPassOverFramesAndLabels",
             {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_UP, VK_TAB, VK_TAB, VK_DOWN},
             {IDOK, 101, 106, IDCANCEL, 106, IDCANCEL, 110, 111},
             {},
             {},
             true},
        // Enter presses the push button that has the focus, else the default command IDOK.
        Keys{"EnterPressesTheFocusedPushButton",
             {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN},
             {IDOK, 101, 106, IDCANCEL},
             {},
             {IDCANCEL}},
        Keys{"EnterOnTheCheckBoxIsOk", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN},
             {IDOK, 101, 106, IDCANCEL, 110}, {}, {IDOK}},
        Keys{"EscIsCancelAnywhere", {VK_TAB, VK_TAB, VK_ESCAPE}, {IDOK, 101}, {}, {IDCANCEL}}),
    [](const testing::TestParamInfo<Keys>& info) { return std::string(info.param.name); });

// Tab into an edit selects its text, so what is typed replaces it.
TEST(DialogBox, TabIntoAnEditSelectsItsText) {
  DialogRun run;
  WString text;
  run.inLoop = [&](HWND d) {
    SetDlgItemTextW(d, 106, TEXT("qvScreenSaver.txt"));
    for (int i = 0; i < 3; ++i) {
      MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
      IsDialogMessageW(d, &m);
    }
    for (WCHAR c : WString(TEXT("mine.txt"))) SendMessageW(GetFocus(), WM_CHAR, c, 1);
    WCHAR buffer[64] = {};
    GetDlgItemTextW(d, 106, buffer, 64);
    text = buffer;
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(toUtf8(text), "mine.txt");
}

TEST(DialogBox, ButtonClicksReachTheProcedureAsBnClicked) {
  DialogRun run;
  run.inLoop = [&](HWND d) {
    SendMessageW(GetDlgItem(d, 102), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(d, 110), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(runDialog(run), 100 + IDOK);
  std::vector<WPARAM> clicks;
  for (WPARAM w : run.commands)
    if (HIWORD(w) == BN_CLICKED) clicks.push_back(w);
  EXPECT_EQ(clicks, (std::vector<WPARAM>{MAKEWPARAM(102, BN_CLICKED), MAKEWPARAM(110, BN_CLICKED),
                                         MAKEWPARAM(IDOK, BN_CLICKED)}));
}

TEST(DialogBox, CheckingAnAutoRadioButtonClearsTheOthersOfItsGroup) {
  DialogRun run;
  std::vector<bool> afterSet, afterClick;
  run.inLoop = [&](HWND d) {
    auto checked = [&](int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; };
    CheckDlgButton(d, 107, BST_CHECKED);
    CheckDlgButton(d, 108, BST_CHECKED);
    afterSet = {checked(107), checked(108), checked(109)};
    SendMessageW(GetDlgItem(d, 109), BM_CLICK, 0, 0);
    afterClick = {checked(107), checked(108), checked(109)};
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(afterSet, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(afterClick, (std::vector<bool>{false, false, true}));
}

TEST(DialogBox, TheCheckBoxTogglesOnEachClick) {
  DialogRun run;
  std::vector<UINT> states;
  run.inLoop = [&](HWND d) {
    states.push_back(IsDlgButtonChecked(d, 110));
    SendMessageW(GetDlgItem(d, 110), BM_CLICK, 0, 0);
    states.push_back(IsDlgButtonChecked(d, 110));
    SendMessageW(GetDlgItem(d, 110), BM_CLICK, 0, 0);
    states.push_back(IsDlgButtonChecked(d, 110));
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(states, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
}

TEST(DialogBox, GetDlgItemOfAnUnknownIdIsNull) {
  DialogRun run;
  HWND missing = reinterpret_cast<HWND>(1);
  UINT copied = 99;
  WCHAR buffer[8] = {'x', 0};
  run.inLoop = [&](HWND d) {
    missing = GetDlgItem(d, 4242);
    copied = GetDlgItemTextW(d, 4242, buffer, 8);
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(copied, 0u);
  EXPECT_EQ(buffer[0], 0) << "the buffer is emptied";
}

struct IntCase {
  const char* text;
  BOOL isSigned;
  UINT value;
  BOOL translated;
};

TEST(DialogBox, GetDlgItemIntReadsDecimalNumbers) {
  const IntCase cases[] = {
      {"", TRUE, 0, FALSE},          {"12", TRUE, 12, TRUE},
      {"  12", TRUE, 12, TRUE},      {"-5", TRUE, UINT(-5), TRUE},
      {"-5", FALSE, UINT(-5), TRUE}, {"12a", TRUE, 12, TRUE},
      {"abc", FALSE, 0, FALSE},      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE},
      {"-2147483647", TRUE, UINT(-2147483647), TRUE}, {"-2147483648", TRUE, 0, FALSE},
      {"+7", TRUE, 7, TRUE},
  };
  DialogRun run;
  std::vector<std::string> failures;
  run.inLoop = [&](HWND d) {
    for (const IntCase& c : cases) {
      WString text;
      for (const char* p = c.text; *p; ++p) text += WCHAR(*p);
      SetDlgItemTextW(d, 106, text.c_str());
      BOOL ok = 7;
      UINT v = GetDlgItemInt(d, 106, &ok, c.isSigned);
      if (v != c.value || ok != c.translated)
        failures.push_back(std::string("\"") + c.text + "\" signed " + std::to_string(c.isSigned) +
                           ": " + std::to_string(v) + ", translated " + std::to_string(ok));
    }
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST(DialogBox, SetDlgItemIntWritesSignedOrUnsigned) {
  DialogRun run;
  WString negative, big;
  run.inLoop = [&](HWND d) {
    WCHAR buffer[32];
    SetDlgItemInt(d, 106, UINT(-5), TRUE);
    GetDlgItemTextW(d, 106, buffer, 32);
    negative = buffer;
    SetDlgItemInt(d, 106, 4294967295u, FALSE);
    GetDlgItemTextW(d, 106, buffer, 32);
    big = buffer;
    EndDialog(d, 0);
  };
  runDialog(run);
  EXPECT_EQ(toUtf8(negative), "-5");
  EXPECT_EQ(toUtf8(big), "4294967295");
}

TEST(DialogBox, EndDialogOnAWindowThatIsNoDialogFails) {
  EXPECT_FALSE(EndDialog(nullptr, 0));
}

}  // namespace
