#include "tests/driver/driver_test_support.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "driver/driver_main.h"
#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "driver/resource_script.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"

void ResetDriverProcessState() {
  ResetKeyState();
  g_nRxByte = 0;
  g_hInst = 0;
  g_bAboutShown = false;
  g_dcbComPort = plat::LineSettings{};
  g_nErrorBoxesShown = 0;
  g_hWatchThread = 0;
}

void StartWorld(std::uint64_t seed, std::uint32_t switchPerMille, bool withPort) {
  sim::Options options;
  options.seed = seed;
  options.switchPerMille = switchPerMille;
  sim::Reset(options);
  ResetDriverProcessState();
  sim::RegisterResourceScript("Tolvek", kTolvekResourceScript);
  if (withPort) {
    sim::AddSerialPort(kPort);
  }
}

plat::Handle StartDriver() {
  return sim::StartProgram("Tolvek", ProgramMain);
}

plat::Window DriverWindow() {
  const std::u16string className = u"TOLVEK";
  const std::u16string title = u"Tolvek";
  return sim::FindAnyWindow(&className, &title);
}

bool KeyboardReleased() {
  return !sim::PortIsOpen(kPort) && g_hComPort == plat::kInvalidHandle && sim::ThreadEnded(g_hOutputThread) &&
         sim::ThreadEnded(g_hReaderThread) && sim::ThreadEnded(g_hWatchThread);
}

namespace {

bool IsLayer(std::uint32_t layer) {
  return layer == LAYER_PLAIN || layer == LAYER_FN || layer == LAYER_SHIFT || layer == LAYER_CTRL ||
         layer == LAYER_FNLOCK;
}

bool IsFlag(std::uint32_t flag) {
  return flag == 0 || flag == 1;
}

}  // namespace

std::string KeyStateProblems() {
  std::string problems;
  auto check = [&problems](bool ok, std::string_view what) {
    if (!ok) {
      problems += what;
      problems += "; ";
    }
  };
  check(IsLayer(g_nLayer), "g_nLayer is no layer code");
  check(g_nSavedLayer == LAYER_PLAIN || g_nSavedLayer == LAYER_SHIFT,
        "g_nSavedLayer neither plain nor shifted");
  check(IsFlag(g_bVkMode) && IsFlag(g_bFnLatched) && IsFlag(g_bFnDown) && IsFlag(g_bShiftDown) &&
            IsFlag(g_bShiftAlone) && IsFlag(g_bShiftArmed) && IsFlag(g_bShiftApplied) && IsFlag(g_bCtrlLayer),
        "a flag is neither 0 nor 1");
  check(g_bVkMode == 0 || g_nPendingChar == 255, "virtual-key mode without the pending marker 255");
  check(!sim::LockHeld(&g_csKeyState), "g_csKeyState is held");
  return problems;
}

std::string TypingBetween(std::uint32_t fromMs, std::uint32_t toMs) {
  std::vector<sim::Effect> typing;
  for (const sim::Effect& effect : sim::Trace()) {
    if (effect.atMs >= fromMs && effect.atMs < toMs &&
        (effect.kind == sim::EffectKind::Key || effect.kind == sim::EffectKind::Post)) {
      typing.push_back(effect);
    }
  }
  return sim::FormatTrace(typing);
}

std::string CaseName(const char* description) {
  std::string name;
  for (const char* p = description; *p != 0; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
  }
  return name;
}
