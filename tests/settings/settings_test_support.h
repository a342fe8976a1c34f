// A fresh simulated handheld for each test of the settings program, with the program's process-wide
// variables back at their start values, and the user's side of the program: its windows, its controls,
// clicks, the trackbar, OK, and what the registry holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_checks.h"

inline constexpr const char16_t* kPort = u"COM1:";
inline constexpr const char16_t* kSettingsKey = u"Software\\KBAppFlag";
inline constexpr const char16_t* kHandoverKey = u"Software\\ZelqAppFlag";
inline constexpr const char16_t* kProductName = u"Arvo Nimbra Keyboard";
inline constexpr const char* kProgram = "NimbraKB";

inline constexpr std::uint8_t kMakeA = 0x1E;
inline constexpr std::uint8_t kBreakA = 0x9E;

// Every g_ variable of the settings program and of the key path it runs back to its value at process start.
void ResetSettingsProcessState();

// Ends the last program, then resets the world with that seed: the program's resources registered, "COM1:"
// present, the process state reset, message boxes left for the test to dismiss.
void StartWorld(std::uint64_t seed = 1, std::uint32_t switchPerMille = 200);

// Starts the settings program: its application object is made as the program starts, then it runs.
plat::Handle StartSettingsProgram();
// Ends the program that StartSettingsProgram started, if it still runs, the way the uninstall hook does (the
// destroy message to its sheet), so that it cleans up after itself before the world goes away.
void EndSettingsProgram();

// The stored settings: std::nullopt leaves a value out. `withKey` false: no "Software\KBAppFlag" at all.
struct StoredSettings {
  bool withKey = true;
  std::optional<std::uint8_t> inited;
  std::optional<std::uint8_t> sound;
  std::optional<std::uint8_t> repeat;
};
void StoreSettings(const StoredSettings& settings);
// A one-byte binary value under HKEY_CURRENT_USER; std::nullopt when missing or of another form.
std::optional<std::uint8_t> StoredByte(const char16_t* key, const char16_t* name);
std::optional<std::uint8_t> StoredSetting(const char16_t* name);

// The program's windows (kNoWindow when not there). Conditions given to sim::RunUntilCondition may use
// SheetWindow, MainWindow and SheetShown only: the others are platform calls, which a condition must not
// make.
plat::Window SheetWindow();
plat::Window MainWindow();
plat::Window SettingsPage();
plat::Window CommandBar();
bool SheetShown();

// The Settings page's controls, as the user sees them.
bool IsChecked(int id);
bool IsEnabled(int id);
std::u16string ItemText(int id);
int TrackbarPosition();

// What the user does: a click on a check box (it toggles and tells the page), dragging the trackbar (both
// false when the control is disabled), the OK and Cancel buttons of the sheet.
bool ClickCheckBox(int id);
// The same click without waiting for the page to handle it: for a click that shows a message box, which
// blocks the page until the test dismisses it.
void ClickCheckBoxNoWait(int id);
bool MoveTrackbar(int position);
void PressSheetButton(std::uint32_t command);

// Runs until a message box is open (or the deadline); its text, or "" when none opened.
std::u16string WaitForMessageBox(std::uint32_t deadlineMs);

// The effects of one kind in the trace, from a virtual time on.
std::vector<sim::Effect> EffectsOf(sim::EffectKind kind, std::uint32_t fromMs = 0);

// 'a' pressed and released 40 ms later: true when it is typed exactly once, within 150 ms.
bool TypesOneA();

// The embedded reader runs: the port is open and held in g_hComPort, and both threads live.
bool ReaderRunning();
// The embedded reader is stopped: the port is closed, g_hComPort is -1, and both threads of the last run
// (if any) have ended.
bool ReaderStopped(plat::Handle readerThread, plat::Handle outputThread);

// Everything the simulator found wrong (sim::Errors), one a line; empty when all went well.
std::string SimErrors();

using sim_checks::UnbalancedKeys;

using sim_checks::ThreadsEndedWithoutTheLock;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWorld(); }
  void TearDown() override {
    EndSettingsProgram();
    sim::Shutdown();
  }
};
