; NimbraSetup.exe: the desktop installer of the keyboard driver, the settings program and the hook library.
; A 64-bit installer, so that it calls the 64-bit hook library itself, at the moments the handheld's
; package installer calls it: Install_Init before copying, Install_Exit after; Uninstall_Init before
; removing, Uninstall_Exit after.
;
;   makensis -DBINARIES=<folder with Tolvek.exe, NimbraKB.exe, Kellin.dll> -DOUTFILE=<path> NimbraSetup.nsi
;
; Silent use:   NimbraSetup.exe /S [/PORT=COMn]      Uninstall.exe /S
; The port (default: the one set before, else COM1) is the desktop serial port behind the product's "COM1:".
;
; Files: the driver as C:\Windows\Tolvek.exe, the path under which the hooks register its start (the
; handheld's "\Windows\Tolvek.exe" on the system drive); the settings program, the hook library and the
; uninstaller in the program folder. Registry: the port in HKLM\Software\Nimbra\Emulation (SerialPort),
; the uninstaller's entry under HKLM\...\Uninstall\ArvoNimbraKeyboard; the log-on start is the hooks'.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define PRODUCT "Arvo Nimbra Keyboard"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ArvoNimbraKeyboard"
!define EMULATION_KEY "Software\Nimbra\Emulation"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT}"

Var Port
Var PortField
Var Previous

Page custom PortPage PortPageLeave
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; "COMn" with n of one to three digits: sets $0 to 1 when $Port is such a name, else 0.
!macro CheckPortName UN
Function ${UN}CheckPortName
  StrCpy $0 0
  StrLen $1 $Port
  ${If} $1 < 4
  ${OrIf} $1 > 6
    Return
  ${EndIf}
  StrCpy $2 $Port 3
  ${If} $2 != "COM"
    Return
  ${EndIf}
  StrCpy $3 3
  ${Do}
    StrCpy $2 $Port 1 $3
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    ${If} $2 < "0"
    ${OrIf} $2 > "9"
      Return
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  StrCpy $0 1
FunctionEnd
!macroend
!insertmacro CheckPortName ""

Function .onInit
  SetRegView 64
  ReadRegStr $Port HKLM "${EMULATION_KEY}" "SerialPort"
  ${If} $Port == ""
    StrCpy $Port "COM1"
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PORT=" $R1
  ${IfNot} ${Errors}
    StrCpy $Port $R1
  ${EndIf}
  Call CheckPortName
  ${If} $0 != 1
    MessageBox MB_OK|MB_ICONSTOP "The serial port must be named COM1 to COM999 (given: $Port)." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ReadRegStr $Previous HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $Previous != ""
    StrCpy $INSTDIR $Previous
  ${EndIf}
FunctionEnd

Function PortPage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "The keyboard is plugged into a serial port of this computer. Choose that port (a USB serial adapter is often COM3 or higher; the Device Manager lists it under Ports)."
  Pop $0
  ${NSD_CreateLabel} 0 44u 60u 12u "Serial port:"
  Pop $0
  ${NSD_CreateComboBox} 64u 42u 80u 80u "$Port"
  Pop $PortField
  ${NSD_CB_AddString} $PortField "COM1"
  ${NSD_CB_AddString} $PortField "COM2"
  ${NSD_CB_AddString} $PortField "COM3"
  ${NSD_CB_AddString} $PortField "COM4"
  ${NSD_CB_AddString} $PortField "COM5"
  ${NSD_CB_AddString} $PortField "COM6"
  ${NSD_SetText} $PortField "$Port"
  nsDialogs::Show
FunctionEnd

Function PortPageLeave
  ${NSD_GetText} $PortField $Port
  Call CheckPortName
  ${If} $0 != 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "Please name the serial port as COM1 to COM999."
    Abort
  ${EndIf}
FunctionEnd

Section "Install"
  SetRegView 64
  SetShellVarContext all
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Kellin.dll" "${BINARIES}/Kellin.dll"
  ${If} $Previous != ""
    ; Over an earlier installation: its programs are running and their files in use, so they are ended
    ; first, as its removal would.
    DetailPrint "Ending the running keyboard programs"
    System::Call '$PLUGINSDIR\Kellin.dll::Uninstall_Init(p $HWNDPARENT, w "$Previous") i.r0'
    StrCpy $R9 "$WINDIR\Tolvek.exe"
    Call WaitUntilFileIsFree
    StrCpy $R9 "$Previous\NimbraKB.exe"
    Call WaitUntilFileIsFree
  ${EndIf}
  StrCpy $1 0
  ${If} $Previous != ""
    StrCpy $1 1
  ${EndIf}
  System::Call '$PLUGINSDIR\Kellin.dll::Install_Init(p $HWNDPARENT, i 1, i r1, w "$INSTDIR") i.r0'
  ${If} $0 != 0
    DetailPrint "The hook library declined the installation ($0)"
    SetErrorLevel 3
    Abort
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${BINARIES}/NimbraKB.exe"
  File "${BINARIES}/Kellin.dll"
  SetOutPath "$WINDIR"
  File "${BINARIES}/Tolvek.exe"
  SetOutPath "$INSTDIR"
  WriteRegStr HKLM "${EMULATION_KEY}" "SerialPort" "$Port"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\NimbraKB.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Arvo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "1.18"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\NimbraKB.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The start at log-on (the desktop's wake-up) and the package record, as on the handheld.
  System::Call '$PLUGINSDIR\Kellin.dll::Install_Exit(p $HWNDPARENT, w "$INSTDIR", i 0, i 0, i 0, i 0, i 0) i.r0'
  ; The user has logged on already: the driver is started now, not only at the next log-on.
  DetailPrint "Starting the keyboard driver"
  Exec '"$WINDIR\Tolvek.exe"'
  System::Call 'kernel32::SetCurrentDirectoryW(w "$TEMP")'
SectionEnd

; The programs end on the destroy message that Uninstall_Init sends; a program's file is free once its
; process has gone (a running program's file can be neither replaced nor deleted). Waits for the file in
; $R9, at most 5 s.
!macro WaitUntilFileIsFree UN
Function ${UN}WaitUntilFileIsFree
  StrCpy $2 0
  ${Do}
    ${IfNot} ${FileExists} "$R9"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $3 "$R9" a
    ${IfNot} ${Errors}
      FileClose $3
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 > 50
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitUntilFileIsFree ""
!insertmacro WaitUntilFileIsFree "un."

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Kellin.dll" "${BINARIES}/Kellin.dll"
  System::Call '$PLUGINSDIR\Kellin.dll::Uninstall_Init(p $HWNDPARENT, w "$INSTDIR") i.r0'
  StrCpy $R9 "$WINDIR\Tolvek.exe"
  Call un.WaitUntilFileIsFree
  StrCpy $R9 "$INSTDIR\NimbraKB.exe"
  Call un.WaitUntilFileIsFree

  Delete "$WINDIR\Tolvek.exe"
  Delete "$INSTDIR\NimbraKB.exe"
  Delete "$INSTDIR\Kellin.dll"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\Uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"

  DeleteRegValue HKLM "${EMULATION_KEY}" "SerialPort"
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Nimbra"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  System::Call '$PLUGINSDIR\Kellin.dll::Uninstall_Exit(p $HWNDPARENT) i.r0'
  ; The hooks' start-at-event store, when nothing else is registered there any more.
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}\AppAtEvent\11"
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}\AppAtEvent"
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Nimbra"
SectionEnd
