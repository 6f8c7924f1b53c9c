; The Windows setup program: the plug-in into the system's VST 3 folder, the
; factory presets into the VST 3 preset folder of all users or of the current
; user, the licence, a readme and the uninstaller into Program Files.
; scripts/package.sh runs makensis with
;   -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DVERSION_MAJOR=1 -DVERSION_MINOR=0
;   -DSTAGE=<the unpacked Windows release> -DREADME=<README.txt>
;   -DFILES=<files.nsh, the lists of installed files> -DOUTFILE=<setup .exe>
;
; Silent use: setup.exe /S [/PRESETS=all|user]   (presets for all users unless
; told, or where an earlier install put them); uninstall.exe /S.
; Exit codes: 0 installed; 1 cancelled by the user; 2 stopped by a fault,
; with nothing of this setup left behind.

Unicode true
; The plug-in runs only in 64-bit hosts, and a 64-bit setup program sees the
; 64-bit Program Files and registry without redirection (a 32-bit one could be
; tested only where wine runs 32-bit programs).
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written stops the setup (and undoes it) rather than
; being skipped.
AllowSkipFiles off

!define VENDOR "MERLOQ Soft"
!define PRODUCT "nq VELARO Hall"
!define BUNDLE "NQ_VELAROHall.vst3"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define MODULE "$COMMONFILES64\VST3\${BUNDLE}\Contents\x86_64-win\${BUNDLE}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${VENDOR}\${PRODUCT}"
BrandingText "${VENDOR}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${VENDOR}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include x64.nsh

Var PresetScope ; "all" or "user"
Var PresetDir
Var Changing    ; 1 once the setup has begun to change files
Var OldPresetDir
Var RadioAll
Var RadioUser

!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Cancel the setup of ${PRODUCT}? Nothing has been installed yet."
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, a stereo hall reverb, as a VST 3 plug-in for 64-bit hosts, with its factory presets.$\r$\n$\r$\nClose your audio programs before you go on."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
Page custom PresetPage PresetPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed in $COMMONFILES64\VST3\. Let your host scan for new plug-ins to find it; its presets appear in the host's preset browser."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; InstallBundle, InstallPresets, RemoveBundle, RemovePresets: one line per
; file and folder, written by scripts/package.sh from the release's files.
!include "${FILES}"

!macro PresetFolderOf SCOPE OUT
  ${If} ${SCOPE} == "user"
    SetShellVarContext current
    StrCpy ${OUT} "$DOCUMENTS\VST3 Presets\${VENDOR}\${PRODUCT}"
  ${Else}
    SetShellVarContext all
    StrCpy ${OUT} "$APPDATA\VST3 Presets\${VENDOR}\${PRODUCT}"
  ${EndIf}
  SetShellVarContext all
!macroend

; A module that a running host has loaded cannot be replaced or removed:
; ask for the host to be closed, or stop before anything is changed.
!macro WaitUntilNotInUse
  ${Do}
    ${IfNot} ${FileExists} "${MODULE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "${MODULE}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is in use: a program (your audio host) has loaded$\r$\n${MODULE}$\r$\nClose that program, then choose Retry. Cancel stops without changing anything." /SD IDCANCEL IDRETRY inUseRetry
    SetErrorLevel 2
    Abort "${PRODUCT} is in use; nothing was changed."
    inUseRetry:
  ${Loop}
  ClearErrors
!macroend

; A missing folder is made; one that cannot be made or written (read-only
; drive, no permission, a file in its place) stops the setup before any file
; is copied.
Function PrepareFolder
  Exch $0
  Push $1
  ClearErrors
  ${IfNot} ${FileExists} "$0\*.*"
    CreateDirectory "$0"
  ${EndIf}
  ${If} ${FileExists} "$0\*.*"
    FileOpen $1 "$0\nq-velaro-hall-setup.tmp" w
  ${EndIf}
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$0\*.*"
    MessageBox MB_OK|MB_ICONSTOP "Setup cannot write to the folder$\r$\n$0$\r$\nIt is missing and cannot be made, read-only, or you may not write there. Run the setup as an administrator or make the folder writable, then run it again. Nothing was installed." /SD IDOK
    SetErrorLevel 2
    Abort "Cannot write to $0; nothing was installed."
  ${EndIf}
  FileClose $1
  Delete "$0\nq-velaro-hall-setup.tmp"
  Pop $1
  Pop $0
FunctionEnd

!macro PrepareFolder DIR
  Push "${DIR}"
  Call PrepareFolder
!macroend

