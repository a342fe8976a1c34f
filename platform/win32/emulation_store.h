// Where the desktop stand-ins for the handheld's own services keep what they know. The tests read and
// set the same places, so they are named once, here.
//
//   HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation            value OemInfo (string): the device's OEM text
//   HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation\AppAtEvent\<event>   value <program path> (string, the
//                                                           path again): that program is to be started
//                                                           at that event (number in decimal, 11 = wake-up)
//   HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation            value SerialPort (string, "COMn", n 1 to 999):
//                                                           the desktop port behind "COM1:" (default COM1)
//   HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation            value ProgramFolder (string): the folder the
//                                                           installer put our programs in; "\Windows\NAME"
//                                                           names its file NAME (handheld_path.h)
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run  value <program path> (string, the
//                                                           quoted desktop path): started at every log-on of
//                                                           every user, the desktop's stand-in for the
//                                                           wake-up (11) of the one-user handheld
#pragma once

namespace win32 {

inline constexpr const wchar_t* kEmulationKey = L"Software\\Nimbra\\Emulation";
inline constexpr const wchar_t* kOemInfoValue = L"OemInfo";
inline constexpr const wchar_t* kAppAtEventKey = L"Software\\Nimbra\\Emulation\\AppAtEvent";
inline constexpr const wchar_t* kSerialPortValue = L"SerialPort";
inline constexpr const wchar_t* kProgramFolderValue = L"ProgramFolder";
inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace win32
