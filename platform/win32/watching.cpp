// Watching without polling: a kernel event that the registry sets at a key's next change
// (RegNotifyChangeKeyValue, armed once per change), and life objects, which are named mutexes. The system
// frees a mutex whose owning thread ends without releasing it (WAIT_ABANDONED), also when its process is
// killed, so a waiter learns of the end of the holder however it came.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/thread_end.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

bool Acquired(DWORD result) {
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

DWORD Timeout(std::uint32_t ms) {
  return ms == kWaitForever ? INFINITE : static_cast<DWORD>(ms);
}

}  // namespace

// A kernel event, not the backend's own word event: the registry can only set the former.
Handle CreateWatchEvent() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event == nullptr ? 0 : win32::FromKernel(event);
}

// Asynchronous: the call returns at once, and the system sets the event at the next change of a value.
// Whether the same data written again counts differs (the system: yes; Wine: no), so the callers never
// rely on it. The thread that arms it waits on it too, so it outlives the notification, as the system
// requires.
bool ArmRegKeyChange(RegKey key, Handle watchEvent) {
  if (key == 0 || watchEvent == 0) return false;
  return RegNotifyChangeKeyValue(win32::Key(key), FALSE, REG_NOTIFY_CHANGE_LAST_SET,
                                 win32::Kernel(watchEvent), TRUE) == ERROR_SUCCESS;
}

// Created without an owner and then waited for: a program that finds the mutex freed an instant ago by
// its watcher (which takes and frees it to learn that it is free) still gets it.
Handle TakeLifeObject(const Char* name, std::uint32_t waitMs) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win32::Wide(name));
  if (mutex == nullptr) return 0;
  if (Acquired(win32::WaitForObjectOrEnd(mutex, Timeout(waitMs)))) return win32::FromKernel(mutex);
  ::CloseHandle(mutex);
  return 0;
}

bool ReleaseLifeObject(Handle life) {
  if (life == 0) return false;
  ReleaseMutex(win32::Kernel(life));
  return ::CloseHandle(win32::Kernel(life)) != FALSE;
}

// A mutex that exists but may not be opened was made by a program with more rights than the caller's (an
// elevated program's mutex grants its unelevated user nothing): there is no handle to wait on, and 0 says so;
// LifeObjectInUse counts such an object as in use, and the caller looks again now and then instead of
// waiting.
Handle OpenLifeObject(const Char* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, win32::Wide(name));
  return mutex == nullptr ? 0 : win32::FromKernel(mutex);
}

// Opened for nothing but to see that it exists, and closed at once: the object lives while a program has it
// open, and an open takes nothing.
bool LifeObjectInUse(const Char* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, win32::Wide(name));
  if (mutex == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  ::CloseHandle(mutex);
  return true;
}

// A free mutex is taken by the test and freed again at once.
bool LifeObjectHeld(Handle life) {
  if (life == 0) return false;
  if (!Acquired(WaitForSingleObject(win32::Kernel(life), 0))) return true;
  ReleaseMutex(win32::Kernel(life));
  return false;
}

// The thread's end request comes first, as at every blocking call of the backend (thread_end.h).
std::uint32_t WaitWatch(Handle watchEvent, Handle changeEvent, Handle life, std::uint32_t timeoutMs) {
  HANDLE objects[4];
  DWORD count = 0;
  const HANDLE end = win32::EndRequestEvent();
  if (end != nullptr) objects[count++] = end;
  const DWORD eventAt = count;
  objects[count++] = win32::Kernel(watchEvent);
  const DWORD changeAt = count;
  if (changeEvent != 0) objects[count++] = win32::Kernel(changeEvent);
  const DWORD lifeAt = count;
  if (life != 0) objects[count++] = win32::Kernel(life);

  // The lowest index of the objects that are signalled is reported: the watch event before the change event.
  const DWORD result = WaitForMultipleObjects(count, objects, FALSE, Timeout(timeoutMs));
  if (end != nullptr && result == WAIT_OBJECT_0) win32::LeaveForEnd();
  if (result == WAIT_OBJECT_0 + eventAt) return WATCH_WOKEN;
  if (changeEvent != 0 && result == WAIT_OBJECT_0 + changeAt) return WATCH_CHANGED;
  if (life != 0 && (result == WAIT_OBJECT_0 + lifeAt || result == WAIT_ABANDONED_0 + lifeAt)) {
    // Taken by this wait: freed at once, so that the next settings program can take it.
    ReleaseMutex(win32::Kernel(life));
    return WATCH_LIFE_ENDED;
  }
  return result == WAIT_TIMEOUT ? WATCH_TIMED_OUT : WATCH_FAILED;
}

}  // namespace plat
