; What Windows does to files at the next restart: PendingFileRenameOperations under the Session Manager's key,
; a list of strings (REG_MULTI_SZ) in pairs: a file's NT path ("\??\C:\..."), then where it goes: an empty
; string to delete it, else the new path, after a "!" when it replaces a file that is there.
;
; WithdrawRestartOperations takes back every such operation on the folder $RestartFolder (the installation
; folder, as a rule) or on a file in it: a removal that left a file in use for the restart, followed by an installation before the
; restart, would otherwise lose the newly installed file (and the folder) at the restart; and an upgrade's
; replacement put off to the restart would bring a removed program back. A copy that was to replace a file
; is deleted with its operation. The caller then puts off what it cannot do now itself.
; Changes $0 to $9 and $R0 to $R8.

Var RestartFolder

!define SESSION_MANAGER_KEY "SYSTEM\CurrentControlSet\Control\Session Manager"
!define PENDING_RENAMES "PendingFileRenameOperations"

!macro RestartOperations UN
; The NT path on the stack (with or without the "!" of a replacement) is replaced by 1 when it names
; $RestartFolder or a file in it, else by 0.
Function ${UN}InRestartFolder
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $0 1
  ${If} $1 == "!"
    StrCpy $0 $0 "" 1
  ${EndIf}
  StrCpy $1 0
  StrLen $2 "\??\$RestartFolder\"
  StrCpy $2 $0 $2
  ${If} $2 == "\??\$RestartFolder\"  ; LogicLib's == ignores case, as the file system does
  ${OrIf} $0 == "\??\$RestartFolder"
    StrCpy $1 1
  ${EndIf}
  StrCpy $0 $1
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function ${UN}WithdrawRestartOperations
  ; HKEY_LOCAL_MACHINE; KEY_QUERY_VALUE|KEY_SET_VALUE
  System::Call 'advapi32::RegOpenKeyExW(p 0x80000002, w "${SESSION_MANAGER_KEY}", i 0, i 3, *p .r1) i.r0'
  ${If} $0 != 0
    Return
  ${EndIf}
  System::Call 'advapi32::RegQueryValueExW(p r1, w "${PENDING_RENAMES}", p 0, *i .r2, p 0, *i .r3) i.r0'
  ${If} $0 != 0
  ${OrIf} $2 != 7  ; REG_MULTI_SZ
    System::Call 'advapi32::RegCloseKey(p r1)'
    Return
  ${EndIf}
  ; Room for the closing empty strings should the stored list lack them; the buffers start zeroed.
  IntOp $3 $3 + 8
  System::Alloc $3
  Pop $4
  System::Alloc $3
  Pop $5
  System::Call 'advapi32::RegQueryValueExW(p r1, w "${PENDING_RENAMES}", p 0, p 0, p r4, *i r3 r6) i.r0'
  ${If} $0 != 0
    StrCpy $6 0
  ${EndIf}
  StrCpy $7 0  ; bytes read
  StrCpy $8 0  ; bytes kept
  StrCpy $9 0  ; operations withdrawn
  ${Do}
    IntOp $R0 $7 + 2
    ${IfThen} $R0 > $6 ${|} ${Break} ${|}
    IntPtrOp $R1 $4 + $7
    System::Call 'kernel32::lstrlenW(p R1) i.R2'
    ${IfThen} $R2 == 0 ${|} ${Break} ${|}
    IntOp $R3 $R2 + 1
    IntOp $R3 $R3 * 2
    IntPtrOp $R5 $R1 + $R3
    System::Call 'kernel32::lstrlenW(p R5) i.R6'
    IntOp $R6 $R6 + 1
    IntOp $R6 $R6 * 2
    IntOp $R7 $R3 + $R6  ; bytes of the pair
    System::Call 'kernel32::lstrcpynW(w .R0, p R1, i ${NSIS_MAX_STRLEN})'
    System::Call 'kernel32::lstrcpynW(w .R8, p R5, i ${NSIS_MAX_STRLEN})'
    Push $R0
    Call ${UN}InRestartFolder
    Pop $R2
    Push $R8
    Call ${UN}InRestartFolder
    Pop $R3
    ${If} $R2 == 1
    ${OrIf} $R3 == 1
      IntOp $9 $9 + 1
      DetailPrint "Withdrawn from the restart: $R0 $R8"
      ${If} $R8 != ""
      ${AndIf} $R2 == 1
        StrCpy $R0 $R0 "" 4  ; the copy that was to replace a file, without "\??\"
        Delete $R0
      ${EndIf}
    ${Else}
      IntPtrOp $R2 $5 + $8
      System::Call 'kernel32::RtlMoveMemory(p R2, p R1, i R7)'
      IntOp $8 $8 + $R7
    ${EndIf}
    IntOp $7 $7 + $R7
  ${Loop}
  ${If} $9 > 0
    ${If} $8 == 0
      System::Call 'advapi32::RegDeleteValueW(p r1, w "${PENDING_RENAMES}") i'
    ${Else}
      IntOp $8 $8 + 2  ; the closing empty string, zero already
      System::Call 'advapi32::RegSetValueExW(p r1, w "${PENDING_RENAMES}", i 0, i 7, p r5, i r8) i'
    ${EndIf}
  ${EndIf}
  System::Free $4
  System::Free $5
  System::Call 'advapi32::RegCloseKey(p r1)'
FunctionEnd
!macroend
