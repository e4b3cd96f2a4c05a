; The Windows setup: installs veltro and kvt for the user who runs it (no
; administrator rights needed) or, run elevated with /ALLUSERS, for all users;
; the 64-bit programs on 64-bit Windows, the 32-bit ones otherwise. It adds the
; Start menu entry, the ".kvt" file type, "Open with" for any file and the
; entry under installed programs, upgrades or repairs an installed copy in
; place, and writes the uninstaller that takes all of it away again.
;
; Built by scripts/package:
;   makensis -DVERSION=X.Y.Z -DFILES=FOLDER -DHELPER=path_entry.exe
;            -DICON=veltro.ico -DOUTFILE=veltro-X.Y.Z-setup.exe veltro-setup.nsi
; FOLDER holds veltro.exe and kvt.exe (32-bit), veltro64.exe and kvt64.exe,
; readme.txt and LICENSE.txt; HELPER adds the folder to the PATH and takes it
; out (path_entry.cpp).
;
; The setup's options:
;   /S          installs without asking
;   /ALLUSERS   for all users, into Program Files (run elevated)
;   /PATH       puts the folder of kvt on the PATH (of all users with /ALLUSERS)
;   /D=FOLDER   installs into FOLDER (the last option, without quotes)
; Its exit status: 0 installed, 3 Windows older than Vista, 4 /ALLUSERS
; without administrator rights; 1 and 2 when the user cancelled or an error
; stopped it. The uninstaller takes /S too.

Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include x64.nsh
!include FileFunc.nsh

!define PRODUCT "Veltro"
!define PUBLISHER "The Veltro developers"
!define PROGID "Veltro.Patch"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltro"
!define USER_FOLDER "$LOCALAPPDATA\Programs\Veltro"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "${USER_FOLDER}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Veltro setup: installs Veltro and kvt"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT licence."
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "veltro-${VERSION}-setup.exe"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; 1 when "kvt on the PATH" was chosen by an earlier install: an upgrade keeps it.
Var had_path_entry
; Whose PATH: "user" or "system", the helper's words.
Var path_scope
; 1 when /D= named the folder.
Var folder_given

; The registry's 64-bit half on 64-bit Windows, where the 64-bit programs go.
!macro USE_NATIVE_REGISTRY
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

Section "Veltro and kvt" main_section
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The same names on every system: "kvt" is what a user types.
  ${If} ${RunningX64}
    File "/oname=veltro.exe" "${FILES}\veltro64.exe"
    File "/oname=kvt.exe" "${FILES}\kvt64.exe"
  ${Else}
    File "${FILES}\veltro.exe"
    File "${FILES}\kvt.exe"
  ${EndIf}
  File "${FILES}\readme.txt"
  File "${FILES}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Veltro.lnk" "$INSTDIR\veltro.exe" "" "$INSTDIR\veltro.exe" 0 \
    SW_SHOWNORMAL "" "Makes and applies KVT patches"

  ; ".kvt" files: the program's icon, and "Open" starts it with the patch.
  WriteRegStr SHCTX "Software\Classes\.kvt" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.kvt\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "KVT patch"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\veltro.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\veltro.exe" "%1"'
  ; "Open with" offers the program for any file.
  WriteRegStr SHCTX "Software\Classes\Applications\veltro.exe" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr SHCTX "Software\Classes\Applications\veltro.exe\DefaultIcon" "" "$INSTDIR\veltro.exe,0"
  WriteRegStr SHCTX "Software\Classes\Applications\veltro.exe\shell\open\command" "" '"$INSTDIR\veltro.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\*\OpenWithList\veltro.exe" "" ""
  ; Explorer shows the new icon and verb without a new login.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\veltro.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "kvt on the PATH" path_section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\path_entry.exe" "${HELPER}"
  ExecWait '"$PLUGINSDIR\path_entry.exe" add $path_scope "$INSTDIR"' $0
  ${If} $0 = 0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "PathEntry" 1
  ${Else}
    MessageBox MB_ICONEXCLAMATION "The folder of kvt could not be added to the PATH." /SD IDOK
  ${EndIf}
SectionEnd

Section "-finish"
  ; An upgrade whose user no longer wants kvt on the PATH takes it out.
  ${IfNot} ${SectionIsSelected} ${path_section}
  ${AndIf} $had_path_entry = 1
    InitPluginsDir
    File "/oname=$PLUGINSDIR\path_entry.exe" "${HELPER}"
    ExecWait '"$PLUGINSDIR\path_entry.exe" remove $path_scope "$INSTDIR"'
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "PathEntry"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
  !insertmacro USE_NATIVE_REGISTRY
  ; The programs call functions that came with Windows Vista; before it they
  ; would not start.
  ${IfNot} ${AtLeastWinVista}
    MessageBox MB_ICONSTOP "Veltro needs Windows Vista or later." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  StrCpy $path_scope user
  ; /D= has set the folder already; without it the folder follows the scope
  ; and an installed copy.
  StrCpy $folder_given 0
  ${If} $INSTDIR != "${USER_FOLDER}"
    StrCpy $folder_given 1
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "Installing for all users needs administrator rights: run the setup as administrator." /SD IDOK
      SetErrorLevel 4
      Quit
    ${EndIf}
    SetShellVarContext all
    StrCpy $path_scope system
    ${If} $folder_given = 0
      ${If} ${RunningX64}
        StrCpy $INSTDIR "$PROGRAMFILES64\Veltro"
      ${Else}
        StrCpy $INSTDIR "$PROGRAMFILES\Veltro"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; An installed copy is upgraded or repaired where it is.
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} $folder_given = 0
    StrCpy $INSTDIR $1
  ${EndIf}
  ReadRegDWORD $had_path_entry SHCTX "${UNINSTALL_KEY}" "PathEntry"
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  ${IfNot} ${Errors}
  ${OrIf} $had_path_entry = 1
    SectionSetFlags ${path_section} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro USE_NATIVE_REGISTRY
  ; Installed for all users when the entry of all users names this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $path_scope user
  ${If} $0 == $INSTDIR
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "Veltro is installed for all users: run the uninstaller as administrator." /SD IDOK
      SetErrorLevel 4
      Quit
    ${EndIf}
    SetShellVarContext all
    StrCpy $path_scope system
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "PathEntry"
  ${If} $0 = 1
    InitPluginsDir
    File "/oname=$PLUGINSDIR\path_entry.exe" "${HELPER}"
    ExecWait '"$PLUGINSDIR\path_entry.exe" remove $path_scope "$INSTDIR"'
  ${EndIf}

  Delete "$SMPROGRAMS\Veltro.lnk"

  ; ".kvt" stays with a program that has taken it over since.
  ReadRegStr $0 SHCTX "Software\Classes\.kvt" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.kvt" ""
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.kvt\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.kvt\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.kvt"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\veltro.exe"
  DeleteRegKey /ifempty SHCTX "Software\Classes\Applications"
  DeleteRegKey SHCTX "Software\Classes\*\OpenWithList\veltro.exe"
  DeleteRegKey /ifempty SHCTX "Software\Classes\*\OpenWithList"
  DeleteRegKey /ifempty SHCTX "Software\Classes\*"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The installed files only: anything else the user put into the folder stays.
  Delete "$INSTDIR\veltro.exe"
  Delete "$INSTDIR\kvt.exe"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
