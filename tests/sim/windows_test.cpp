// Windows and messages: sent messages across threads, posted messages and the loop, default processing,
// subclassing, timers at virtual times, message boxes, accelerators, programs and other programs' windows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

// Simulated programs create windows whose procedure records what arrives, while the test thread
// sends, posts, runs the clock and then examines the record. A program's window handle is valid
// only after the clock has run, because the program creates its window on its own thread. Sends
// return the procedure's answer to the caller, whereas posts wait in the queue until the owner's
// loop takes them. The record is global and shared by the tests, so the fixture empties it before
// each one, and at the end it turns any simulator error into a test failure.
struct Seen {
  plat::Window window;
  std::uint32_t message;
  plat::WParam wParam;
  std::uint32_t atMs;
};
// Global because a window procedure has no parameter for test state. It needs no lock, since the
// simulator runs one thread at a time.
std::vector<Seen> g_seen;

plat::LResult RecordingProc(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  // Recorded before the message is handled, so a message caused by the handling, such as the
  // destroy that follows a close, comes after its cause.
  g_seen.push_back({w, m, wp, plat::GetTickCount()});
  // Doubling the parameter makes the answer recognisable: 21 gives 42, which default processing
  // would not return.
  if (m == plat::MSG_USER) return static_cast<plat::LResult>(wp * 2);
  if (m == plat::MSG_DESTROY) plat::PostQuitMessage(7);
  return plat::DefWindowProc(w, m, wp, lp);
}

std::vector<std::uint32_t> MessagesOf(plat::Window w) {
  std::vector<std::uint32_t> out;
  for (const Seen& s : g_seen) {
    if (s.window == w) out.push_back(s.message);
  }
  return out;
}

// A program with one window of class "REC" and a plain message loop; the window handle goes to `*window`.
int LoopProgram(plat::Instance instance, plat::Window* window, plat::Handle accelerators = 0) {
  plat::WindowClass wc{};
  wc.windowProc = RecordingProc;
  wc.instance = instance;
  wc.className = u"REC";
  plat::RegisterWindowClass(&wc);
  *window = plat::CreateWindow(0, u"REC", u"Recorder", 0, 0, 0, 10, 10, 0, 0, instance, nullptr);
  plat::Message m;
  while (plat::GetMessage(&m)) {
    // A key that the table claims goes no further. If it were translated as well, the window would
    // get a character in addition to the command.
    if (accelerators && plat::TranslateAccelerator(m.window, accelerators, &m)) continue;
    plat::TranslateMessage(&m);
    plat::DispatchMessage(&m);
  }
  // The quit message ended the loop, and its parameter is the value given to PostQuitMessage, so a
  // destroyed window gives exit code 7.
  return static_cast<int>(m.wParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    // Cleared after Reset, so that anything recorded while the old world is taken down would go as
    // well.
    g_seen.clear();
  }
  void TearDown() override {
    for (const auto& e : sim::Errors()) ADD_FAILURE() << e;
  }
};

TEST_F(Windows, ASendToAnotherThreadWaitsForItsOwnerAndPostsKeepTheirOrder) {
  plat::Window w = 0;
  plat::Handle program = sim::StartProgram("rec", [&w](plat::Instance i) { return LoopProgram(i, &w); });
  sim::RunUntil(10);
  ASSERT_NE(w, 0);
  EXPECT_EQ(MessagesOf(w), (std::vector<std::uint32_t>{plat::MSG_CREATE}));
  // No run call is needed here: the send holds the test thread until the owner has handled the
  // message.
  EXPECT_EQ(plat::SendMessage(w, plat::MSG_USER, 21, 0), 42) << "the owner thread answered";
  EXPECT_TRUE(plat::PostMessage(w, plat::MSG_USER + 1, 1, 0));
  EXPECT_TRUE(plat::PostMessage(w, plat::MSG_USER + 2, 2, 0));
  // Posting does not hand control to the owner, so both messages are still in its queue.
  EXPECT_EQ(sim::QueuedMessageCount(w), 2u);
  sim::RunUntil(20);
  EXPECT_EQ(MessagesOf(w), (std::vector<std::uint32_t>{plat::MSG_CREATE, plat::MSG_USER, plat::MSG_USER + 1,
                                                       plat::MSG_USER + 2}));
  // Close: default processing destroys the window; its destroy message ends the loop.
  plat::PostMessage(w, plat::MSG_CLOSE, 0, 0);
  sim::RunUntil(30);
  EXPECT_FALSE(sim::WindowExists(w));
  EXPECT_TRUE(sim::ProgramEnded(program));
  EXPECT_EQ(sim::ProgramExitCode(program), 7);
  EXPECT_EQ(MessagesOf(w).back(), plat::MSG_DESTROY);
  EXPECT_EQ(plat::SendMessage(w, plat::MSG_USER, 1, 0), 0) << "a destroyed window answers nothing";
}

