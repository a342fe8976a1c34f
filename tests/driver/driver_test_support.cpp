/*
 * Sets up a simulated world, runs the driver in it as a program, and plays the settings program
 * that competes with it for the serial port. A test calls StartWorld first, because the driver's
 * globals outlive a simulated run, then StartDriver, and then polls the predicates here while the
 * simulation advances. The played settings program runs on its own simulated thread and takes its
 * orders from g_played, where the test queues commands and signals an event. Driver and played
 * program meet only through the port, the registry values and the life object.
 */
#include "tests/driver/driver_test_support.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <string_view>

#include "driver/desktop_hold.h"
#include "driver/driver_main.h"
#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "driver/keyboard_state_icon.h"
#include "driver/resource_script.h"
#include "driver/unreachable_window.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"
#include "portsetup/registry_keys.h"

void ResetDriverProcessState() {
  ResetKeyState();
  ResetComPortState();
  ResetDriverWindowState();
  ResetHandoverWatchState();
  ResetDesktopHoldState();
  ResetKeyboardStateIconState();
  ResetUnreachableWindowState();
}

// The sweeps call this once per seed and shut down only after the last one, so whatever the
// previous run left must be cleared here.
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

// Demands that nobody has the port open, so it suits tests in which no settings program opens it
// after the release.
bool KeyboardReleased() {
  return !sim::PortIsOpen(kPort) && g_hComPort == plat::kInvalidHandle && sim::ThreadEnded(g_hOutputThread) &&
         sim::ThreadEnded(g_hReaderThread) && !sim::LockHeld(&g_csKeyState);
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
  // Appends instead of stopping at the first failure, so one string reports every broken rule.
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
  // An implication: with g_bVkMode 0 any pending value passes, while g_bVkMode 1 with a pending
  // value of 0 is reported.
  check(g_bVkMode == 0 || g_nPendingChar == 255, "virtual-key mode without the pending marker 255");
  check(!sim::LockHeld(&g_csKeyState), "g_csKeyState is held");
  return problems;
}

std::string TypingBetween(std::uint32_t fromMs, std::uint32_t toMs) {
  std::vector<sim::Effect> typing;
  for (const sim::Effect& effect : sim::Trace()) {
    // The start is included and the end is not, so a caller passes releasedAt + 1 to leave out
    // what was typed in the millisecond of the release itself.
    if (effect.atMs >= fromMs && effect.atMs < toMs &&
        (effect.kind == sim::EffectKind::Key || effect.kind == sim::EffectKind::Post)) {
      typing.push_back(effect);
    }
  }
  return sim::FormatTrace(typing);
}

namespace {

struct PlayedSettings {
  plat::Handle wake = 0;
  std::deque<PlayedCommand> commands;
  plat::Handle port = plat::kInvalidHandle;
  bool busy = false;
  bool openFailed = false;
  bool types = false;
};
PlayedSettings g_played;

void WriteHandoverFlag(std::uint8_t value) {
  plat::RegKey key = 0;
  if (plat::RegCreateKey(plat::RegRoot::CurrentUser, REGKEY_HANDOVER, &key)) {
    // One byte of binary type matters: the driver reads a flag of four, two or no bytes as 0.
    plat::RegWriteValue(key, REGVAL_HANDOVER, plat::REG_TYPE_BINARY, &value, 1);
    plat::RegCloseKey(key);
  }
}

}  // namespace

namespace {

void WriteEnabled(std::uint8_t value) {
  plat::RegKey key = 0;
  if (plat::RegCreateKey(plat::RegRoot::CurrentUser, REGKEY_SETTINGS, &key)) {
    plat::RegWriteValue(key, REGVAL_ENABLED, plat::REG_TYPE_BINARY, &value, 1);
    plat::RegCloseKey(key);
  }
}

// As the Settings page does it: a port that a driver still holds is asked for again by raising the flag,
// for a bounded time.
// Its reader: every make that arrives is typed (a posted press), so the keys the user types while the
// settings program has the keyboard are not lost to it. Ends when the port is closed or goes away.
void TypeWhatArrived(plat::Handle port) {
  std::uint8_t b = 0;
  std::uint32_t read = 0;
  while (plat::ReadPort(port, &b, 1, &read) && read == 1) {
    // The top bit marks a break code: 0x1E is typed, its break 0x9E is skipped.
    if ((b & 0x80) == 0) {
      const std::uint32_t state = 0x80;
      const std::uint32_t ch = 'x';
      plat::PostKeyboardMessage(plat::kTargetSystemChooses, 'X', 0x80, 1, &state, &ch);
    }
  }
}

std::uint32_t PlayedReader() {
  // A copy of the handle, because ClosePlayedPort resets g_played.port while this thread may still
  // be waiting on it.
  const plat::Handle port = g_played.port;
  plat::SetCommEventMask(port, plat::COMM_EV_RXCHAR);
  std::uint32_t events = 0;
  while (plat::WaitCommEvent(port, &events)) {
    TypeWhatArrived(port);
  }
  return 0;
}

void OpenWithRetry() {
  g_played.openFailed = false;
  // Waits of 0, 100 and so on up to 3000 give at most 31 tries. The flag is raised only after a
  // failed one, so a port that is already free is taken without touching it.
  for (std::uint32_t waited = 0; waited <= kPlayedOpenRetryMs; waited += 100) {
    g_played.port = plat::OpenSerialPort(kPort);
    if (g_played.port != plat::kInvalidHandle) {
      if (g_played.types) {
        // The port must be stored before this, as the new thread picks it up from g_played when it
        // starts.
        plat::CreateThread(PlayedReader);
      }
      return;
    }
    WriteHandoverFlag(1);
    plat::Sleep(100);
  }
  // The page says "Unable to open the port" and shows the keyboard off; the stored setting stays.
  g_played.openFailed = true;
}

// What arrived before the click is typed first, as a reader that keeps up has typed it.
void ClosePlayedPort() {
  if (g_played.port != plat::kInvalidHandle) {
    if (g_played.types) {
      TypeWhatArrived(g_played.port);
    }
    plat::CloseHandle(g_played.port);
    // Marking it closed makes a second call harmless, as when ClearBox is followed by End.
    g_played.port = plat::kInvalidHandle;
  }
}

}  // namespace

