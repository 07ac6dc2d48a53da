// qvSetting: fills dialog 2003 from the registry settings, stores it back on "Ok", and runs
// the folder browser for the "..." button.
#include "settings/pSetting.h"

#include "files/paths.h"
#include "settings/regSettings.h"

namespace {

bool isChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void check(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_SETCHECK, BST_CHECKED, 0); }

}  // namespace

void qvSetting::initCtrl() {
  WCHAR buffer[MAX_PATH];
  // Reading with the defaults written back: opening the dialog leaves "Path" and "File" stored.
  getModuleFolder(MAX_PATH, buffer);
  readRegKeyStr(TEXT("Path"), buffer, true);
  if (buffer[0]) SetDlgItemTextW(dialog, idcPath, buffer);
  lstrcpynW(buffer, TEXT("qvScreenSaver.txt"), MAX_PATH);
  readRegKeyStr(TEXT("File"), buffer, true);
  if (buffer[0]) SetDlgItemTextW(dialog, idcFile, buffer);

  switch (readRegKeyDWORD(TEXT("GraphicMode"), 0, false)) {
    case 0: check(dialog, idcDirect3D); break;
    case 1: check(dialog, idcDirectDraw); break;
    case 2: check(dialog, idcGdi); break;
    default: break;  // an unknown mode selects none; "Ok" then stores GDI
  }
  if (readRegKeyDWORD(TEXT("Z_OrderMode"), 0, false) != 0) check(dialog, idcZOrder);
  SetDlgItemInt(dialog, idcOpacity, UINT(readRegKeyDWORD(TEXT("Opacity"), 0, false)), TRUE);
}

void qvSetting::saveData() {
  WCHAR buffer[MAX_PATH];
  // Every value on every "Ok", empty strings included, in this order.
  buffer[0] = 0;
  GetDlgItemTextW(dialog, idcPath, buffer, MAX_PATH);
  writeRegKeyStr(TEXT("Path"), buffer);
  buffer[0] = 0;
  GetDlgItemTextW(dialog, idcFile, buffer, MAX_PATH);
  writeRegKeyStr(TEXT("File"), buffer);

  DWORD mode = isChecked(dialog, idcDirect3D) ? 0 : isChecked(dialog, idcDirectDraw) ? 1 : 2;
  writeRegKeyDWORD(TEXT("GraphicMode"), mode);
  writeRegKeyDWORD(TEXT("Z_OrderMode"), isChecked(dialog, idcZOrder) ? 1 : 0);
  // No range check: 300 is stored as typed, an empty field as 0.
  writeRegKeyDWORD(TEXT("Opacity"), DWORD(GetDlgItemInt(dialog, idcOpacity, nullptr, TRUE)));
}

int qvSetting::windowProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == idcBrowse) {
    onBrowse();
    return 1;
  }
  return 0;
}

void qvSetting::onBrowse() {
  WCHAR buffer[MAX_PATH];
  buffer[0] = 0;
  GetDlgItemTextW(dialog, idcPath, buffer, MAX_PATH);
  if (!buffer[0]) readRegKeyStr(TEXT("Path"), buffer, false);
  if (browseForFolder(dialog, buffer, TEXT("Percorso base"))) SetDlgItemTextW(dialog, idcPath, buffer);
}
