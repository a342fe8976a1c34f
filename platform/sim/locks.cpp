// Plain non-recursive locks. Every lock the simulator has seen stays in a registry across worlds, so that a
// new world can free locks held by threads of the old one (process-wide locks of the product outlive a test).
#include <cstring>
#include <map>

#include "platform/sim/world.h"

namespace sim::detail {

namespace {

// Keeps the owner and depth of every lock in a LockRec outside the lock itself, whose own bytes
// hold only a magic number and an id that leads to the record. EnterLock blocks until the record's
// owner is null, and LeaveLock clears the owner. The deadlock reports go from a blocked thread's
// waitingLock to that lock's owner, so they rely on the same records. Threads belong to the
// current world, but the registry belongs to the process.
constexpr std::uint64_t kLockMagic = 0x4B434F4C4D49534Eull;

struct LockStorage {
  std::uint64_t magic;
  std::uint64_t id;
};
static_assert(sizeof(LockStorage) <= sizeof(plat::Lock));

// The map is allocated once and never deleted, so locks used during static destruction still find
// their records.
std::map<std::uint64_t, std::unique_ptr<LockRec>>& Registry() {
  static auto* registry = new std::map<std::uint64_t, std::unique_ptr<LockRec>>();
  return *registry;
}
// Ids are not reused, so a leftover copy of a deleted lock cannot reach the record of a newer one.
std::uint64_t g_nextLockId = 1;

LockRec* Init(plat::Lock* lock) {
  LockStorage storage{kLockMagic, g_nextLockId++};
  std::memcpy(lock->opaque, &storage, sizeof storage);
  auto rec = std::make_unique<LockRec>();
  rec->id = storage.id;
  LockRec* raw = rec.get();
  Registry()[storage.id] = std::move(rec);
  return raw;
}

LockRec* Find(plat::Lock* lock) {
  if (!lock) return nullptr;
  LockStorage storage;
  std::memcpy(&storage, lock->opaque, sizeof storage);
  // Memory that never went through Init is told apart here by its magic, before its id is trusted
  // as a key.
  if (storage.magic != kLockMagic) return nullptr;
  auto it = Registry().find(storage.id);
  return it == Registry().end() ? nullptr : it->second.get();
}

LockRec* FindOrInit(plat::Lock* lock) {
  if (LockRec* rec = Find(lock)) return rec;
  AddError("a lock was used before InitLock");
  return Init(lock);
}

}  // namespace

int ReleaseLocksOf(Thread* t) {
  int n = 0;
  for (auto& [id, rec] : Registry()) {
    if (rec->owner == t) {
      rec->owner = nullptr;
      rec->depth = 0;
      ++n;
    }
  }
  return n;
}

bool HoldsAnyLock(const Thread* t) {
  for (auto& [id, rec] : Registry()) {
    if (rec->owner == t) return true;
  }
  return false;
}

// Only the owners are cleared. The records must stay, because locks that outlive a world still
// carry their ids.
void ResetLockOwners() {
  for (auto& [id, rec] : Registry()) {
    rec->owner = nullptr;
    rec->depth = 0;
  }
}

static std::string OwnerName(LockRec* lock) {
  return lock->owner ? lock->owner->name : std::string("nobody");
}

// Follows waitingLock and owner from each blocked thread. If A waits for B's lock and B for A's,
// the walk from A pushes B, then meets A again and reports both. Marking every member keeps the
// walk from B from reporting the same cycle again.
bool ReportLockCycles() {
  bool found = false;
  for (auto& t : W().threads) {
    if (t->state != ThreadState::Blocked || !t->waitingLock || t->deadlockReported) continue;
    std::vector<Thread*> chain{t.get()};
    Thread* cur = t.get();
    bool cycle = false;
    // The bound ends a walk that enters a cycle without its starting thread: with C waiting for A,
    // and A and B waiting for each other, C is never met again.
    for (std::size_t steps = 0; steps < W().threads.size(); ++steps) {
      LockRec* lock = cur->waitingLock;
      Thread* owner = lock ? lock->owner : nullptr;
      if (!owner || owner->state != ThreadState::Blocked) break;
      if (owner == t.get()) {
        cycle = true;
        break;
      }
      if (!owner->waitingLock) break;
      chain.push_back(owner);
      cur = owner;
    }
    if (!cycle) continue;
    std::string text = "deadlock:";
    for (Thread* member : chain) {
      text += " thread " + member->name + " waits for a lock held by thread " +
              OwnerName(member->waitingLock) + ";";
      member->deadlockReported = true;
    }
    text.pop_back();
    AddError(text);
    found = true;
  }
  return found;
}

bool ReportLockWaiters() {
  bool found = false;
  for (auto& t : W().threads) {
    if (t->state != ThreadState::Blocked || !t->waitingLock || t->deadlockReported) continue;
    // The test thread can still release what it holds once it has control back.
    if (t->waitingLock->owner && t->waitingLock->owner->isTest && !t->isTest) continue;
    AddError("deadlock: thread " + t->name + " waits for a lock held by thread " + OwnerName(t->waitingLock) +
             ", and nothing left can release it");
    t->deadlockReported = true;
    found = true;
  }
  return found;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

void InitLock(Lock* lock) {
  SwitchPoint();
  if (lock) Init(lock);
}

void EnterLock(Lock* lock) {
  SwitchPoint();
  LockRec* rec = FindOrInit(lock);
  Thread* self = Self();
  if (rec->owner == self) {
    AddError("thread " + self->name + " took a lock that it already holds");
    // The depth still counts, so two enters need two leaves before the owner is cleared.
    ++rec->depth;
    return;
  }
  if (rec->owner) {
    WakeReason why = Block([rec] { return rec->owner == nullptr; }, kNever, "a lock", rec);
    // A stuck wait returns without ownership, so a LeaveLock that follows is reported as well.
    if (why == WakeReason::Stuck) return;
  }
  rec->owner = self;
  rec->depth = 1;
}

void LeaveLock(Lock* lock) {
  LockRec* rec = FindOrInit(lock);
  Thread* self = Self();
  if (rec->owner != self) {
    AddError("thread " + self->name + " released a lock that it does not hold");
  } else if (--rec->depth == 0) {
    rec->owner = nullptr;
  }
  SwitchPoint();
}

void DeleteLock(Lock* lock) {
  SwitchPoint();
  LockRec* rec = Find(lock);
  if (!rec) return;
  if (rec->owner) AddError("a lock was deleted while thread " + rec->owner->name + " held it");
  Registry().erase(rec->id);
  // Wiping the magic makes a later EnterLock report use before InitLock.
  std::memset(lock->opaque, 0, sizeof lock->opaque);
}

}  // namespace plat

namespace sim {

using namespace detail;

bool LockHeld(plat::Lock* lock) {
  LockRec* rec = Find(lock);
  return rec && rec->owner != nullptr;
}

}  // namespace sim
