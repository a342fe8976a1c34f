; NimbraSetup.exe: the desktop installer of the keyboard driver, the settings program and the hook library.
; A 64-bit installer, so that it calls the 64-bit hook library itself, at the moments the handheld's
; package installer calls it: Install_Init before copying, Install_Exit after; Uninstall_Init before
; removing, Uninstall_Exit after.
;
;   makensis -DBINARIES=<folder with Tolvek.exe, NimbraKB.exe, Kellin.dll> -DOUTFILE=<path> NimbraSetup.nsi
;
; Silent use:   NimbraSetup.exe /S [/PORT=COMn] [/D=FOLDER]      Uninstall.exe /S
; The port (default: the one set before, else COM1) is the desktop serial port behind the product's "COM1:";
; a name that is no COM1 to COM999 ends a silent installation with exit code 2, and so does a folder outside
; Program Files that holds other files or whose permissions cannot be set. Exit code 3010 (ERROR_SUCCESS_REBOOT_REQUIRED), of the installation as of the
; removal: files in use are replaced or removed when Windows restarts, which finishes the job. Neither leaves
; anything for the restart otherwise.
;
; Files: everything in the program folder ("Nimbra Keyboard": not the settings window's title, which the
; hooks look windows up by, so that the folder's own window is never taken for the settings program). The
; handheld's "\Windows\Tolvek.exe" names the driver there (the backend maps "\Windows\" paths of the files
; in HKLM\Software\Nimbra\Emulation, ProgramFolder, to that folder). Registry: the port (SerialPort) and the
; folder (ProgramFolder) in HKLM\Software\Nimbra\Emulation, the uninstaller's entry under
; HKLM\...\Uninstall\ArvoNimbraKeyboard; the log-on start is the hooks' (per machine: HKLM's Run key).
; The installer runs elevated, so the driver it starts at the end is started with the desktop shell's own
; token: as the logged-on user, unelevated, reading that user's settings; never as a service account or
; outside a signed-in user's session.
;
; The hook library is called from the plug-in folder and freed after each call ("?u"), so that the folder
; can be deleted when the installer ends (a library still loaded would leave it for the restart).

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
!define FOLDER "Nimbra Keyboard"
!define OLD_FOLDER "Arvo Nimbra Keyboard"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${FOLDER}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT}"

Var Port
Var PortField
Var Previous
Var OldFolder
Var Kept
Var AtRestart

Page custom PortPage PortPageLeave
Page directory "" "" DirectoryPageLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!include "port_name.nsh"
!insertmacro CheckPortName ""
!include "restart_operations.nsh"
!insertmacro RestartOperations ""
!insertmacro RestartOperations "un."
!include "end_programs.nsh"
!insertmacro EndPrograms ""
!insertmacro EndPrograms "un."
!include "folder_permissions.nsh"

; After an operation that may have been put off to the restart: notes PATH in $AtRestart when it was.
!macro NoteRestart PATH
  ${If} ${RebootFlag}
    StrCpy $AtRestart "$AtRestart$\r$\n${PATH}"
    SetRebootFlag false
  ${EndIf}
!macroend
; Installs a file in $INSTDIR; one in use is written beside it and replaces it at the restart.
!macro InstallFile NAME
  ClearErrors
  SetOverwrite try
  File "${BINARIES}/${NAME}"
  SetOverwrite on
  ${If} ${Errors}
    GetTempFileName $R0 "$INSTDIR"
    File "/oname=$R0" "${BINARIES}/${NAME}"
    Rename /REBOOTOK "$R0" "$INSTDIR\${NAME}"
    !insertmacro NoteRestart "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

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
    ${GetFileName} $Previous $R2
    ${If} $R2 == "${OLD_FOLDER}"
      ; The folder of earlier versions, named like the settings window: moved to the new one.
      StrCpy $OldFolder $Previous
    ${Else}
      StrCpy $INSTDIR $Previous
    ${EndIf}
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
  ; The serial ports this machine has: the system lists each port's name as the data of a value of
  ; HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (value names are the devices', not the ports').
  StrCpy $1 0
  ${Do}
    EnumRegValue $2 HKLM "HARDWARE\DEVICEMAP\SERIALCOMM" $1
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    ReadRegStr $3 HKLM "HARDWARE\DEVICEMAP\SERIALCOMM" $2
    ${If} $3 != ""
      ${NSD_CB_AddString} $PortField "$3"
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  ; The one set before (else COM1) stays chosen, listed or not; another name can still be typed.
  ${NSD_SetText} $PortField "$Port"
  nsDialogs::Show
