// The ring of owed first typings.
#include "keypath/owed_typings.h"

std::uint32_t g_nOwedTypingsDropped = 0;

namespace {

KeyAction g_owed[OWED_TYPINGS_CAPACITY];
std::uint32_t g_nOwedFirst = 0;  // index of the oldest
std::uint32_t g_nOwedCount = 0;
std::uint32_t g_bOwedRefusing = 0;  // the ring was full and has not been empty since

}  // namespace

bool OweAction(const KeyAction& action) {
  if (g_nOwedCount == 0) {
    g_bOwedRefusing = 0;
  }
  if (g_bOwedRefusing == 1 || g_nOwedCount == OWED_TYPINGS_CAPACITY) {
    g_bOwedRefusing = 1;
    ++g_nOwedTypingsDropped;
    return false;
  }
  g_owed[(g_nOwedFirst + g_nOwedCount) % OWED_TYPINGS_CAPACITY] = action;
  ++g_nOwedCount;
  return true;
}

bool TakeOwedTyping(KeyAction* action) {
  if (g_nOwedCount == 0) {
    return false;
  }
  *action = g_owed[g_nOwedFirst];
  g_nOwedFirst = (g_nOwedFirst + 1) % OWED_TYPINGS_CAPACITY;
  --g_nOwedCount;
  return true;
}

std::uint32_t OwedTypingCount() {
  return g_nOwedCount;
}

void ForgetOwedTypings() {
  g_nOwedFirst = 0;
  g_nOwedCount = 0;
  g_bOwedRefusing = 0;
  g_nOwedTypingsDropped = 0;
}
