; The driver in the installation folder is started at every user's log-on: whoever may change that folder may
; run a program of theirs as each user who logs on. In the system's program folders the folder inherits
; permissions that keep users out; a folder chosen elsewhere (another drive, the root of C:) would inherit
; ones that often let every user write. It gets the program folders' own instead, in place of what it would
; inherit: the administrators own it, they and the system may change it, users may read and run.
;
; Only a folder of the installer's own gets them: a new one, one that holds nothing but files of this
; product (as a removal that waits for the restart leaves it), or the earlier installation's ($Previous). The permissions of a folder that holds other things (a drive's root, a folder of tools) are
; not the installer's to change, and the driver does not go there.
;
; SecureInstallFolder makes $INSTDIR if needed and sets them; $0 is 1 when the folder is one of the system's
; program folders' or has those permissions now, 0 when they could not be set (a file system without
; permissions, such as FAT), 2 when the folder holds other things. Changes $0 to $4.

; Owner Administrators; a protected list: SYSTEM and Administrators full control, Users read and execute
; (0x1200a9: FILE_GENERIC_READ|FILE_GENERIC_EXECUTE), for the folder, its subfolders and files.
!define PROGRAM_FOLDER_PERMISSIONS "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"

; $0: 1 when $INSTDIR is in the system's program folders, 0 when it is elsewhere and the installer's own, 2
; when it is elsewhere and holds other things. Changes $0 to $4.
Function CheckInstallFolder
  StrCpy $0 1
  StrLen $1 "$PROGRAMFILES64\"
  StrCpy $2 "$INSTDIR" $1
  StrLen $3 "$PROGRAMFILES32\"
  StrCpy $4 "$INSTDIR" $3
  ${If} $2 == "$PROGRAMFILES64\"
  ${OrIf} $4 == "$PROGRAMFILES32\"
    Return
  ${EndIf}
  StrCpy $0 2
  StrLen $1 "$INSTDIR"
  ${If} $1 <= 3  ; a drive's root
    Return
  ${EndIf}
  ${If} $INSTDIR != $Previous
    FindFirst $1 $2 "$INSTDIR\*.*"
    ${DoWhile} $2 != ""
      StrCpy $3 $2 2
      StrCpy $4 $2 "" -4
      ${If} $2 != "."
      ${AndIf} $2 != ".."
      ${AndIf} $2 != "Tolvek.exe"
      ${AndIf} $2 != "NimbraKB.exe"
      ${AndIf} $2 != "Kellin.dll"
      ${AndIf} $2 != "Uninstall.exe"
      ${AndIfNot} $3$4 == "ns.tmp"  ; a copy that was to replace one of them at a restart
        FindClose $1
        Return
      ${EndIf}
      FindNext $1 $2
    ${Loop}
    FindClose $1
  ${EndIf}
  StrCpy $0 0
FunctionEnd

Function SecureInstallFolder
  Call CheckInstallFolder
  ${If} $0 != 0
    Return
  ${EndIf}
  CreateDirectory "$INSTDIR"
  StrCpy $0 0
  ; SDDL_REVISION_1
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${PROGRAM_FOLDER_PERMISSIONS}", \
    i 1, *p .r1, p 0) i.r2'
  ${If} $2 == 0
    Return
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i.r2'
  System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r4, *i .r2) i.r2'
  ; SE_FILE_OBJECT; OWNER_|DACL_|PROTECTED_DACL_SECURITY_INFORMATION. The inheritable entries reach the files
  ; already in the folder too.
  System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000005, p r4, p 0, p r3, p 0) i.r2'
  ${If} $2 != 0
    ; An owner the installing account may not give: the permissions alone.
    System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000004, p 0, p 0, p r3, p 0) i.r2'
  ${EndIf}
  ${If} $2 == 0
    StrCpy $0 1
  ${EndIf}
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 == 1
    DetailPrint "The folder $INSTDIR has the permissions of the program folders"
  ${EndIf}
FunctionEnd