FunctionEnd

Function DirectoryPageLeave
  Call CheckInstallFolder
  ${If} $0 == 2
    MessageBox MB_OK|MB_ICONEXCLAMATION "$INSTDIR holds other files. Please choose a new folder for the \
      keyboard's programs (or one in Program Files)."
    Abort
  ${EndIf}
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
  SetRebootFlag false
  StrCpy $AtRestart ""
  Call SecureInstallFolder
  ${If} $0 == 2
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR holds other files. Please choose a new folder for the keyboard's \
      programs (or one in Program Files)." /SD IDOK
    SetErrorLevel 2
    Abort
  ${ElseIf} $0 != 1
    MessageBox MB_OK|MB_ICONSTOP "The permissions of $INSTDIR cannot be set so that only administrators may \
      change the driver in it (a drive without permissions?). Please choose another folder." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  ; What an earlier removal or installation left for the restart in this folder is taken back first: the
  ; files installed now stay.
  StrCpy $RestartFolder $INSTDIR
  Call WithdrawRestartOperations
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Kellin.dll" "${BINARIES}/Kellin.dll"
  ${If} $Previous != ""
    ; Over an earlier installation: its programs are running and their files in use, so they are ended
    ; first, as its removal would; in other sessions too.
    DetailPrint "Ending the running keyboard programs"
    System::Call '$PLUGINSDIR\Kellin.dll::Uninstall_Init(p $HWNDPARENT, w "$Previous") i.r0 ?u'
    Push $Previous
    Push 5000
    Call EndProgramsInFolder
    StrCpy $R9 "$Previous\Tolvek.exe"
    Call WaitUntilFileIsFree
    StrCpy $R9 "$Previous\NimbraKB.exe"
    Call WaitUntilFileIsFree
    ; Earlier versions kept the driver in the Windows folder.
    ${If} ${FileExists} "$WINDIR\Tolvek.exe"
      Push $WINDIR
      Push 5000
      Call EndProgramsInFolder
      StrCpy $R9 "$WINDIR\Tolvek.exe"
      Call WaitUntilFileIsFree
      Delete /REBOOTOK "$WINDIR\Tolvek.exe"
      !insertmacro NoteRestart "$WINDIR\Tolvek.exe"
    ${EndIf}
    ${If} $OldFolder != ""
      Delete /REBOOTOK "$OldFolder\NimbraKB.exe"
      !insertmacro NoteRestart "$OldFolder\NimbraKB.exe"
      Delete /REBOOTOK "$OldFolder\Kellin.dll"
      !insertmacro NoteRestart "$OldFolder\Kellin.dll"
      Delete /REBOOTOK "$OldFolder\Uninstall.exe"
      !insertmacro NoteRestart "$OldFolder\Uninstall.exe"
      RMDir /REBOOTOK "$OldFolder"
      !insertmacro NoteRestart "$OldFolder"
    ${EndIf}
  ${EndIf}
  StrCpy $1 0
  ${If} $Previous != ""
    StrCpy $1 1
  ${EndIf}
  System::Call '$PLUGINSDIR\Kellin.dll::Install_Init(p $HWNDPARENT, i 1, i r1, w "$INSTDIR") i.r0 ?u'
  ${If} $0 != 0
    DetailPrint "The hook library declined the installation ($0)"
    SetErrorLevel 3
    Abort
  ${EndIf}

  ; A file still in use (a program that could not be ended, or another program holding it open) is replaced
  ; when Windows restarts, and the installation says so.
  SetOutPath "$INSTDIR"
  !insertmacro InstallFile Tolvek.exe
  !insertmacro InstallFile NimbraKB.exe
  !insertmacro InstallFile Kellin.dll
  WriteRegStr HKLM "${EMULATION_KEY}" "SerialPort" "$Port"
  WriteRegStr HKLM "${EMULATION_KEY}" "ProgramFolder" "$INSTDIR"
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
  System::Call '$PLUGINSDIR\Kellin.dll::Install_Exit(p $HWNDPARENT, w "$INSTDIR", i 0, i 0, i 0, i 0, i 0) i.r0 ?u'
  ; The user has logged on already: the driver is started now, not only at the next log-on.
  Call StartDriverAsTheUser
  System::Call 'kernel32::SetCurrentDirectoryW(w "$TEMP")'
  ${If} $AtRestart != ""
    SetRebootFlag true
    DetailPrint "These files are in use; they are replaced or removed when Windows restarts:$AtRestart"
    MessageBox MB_OK|MB_ICONINFORMATION "These files are in use; they are replaced or removed when Windows \
      restarts, which finishes the installation:$AtRestart" /SD IDOK
    ; ERROR_SUCCESS_REBOOT_REQUIRED, the exit code by which installers tell that a restart finishes them.
    SetErrorLevel 3010
  ${EndIf}
