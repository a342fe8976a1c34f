/*
 * Turns the simulator's recorded effects into short strings that tests compare, and brings the key
 * path up and down around a test. SetUp resets the simulator, then the key state. StartKeyPath
 * stores the settings and the open port in globals before it creates a thread, and sets started_
 * last. TearDown stops the threads if started_ is set, then reports simulator errors as test
 * failures.
 */
#include "tests/keypath/sim_key_path.h"

#include <cstdio>
#include <map>

#include "keypath/key_path.h"
#include "keypath/output_thread.h"
#include "keypath/reader_thread.h"

namespace keypath_test {

std::string Describe(const sim::Effect& e) {
  char line[160];
  switch (e.kind) {
    case sim::EffectKind::Key:
      // Flags other than exactly KEYEVENT_UP read as "down".
      std::snprintf(line, sizeof line, "key %x %s", e.vk, e.flags == plat::KEYEVENT_UP ? "up" : "down");
      break;
    case sim::EffectKind::Post: {
      std::string extra;
      if (e.target != plat::kTargetSystemChooses) extra += " target=" + std::to_string(e.target);
      // The buffer's key state is compared when the count is above 0. With flags 80, count 1 and a
      // buffer state of 0, the line ends in " buffer-state=0", so it no longer equals the plain
      // "post 41 80 1 61".
      if (e.count > 0 && e.charKeyState != e.flags) {
        char ks[32];
        std::snprintf(ks, sizeof ks, " buffer-state=%x", e.charKeyState);
        extra += ks;
      }
      std::snprintf(line, sizeof line, "post %x %x %u %x%s", e.vk, e.flags, e.count, e.ch, extra.c_str());
      break;
    }
    case sim::EffectKind::Mouse:
      std::snprintf(line, sizeof line, "mouse %x %d %d", e.flags, e.dx, e.dy);
      break;
    case sim::EffectKind::Pulse:
      std::snprintf(line, sizeof line, "pulse");
      break;
    case sim::EffectKind::Sound:
      std::snprintf(line, sizeof line, "sound %x", e.flags);
      break;
    case sim::EffectKind::IdleReset:
      std::snprintf(line, sizeof line, "idle");
      break;
    case sim::EffectKind::InputPanel:
      std::snprintf(line, sizeof line, "panel %x", e.flags);
      break;
    // An effect kind without a format here still yields a line with its number, so it shows up in
    // a comparison instead of vanishing.
    default:
      std::snprintf(line, sizeof line, "other %d", static_cast<int>(e.kind));
      break;
  }
  return line;
}

std::vector<std::string> EffectLines(std::size_t from, bool withTime) {
  std::vector<std::string> lines;
  const std::vector<sim::Effect>& trace = sim::Trace();
  for (std::size_t i = from; i < trace.size(); ++i) {
    std::string line = Describe(trace[i]);
    if (withTime) line = std::to_string(trace[i].atMs) + " " + line;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& joined) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "pulse; idle" has 11 characters: the first piece ends at 5, start moves to 7, the second ends
  // at 11, and start 13 ends the loop. An empty string gives no lines, while a trailing "; " gives
  // a final empty one.
  while (start <= joined.size() && !joined.empty()) {
    std::size_t end = joined.find("; ", start);
    if (end == std::string::npos) end = joined.size();
    lines.push_back(joined.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void SimKeyPath::SetUp() {
  sim::Reset();
  ResetKeyState();
  InitKeyState();
}

void SimKeyPath::TearDown() {
  // Threads end before the errors are read. ADD_FAILURE does not return, so the loop reports the
  // whole list.
  if (started_) StopKeyPath();
  for (const std::string& problem : sim::Errors()) ADD_FAILURE() << "simulator: " << problem;
}

void SimKeyPath::StartKeyPath(std::uint32_t interval, std::uint32_t delay, std::uint32_t sound,
                              bool startReader) {
  sim::AddSerialPort(u"COM1:");
  g_nRepeatInterval = interval;
  g_nRepeatDelay = delay;
  g_bSoundOn = sound;
  g_hComPort = plat::OpenSerialPort(u"COM1:");
  // On failure this returns from StartKeyPath with started_ still false, so TearDown does not try
  // to stop threads that were not created.
  ASSERT_NE(g_hComPort.load(), plat::kInvalidHandle);
  plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 0, 0};
  plat::SetCommTimeouts(g_hComPort, &timeouts);
  // The leading :: selects the global function; the bare name would call this member again without
  // end.
  if (startReader) {
    ::StartKeyPath();
  } else {
    g_hOutputThread = plat::CreateThread(OutputThread);
    g_hBacklightEvent = plat::CreateNamedEvent(u"BackLightChangeEvent", false, false);  // as the reader would
  }
  started_ = true;
}

void SimKeyPath::StopKeyPath() {
  // With the lock held here, neither thread can be inside it when terminated; a thread killed
  // while owning it would leave it locked.
  plat::EnterLock(&g_csKeyState);
  if (g_hOutputThread != 0) plat::TerminateThread(g_hOutputThread, 0);
  if (g_hReaderThread != 0) plat::TerminateThread(g_hReaderThread, 0);
  plat::LeaveLock(&g_csKeyState);
  g_hOutputThread = 0;
  g_hReaderThread = 0;
  // The threads are gone before the port closes, and the global is cleared first, so it does not
  // name a closed handle.
  plat::Handle port = g_hComPort;
  g_hComPort = plat::kInvalidHandle;
  if (port != plat::kInvalidHandle) plat::CloseHandle(port);
  started_ = false;
}

void SimKeyPath::Feed(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes) {
  sim::FeedBytes(u"COM1:", atMs, bytes);
}

}  // namespace keypath_test
