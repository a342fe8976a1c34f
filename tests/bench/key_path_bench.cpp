// Benchmarks of the key path: what decoding a byte costs, and how long a key takes, in virtual time, from
// its arrival on the port to its first effect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "keypath/key_decoder.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tools/keytrace/replay.h"

namespace {

// Ordinary typing: letters with make and break, a one-shot Shift, Caps Lock on and off, an Fn digit.
const std::vector<std::uint8_t> kTyping = {0x2A, 0xAA, 0x23, 0xA3, 0x12, 0x92, 0x26, 0xA6, 0x26, 0xA6, 0x18,
                                           0x98, 0x39, 0xB9, 0x3A, 0xBA, 0x11, 0x91, 0x18, 0x98, 0x13, 0x93,
                                           0x3A, 0xBA, 0x26, 0xA6, 0x20, 0xA0, 0x73, 0xF3, 0x10, 0x90};

void FreshKeyPath() {
  sim::Reset();
  ResetKeyState();
  InitKeyState();
}

void BM_LookupKeyMap(benchmark::State& state) {
  const std::uint32_t layers[] = {LAYER_PLAIN, LAYER_SHIFT, LAYER_FN, LAYER_FNLOCK, LAYER_CTRL};
  for (auto _ : state) {
    for (int b = 0; b < 256; ++b) {
      for (std::uint32_t layer : layers)
        benchmark::DoNotOptimize(LookupKeyMap(static_cast<std::uint8_t>(b), layer));
    }
  }
  state.SetItemsProcessed(state.iterations() * 256 * 5);
}
BENCHMARK(BM_LookupKeyMap);

// The decoder alone, per byte of ordinary typing.
void BM_DecodeKeyByte(benchmark::State& state) {
  FreshKeyPath();
  std::size_t i = 0;
  for (auto _ : state) {
    DecodeKeyByte(kTyping[i]);
    i = (i + 1) % kTyping.size();
  }
  state.SetItemsProcessed(state.iterations());
  sim::Shutdown();
}
BENCHMARK(BM_DecodeKeyByte);

// Per byte as the receive loop hands it over: the lock taken and released around the decoder (on the
// simulated handheld, where taking a lock is a scheduler call).
void BM_DecodeKeyByteLocked(benchmark::State& state) {
  FreshKeyPath();
  std::size_t i = 0;
  for (auto _ : state) {
    plat::EnterLock(&g_csKeyState);
    DecodeKeyByte(kTyping[i]);
    plat::LeaveLock(&g_csKeyState);
    i = (i + 1) % kTyping.size();
  }
  state.SetItemsProcessed(state.iterations());
  sim::Shutdown();
}
BENCHMARK(BM_DecodeKeyByteLocked);

// The time of the first trace line at or after `fromMs`, or -1.
long FirstEffectAt(const std::string& trace, long fromMs) {
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    long at = std::stol(line);
    if (at >= fromMs && line.find(" pulse") == std::string::npos) return at;
  }
  return -1;
}

void ReportSpread(benchmark::State& state, std::vector<long> latencies, const char* name) {
  std::sort(latencies.begin(), latencies.end());
  state.counters[std::string(name) + "_min_ms"] = static_cast<double>(latencies.front());
  state.counters[std::string(name) + "_median_ms"] = static_cast<double>(latencies[latencies.size() / 2]);
  state.counters[std::string(name) + "_max_ms"] = static_cast<double>(latencies.back());
}

// Virtual-time latency from a byte's arrival to its first injected effect, over every phase of the poll:
// the key arrives 1000 + k ms after the threads started, k = 0 .. phases-1. The design's bound is one poll
// period (6 ms).
void BM_FirstEffectLatency(benchmark::State& state) {
  const long phases = state.range(0);
  std::vector<long> latencies;
  for (auto _ : state) {
    latencies.clear();
    for (long k = 0; k < phases; ++k) {
      const long arrival = 1000 + k;
      keytrace::Script script;
      script.events.push_back(
          {static_cast<std::uint32_t>(arrival), keytrace::ScriptEvent::Kind::Send, {0x1E}, u""});
      script.events.push_back(
          {static_cast<std::uint32_t>(arrival + 60), keytrace::ScriptEvent::Kind::Send, {0x9E}, u""});
      script.runUntilMs = static_cast<std::uint32_t>(arrival + 100);
      long first = FirstEffectAt(keytrace::Replay(script, 1 + static_cast<std::uint64_t>(k)).trace, arrival);
      latencies.push_back(first < 0 ? 1000000 : first - arrival);
    }
  }
  ReportSpread(state, latencies, "latency");
  state.SetItemsProcessed(state.iterations() * phases);
}
BENCHMARK(BM_FirstEffectLatency)->Arg(60)->Unit(benchmark::kMillisecond);

// A key pressed while another one is held and repeating: from its make to its own first typing, over the
// phases of the repeat interval (150 ms, slices of 3 ms) and of the delay (250 ms, slices of 5 ms).
void BM_ReplacementLatency(benchmark::State& state) {
  const long offsets = state.range(0);
  std::vector<long> inDelay, inInterval;
  for (auto _ : state) {
    inDelay.clear();
    inInterval.clear();
    for (long k = 0; k < offsets; ++k) {
      for (int during = 0; during < 2; ++during) {
        // a is made at 21 and typed at 24; its delay runs to 274, its first interval to 424.
        const long bAt = (during == 0 ? 60 : 300) + k;
        keytrace::Script script;
        script.events.push_back({21, keytrace::ScriptEvent::Kind::Send, {0x1E}, u""});
        script.events.push_back(
            {static_cast<std::uint32_t>(bAt), keytrace::ScriptEvent::Kind::Send, {0x30}, u""});
        script.runUntilMs = static_cast<std::uint32_t>(bAt + 100);
        std::string trace = keytrace::Replay(script, 1).trace;
        // b's first effect is the first post of 0x62 at or after its make.
        std::istringstream lines(trace);
        std::string line;
        long first = -1;
        while (std::getline(lines, line)) {
          long at = std::stol(line);
          if (at >= bAt && line.find("post 42 80 1 62") != std::string::npos) {
            first = at;
            break;
          }
        }
        (during == 0 ? inDelay : inInterval).push_back(first < 0 ? 1000000 : first - bAt);
      }
    }
  }
  ReportSpread(state, inDelay, "in_delay");
  ReportSpread(state, inInterval, "in_interval");
}
BENCHMARK(BM_ReplacementLatency)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