SectionEnd

; Starts the driver as the user of the desktop, unelevated: with a primary token duplicated from the
; process of the shell's desktop window (GetShellWindow), through CreateProcessWithTokenW (which needs the
; impersonation privilege an administrator has). With no shell window (Wine runs no shell; GetShellWindow
; is then NULL) the desktop window's process stands in, but only when it runs as the installing user's own
; account (on Windows it is a system process, whose token must never start the driver). Either way the token
; must be a signed-in user's: an installer run as LocalSystem by a deployment tool, in the services' session,
; finds no shell and a system process, whose token would start the driver as SYSTEM in session 0, holding the
; port that the user's own driver needs. Without such a token the driver is not started now: the log-on
; start starts it, as the right user.
Function StartDriverAsTheUser
  StrCpy $R5 0  ; 1: the token must be the installing user's
  System::Call 'user32::GetShellWindow() p.r1'
  ${If} $1 P= 0
    System::Call 'user32::GetDesktopWindow() p.r1'
    StrCpy $R5 1
  ${EndIf}
  System::Call 'user32::GetWindowThreadProcessId(p r1, *i .r2) i'
  ; PROCESS_QUERY_LIMITED_INFORMATION
  System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r2) p.r3'
  StrCpy $4 0
  StrCpy $5 0
  StrCpy $6 0
  StrCpy $0 0
  ${If} $3 P<> 0
    ; TOKEN_DUPLICATE|TOKEN_QUERY
    System::Call 'advapi32::OpenProcessToken(p r3, i 0xA, *p .r4) i.r0'
  ${EndIf}
  ${If} $0 != 0
  ${AndIf} $R5 == 1
    Call SameUserAsTheInstaller
  ${EndIf}
  ${If} $0 != 0
    Call SignedInUsersToken
  ${EndIf}
  ${If} $0 != 0
    ; A primary token (TOKEN_QUERY|TOKEN_DUPLICATE|TOKEN_ASSIGN_PRIMARY|TOKEN_ADJUST_DEFAULT|
    ; TOKEN_ADJUST_SESSIONID) at the impersonation level.
    System::Call 'advapi32::DuplicateTokenEx(p r4, i 0x18B, p 0, i 2, i 1, *p .r5) i.r0'
  ${EndIf}
  ${If} $0 != 0
    System::Call '*(i 104, &l100) p.r7'     ; STARTUPINFOW, zeroed
    System::Call '*(p, p, i, i) p.r8'       ; PROCESS_INFORMATION
    System::Call 'advapi32::CreateProcessWithTokenW(p r5, i 0, w "$INSTDIR\Tolvek.exe", w \
      "$\"$INSTDIR\Tolvek.exe$\"", i 0, p 0, w "$INSTDIR", p r7, p r8) i.r6'
    ${If} $6 != 0
      System::Call '*$8(p .r1, p .r2)'
      System::Call 'kernel32::CloseHandle(p r1)'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    System::Free $7
    System::Free $8
  ${EndIf}
  ${If} $6 != 0
    DetailPrint "Started the keyboard driver"
  ${Else}
    DetailPrint "The keyboard driver could not be started as the desktop's user: it starts at the next log-on"
  ${EndIf}
  ${If} $5 P<> 0
    System::Call 'kernel32::CloseHandle(p r5)'
  ${EndIf}
  ${If} $4 P<> 0
    System::Call 'kernel32::CloseHandle(p r4)'
  ${EndIf}
  ${If} $3 P<> 0
    System::Call 'kernel32::CloseHandle(p r3)'
  ${EndIf}
