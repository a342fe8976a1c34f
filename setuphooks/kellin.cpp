#include "setuphooks/kellin.h"

namespace {

constexpr std::int32_t kGoOn = 0;

constexpr const plat::Char* kDriverProgram = u"\\Windows\\Tolvek.exe";
constexpr const plat::Char* kPackageRecordKey = u"\\SOFTWARE\\Apps\\Arvo Nimbra Keyboard Ver 1. 18";
constexpr const plat::Char* kSettingsProgramTitle = u"Arvo Nimbra Keyboard";
constexpr const plat::Char* kDriverTitle = u"Tolvek";
constexpr const plat::Char* kStartMenuShortcut = u"\\Windows\\Startmen\u00FC\\Arvo Nimbra Keyboard.lnk";

// A program that does not answer must not hold the removal: it gets this long to handle its destroy message.
constexpr std::uint32_t kEndWaitMs = 5000;

// Sends the destroy message, which each program takes as "end now", and returns once it has been handled or
// the wait has run out; a program that hung handles it when it answers again.
void EndProgramWithTitle(const plat::Char* title) {
  plat::Window window = plat::FindWindow(nullptr, title);
  if (window != plat::kNoWindow) {
    plat::LResult ignored = 0;
    plat::SendMessageWithTimeout(window, plat::MSG_DESTROY, 0, 0, kEndWaitMs, &ignored);
  }
}

}  // namespace

extern "C" {

std::int32_t SETUP_HOOK Install_Init(plat::Window, std::int32_t, std::int32_t, const plat::Char*) {
  return kGoOn;
}

// The driver is not started now: the system starts it at the next wake-up.
std::int32_t SETUP_HOOK Install_Exit(plat::Window, const plat::Char*, std::uint16_t, std::uint16_t,
                                     std::uint16_t, std::uint16_t, std::uint16_t) {
  plat::RunAppAtEvent(kDriverProgram, plat::NOTIFY_EVENT_WAKEUP);
  plat::RegDeleteKey(plat::RegRoot::LocalMachine, kPackageRecordKey);
  return kGoOn;
}

std::int32_t SETUP_HOOK Uninstall_Init(plat::Window, const plat::Char*) {
  EndProgramWithTitle(kSettingsProgramTitle);
  EndProgramWithTitle(kDriverTitle);
  plat::DeleteFile(kStartMenuShortcut);
  return kGoOn;
}

std::int32_t SETUP_HOOK Uninstall_Exit(plat::Window) {
  plat::RunAppAtEvent(kDriverProgram, plat::NOTIFY_EVENT_NONE);
  return kGoOn;
}

}  // extern "C"
