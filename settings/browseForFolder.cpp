// browseForFolder: the shell's folder browser, opened on a start folder through the current
// directory, with the full path of the folder under the cursor on its status line.
#include "settings/pSetting.h"

namespace {

int CALLBACK browseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM) {
  WCHAR buffer[MAX_PATH];
  switch (message) {
    case BFFM_INITIALIZED: {
      // browseForFolder made the start folder current: when it did not exist, the previous
      // current directory is selected instead.
      DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
      if (n > 0 && n < MAX_PATH) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, LPARAM(buffer));
      break;
    }
    case BFFM_SELCHANGED:
      if (SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), buffer))
        SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, LPARAM(buffer));
      break;
    default:
      break;
  }
  return 0;
}

// COM for the length of one browse; balanced only when it was taken (a thread already in
// another apartment model must not lose its own initialisation).
class ComScope {
 public:
  ComScope() : ok_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ok_;
};

}  // namespace

bool browseForFolder(HWND owner, LPWSTR path, LPCWSTR title) {
  ComScope com;
  IMalloc* shellMalloc = nullptr;
  if (FAILED(SHGetMalloc(&shellMalloc)) || !shellMalloc) return false;

  WCHAR remembered[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, remembered);
  bool restore = n > 0 && n < MAX_PATH;
  if (path[0]) SetCurrentDirectoryW(path);

  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = path;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_RETURNFSANCESTORS;
  info.lpfn = browseCallback;
  info.lParam = 0;

  bool chosen = false;
  LPITEMIDLIST list = SHBrowseForFolderW(&info);
  if (list) {
    // Only a folder with a file-system path counts: the display name alone is no path.
    chosen = SHGetPathFromIDListW(list, path) != FALSE;
    shellMalloc->Free(list);
  }
  shellMalloc->Release();
  if (restore) SetCurrentDirectoryW(remembered);
  return chosen;
}
