// Watching without polling: the registry's one-shot change notification on the watch event, and life
// objects, freed by their holder or by the system when the holder ends without letting go.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

constexpr const plat::Char* kWatchedKey = u"Software\\NimbraWatchTest";
constexpr const plat::Char* kLifeName = u"NimbraBackendTestLife";

void WriteByte(plat::RegKey key, std::uint8_t value) {
  CHECK(plat::RegWriteValue(key, u"Flag", plat::REG_TYPE_BINARY, &value, 1));
}

void AKeyChangeSetsTheWatchEventOncePerArming() {
  plat::RegKey key = 0;
  CHECK(plat::RegCreateKey(plat::RegRoot::CurrentUser, kWatchedKey, &key));
  const plat::Handle watch = plat::CreateWatchEvent();
  CHECK(watch != 0);

  CHECK(plat::ArmRegKeyChange(key, watch));
  CHECK(plat::WaitWatch(watch, 0, 0, 0) == plat::WATCH_TIMED_OUT);
  WriteByte(key, 1);
  CHECK(plat::WaitWatch(watch, 0, 0, 5000) == plat::WATCH_WOKEN);
  // One-shot: a change after the wake-up, before arming again, sets nothing.
  WriteByte(key, 0);
  CHECK(plat::WaitWatch(watch, 0, 0, 100) == plat::WATCH_TIMED_OUT);
  // Armed again, the next change wakes it again. (Whether the same data written again counts as a change
  // differs between the system and Wine: nothing relies on it.)
  CHECK(plat::ArmRegKeyChange(key, watch));
  WriteByte(key, 1);
  CHECK(plat::WaitWatch(watch, 0, 0, 5000) == plat::WATCH_WOKEN);
  // Another thread's set wakes the same wait.
  CHECK(plat::SetEvent(watch));
  CHECK(plat::WaitWatch(watch, 0, 0, 0) == plat::WATCH_WOKEN);

  plat::CloseHandle(watch);
  plat::RegCloseKey(key);
  CHECK(plat::RegDeleteKey(plat::RegRoot::CurrentUser, kWatchedKey));
}

// The holder, on a thread of its own: takes the object, says so, and ends when told, letting go or not.
plat::Handle g_taken = 0;
plat::Handle g_endHolder = 0;
volatile LONG g_releaseAtEnd = 0;

std::uint32_t HoldLife() {
  const plat::Handle life = plat::TakeLifeObject(kLifeName, 0);
  InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&g_taken), life);
  plat::WaitEvent(g_endHolder, 10000);
  if (g_releaseAtEnd != 0) plat::ReleaseLifeObject(life);
  return 0;  // without a release: the system frees the object as abandoned
}

void WatchAHolderEnd(bool releases) {
  g_taken = 0;
  g_releaseAtEnd = releases ? 1 : 0;
  g_endHolder = plat::CreateAutoResetEvent();
  CHECK(plat::OpenLifeObject(kLifeName) == 0);  // nobody made it yet
  const plat::Handle holder = plat::CreateThread(HoldLife);
  for (int i = 0; i < 500 && g_taken == 0; ++i) plat::Sleep(10);
  CHECK(g_taken != 0);

  const plat::Handle life = plat::OpenLifeObject(kLifeName);
  CHECK(life != 0);
  CHECK(plat::LifeObjectHeld(life));
  CHECK(plat::TakeLifeObject(kLifeName, 50) == 0);  // held by the other thread
  const plat::Handle watch = plat::CreateWatchEvent();
  CHECK(plat::WaitWatch(watch, 0, life, 50) == plat::WATCH_TIMED_OUT);

  plat::SetEvent(g_endHolder);
  CHECK(plat::WaitWatch(watch, 0, life, 5000) == plat::WATCH_LIFE_ENDED);
  CHECK(!plat::LifeObjectHeld(life));
  // The wait freed what it took: the next program gets the object at once.
  const plat::Handle next = plat::TakeLifeObject(kLifeName, 0);
  CHECK(next != 0);
  CHECK(plat::ReleaseLifeObject(next));

  WaitForSingleObject(reinterpret_cast<HANDLE>(holder), 5000);
  plat::CloseHandle(holder);
  plat::CloseHandle(watch);
  plat::CloseHandle(life);
  plat::CloseHandle(g_endHolder);
}

}  // namespace

void RunWatchingTests() {
  AKeyChangeSetsTheWatchEventOncePerArming();
  WatchAHolderEnd(/*releases=*/true);
  WatchAHolderEnd(/*releases=*/false);
}
