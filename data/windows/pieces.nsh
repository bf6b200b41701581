; Pieces of skydrift.nsi: asking a running Skydrift to quit, and the WebView2 Runtime check.

; The running copy keeps a hidden window of this class and title for its second launches.
!define INSTANCE_CLASS "com.brightmoor.skydrift-sic"
!define INSTANCE_TITLE "com.brightmoor.skydrift-siw"
; Its main loop's message-only window ends the loop on WM_APP + 2 (wParam: the exit code),
; the way the app's own Quit does: the tray icon goes and the process ends.
!define CALLS_CLASS "SkydriftMainCalls"
!define END_LOOP 0x8002
!define HWND_MESSAGE -3
!define SYNCHRONIZE 0x00100000
!define QUIT_WAIT_MS 15000

; QuitRunning (prefix "" or "un."): when Skydrift runs, asks it to quit and waits for its
; process to end, so that its files can be replaced or removed. When it does not end, the user
; may retry or cancel; a silent run cancels (exit code 2).
!macro QUIT_RUNNING prefix
Function ${prefix}QuitRunning
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  retry:
  System::Call 'user32::FindWindowW(w "${INSTANCE_CLASS}", w "${INSTANCE_TITLE}") p .r0'
  ${If} $0 = 0
    Goto done
  ${EndIf}
  StrCpy $1 0
  System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
  System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2'
  DetailPrint "Asking Skydrift (process $1) to quit"
  ; The calls window of that same process.
  StrCpy $3 0
  ${Do}
    System::Call 'user32::FindWindowExW(p ${HWND_MESSAGE}, p r3, w "${CALLS_CLASS}", p 0) p .r3'
    ${If} $3 = 0
      ${Break}
    ${EndIf}
    StrCpy $4 0
    System::Call 'user32::GetWindowThreadProcessId(p r3, *i .r4) i'
    ${If} $4 = $1
      System::Call 'user32::PostMessageW(p r3, i ${END_LOOP}, p 0, p 0) i'
      ${Break}
    ${EndIf}
  ${Loop}
  StrCpy $4 1
  ${If} $2 <> 0
    System::Call 'kernel32::WaitForSingleObject(p r2, i ${QUIT_WAIT_MS}) i .r4'
    System::Call 'kernel32::CloseHandle(p r2)'
  ${EndIf}
  ${If} $4 = 0
    DetailPrint "Skydrift has quit"
    Goto done
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "Skydrift is still running. Quit it from its tray icon's menu, then choose Retry." \
    /SD IDCANCEL IDRETRY retry
  DetailPrint "Skydrift is still running: nothing was changed"
  SetErrorLevel 2
  Quit
  done:
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend

!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

; The Evergreen WebView2 Runtime, for all users (the 32-bit view: WOW6432Node on 64-bit
; Windows) or for this user; its value pv is its version, empty or 0.0.0.0 when absent.
Function CheckWebView2
  Push $0
  SetRegView 32
  ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  SetRegView 64
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "The Microsoft Edge WebView2 Runtime is not installed: ${WEBVIEW2_PAGE}"
    MessageBox MB_YESNO|MB_ICONINFORMATION \
      "Skydrift's panel and show need the Microsoft Edge WebView2 Runtime, which is not \
installed on this computer (Windows 11 and current Windows 10 have it).$\r$\n$\r$\nOpen its \
download page?" /SD IDNO IDNO webview2_done
    ExecShell "open" "${WEBVIEW2_PAGE}"
  ${Else}
    DetailPrint "WebView2 Runtime $0"
  ${EndIf}
  webview2_done:
  Pop $0
FunctionEnd
