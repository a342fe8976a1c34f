#include "driver/desktop_hold.h"

#include "driver/handover_watch.h"

std::atomic<std::uint32_t> g_nDesktopHolds{0};

void ResetDesktopHoldState() {
  g_nDesktopHolds = 0;
}

void SetDesktopHold(std::uint32_t hold, bool on) {
  const std::uint32_t before = on ? g_nDesktopHolds.fetch_or(hold) : g_nDesktopHolds.fetch_and(~hold);
  const bool changed = ((before & hold) != 0) != on;
  if (const plat::Handle wake = g_hWatchWake; changed && wake != 0) {
    plat::SetEvent(wake);
  }
}

void OnSessionChange(plat::WParam code) {
  if (const DesktopHoldChange change = SessionHoldChange(code); change.hold != 0) {
    SetDesktopHold(change.hold, change.on);
  }
}

void OnPowerChange(plat::WParam code) {
  if (const DesktopHoldChange change = PowerHoldChange(code); change.hold != 0) {
    SetDesktopHold(change.hold, change.on);
  }
}

void TakeSessionStateAtStart() {
  if (const std::uint32_t holds = DesktopHoldsAtStart(); holds != 0) {
    SetDesktopHold(holds, true);
  }
}
