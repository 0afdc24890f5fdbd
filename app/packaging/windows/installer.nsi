; The per-user installer of Quillmarch Studio, made with makensis by the Windows build
; (app/windows.cmake), which defines:
;   PROGRAM   the program file to install
;   ICON      the application icon (.ico)
;   VERSION   the version, such as 0.1.4
;   OUTFILE   the installer to write
; and, in a build with the WebView2 SDK:
;   WEBVIEW2_LOADER   the SDK's WebView2Loader.dll, which the program loads from its own folder
;   WEBVIEW2_LICENSE  the SDK's licence, which a copy of the loader carries
; It needs no administrator: the program goes into the user's own programs folder, with a
; Start-menu entry and an uninstaller listed among the user's apps. Uninstalling removes what
; the installer put there and nothing else: the user's settings, the page's data and the
; reports on the desktop stay.

; A 64-bit installer for the 64-bit program: it runs where the program can.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Quillmarch Studio"
!define PROGRAM_FILE "quillmarch-studio.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.quillmarch.studio"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define LOADER_FILE "WebView2Loader.dll"
!define LOADER_LICENSE_FILE "WebView2Loader.LICENSE.txt"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; The folder Windows gives per-user programs (FOLDERID_UserProgramFiles).
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An earlier installation's folder, when there is one.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "quillmarch"
VIAddVersionKey /LANG=0 "LegalCopyright" "quillmarch"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext current
  SetRegView 64
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
!ifdef WEBVIEW2_LOADER
  File "/oname=${LOADER_FILE}" "${WEBVIEW2_LOADER}"
  File "/oname=${LOADER_LICENSE_FILE}" "${WEBVIEW2_LICENSE}"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "quillmarch"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${LOADER_FILE}"
  Delete "$INSTDIR\${LOADER_LICENSE_FILE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: a file the user put there stays, with its folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
