// The configuration dialog's controllers: pSetting serves one dialog window, qvSetting is the
// one for dialog 2003. The dialog procedure (configureDialog.cpp) creates and destroys them.
#pragma once

#include "winapi.h"

// The controls of dialog 2003 that the code addresses (resources/qvScreenSaver.rc).
enum : int {
  idcPath = 101,
  idcBrowse = 102,
  idcFile = 106,
  idcDirectDraw = 107,
  idcGdi = 108,
  idcDirect3D = 109,
  idcZOrder = 110,
  idcOpacity = 111,
};

class pSetting {
 public:
  explicit pSetting(HWND dialogWindow) : dialog(dialogWindow) {}
  virtual ~pSetting() = default;
  virtual bool create() { return true; }
  virtual void initCtrl() = 0;
  virtual void saveData() = 0;
  virtual void onClose() {}
  // 1 when the message was handled, 0 when not.
  virtual int windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  HWND dialog;
};

class qvSetting : public pSetting {
 public:
  explicit qvSetting(HWND dialogWindow) : pSetting(dialogWindow) {}
  void initCtrl() override;
  void saveData() override;
  int windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void onBrowse();
};

// The controller of the open dialog, null while none is open.
extern pSetting* theSetting;

// Shows the shell's folder browser titled `title`, starting at the folder in `path` (MAX_PATH
// characters, may be empty). True with the chosen folder's full path in `path`; false when the
// user cancelled, the browser could not run, or the choice has no file-system path (then
// `path` is to be ignored).
bool browseForFolder(HWND owner, LPWSTR path, LPCWSTR title);
