/*
 * Replays the simulator's records after a run and returns what it finds as text, so that a test
 * can compare with an empty string and show the problem on failure. Two checks walk the key
 * effects of the trace in order, and the third walks the threads ended from outside. Nothing is
 * kept between calls.
 */
#include "tests/support/sim_checks.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/sim/sim.h"

namespace sim_checks {

std::string UnbalancedKeys() {
  struct KeyRecord {
    bool down = false;
    int releasesWhileUp = 0;
  };
  std::map<std::uint32_t, KeyRecord> keys;
  for (const sim::Effect& effect : sim::Trace()) {
    if (effect.kind != sim::EffectKind::Key) {
      continue;
    }
    KeyRecord& key = keys[effect.vk];
    if (effect.flags == plat::KEYEVENT_DOWN) {
      key.down = true;
    } else {
      // Counts only releases of a key already up: down, up, up gives 1, and a lone up gives 1 too.
      key.releasesWhileUp += key.down ? 0 : 1;
      key.down = false;
    }
  }
  std::string problems;
  for (const auto& [vk, key] : keys) {
    if (key.down) {
      problems += "vk " + std::to_string(vk) + " held; ";
    }
    // One spare release is tolerated; the second is reported.
    if (key.releasesWhileUp > 1) {
      problems += "vk " + std::to_string(vk) + " released " + std::to_string(key.releasesWhileUp) +
                  " times while up; ";
    }
  }
  return problems;
}

std::string KeysLeftDown() {
  std::map<std::uint32_t, bool> down;
  for (const sim::Effect& effect : sim::Trace()) {
    if (effect.kind == sim::EffectKind::Key) {
      // The last event of a key decides, whatever came before it.
      down[effect.vk] = effect.flags == plat::KEYEVENT_DOWN;
    }
  }
  std::string held;
  for (const auto& [vk, isDown] : down) {
    if (isDown) {
      held += std::to_string(vk) + " ";
    }
  }
  return held;
}

std::string ThreadsEndedWithoutTheLock(const std::vector<plat::Handle>& threads) {
  std::string problems;
  for (const sim::ThreadEndFromOutside& end : sim::ThreadEndsFromOutside()) {
    const bool ours = std::find(threads.begin(), threads.end(), end.thread) != threads.end();
    // Ending a thread that had already finished can interrupt nothing, so it is passed over.
    if (ours && !end.alreadyEnded && !end.enderHeldALock) {
      problems += "thread " + std::to_string(end.thread) + " ended at " + std::to_string(end.atMs) +
                  " ms by a thread that held no lock; ";
    }
  }
  return problems;
}

}  // namespace sim_checks