Function .onInit
  ; Only a 32-bit build of this script can get here on 32-bit Windows, which
  ; does not start a 64-bit program at all.
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is a 64-bit plug-in and needs 64-bit Windows. This computer runs 32-bit Windows, so nothing was installed." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetRegView 64
  StrCpy $Changing 0

  ; The earlier install's choice stands unless the command line says otherwise.
  StrCpy $PresetScope "all"
  ReadRegStr $0 HKLM "${UNINST_KEY}" "PresetScope"
  ${If} $0 == "user"
    StrCpy $PresetScope "user"
  ${EndIf}
  ReadRegStr $OldPresetDir HKLM "${UNINST_KEY}" "PresetFolder"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PRESETS=" $1
  ${IfNot} ${Errors}
    ${If} $1 == "user"
    ${OrIf} $1 == "all"
      StrCpy $PresetScope $1
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "Unknown /PRESETS=$1: use /PRESETS=all or /PRESETS=user." /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Function PresetPage
  !insertmacro MUI_HEADER_TEXT "Factory presets" "Choose who gets the presets of ${PRODUCT}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "The plug-in goes to $COMMONFILES64\VST3\ for every user. Its thirteen factory presets go to the VST 3 preset folder of:"
  Pop $0
  SetShellVarContext all
  ${NSD_CreateRadioButton} 10u 32u 100% 12u "all users of this computer ($APPDATA\VST3 Presets\)"
  Pop $RadioAll
  SetShellVarContext current
  ${NSD_CreateRadioButton} 10u 48u 100% 12u "only me ($DOCUMENTS\VST3 Presets\)"
  Pop $RadioUser
  SetShellVarContext all
  ${If} $PresetScope == "user"
    ${NSD_Check} $RadioUser
  ${Else}
    ${NSD_Check} $RadioAll
  ${EndIf}
  ${NSD_CreateLabel} 0 72u 100% 24u "Presets you save yourself in that folder stay there when ${PRODUCT} is updated or removed."
  Pop $0
  nsDialogs::Show
FunctionEnd

Function PresetPageLeave
  ${NSD_GetState} $RadioUser $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $PresetScope "user"
  ${Else}
    StrCpy $PresetScope "all"
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecMain
  SetRegView 64
  !insertmacro PresetFolderOf $PresetScope $PresetDir

  ; Every check before the first change: the module not in use, every
  ; target folder there (or made) and writable.
  !insertmacro WaitUntilNotInUse
  !insertmacro PrepareFolder "$COMMONFILES64\VST3"
  !insertmacro PrepareFolder $PresetDir
  !insertmacro PrepareFolder "$INSTDIR"

  StrCpy $Changing 1
  ; An earlier install: its own files go first (its factory presets where it
  ; put them), so that none of them stays behind.
  ${If} $OldPresetDir != ""
    DetailPrint "Removing the earlier install's files"
    !insertmacro RemoveBundle
    !insertmacro RemovePresets $OldPresetDir
  ${EndIf}

  !insertmacro InstallBundle
  !insertmacro InstallPresets $PresetDir
  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${STAGE}/LICENSE.txt"
  File "/oname=README.txt" "${README}"
  ; (RMDir of a folder that holds a user's preset left the error flag set.)
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    SetErrorLevel 2
    Abort "Setup could not write the uninstaller."
  ${EndIf}

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINST_KEY}" "URLInfoAbout" "https://www.merloq-soft.com"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINST_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  SectionGetSize ${SecMain} $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
  WriteRegStr HKLM "${UNINST_KEY}" "PresetScope" $PresetScope
  WriteRegStr HKLM "${UNINST_KEY}" "PresetFolder" $PresetDir
SectionEnd

; A setup that stopped after it began to change files takes back everything
; of ours (an earlier install's files are gone by then too), so nothing is
; left half-installed; then our own folders, if they are empty. The shared
; VST3 and VST3 Presets folders stay.
Function .onInstFailed
  SetRegView 64
  ${If} $Changing == 1
    !insertmacro RemoveBundle
    !insertmacro RemovePresets $PresetDir
    ${If} $OldPresetDir != ""
      !insertmacro RemovePresets $OldPresetDir
    ${EndIf}
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    DeleteRegKey HKLM "${UNINST_KEY}"
    MessageBox MB_OK|MB_ICONSTOP "Setup could not finish and has removed what it had copied: ${PRODUCT} is not installed. Run the setup again once the cause is mended." /SD IDOK
  ${EndIf}
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${VENDOR}"
  ${GetParent} $PresetDir $0
  RMDir "$PresetDir"
  RMDir "$0"
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  SetRegView 64
  !insertmacro WaitUntilNotInUse
  ReadRegStr $PresetDir HKLM "${UNINST_KEY}" "PresetFolder"
  !insertmacro RemoveBundle
  ; Only the factory presets by name: a preset the user saved beside them stays.
  ${If} $PresetDir != ""
    !insertmacro RemovePresets $PresetDir
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${VENDOR}"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