FunctionEnd

; $0 stays as it is when the token in $4 is of a user signed in to a session of their own, else becomes 0:
; the services' session (0) and the service accounts (LocalSystem, LocalService, NetworkService) are not.
Function SignedInUsersToken
  StrCpy $R6 0
  ; TokenSessionId (12)
  System::Call 'advapi32::GetTokenInformation(p r4, i 12, *i .R1, i 4, *i .R4) i.R3'
  ${If} $R3 != 0
  ${AndIf} $R1 != 0
    System::Alloc 256
    Pop $R7
    ; TokenUser (1): a TOKEN_USER, whose first field points to the account's SID.
    System::Call 'advapi32::GetTokenInformation(p r4, i 1, p R7, i 256, *i .R4) i.R3'
    ${If} $R3 != 0
      System::Call '*$R7(p .R4)'
      StrCpy $R6 1
      ; WinLocalSystemSid 22, WinLocalServiceSid 23, WinNetworkServiceSid 24
      ${For} $R2 22 24
        System::Call 'advapi32::IsWellKnownSid(p R4, i R2) i.R3'
        ${IfThen} $R3 != 0 ${|} StrCpy $R6 0 ${|}
      ${Next}
    ${EndIf}
    System::Free $R7
  ${EndIf}
  ${If} $R6 == 0
    StrCpy $0 0
  ${EndIf}
FunctionEnd

; $0 stays 1 when the token in $4 is of the account that runs the installer, else becomes 0.
Function SameUserAsTheInstaller
  StrCpy $R6 0
  System::Alloc 256
  Pop $R7
  System::Alloc 256
  Pop $R8
  System::Call 'kernel32::GetCurrentProcess() p.R1'
  System::Call 'advapi32::OpenProcessToken(p R1, i 0x8, *p .R2) i.R3'
  ; TokenUser (1): a TOKEN_USER, whose first field points to the account's SID.
  System::Call 'advapi32::GetTokenInformation(p r4, i 1, p R7, i 256, *i .R4) i.R3'
  ${If} $R3 != 0
    System::Call 'advapi32::GetTokenInformation(p R2, i 1, p R8, i 256, *i .R4) i.R3'
  ${EndIf}
  ${If} $R3 != 0
    System::Call '*$R7(p .R4)'
    System::Call '*$R8(p .R5)'
    System::Call 'advapi32::EqualSid(p R4, p R5) i.R6'
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p R2)'
  System::Free $R7
  System::Free $R8
  ${If} $R6 == 0
    StrCpy $0 0
  ${EndIf}
FunctionEnd

; A program's file is free once its process has gone (a running program's file can be neither replaced nor
; deleted), which EndProgramsInFolder waits for; the file may lag a moment behind. Waits for the file in
; $R9, at most 2 s.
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
    ${If} $2 > 20
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitUntilFileIsFree ""
!insertmacro WaitUntilFileIsFree "un."