plat::Window g_testWindow = 0;
plat::LResult AskBackProc(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  // Answers by asking the test thread's window first: a request with 10 sends 11, the recorder
  // doubles it, and 22 goes back to the first sender.
  if (m == plat::MSG_USER) return plat::SendMessage(g_testWindow, plat::MSG_USER, wp + 1, 0);
  return plat::DefWindowProc(w, m, wp, lp);
}

// The test thread's own window answers a program that asks back while the test waits for that program.
TEST_F(Windows, AThreadWaitingForAnAnswerAnswersWhatIsSentToIt) {
  plat::WindowClass wc{};
  wc.windowProc = RecordingProc;
  wc.className = u"REC";
  plat::RegisterWindowClass(&wc);
  g_testWindow = plat::CreateWindow(0, u"REC", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
  plat::Window asker = 0;
  sim::StartProgram("asker", [&asker](plat::Instance i) {
    plat::WindowClass c{};
    c.windowProc = AskBackProc;
    c.className = u"ASK";
    plat::RegisterWindowClass(&c);
    asker = plat::CreateWindow(0, u"ASK", u"", 0, 0, 0, 1, 1, 0, 0, i, nullptr);
    plat::Message m;
    while (plat::GetMessage(&m)) plat::DispatchMessage(&m);
    return 0;
  });
  sim::RunUntil(1);
  // Two sends are nested here. If the test thread did not serve incoming sends while it waits,
  // each side would wait for the other.
  EXPECT_EQ(plat::SendMessage(asker, plat::MSG_USER, 10, 0), 22);
  plat::PostMessage(asker, plat::MSG_USER, 20, 0);
  sim::RunUntil(2);  // the asker's question is answered while the test runs the clock
  // The posted 20 reached the test window as a question with 21. The asker's own procedure records
  // nothing, so that is the last entry.
  EXPECT_EQ(g_seen.back().wParam, 21u);
}

plat::WindowProc g_previous = nullptr;
// Keeps MSG_USER for itself and hands the rest to the procedure in g_previous, which therefore has
// to be stored before any other message reaches the window.
plat::LResult Subclass(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  if (m == plat::MSG_USER) return 1000;
  return plat::CallWindowProc(g_previous, w, m, wp, lp);
}

TEST_F(Windows, SubclassingTakesMessagesFirstAndPassesTheRestOn) {
  plat::WindowClass wc{};
  wc.windowProc = RecordingProc;
  wc.className = u"REC";
  ASSERT_TRUE(plat::RegisterWindowClass(&wc));
  EXPECT_FALSE(plat::RegisterWindowClass(&wc)) << "a class is registered once";
  plat::Window w = plat::CreateWindow(0, u"REC", u"Before", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
  g_previous = plat::SubclassWindow(w, Subclass);
  EXPECT_EQ(g_previous, &RecordingProc);
  // The recorder would have answered 10, twice the parameter, so 1000 shows that the message never
  // got that far.
  EXPECT_EQ(plat::SendMessage(w, plat::MSG_USER, 5, 0), 1000);
  EXPECT_TRUE(plat::SetWindowText(w, u"After"));
  EXPECT_EQ(sim::WindowTitle(w), u"After") << "MSG_SETTEXT reached default processing";
  plat::Char title[4];
  // The size of 4 includes the terminating zero, so three characters of the title fit and the
  // returned length is that of the shortened text.
  EXPECT_EQ(plat::GetWindowText(w, title, 4), 3);
  EXPECT_EQ(std::u16string(title), u"Aft");
}

TEST_F(Windows, TimersPostAtVirtualTimesAndNeverPileUp) {
  plat::Window w = 0;
  sim::StartProgram("rec", [&w](plat::Instance i) {
    plat::WindowClass wc{};
    wc.windowProc = RecordingProc;
    wc.className = u"REC";
    plat::RegisterWindowClass(&wc);
    w = plat::CreateWindow(0, u"REC", u"", 0, 0, 0, 1, 1, 0, 0, i, nullptr);
    plat::SetTimer(w, 6, 250);
    plat::Message m;
    while (plat::GetMessage(&m)) {
      plat::DispatchMessage(&m);
      // The due times 1000, 1250 and 1500 pass during this sleep, yet the loop finds one message
      // at 1750. The next comes at 2000, still in step with the first 250 ms.
      if (m.message == plat::MSG_TIMER && plat::GetTickCount() == 750) plat::Sleep(1000);  // busy elsewhere
      // Stopping the timer at 2000 leaves a second of running time in which a further message
      // would show up.
      if (m.message == plat::MSG_TIMER && plat::GetTickCount() >= 2000) plat::KillTimer(w, 6);
    }
    return 0;
  });
  sim::RunUntil(3000);
  std::vector<std::uint32_t> times;
  for (const Seen& s : g_seen) {
    if (s.message == plat::MSG_TIMER) {
      EXPECT_EQ(s.wParam, 6u);
      times.push_back(s.atMs);
    }
  }
  // While the thread slept from 750 to 1750 only one timer message waited for it.
  EXPECT_EQ(times, (std::vector<std::uint32_t>{250, 500, 750, 1750, 2000}));
  EXPECT_FALSE(sim::TimerRunning(w, 6));
}

TEST_F(Windows, AMessageBoxHoldsItsThreadButItsWindowsKeepWorking) {
  // A value that the box would not return, so finding it unchanged at 350 shows that the call is
  // still waiting.
  int answer = -5;
  plat::Window w = 0;
  sim::StartProgram("rec", [&](plat::Instance i) {
    plat::WindowClass wc{};
    wc.windowProc = RecordingProc;
    wc.className = u"REC";
    plat::RegisterWindowClass(&wc);
    w = plat::CreateWindow(0, u"REC", u"", 0, 0, 0, 1, 1, 0, 0, i, nullptr);
    plat::SetTimer(w, 1, 100);
    answer = plat::MessageBox(0, u"Unable to open the port", u"Error", plat::MSGBOX_OK);
    return 0;
  });
  sim::RunUntil(350);
  auto boxes = sim::OpenMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Unable to open the port");
  EXPECT_EQ(boxes[0].caption, u"Error");
  EXPECT_EQ(boxes[0].atMs, 0u);
  EXPECT_EQ(answer, -5);
  // The timer fired at 100, 200 and 300 while the box was open, so the box itself must be passing
  // messages on to the window.
  EXPECT_EQ(MessagesOf(w).size(), 4u) << "create and three timer messages";
  EXPECT_EQ(plat::SendMessage(w, plat::MSG_USER, 4, 0), 8);
  EXPECT_TRUE(sim::DismissMessageBox(plat::ID_OK));
  // Dismissing only settles the answer; the program's thread needs a turn before its call returns
  // and stores it.
  sim::RunUntil(360);
  EXPECT_EQ(answer, plat::ID_OK);
  EXPECT_FALSE(sim::DismissMessageBox());

  // The next box is opened by the test thread itself, which could not dismiss it while waiting in
  // it.
  sim::SetAutoDismissMessageBoxes(true);
  EXPECT_EQ(plat::MessageBox(0, u"x", u"y", 0), plat::ID_OK);
  EXPECT_EQ(sim::Trace().back().kind, sim::EffectKind::MessageBox);
}

TEST_F(Windows, AcceleratorsTurnControlKeysIntoCommands) {
  // Registered under the program's name and before the program starts, because the program loads
  // table 3 as it sets up its loop.
  sim::RegisterResourceScript("rec",
                              "3 ACCELERATORS\nBEGIN\n  \"A\", 40003, VIRTKEY, CONTROL\n  \"Q\", 1, VIRTKEY, "
                              "CONTROL\nEND\n");
  plat::Window w = 0;
  sim::StartProgram("rec",
                    [&w](plat::Instance i) { return LoopProgram(i, &w, plat::LoadAcceleratorTable(i, 3)); });
  sim::RunUntil(1);
  sim::PostUserKey(w, 'A', false);
  sim::PostUserKey(w, 'A', true);
  sim::PostUserKey(w, 'Z', true);
  sim::RunUntil(2);
  std::vector<std::uint32_t> commands;
  std::vector<std::uint32_t> chars;
  for (const Seen& s : g_seen) {
    if (s.message == plat::MSG_COMMAND) commands.push_back(static_cast<std::uint32_t>(s.wParam));
    if (s.message == plat::MSG_CHAR) chars.push_back(static_cast<std::uint32_t>(s.wParam));
  }
  // The low word is the command number from the table; the 1 in the high word marks a command that
  // came from an accelerator.
  EXPECT_EQ(commands, (std::vector<std::uint32_t>{0x10000u | 40003u}));
  // Ctrl+A is missing because the loop skips translation for it. Z is the 26th letter, so with
  // Ctrl it gives character 26, which is 0x1A.
  EXPECT_EQ(chars, (std::vector<std::uint32_t>{'a', 0x1A})) << "plain a, and Ctrl+Z without an accelerator";
}

TEST_F(Windows, WhenAProgramEndsItsThreadsWindowsAndPortsGoWithIt) {
  sim::AddSerialPort(u"COM1:");
  plat::Handle worker = 0;
  plat::Window w = 0;
  plat::Handle program = sim::StartProgram("rec", [&](plat::Instance i) {
    // The handle is neither kept nor closed, so only the end of the program can close the port.
    plat::OpenSerialPort(u"COM1:");
    // Sleeps far beyond the end of the test, so it can be over at 60 only because the program's
    // end took it along.
    worker = plat::CreateThread([]() -> std::uint32_t {
      plat::Sleep(100000);
      return 0;
    });
    plat::WindowClass wc{};
    wc.windowProc = RecordingProc;
    wc.className = u"REC";
    plat::RegisterWindowClass(&wc);
    w = plat::CreateWindow(0, u"REC", u"Recorder", plat::STYLE_VISIBLE, 0, 0, 1, 1, 0, 0, i, nullptr);
    plat::Sleep(50);
    return 3;
  });
  sim::RunUntil(10);
  EXPECT_TRUE(sim::PortIsOpen(u"COM1:"));
  // The names differ in case from those used at creation: the search ignores case for both class
  // and title.
  EXPECT_EQ(plat::FindWindow(u"rec", u"RECORDER"), w);
  EXPECT_EQ(plat::GetForegroundWindow(), w);
  EXPECT_EQ(sim::WindowProgram(w), "rec");
  sim::RunUntil(60);
  EXPECT_TRUE(sim::ProgramEnded(program));
  EXPECT_EQ(sim::ProgramExitCode(program), 3);
  EXPECT_TRUE(sim::ThreadEnded(worker));
  EXPECT_FALSE(sim::WindowExists(w));
  EXPECT_FALSE(sim::PortIsOpen(u"COM1:"));
  EXPECT_EQ(plat::GetForegroundWindow(), plat::kNoWindow);
}

TEST_F(Windows, OtherProgramsWindowsComeAndGoOnTheScript) {
  const std::u16string notes = u"Notes", mnu = u"MNU";
  sim::AddForeignWindowAt(100, mnu, u"Quiver");
  sim::SetForegroundTitleAt(200, &notes);
  // Without a title, the class alone chooses what to close.
  sim::CloseWindowsAt(300, &mnu, nullptr);
  sim::SetForegroundTitleAt(400, nullptr);
  // The runs stop halfway between the scripted steps at 100, 200, 300 and 400, so each check sees
  // the effect of exactly one more step.
  sim::RunUntil(150);
  plat::Window quiver = plat::FindWindow(u"MNU", u"Quiver");
  EXPECT_NE(quiver, plat::kNoWindow);
  // A null class or title matches anything, so either name alone finds the same window.
  EXPECT_EQ(plat::FindWindow(u"MNU", nullptr), quiver);
  EXPECT_EQ(plat::FindWindow(nullptr, u"Quiver"), quiver);
  // A foreign window that appears does not become the foreground window by itself.
  EXPECT_EQ(plat::GetForegroundWindow(), plat::kNoWindow);
  sim::RunUntil(250);
  plat::Char title[16];
  EXPECT_EQ(plat::GetWindowText(plat::GetForegroundWindow(), title, 16), 5);
  EXPECT_EQ(std::u16string(title), notes);
  sim::RunUntil(350);
  EXPECT_EQ(plat::FindWindow(u"MNU", nullptr), plat::kNoWindow);
  // Closing by class leaves the foreground window titled Notes in place; it goes at 400, when the
  // script sets no title.
  EXPECT_NE(plat::GetForegroundWindow(), plat::kNoWindow);
  sim::RunUntil(450);
  EXPECT_EQ(plat::GetForegroundWindow(), plat::kNoWindow);
  plat::PostMessage(quiver, plat::MSG_USER, 1, 2);
  EXPECT_TRUE(sim::ForeignWindowMessages(quiver).empty()) << "a closed window takes no messages";
}

}  // namespace
