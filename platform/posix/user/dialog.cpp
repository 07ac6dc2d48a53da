// Modal dialogs from templates. The Linux build carries no compiled resources yet, so no
// template is found and the documented failure comes back; no window is ever a dialog.
#include "user_internal.h"

#include "../include/qvwin/kernel.h"

INT_PTR WINAPI DialogBoxParamW(HINSTANCE, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC,
                               LPARAM) {
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  (void)lpTemplateName;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return -1;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR) {
  (void)hDlg;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