; Deletes a file; one in use is deleted when Windows restarts (listed in $AtRestart), and one that cannot
; be deleted even then is listed in $Kept. The reboot flag is set only by a deletion put off to the restart.
!macro RemoveFile PATH
  ClearErrors
  Delete "${PATH}"
  ${If} ${Errors}
    SetRebootFlag false
    ClearErrors
    Delete /REBOOTOK "${PATH}"
    ${If} ${RebootFlag}
      StrCpy $AtRestart "$AtRestart$\r$\n${PATH}"
    ${Else}
      StrCpy $Kept "$Kept$\r$\n${PATH}"
    ${EndIf}
  ${EndIf}
  ${If} $AtRestart != ""
    SetRebootFlag true
  ${EndIf}
!macroend

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Kellin.dll" "${BINARIES}/Kellin.dll"
  System::Call '$PLUGINSDIR\Kellin.dll::Uninstall_Init(p $HWNDPARENT, w "$INSTDIR") i.r0 ?u'
  ; What the hook's messages could not reach (another user's session, another desktop) is ended too.
  Push $INSTDIR
  Push 5000
  Call un.EndProgramsInFolder
  StrCpy $R9 "$INSTDIR\Tolvek.exe"
  Call un.WaitUntilFileIsFree
  StrCpy $R9 "$INSTDIR\NimbraKB.exe"
  Call un.WaitUntilFileIsFree
  ; A replacement that an upgrade left for the restart would bring a program back into the removed folder.
  StrCpy $RestartFolder $INSTDIR
  Call un.WithdrawRestartOperations

  StrCpy $Kept ""
  StrCpy $AtRestart ""
  !insertmacro RemoveFile "$INSTDIR\Tolvek.exe"
  !insertmacro RemoveFile "$INSTDIR\NimbraKB.exe"
  !insertmacro RemoveFile "$INSTDIR\Kellin.dll"
  !insertmacro RemoveFile "$SMPROGRAMS\${PRODUCT}.lnk"
  ${If} $Kept != ""
    ; The uninstaller and its entry stay, so that the removal can be tried again.
    DetailPrint "These files could not be removed:$Kept"
    MessageBox MB_OK|MB_ICONSTOP "These files could not be removed (close the programs that use them and \
      run the removal again):$Kept" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  !insertmacro RemoveFile "$INSTDIR\Uninstall.exe"
  SetOutPath "$TEMP"
  RMDir /REBOOTOK "$INSTDIR"
  ${If} $AtRestart != ""
    DetailPrint "These files are removed when Windows restarts:$AtRestart"
    MessageBox MB_OK|MB_ICONINFORMATION "These files are in use; they are removed when Windows restarts:$AtRestart" /SD IDOK
    ; ERROR_SUCCESS_REBOOT_REQUIRED, the exit code by which installers tell that a restart finishes them.
    SetErrorLevel 3010
  ${EndIf}

  DeleteRegValue HKLM "${EMULATION_KEY}" "SerialPort"
  DeleteRegValue HKLM "${EMULATION_KEY}" "ProgramFolder"
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Nimbra"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  System::Call '$PLUGINSDIR\Kellin.dll::Uninstall_Exit(p $HWNDPARENT) i.r0 ?u'
  ; The hooks' start-at-event store, when nothing else is registered there any more.
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}\AppAtEvent\11"
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}\AppAtEvent"
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Nimbra"

  ; The uninstaller runs from a copy of itself in the temporary folder, which cannot delete itself and which
  ; NSIS leaves to be deleted at the restart: the copy stays in the temporary folder instead (which the
  ; system's clean-up empties), so that a removal asks for no restart of its own.
  ${If} $EXEDIR != $INSTDIR
    StrCpy $RestartFolder $EXEDIR
    Call un.WithdrawRestartOperations
  ${EndIf}
SectionEnd
