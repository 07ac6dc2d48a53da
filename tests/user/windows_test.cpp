// Windows: the creation and destruction order, the documented errors, the window fields and
// geometry. Run against our layer on Linux and against the real USER under Wine.
#include "window_fixture.h"

#include <string>

namespace {

using UserWindows = WindowFixture;

// Each test drives one group of window functions and checks their results, the last error or the
// messages that the fixture logged on the way. Handlers look into a message while it lasts, or
// refuse a creation, and return nullopt to leave the rest to DefWindowProcW. Windows made with
// CreateWindowExW directly are unknown to the fixture's TearDown, so those tests destroy them
// themselves.
TEST_F(UserWindows, CreateSendsNcCreateThenCreateBeforeReturning) {
  int param = 42;
  HWND fromCreate = nullptr;
  // Copied inside the handler, because the structure behind lParam need not outlive the message.
  // The numbers and lpCreateParams can then be checked after creation.
  CREATESTRUCTW seenCreate{};
  bool nameSeen = false;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_CREATE) {
      // The procedure learns the handle before CreateWindowExW has returned it.
      fromCreate = h;
      seenCreate = *reinterpret_cast<CREATESTRUCTW*>(l);
      // The strings are only good while the message lasts.
      nameSeen = lstrcmpW(seenCreate.lpszName, TEXT("made")) == 0;
    }
    return std::nullopt;
  };
  HWND h = CreateWindowExW(0, className(), TEXT("made"), WS_POPUP, 5, 6, 70, 80, nullptr,
                           nullptr, nullptr, &param);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(fromCreate, h);
  EXPECT_EQ(seenCreate.lpCreateParams, &param);
  EXPECT_EQ(seenCreate.x, 5);
  EXPECT_EQ(seenCreate.y, 6);
  EXPECT_EQ(seenCreate.cx, 70);
  EXPECT_EQ(seenCreate.cy, 80);
  EXPECT_TRUE(nameSeen);
  std::vector<UINT> order = seen(h, {WM_NCCREATE, WM_CREATE});
  EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  DestroyWindow(h);
}

TEST_F(UserWindows, CreateRefusedByWmCreateDestroysTheWindow) {
  HWND during = nullptr;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CREATE) {
      // createPopup will return null, so this is the only way to know which window to look for in
      // the log.
      during = h;
      // WM_CREATE refuses with -1, while WM_NCCREATE refuses with FALSE. A zero here would let the
      // creation go on.
      return -1;
    }
    return std::nullopt;
  };
  EXPECT_EQ(createPopup(), nullptr);
  ASSERT_NE(during, nullptr);
  EXPECT_FALSE(IsWindow(during));
  // The window never existed for the program: no WM_DESTROY, only the final WM_NCDESTROY.
  std::vector<UINT> order = seen(during, {WM_CREATE, WM_DESTROY, WM_NCDESTROY});
  EXPECT_EQ(order, (std::vector<UINT>{WM_CREATE, WM_NCDESTROY}));
}

TEST_F(UserWindows, CreateRefusedByWmNcCreateNeverSendsWmCreate) {
  HWND during = nullptr;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCCREATE) {
      during = h;
      return FALSE;
    }
    return std::nullopt;
  };
  EXPECT_EQ(createPopup(), nullptr);
  ASSERT_NE(during, nullptr);
  EXPECT_FALSE(IsWindow(during));
  // WM_CREATE and WM_DESTROY are asked for although they are not expected: only then does their
  // absence count.
  EXPECT_EQ(seen(during, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));
}

