// The desktop's session and power events as the driver and settings tests play them: one record for both
// kinds, so that a table of cases can list a lock, a switch of user and sleep side by side.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace desktop_events {

struct DesktopEvent {
  bool session;  // a session event, else a power event
  plat::WParam code;
};

inline constexpr DesktopEvent kLock{true, plat::SESSION_LOCK};
inline constexpr DesktopEvent kUnlock{true, plat::SESSION_UNLOCK};
inline constexpr DesktopEvent kConsoleOff{true, plat::SESSION_CONSOLE_DISCONNECT};
inline constexpr DesktopEvent kConsoleOn{true, plat::SESSION_CONSOLE_CONNECT};
inline constexpr DesktopEvent kRemoteOn{true, plat::SESSION_REMOTE_CONNECT};
inline constexpr DesktopEvent kRemoteOff{true, plat::SESSION_REMOTE_DISCONNECT};
inline constexpr DesktopEvent kLogon{true, plat::SESSION_LOGON};
inline constexpr DesktopEvent kSleep{false, plat::POWER_SUSPEND};
inline constexpr DesktopEvent kWake{false, plat::POWER_RESUME_AUTOMATIC};
inline constexpr DesktopEvent kWakeByUser{false, plat::POWER_RESUME_BY_USER};

// The system gives the event at virtual time `atMs`: to the watching windows, or to every top-level window.
inline void Send(const DesktopEvent& e, std::uint32_t atMs) {
  if (e.session) {
    sim::SessionEventAt(atMs, e.code);
  } else {
    sim::PowerEventAt(atMs, e.code);
  }
}

}  // namespace desktop_events
