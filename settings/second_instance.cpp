#include "settings/second_instance.h"

#include "platform/platform.h"
#include "portsetup/registry_keys.h"
#include "settings/resource_ids.h"

namespace {

constexpr const plat::Char* kProgramName = u"NimbraKB";
constexpr int kTextChars = 64;
// A running program answers at once; one that hangs must not hold this start for long.
constexpr std::uint32_t kAnswerWaitMs = 2000;
// A first instance has its window about a second after its start; one that has none after this is not waited
// for any longer.
constexpr std::uint32_t kFirstWindowWaitMs = 2000;
constexpr std::uint32_t kLookAgainMs = 100;

bool SameName(const plat::Char* a, const plat::Char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const plat::Char lowerA = (*a >= u'A' && *a <= u'Z') ? static_cast<plat::Char>(*a + 32) : *a;
    const plat::Char lowerB = (*b >= u'A' && *b <= u'Z') ? static_cast<plat::Char>(*b + 32) : *b;
    if (lowerA != lowerB) {
      return false;
    }
  }
  return *a == *b;
}

// Another program's window may carry the same title (the install folder's, on the desktop).
bool OwnedByThisProgram(plat::Window window) {
  plat::Char name[kTextChars] = {};
  return plat::GetWindowProgramName(window, name, kTextChars) > 0 && SameName(name, kProgramName);
}

// Looked at without taking it: a look that took it for an instant could make another start's take fail.
bool LifeObjectHeldByAnother() {
  return plat::LifeObjectInUse(LIFE_SETTINGS_PROGRAM);
}

}  // namespace

bool BringRunningInstanceForward() {
  plat::Char title[kTextChars] = {};
  if (plat::LoadStringResource(plat::GetModuleInstance(), IDS_PRODUCT_NAME, title, kTextChars) == 0) {
    return false;
  }
  // No window of this program exists yet in this start, so every one found belongs to the running one: its
  // sheet and its main window carry the title.
  plat::Window found = plat::kNoWindow;
  bool busy = false;
  for (plat::Window window = plat::FindWindowAfter(plat::kNoWindow, nullptr, title);
       window != plat::kNoWindow; window = plat::FindWindowAfter(window, nullptr, title)) {
    if (!OwnedByThisProgram(window)) {
      continue;
    }
    if (found == plat::kNoWindow) {
      found = window;
      // The program that the user has just started may hand the foreground on; the running one may not take
      // it unless given it. It takes it when it shows its sheet, however late that is.
      plat::AllowForegroundOf(window);
    }
    if (busy) {
      plat::PostMessage(window, WM_SHOW_SETTINGS, 0, 0);
      continue;
    }
    plat::LResult answer = 0;
    if (plat::SendMessageWithTimeout(window, WM_SHOW_SETTINGS, 0, 0, kAnswerWaitMs, &answer)) {
      if (answer == 1) {
        found = window;
        break;
      }
      continue;
    }
    // No answer in time: the running program is busy (the OK that hides it can take seconds on a desktop) or
    // hangs. A sent message that it did not take in time may be withdrawn; a posted one waits in its queue
    // until it gets there. Its windows all answer on one thread, so none of them is waited for again.
    busy = true;
    plat::PostMessage(window, WM_SHOW_SETTINGS, 0, 0);
  }
  if (found == plat::kNoWindow) {
    return false;
  }
  plat::BringWindowToFront(found);
  return true;
}

// No system call tells of a window's creation: the wait looks for it a few times a second, for a bounded
// time, while the wait for the object itself returns as soon as the other instance ends.
plat::Handle TakeLifeObjectAfterFirstInstance(bool* secondInstance) {
  *secondInstance = false;
  const std::uint32_t startedAt = plat::GetTickCount();
  for (;;) {
    if (!LifeObjectHeldByAnother()) {
      // A short wait: a driver's watcher that waits on the object takes it for an instant when it is freed.
      return plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, kLookAgainMs);
    }
    if (BringRunningInstanceForward() || plat::GetTickCount() - startedAt >= kFirstWindowWaitMs) {
      *secondInstance = true;
      return 0;
    }
    if (const plat::Handle life = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, kLookAgainMs); life != 0) {
      return life;
    }
  }
}
