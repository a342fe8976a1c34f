// The trace: every effect on the outside world, in order, with its virtual time; and the replay tool's line
// format for the kinds that format knows.
#include <cinttypes>
#include <cstdio>

#include "platform/sim/world.h"

namespace sim::detail {

Effect& Record(EffectKind kind) {
  World& w = W();
  Effect e;
  e.atMs = static_cast<std::uint32_t>(w.now);
  e.kind = kind;
  e.underLock = HoldsAnyLock(Self());
  e.thread = Self()->handle;
  const Program* program = ProgramOf(Self());
  e.program = program != nullptr ? program->handle : 0;
  w.trace.push_back(std::move(e));
  return w.trace.back();
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;
using sim::EffectKind;

void InjectKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uintptr_t extraInfo) {
  SwitchPoint();
  (void)scan;
  (void)extraInfo;
  sim::Effect& e = Record(EffectKind::Key);
  e.vk = vk;
  e.flags = flags;
}

void PostKeyboardMessage(Window target, std::uint32_t vk, std::uint32_t keyState, std::uint32_t count,
                         const std::uint32_t* keyStates, const std::uint32_t* chars) {
  SwitchPoint();
  sim::Effect& e = Record(EffectKind::Post);
  e.target = target;
  e.vk = vk;
  e.flags = keyState;
  e.count = count;
  e.ch = (count > 0 && chars) ? chars[0] : 0;
  e.charKeyState = (count > 0 && keyStates) ? keyStates[0] : 0;
}

void SynthesizeMouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                          std::uintptr_t extraInfo) {
  SwitchPoint();
  (void)data;
  (void)extraInfo;
  sim::Effect& e = Record(EffectKind::Mouse);
  e.flags = flags;
  e.dx = dx;
  e.dy = dy;
}

void ResetIdleTimer() {
  SwitchPoint();
  Record(EffectKind::IdleReset);
}

void ShowInputPanel(std::uint32_t show) {
  SwitchPoint();
  Record(EffectKind::InputPanel).flags = show;
}

bool EnableHardwareKeyboard(std::uint32_t enable) {
  SwitchPoint();
  Record(EffectKind::HardwareKeyboard).flags = enable;
  return true;
}

void PlaySystemSound(std::uint32_t type) {
  SwitchPoint();
  Record(EffectKind::Sound).flags = type;
}

}  // namespace plat

namespace sim {

using namespace detail;

const std::vector<Effect>& Trace() {
  return W().trace;
}

void ClearTrace() {
  W().trace.clear();
}

std::string FormatTrace(const std::vector<Effect>& effects) {
  std::string out;
  char line[160];
  for (const Effect& e : effects) {
    switch (e.kind) {
      case EffectKind::Key:
        std::snprintf(line, sizeof line, "%" PRIu32 " key %02" PRIx32 " %s\n", e.atMs, e.vk,
                      (e.flags & plat::KEYEVENT_UP) ? "up" : "down");
        break;
      case EffectKind::Post:
        std::snprintf(line, sizeof line,
                      "%" PRIu32 " post %02" PRIx32 " %" PRIx32 " %" PRIu32 " %" PRIx32 "\n", e.atMs, e.vk,
                      e.flags, e.count, e.ch);
        break;
      case EffectKind::Mouse:
        std::snprintf(line, sizeof line, "%" PRIu32 " mouse %" PRIx32 " %" PRId32 " %" PRId32 "\n", e.atMs,
                      e.flags, e.dx, e.dy);
        break;
      case EffectKind::Pulse:
        std::snprintf(line, sizeof line, "%" PRIu32 " pulse\n", e.atMs);
        break;
      case EffectKind::Sound:
        std::snprintf(line, sizeof line, "%" PRIu32 " sound %" PRIx32 "\n", e.atMs, e.flags);
        break;
      case EffectKind::IconTip:
        std::snprintf(line, sizeof line, "%" PRIu32 " icon \"%s\"\n", e.atMs, Narrow(e.text).c_str());
        break;
      default:
        continue;
    }
    out += line;
  }
  return out;
}

}  // namespace sim
