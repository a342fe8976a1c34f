// Threads: entries without arguments, exit codes, and the cooperative end of thread_end.h.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/address_wait.h"
#include "platform/win32/thread_end.h"
#include "platform/win32/tls_slot.h"
#include "platform/win32/win32_cast.h"

namespace {

// One record per thread that CreateThread started. It lives while either side still needs it: the
// thread (until it ends) and the caller's handle (until plat::CloseHandle). The list and the counts are
// guarded by g_threadsLock; the end event and the entry never change after the start.
struct ThreadRecord {
  ThreadRecord* next;
  HANDLE thread;  // the caller's handle, nullptr once forgotten
  HANDLE endEvent;
  plat::ThreadEntry entry;
  DWORD exitCode;
  volatile LONG endRequested;  // also read by the thread itself without the lock
  void* volatile waitingOn;    // the word the thread waits on now (WaitForWordOrEnd), or nullptr
  int owners;
};

SRWLOCK g_threadsLock = SRWLOCK_INIT;
ThreadRecord* g_threads = nullptr;
win32::TlsSlot g_slot;

ThreadRecord* CurrentRecord() {
  return g_slot.index == TLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadRecord*>(TlsGetValue(g_slot.index));
}

// Drops one owner; the last one frees the record. Caller holds g_threadsLock exclusively.
void DropOwnerLocked(ThreadRecord* record) {
  if (--record->owners > 0) return;
  ::CloseHandle(record->endEvent);
  HeapFree(GetProcessHeap(), 0, record);
}

void Unlink(ThreadRecord* record) {
  for (ThreadRecord** at = &g_threads; *at != nullptr; at = &(*at)->next) {
    if (*at == record) {
      *at = record->next;
      return;
    }
  }
}

// The thread's own side, on every way out: returned, plat::ExitThread, ended on request.
void ThreadLeaves() {
  ThreadRecord* record = CurrentRecord();
  if (record == nullptr) return;
  TlsSetValue(g_slot.index, nullptr);
  AcquireSRWLockExclusive(&g_threadsLock);
  DropOwnerLocked(record);
  ReleaseSRWLockExclusive(&g_threadsLock);
}

DWORD WINAPI RunThreadEntry(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  TlsSetValue(g_slot.index, record);
  const DWORD code = record->entry();
  ThreadLeaves();
  return code;
}

}  // namespace

namespace win32 {

HANDLE EndRequestEvent() {
  ThreadRecord* record = CurrentRecord();
  return record == nullptr ? nullptr : record->endEvent;
}

void LeaveIfEndRequested() {
  const ThreadRecord* record = CurrentRecord();
  if (record != nullptr && record->endRequested != 0) LeaveForEnd();
}

void LeaveForEnd() {
  ThreadRecord* record = CurrentRecord();
  AcquireSRWLockShared(&g_threadsLock);
  const DWORD code = record == nullptr ? 0 : record->exitCode;
  ReleaseSRWLockShared(&g_threadsLock);
  ThreadLeaves();
  ::ExitThread(code);
}

// The thread notes the word before it looks at its end request, and the ender sets the request before it
// looks at the note: so either the thread sees the request, or the ender sees the note and changes the word,
// which ends the wait or keeps it from starting.
bool WaitForWordOrEnd(volatile LONG* word, LONG seen, DWORD ms) {
  ThreadRecord* record = CurrentRecord();
  if (record != nullptr) {
    InterlockedExchangePointer(&record->waitingOn, const_cast<LONG*>(word));
    if (record->endRequested != 0) LeaveForEnd();
  }
  const bool woken = address_wait::Wait(word, seen, ms);
  if (record != nullptr) {
    InterlockedExchangePointer(&record->waitingOn, nullptr);
    if (record->endRequested != 0) LeaveForEnd();
  }
  return woken;
}

DWORD WaitForObjectOrEnd(HANDLE object, DWORD ms) {
  const HANDLE end = EndRequestEvent();
  if (end == nullptr) {
    if (object != nullptr) return WaitForSingleObject(object, ms);
    ::Sleep(ms);
    return WAIT_TIMEOUT;
  }
  // The end event comes first: when both are set, the end wins, and the object is left as it was (an
  // auto-reset event keeps its signal for the next waiter).
  const HANDLE objects[2] = {end, object};
  const DWORD result = WaitForMultipleObjects(object == nullptr ? 1 : 2, objects, FALSE, ms);
  if (result == WAIT_OBJECT_0) LeaveForEnd();
  if (result == WAIT_OBJECT_0 + 1) return WAIT_OBJECT_0;
  if (result == WAIT_ABANDONED_0 + 1) return WAIT_ABANDONED;
  return result;
}

void ForgetThread(HANDLE handle) {
  AcquireSRWLockExclusive(&g_threadsLock);
  for (ThreadRecord* record = g_threads; record != nullptr; record = record->next) {
    if (record->thread == handle) {
      Unlink(record);
      record->thread = nullptr;
      DropOwnerLocked(record);
      break;
    }
  }
  ReleaseSRWLockExclusive(&g_threadsLock);
}

}  // namespace win32

