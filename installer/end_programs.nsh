; Ends the driver and the settings program that run from a folder, in every user's session and on every
; desktop. The hook library's destroy message, which lets each end in order, reaches only the windows of the
; installer's own desktop: another signed-in user's programs (or a program that does not answer) are still
; running after it. Those are found by the file they run from, given until the grace runs out to end on their
; own, and then terminated: neither keeps anything unsaved (the settings program stores every change as it is
; made, the driver only reads), and the system frees what they hold, the port among it. One that cannot be
; ended keeps its file in use; the caller then replaces or removes that file at the restart and says so.
;
;   Push FOLDER, Push GRACE_MS, Call [un.]EndProgramsInFolder
; Changes $0 to $9.

!macro EndPrograms UN
; Administrators may open every process only with the debugging privilege enabled (it is theirs, but off):
; another user's processes grant them nothing otherwise.
Function ${UN}EnableDebugPrivilege
  System::Call 'kernel32::GetCurrentProcess() p.r0'
  ; TOKEN_ADJUST_PRIVILEGES|TOKEN_QUERY
  System::Call 'advapi32::OpenProcessToken(p r0, i 0x28, *p .r1) i.r2'
  ${If} $2 == 0
    Return
  ${EndIf}
  System::Call 'advapi32::LookupPrivilegeValueW(p 0, w "SeDebugPrivilege", *l .r3) i.r2'
  ${If} $2 != 0
    ; TOKEN_PRIVILEGES with one privilege, SE_PRIVILEGE_ENABLED
    System::Call '*(i 1, l r3, i 2) p.r4'
    System::Call 'advapi32::AdjustTokenPrivileges(p r1, i 0, p r4, i 0, p 0, p 0) i'
    System::Free $4
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r1)'
FunctionEnd

Function ${UN}EndProgramsInFolder
  Call ${UN}EnableDebugPrivilege
  Exch $1  ; grace in ms
  Exch
  Exch $2  ; folder
  ; A program started by its short (8.3) path is known by that path: both are compared in their long form.
  System::Call 'kernel32::GetLongPathNameW(w r2, w .r0, i ${NSIS_MAX_STRLEN}) i.r5'
  ${IfThen} $5 <> 0 ${|} StrCpy $2 $0 ${|}
  System::Call 'kernel32::GetTickCount() i.r9'
  ; TH32CS_SNAPPROCESS
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p.r3'
  ${If} $3 P= -1
    Goto done
  ${EndIf}
  ; PROCESSENTRY32W (568 bytes), its size in front
  System::Call '*(i 568, &l564) p.r4'
  System::Call 'kernel32::Process32FirstW(p r3, p r4) i.r0'
  ${DoWhile} $0 != 0
    ; th32ProcessID at 8, szExeFile at 44
    System::Call '*$4(i, i, i .r5, i, l, i, i, i, i, i, &w260 .r6)'
    ${If} $6 == "Tolvek.exe"
    ${OrIf} $6 == "NimbraKB.exe"
      ; PROCESS_QUERY_LIMITED_INFORMATION|PROCESS_TERMINATE|SYNCHRONIZE
      System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r5) p.r7'
      ${If} $7 P<> 0
        StrCpy $8 ${NSIS_MAX_STRLEN}
        System::Call 'kernel32::QueryFullProcessImageNameW(p r7, i 0, w .r6, *i r8) i.r0'
        ${IfThen} $0 == 0 ${|} StrCpy $6 "" ${|}
        System::Call 'kernel32::GetLongPathNameW(w r6, w .r0, i ${NSIS_MAX_STRLEN}) i.r8'
        ${IfThen} $8 <> 0 ${|} StrCpy $6 $0 ${|}
        ${If} $6 == "$2\Tolvek.exe"
        ${OrIf} $6 == "$2\NimbraKB.exe"
          System::Call 'kernel32::GetTickCount() i.r0'
          IntOp $0 $0 - $9
          IntOp $0 $1 - $0
          ${IfThen} $0 < 0 ${|} StrCpy $0 0 ${|}
          System::Call 'kernel32::WaitForSingleObject(p r7, i r0) i.r0'
          ${If} $0 != 0
            DetailPrint "Ending $6 (process $5)"
            System::Call 'kernel32::TerminateProcess(p r7, i 1) i'
            System::Call 'kernel32::WaitForSingleObject(p r7, i 5000) i'
          ${EndIf}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r7)'
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::Process32NextW(p r3, p r4) i.r0'
  ${Loop}
  System::Free $4
  System::Call 'kernel32::CloseHandle(p r3)'
done:
  Pop $2
  Pop $1
FunctionEnd
!macroend
