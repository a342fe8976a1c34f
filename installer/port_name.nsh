; The check of a serial port name, shared by the installer and the test of its table of names.
; "COM" (any case) and a number from 1 to 999 without leading zeros: sets $0 to 1 and $Port to the name in
; upper case when $Port is such a name, else $0 to 0. Characters are compared as strings: LogicLib's < and >
; compare numbers, which took "X" and "-" for digits.
!macro CheckPortName UN
Function ${UN}CheckPortName
  StrCpy $0 0
  StrLen $1 $Port
  ${If} $1 < 4
  ${OrIf} $1 > 6
    Return
  ${EndIf}
  StrCpy $2 $Port 3
  ${If} $2 != "COM"  ; StrCmp, which ignores case
    Return
  ${EndIf}
  StrCpy $3 3
  ${Do}
    StrCpy $2 $Port 1 $3
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    ; The digit's place in "0123456789", or the end when it is none.
    StrCpy $4 0
    ${Do}
      StrCpy $5 "0123456789" 1 $4
      ${If} $5 == ""
      ${OrIf} $5 == $2
        ${Break}
      ${EndIf}
      IntOp $4 $4 + 1
    ${Loop}
    ${If} $5 == ""
      Return
    ${EndIf}
    ${If} $3 == 3
    ${AndIf} $2 == "0"
      Return
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  StrCpy $2 $Port "" 3
  StrCpy $Port "COM$2"
  StrCpy $0 1
FunctionEnd
!macroend
