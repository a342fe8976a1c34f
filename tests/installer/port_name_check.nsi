; PortNameCheck.exe /PORT=NAME: the installer's check of a port name alone, for the table test of names.
; Exit code 0 and the name as stored in port.txt beside it when the installer takes it, 2 when it refuses it.
;
;   makensis -DOUTFILE=<path> -DINSTALLER=<folder of NimbraSetup.nsi> port_name_check.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "${OUTFILE}"

!include LogicLib.nsh
!include FileFunc.nsh
!include "${INSTALLER}/port_name.nsh"

Var Port

!insertmacro CheckPortName ""

Function .onInit
  ${GetParameters} $R0
  ${GetOptions} $R0 "/PORT=" $Port
  Call CheckPortName
  ${If} $0 != 1
    SetErrorLevel 2
    Abort
  ${EndIf}
  FileOpen $1 "$EXEDIR\port.txt" w
  FileWrite $1 $Port
  FileClose $1
FunctionEnd

Section
SectionEnd