namespace plat {

Handle CreateThread(ThreadEntry entry) {
  if (entry == nullptr || !g_slot.Ready()) return 0;
  auto* record =
      static_cast<ThreadRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadRecord)));
  if (record == nullptr) return 0;
  record->endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  record->entry = entry;
  record->owners = 2;
  // Started suspended, so that the record is listed before anyone can ask for the thread's end.
  HANDLE thread = record->endEvent == nullptr
                      ? nullptr
                      : ::CreateThread(nullptr, 0, RunThreadEntry, record, CREATE_SUSPENDED, nullptr);
  if (thread == nullptr) {
    if (record->endEvent != nullptr) ::CloseHandle(record->endEvent);
    HeapFree(GetProcessHeap(), 0, record);
    return 0;
  }
  record->thread = thread;
  AcquireSRWLockExclusive(&g_threadsLock);
  record->next = g_threads;
  g_threads = record;
  ReleaseSRWLockExclusive(&g_threadsLock);
  ResumeThread(thread);
  return win32::FromKernel(thread);
}

// The end is asked for and then waited for, a bounded while; false tells the caller that the thread still
// runs, so that it lifts and closes nothing under it. A thread that has ended keeps the exit code it ended
// with; only a thread that this backend started can be ended.
bool TerminateThread(Handle thread, std::uint32_t exitCode) {
  constexpr DWORD kEndWaitMs = 2000;
  if (thread == 0 || thread == kInvalidHandle) return false;
  HANDLE system = win32::Kernel(thread);
  if (WaitForSingleObject(system, 0) == WAIT_OBJECT_0) return true;
  bool known = false;
  AcquireSRWLockExclusive(&g_threadsLock);
  for (ThreadRecord* record = g_threads; record != nullptr; record = record->next) {
    if (record->thread != system) continue;
    known = true;
    if (record->endRequested == 0) {
      record->exitCode = exitCode;
      InterlockedExchange(&record->endRequested, 1);
      ::SetEvent(record->endEvent);
      if (win32::address_wait::Available()) {
        win32::address_wait::WakeAll(&record->endRequested);  // a long plat::Sleep
        // A wait on a word (an automatic-reset event of this backend): its word gains 2, which leaves the
        // event's own bit as it is.
        auto* word = static_cast<volatile LONG*>(
            InterlockedCompareExchangePointer(&record->waitingOn, nullptr, nullptr));
        if (word != nullptr) {
          InterlockedExchangeAdd(word, 2);
          win32::address_wait::WakeAll(word);
        }
      }
    }
    break;
  }
  ReleaseSRWLockExclusive(&g_threadsLock);
  if (!known) return false;
  if (GetThreadId(system) == GetCurrentThreadId()) win32::LeaveForEnd();
  // The workers never wait on this thread's window (the title read does not send it a message), so a plain
  // bounded wait: handling sent messages here would run another program's messages, the removal's own
  // destroy among them, in the middle of this end.
  return WaitForSingleObject(system, kEndWaitMs) == WAIT_OBJECT_0;
}

void ExitThread(std::uint32_t exitCode) {
  ThreadLeaves();
  ::ExitThread(exitCode);
}

// A long sleep waits on the end request, so that an end ends it at once: on the request's word where the
// system has waits on words, otherwise on the end event. A short one (the output thread's
// poll and wait slices, a few ms each) is a plain sleep with the end taken before and after it: Wine times
// a wait on an object in its server, which makes a 3 ms wait last about 6 ms and would stretch the
// typematic delay and interval to twice their length, while a plain sleep keeps its time. Such a sleep
// delays an end by at most its own length.
// The request is read from the thread's own record, not from its event: no call into the system per poll.
void Sleep(std::uint32_t ms) {
  constexpr std::uint32_t kShortSleepMs = 20;
  ThreadRecord* record = CurrentRecord();
  if (record == nullptr) {
    ::Sleep(ms);
    return;
  }
  if (ms > kShortSleepMs) {
    if (!win32::address_wait::Available()) {
      win32::WaitForObjectOrEnd(nullptr, ms);
      return;
    }
    // On the end request itself: the ender changes it and wakes the sleeper, with no call into the system
    // here beyond the wait.
    const std::uint64_t start = GetMonotonicMs();
    for (;;) {
      if (record->endRequested != 0) win32::LeaveForEnd();
      const DWORD left = win32::address_wait::TimeLeft(start, ms);
      if (left == 0 || !win32::address_wait::Wait(&record->endRequested, 0, left))
        return;  // its time is over
    }
  }
  if (record->endRequested != 0) win32::LeaveForEnd();
  ::Sleep(ms);
  if (record->endRequested != 0) win32::LeaveForEnd();
}

std::uint32_t GetTickCount() {
  return ::GetTickCount();
}

}  // namespace plat
