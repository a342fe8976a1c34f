#include "tests/settings/settings_test_support.h"

#include <algorithm>
#include <map>

#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "platform/framework/message_map.h"
#include "platform/framework/win_app.h"
#include "portsetup/com_port.h"
#include "settings/nimbra_kb_app.h"
#include "settings/prop_pge_config.h"
#include "settings/resource_ids.h"
#include "settings/resource_script.h"

void ResetSettingsProcessState() {
  ResetKeyState();
  ResetComPortState();
  ResetAppState();
  ResetConfigPageState();
}

namespace {
plat::Handle g_program = 0;  // the settings program that the test started last
}  // namespace

// Does nothing more than forget the handle when no program runs. Otherwise it clears message boxes
// first, since an open box keeps its caller waiting, then allows up to 3000 ms for a sheet to
// appear and as long again for the program to end.
void EndSettingsProgram() {
  if (g_program == 0 || sim::ProgramEnded(g_program)) {
    g_program = 0;
    return;
  }
  sim::SetAutoDismissMessageBoxes(true);
  while (sim::DismissMessageBox()) {
  }
  // Looks for the sheet's existence, not its visibility: after OK with the keyboard on, the sheet
  // is hidden but the program still runs.
  sim::RunUntilCondition([] { return SheetWindow() != plat::kNoWindow; }, sim::Now() + 3000);
  if (SheetWindow() != plat::kNoWindow) {
    plat::SendMessage(SheetWindow(), plat::MSG_DESTROY, 0, 0);
  }
  const plat::Handle program = g_program;
  sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, sim::Now() + 3000);
  g_program = 0;
}

void StartWorld(std::uint64_t seed, std::uint32_t switchPerMille) {
  // Must precede the reset, because ending the program still runs the old world.
  EndSettingsProgram();
  sim::Options options;
  options.seed = seed;
  options.switchPerMille = switchPerMille;
  options.testProgram = kProgram;
  sim::Reset(options);
  ResetSettingsProcessState();
  sim::RegisterResourceScript(kProgram, kNimbraKBResourceScript);
  sim::AddSerialPort(kPort);
}

plat::Handle StartSettingsProgram() {
  g_program = sim::StartProgram(kProgram, [](plat::Instance instance) {
    // The program's one application object, made as the program starts, like the global of the real build.
    CNimbraKBApp app;
    return ProgramMain(instance);
  });
  return g_program;
}

void StoreSettings(const StoredSettings& settings) {
  if (!settings.withKey) {
    return;
  }
  // Created even when no value follows, so a test can tell an empty key from a missing one.
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kSettingsKey);
  const std::pair<const char16_t*, std::optional<std::uint8_t>> values[] = {
      {u"InitedFlag", settings.inited}, {u"RegSoundFlag", settings.sound}, {u"RegREPReat", settings.repeat}};
  for (const auto& [name, value] : values) {
    if (value.has_value()) {
      sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, name, *value);
    }
  }
}

std::optional<std::uint8_t> StoredByte(const char16_t* key, const char16_t* name) {
  const sim::RegValue value = sim::RegGetValue(plat::RegRoot::CurrentUser, key, name);
  // A value of another type or length reads as absent, so nullopt alone does not prove that the
  // name is missing.
  if (!value.exists || value.type != plat::REG_TYPE_BINARY || value.data.size() != 1) {
    return std::nullopt;
  }
  return value.data[0];
}

std::optional<std::uint8_t> StoredSetting(const char16_t* name) {
  return StoredByte(kSettingsKey, name);
}

plat::Window SheetWindow() {
  // The main window has the same title, so the class is what tells the two apart.
  const std::u16string className = u"PropertySheet";
  const std::u16string title = kProductName;
  return sim::FindAnyWindow(&className, &title);
}

plat::Window MainWindow() {
  const std::u16string className = u"FrameworkFrame";
  const std::u16string title = kProductName;
  return sim::FindAnyWindow(&className, &title);
}

bool SheetShown() {
  const plat::Window sheet = SheetWindow();
  return sheet != plat::kNoWindow && sim::WindowVisible(sheet);
}

