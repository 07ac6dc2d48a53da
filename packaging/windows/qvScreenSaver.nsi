; The Windows installer: the .scr in System32, where the screen-saver list looks, its definitions
; file beside it and the sample images in System32\qvScreenSaver, with an uninstaller that
; Add/Remove programs lists. Built by the Windows tree (target qv_installer) with makensis:
;   makensis -DVERSION=x.y.z -DSTAGE=<folder> -DOUTFILE=<setup.exe> qvScreenSaver.nsi
; STAGE holds qvScreenSaver.scr, qvScreenSaver.txt and the folder qvScreenSaver\ of samples.

Unicode true
; A 64-bit installer: it sees the real System32, where a 64-bit .scr belongs, with no
; file-system redirection to SysWOW64.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Lumivo Saver"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\qvScreenSaver"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$SYSDIR\qvScreenSaver"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "Zelkor Programs"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Zelkor Programs"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$SYSDIR"
  File "${STAGE}\qvScreenSaver.scr"
  File "${STAGE}\qvScreenSaver.txt"
  SetOutPath "$SYSDIR\qvScreenSaver"
  File /r "${STAGE}\qvScreenSaver\*"
  WriteUninstaller "$SYSDIR\qvScreenSaver\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Zelkor Programs"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\qvScreenSaver.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$SYSDIR\qvScreenSaver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$SYSDIR\qvScreenSaver\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$SYSDIR\qvScreenSaver\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  Delete "$SYSDIR\qvScreenSaver.scr"
  Delete "$SYSDIR\qvScreenSaver.txt"
  ; Only our own folder: the samples and this uninstaller.
  RMDir /r "$SYSDIR\qvScreenSaver"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; A saver that is gone should not stay chosen.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  StrCmp $0 "$SYSDIR\qvScreenSaver.scr" 0 +2
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
SectionEnd