TEST_F(UserWindows, DestroySendsDestroyDownTheTreeThenNcDestroyUpIt) {
  HWND parent = createPopup(100, 100);
  HWND child = createChild(parent, 0, 0, 50, 50);
  HWND grandchild = createChild(child, 0, 0, 20, 20);
  ASSERT_TRUE(parent && child && grandchild);
  bool aliveDuringDestroy = false;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // WM_DESTROY reaches the parent while its child still exists, so a parent can still use its
    // children there.
    if (m == WM_DESTROY && h == parent) aliveDuringDestroy = IsWindow(child) && IsWindow(parent);
    return std::nullopt;
  };
  clearLog();
  ASSERT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> order;
  // The order runs across three windows, so the handle has to be kept beside each message. seen
  // would return the numbers alone.
  for (const Message& m : seenAll({WM_DESTROY, WM_NCDESTROY})) order.push_back({m.hwnd, m.message});
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_DESTROY},       {child, WM_DESTROY},   {grandchild, WM_DESTROY},
      {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(aliveDuringDestroy);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(UserWindows, DocumentedErrors) {
  // This handle stays in use after its window is gone, as a parent in the table and for a second
  // DestroyWindow.
  HWND dead = createPopup();
  ASSERT_TRUE(DestroyWindow(dead));
  struct Case {
    const char* what;
    LPCWSTR className;
    DWORD style;
    HWND parent;
    DWORD error, alsoSeen;  // Wine answers an unknown class with ERROR_CLASS_DOES_NOT_EXIST
  };
  // Where only one error is accepted both columns repeat it, so one comparison serves every row.
  const Case cases[] = {
      {"unknown class", TEXT("qvNoSuchClass"), WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS,
       ERROR_CLASS_DOES_NOT_EXIST},
      {"child without a parent", className(), WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD,
       ERROR_TLW_WITH_WSCHILD},
      {"child of a destroyed window", className(), WS_CHILD, dead, ERROR_INVALID_WINDOW_HANDLE,
       ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that the error left by the row before cannot pass for this one.
    SetLastError(0);
    HWND h = CreateWindowExW(0, c.className, TEXT(""), c.style, 0, 0, 10, 10, c.parent, nullptr,
                             nullptr, nullptr);
    EXPECT_EQ(h, nullptr) << c.what;
    DWORD error = GetLastError();
    EXPECT_TRUE(error == c.error || error == c.alsoSeen) << c.what << ": " << error;
  }
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(dead));
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_FALSE(IsWindow(nullptr));
}

TEST_F(UserWindows, ClassRegistrationRules) {
  // SetUp has already registered this name, so a second registration must be refused even with
  // another procedure.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = className();
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  // Names are compared without case.
  wc.lpszClassName = TEXT("QVUSERTESTWINDOW");
  EXPECT_EQ(RegisterClassW(&wc), 0);

  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  SetLastError(0);
  // The popup is still open, and a class with windows cannot go. It stays registered, and the next
  // lines still use it.
  EXPECT_FALSE(UnregisterClassW(className(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  WCHAR name[64];
  // The count leaves out the terminating null, just as lstrlenW does.
  EXPECT_EQ(GetClassNameW(h, name, 64), lstrlenW(className()));
  EXPECT_EQ(lstrcmpW(name, className()), 0);
  DestroyWindow(h);

  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(TEXT("qvNeverRegistered"), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(UserWindows, ClassAtomNamesTheClass) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = TEXT("qvUserTestAtomClass");
  ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  // The atom travels in the place of the name pointer. The window still reports the class by its
  // string name.
  HWND h = CreateWindowExW(0, MAKEINTATOM(atom), TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  WCHAR name[64];
  GetClassNameW(h, name, 64);
  EXPECT_EQ(lstrcmpW(name, TEXT("qvUserTestAtomClass")), 0);
  // Must come before the class is unregistered, which would fail while a window of it exists.
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(TEXT("qvUserTestAtomClass"), nullptr));
}

TEST_F(UserWindows, FieldsAndExtraBytesRoundTrip) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  // The return value is the previous one, so 0 here means that the field was still empty and not
  // that the call failed.
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 1234);
  // Indexes from zero up are byte offsets into the extra bytes that the fixture asks for. With
  // 8-byte values the two slots lie at 0 and 8.
  EXPECT_EQ(SetWindowLongPtrW(h, 0, 77), 0);
  EXPECT_EQ(SetWindowLongPtrW(h, sizeof(LONG_PTR), -5), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, 0), 77);
  EXPECT_EQ(GetWindowLongPtrW(h, sizeof(LONG_PTR)), -5);
  SetLastError(0);
  // The first offset past both slots, 16 with 8-byte values. Since 0 could also be a stored value,
  // only the last error tells the failure.
  EXPECT_EQ(GetWindowLongPtrW(h, 2 * sizeof(LONG_PTR)), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_POPUP);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);

  EXPECT_TRUE(SetWindowTextW(h, TEXT("Titolo")));
  WCHAR text[16];
  EXPECT_EQ(GetWindowTextW(h, text, 16), 6);
  EXPECT_EQ(lstrcmpW(text, TEXT("Titolo")), 0);
  EXPECT_EQ(GetWindowTextLengthW(h), 6);
  // A short buffer gets a terminated prefix.
  EXPECT_EQ(GetWindowTextW(h, text, 4), 3);
  // The size of 4 includes the terminating null, which leaves room for three characters.
  EXPECT_EQ(lstrcmpW(text, TEXT("Tit")), 0);
}

TEST_F(UserWindows, GeometryOfPopupsAndChildren) {
  HWND parent = createPopup(200, 150);
  HWND child = createChild(parent, 30, 40, 50, 60);
  ASSERT_TRUE(parent && child);
  RECT r;
  // A plain popup has no border or caption, so its client area is as wide as the window.
  ASSERT_TRUE(GetClientRect(parent, &r));
  EXPECT_EQ(r.right - r.left, 200);
  // Client coordinates start at the window's own corner, so the position 30, 40 does not show, and
  // right and bottom are the width and height.
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 60);

  // Only the distance between the two origins is compared, so the test does not depend on where
  // the popup sits on the screen.
  POINT parentOrigin{0, 0}, childOrigin{0, 0};
  ClientToScreen(parent, &parentOrigin);
  ClientToScreen(child, &childOrigin);
  EXPECT_EQ(childOrigin.x - parentOrigin.x, 30);
  EXPECT_EQ(childOrigin.y - parentOrigin.y, 40);
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, childOrigin.x);
  EXPECT_EQ(r.right - r.left, 50);
  // Converting the child's screen origin back must give its own 0, 0.
  POINT back = childOrigin;
  ScreenToClient(child, &back);
  EXPECT_EQ(back.x, 0);
  EXPECT_EQ(back.y, 0);

  EXPECT_EQ(GetParent(child), parent);
  EXPECT_TRUE(IsChild(parent, child));
  EXPECT_FALSE(IsChild(child, parent));
}

