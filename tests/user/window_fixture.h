// A window class whose procedure records every message and lets a test answer some of them,
// and the pumping helpers the tests of USER share. Works on both targets.
#pragma once

#include "winapi.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

struct Message {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class WindowFixture : public ::testing::Test {
 protected:
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  void SetUp() override;
  void TearDown() override;

  HWND createPopup(int width = 64, int height = 48, DWORD style = WS_POPUP | WS_VISIBLE,
                   DWORD exStyle = 0);
  HWND createChild(HWND parent, int x, int y, int width, int height,
                   DWORD style = WS_CHILD | WS_VISIBLE);

  // The recorded messages among `wanted`, in order, for one window or (null) for all.
  std::vector<UINT> seen(HWND hwnd, std::initializer_list<UINT> wanted) const;
  std::vector<Message> seenMessages(HWND hwnd, UINT message) const;
  std::vector<Message> seenAll(std::initializer_list<UINT> wanted) const;
  void clearLog() { log_.clear(); }

  // Dispatches what is waiting, without waiting for more.
  void pump();
  // Dispatches everything that comes within the time.
  void pumpFor(DWORD milliseconds);
  // The window has shown itself and has nothing left to paint or handle.
  void settle(HWND hwnd);

  static const WCHAR* className();

  Handler handler;

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static WindowFixture* current_;
  std::vector<Message> log_;
  std::vector<HWND> created_;
  bool registered_ = false;
};

// Takes every message of the thread that is waiting, in retrieval order, with PM_REMOVE;
// a WM_PAINT is validated as it is taken so that it does not come back.
std::vector<Message> drainQueue(HWND filter);