plat::Window SettingsPage() {
  const plat::Window sheet = SheetWindow();
  return sheet == plat::kNoWindow ? plat::kNoWindow : plat::PropertySheetGetPage(sheet, 0);
}

plat::Window CommandBar() {
  const plat::Window sheet = SheetWindow();
  return sheet == plat::kNoWindow ? plat::kNoWindow : plat::GetDlgItem(sheet, plat::COMMANDBAR_ID);
}

bool IsChecked(int id) {
  return sim::DialogItem(SettingsPage(), id).checked == plat::CHECK_SET;
}

bool IsEnabled(int id) {
  return sim::DialogItem(SettingsPage(), id).enabled;
}

std::u16string ItemText(int id) {
  return sim::DialogItem(SettingsPage(), id).text;
}

int TrackbarPosition() {
  return sim::DialogItem(SettingsPage(), IDC_REPEAT_RATE).position;
}

bool ClickCheckBox(int id) {
  return sim::ClickButton(SettingsPage(), id);
}

void ClickCheckBoxNoWait(int id) {
  const plat::Window page = SettingsPage();
  // An automatic check box toggles itself, then tells its page.
  plat::CheckDlgButton(page, id, IsChecked(id) ? plat::CHECK_CLEAR : plat::CHECK_SET);
  // Posted, so the call returns before the page handles the click and the test can meet a message
  // box the handler opens. The high 16 bits carry the notification, the low 16 the control's id.
  plat::PostMessage(page, plat::MSG_COMMAND, (NOTIFY_BUTTON_CLICKED << 16) | static_cast<std::uint32_t>(id),
                    static_cast<plat::LParam>(plat::GetDlgItem(page, id)));
}

bool MoveTrackbar(int position) {
  return sim::MoveTrackbar(plat::GetDlgItem(SettingsPage(), IDC_REPEAT_RATE), position);
}

void PressSheetButton(std::uint32_t command) {
  plat::PostMessage(SheetWindow(), plat::MSG_COMMAND, command, 0);
}

// The deadline is an absolute virtual time, such as sim::Now() + 500. The box stays open for the
// caller to dismiss.
std::u16string WaitForMessageBox(std::uint32_t deadlineMs) {
  if (!sim::RunUntilCondition([] { return !sim::OpenMessageBoxes().empty(); }, deadlineMs)) {
    return u"";
  }
  return sim::OpenMessageBoxes().front().text;
}

std::vector<sim::Effect> EffectsOf(sim::EffectKind kind, std::uint32_t fromMs) {
  std::vector<sim::Effect> found;
  for (const sim::Effect& effect : sim::Trace()) {
    // Inclusive: with fromMs 100, effects at 100 and 140 are kept and one at 99 is not.
    if (effect.kind == kind && effect.atMs >= fromMs) {
      found.push_back(effect);
    }
  }
  return found;
}

bool TypesOneA() {
  const std::uint32_t typeAt = sim::Now() + 10;
  sim::FeedBytes(kPort, typeAt, {kMakeA});
  sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
  sim::RunFor(150);
  const std::vector<sim::Effect> posts = EffectsOf(sim::EffectKind::Post, typeAt);
  return posts.size() == 2 && posts[0].ch == static_cast<std::uint32_t>(u'a');
}

bool ReaderRunning() {
  // An open port is not enough, as a test may hold it itself; the program's own handle must be
  // valid too.
  return sim::PortIsOpen(kPort) && g_hComPort != plat::kInvalidHandle && g_hReaderThread != 0 &&
         !sim::ThreadEnded(g_hReaderThread) && g_hOutputThread != 0 && !sim::ThreadEnded(g_hOutputThread);
}

// Takes handles saved before the stop. This is not the negation of ReaderRunning: with the port
// closed and one thread still alive, both are false.
bool ReaderStopped(plat::Handle readerThread, plat::Handle outputThread) {
  return !sim::PortIsOpen(kPort) && g_hComPort == plat::kInvalidHandle &&
         (readerThread == 0 || sim::ThreadEnded(readerThread)) &&
         (outputThread == 0 || sim::ThreadEnded(outputThread));
}

std::string SimErrors() {
  std::string all;
  for (const std::string& error : sim::Errors()) {
    all += error + "\n";
  }
  return all;
}