plat::Handle StartPlayedSettings(std::uint32_t opensPortAfterMs, bool types) {
  g_played = PlayedSettings{};
  g_played.types = types;
  g_played.wake = plat::CreateAutoResetEvent();
  // Set before the program first runs, so a test that polls at once does not take it for idle.
  g_played.busy = true;
  return sim::StartProgram("NimbraKB", [opensPortAfterMs](plat::Instance) {
    // The life object comes before the flag, since the driver lowers a flag raised without a live
    // settings program and the raise would be lost.
    const plat::Handle life = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, 500);
    WriteHandoverFlag(1);
    if (life == 0) {
      // A second instance: it brings the first to the front and ends, leaving the flag to the first.
      plat::Sleep(100);
      return 0;
    }
    if (opensPortAfterMs != kNeverOpens) {
      plat::Sleep(opensPortAfterMs);
      OpenWithRetry();
    }
    g_played.busy = false;
    for (;;) {
      // The queue is checked before each wait because an auto-reset event keeps a single signal:
      // two commands queued before the program wakes set it once, yet both are worked through.
      while (g_played.commands.empty()) {
        plat::WaitEvent(g_played.wake, plat::kWaitForever);
      }
      const PlayedCommand command = g_played.commands.front();
      g_played.commands.pop_front();
      if (command == PlayedCommand::End) {
        break;
      }
      g_played.busy = true;
      if (command == PlayedCommand::ClearBox) {
        ClosePlayedPort();
        WriteEnabled(0);
      } else if (g_played.port == plat::kInvalidHandle) {
        // Reached only for a tick while the port is closed; with the port open a tick changes
        // nothing. The setting is stored first, so it stays 1 even if opening fails.
        WriteEnabled(1);
        OpenWithRetry();
      }
      g_played.busy = false;
    }
    // The port is closed before the flag goes down, so a driver woken by that change finds it
    // free. A killed program skips these steps and leaves the flag raised.
    ClosePlayedPort();
    WriteHandoverFlag(0);
    plat::ReleaseLifeObject(life);
    return 0;
  });
}

void TellPlayedSettings(PlayedCommand command) {
  // Queued before the signal, so the woken program finds the command.
  g_played.commands.push_back(command);
  plat::SetEvent(g_played.wake);
}

void EndPlayedSettings() {
  TellPlayedSettings(PlayedCommand::End);
}

bool PlayedSettingsOpenFailed() {
  return g_played.openFailed;
}

bool PlayedSettingsBusy() {
  // Commands still queued count too, so a test can wait on this directly after TellPlayedSettings,
  // before the program has run.
  return g_played.busy || !g_played.commands.empty();
}

bool PlayedSettingsHoldsPort() {
  return sim::SerialPortHolder(kPort) == "NimbraKB";
}

plat::Handle TakeLifeByTest() {
  const plat::Handle life = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, 0);
  WriteHandoverFlag(1);
  return life;
}

void HandBackByTest(plat::Handle life) {
  WriteHandoverFlag(0);
  plat::ReleaseLifeObject(life);
}

bool DriverReads() {
  return sim::SerialPortHolder(kPort) == "Tolvek" && g_hComPort != plat::kInvalidHandle &&
         !sim::ThreadEnded(g_hOutputThread) && !sim::ThreadEnded(g_hReaderThread);
}

std::string CaseName(const char* description) {
  std::string name;
  for (const char* p = description; *p != 0; ++p) {
    // The test framework accepts only letters, digits and underscores: "one byte 1" becomes
    // "one_byte_1". Descriptions differing only in punctuation would collide. The cast is needed
    // because isalnum is undefined for negative char values.
    name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
  }
  return name;
}
