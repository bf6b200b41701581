; Skydrift's installer for Windows: a per-user install without administrator rights into
; %LOCALAPPDATA%\Programs\Skydrift, a Start menu shortcut, and an entry in Settings > Apps.
; Built by the Windows build's target skydrift_installer (cmake/WindowsInstaller.cmake), which
; gives these on makensis's command line:
;   STAGE     folder with skydrift.exe (and WebView2Loader.dll when the build has it)
;   ICON      the app icon (.ico)
;   LICENCE   the licence text        NOTES  the release notes
;   STAMP     the build stamp header (generated/skydrift/version_resource.h)
;   OUTFILE   the installer to write
; /S installs and uninstalls silently.

; 64-bit like the app itself (and Wine here runs only 64-bit programs).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "pieces.nsh"

; The version from the build stamp, the same the exe's own version resource carries.
!searchparse /file "${STAMP}" '#define SKYDRIFT_VERSION_TEXT "' VERSION '"'
!searchparse /file "${STAMP}" '#define SKYDRIFT_BUILD_IDENTITY "' IDENTITY '"'

!define PRODUCT "Skydrift"
!define PUBLISHER "Brightmoor Studio"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Skydrift"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Skydrift"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${IDENTITY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\skydrift.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Skydrift"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_INSTFILES
; The last page says in its caption that the install is complete.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!insertmacro QUIT_RUNNING ""
!insertmacro QUIT_RUNNING "un."

Function .onInit
  ; The app is 64-bit: its Run value lives in the 64-bit view of the registry.
  SetRegView 64
FunctionEnd

Function FinishShow
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^Name) Setup: Completed"
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Skydrift" main
  SectionIn RO
  Call QuitRunning
  SetOutPath "$INSTDIR"
  File "${STAGE}\skydrift.exe"
  !if /FileExists "${STAGE}\WebView2Loader.dll"
    File "${STAGE}\WebView2Loader.dll"
  !endif
  File "/oname=license.txt" "${LICENCE}"
  File "/oname=release-notes.txt" "${NOTES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext current
  CreateShortcut "$SMPROGRAMS\Skydrift.lnk" "$INSTDIR\skydrift.exe" "" "$INSTDIR\skydrift.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\skydrift.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call CheckWebView2
SectionEnd

Section "Uninstall"
  Call un.QuitRunning
  Delete "$INSTDIR\skydrift.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\license.txt"
  Delete "$INSTDIR\release-notes.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the user put there stays.
  RMDir "$INSTDIR"

  SetShellVarContext current
  Delete "$SMPROGRAMS\Skydrift.lnk"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The login item: the app writes it for all users when it may, else for the user.
  DeleteRegValue HKCU "${RUN_KEY}" "Skydrift"
  DeleteRegValue HKCU "${APPROVED_KEY}" "Skydrift"
  DeleteRegValue HKLM "${RUN_KEY}" "Skydrift"
  DeleteRegValue HKLM "${APPROVED_KEY}" "Skydrift"
  ; settings.json is the user's and stays, as with the Debian package.
SectionEnd
