// Where the desktop stand-ins for the handheld's own services keep what they know. The tests read and
// set the same places, so they are named once, here.
//
//   HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation            value OemInfo (string): the device's OEM text
//   HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation\AppAtEvent\<event>   value <program path> (string, the
//                                                           path again): that program is to be started
//                                                           at that event (number in decimal, 11 = wake-up)
#pragma once

namespace win32 {

inline constexpr const wchar_t* kEmulationKey = L"Software\\Nimbra\\Emulation";
inline constexpr const wchar_t* kOemInfoValue = L"OemInfo";
inline constexpr const wchar_t* kAppAtEventKey = L"Software\\Nimbra\\Emulation\\AppAtEvent";

}  // namespace win32