TEST_F(UserWindows, MoveWindowSendsSizeAndMove) {
  HWND h = createPopup(40, 30);
  ASSERT_NE(h, nullptr);
  settle(h);
  // Creating and showing the window logs messages of the same kinds, which would mix with those of
  // the move.
  clearLog();
  ASSERT_TRUE(MoveWindow(h, 11, 12, 90, 70, TRUE));
  std::vector<Message> sizes = seenMessages(h, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  // The new client width is in the low word and the height in the high word. The last message
  // counts, should there be several.
  EXPECT_EQ(LOWORD(sizes.back().lParam), 90);
  EXPECT_EQ(HIWORD(sizes.back().lParam), 70);
  std::vector<Message> moves = seenMessages(h, WM_MOVE);
  ASSERT_FALSE(moves.empty());
  // Positions can be negative while LOWORD is unsigned: without the cast -1 would read as 65535.
  EXPECT_EQ(short(LOWORD(moves.back().lParam)), 11);
  RECT r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 90);
  EXPECT_EQ(r.bottom, 70);
  // The whole list is compared, so a second pair of these messages would fail the test too.
  EXPECT_EQ(seen(h, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
}

TEST_F(UserWindows, ShowAndHide) {
  // This style replaces the default one, which includes WS_VISIBLE, so the window starts hidden.
  HWND h = createPopup(40, 30, WS_POPUP);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsWindowVisible(h));
  // ShowWindow returns whether the window was visible before, not whether the call worked.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));  // was hidden
  EXPECT_TRUE(IsWindowVisible(h));
  std::vector<Message> shows = seenMessages(h, WM_SHOWWINDOW);
  // The log was not cleared after creation, so a single entry also shows that creating a hidden
  // window sends no WM_SHOWWINDOW.
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wParam, WPARAM(TRUE));
  // The child has WS_VISIBLE by default and its own state is never changed here. What
  // IsWindowVisible says of it follows the parent.
  HWND child = createChild(h, 0, 0, 10, 10);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));  // was visible
  EXPECT_FALSE(IsWindowVisible(h));
  // A child of a hidden window is not visible either.
  EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(UserWindows, CloseDestroysThroughDefWindowProc) {
  HWND h = createPopup();
  ASSERT_NE(h, nullptr);
  // With no handler set, DefWindowProcW answers by destroying the window. The send returns only
  // after that, so the result can be checked at once.
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(seen(h, {WM_CLOSE, WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(UserWindows, FindWindowByClassAndTitle) {
  HWND h = CreateWindowExW(0, className(), TEXT("qvFindMe"), WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindWindowW(className(), TEXT("qvFindMe")), h);
  // A null class matches any class, so the title alone has to single out the window.
  EXPECT_EQ(FindWindowW(nullptr, TEXT("qvFindMe")), h);
  EXPECT_EQ(FindWindowW(className(), TEXT("qvNotThisOne")), nullptr);
  DestroyWindow(h);
  // The class is still registered, but a destroyed window must no longer be found.
  EXPECT_EQ(FindWindowW(className(), TEXT("qvFindMe")), nullptr);
}

}  // namespace
