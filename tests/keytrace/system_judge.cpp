#include "tests/keytrace/system_judge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "tests/keytrace/keyboard_model.h"

namespace judge {
namespace {

constexpr std::uint32_t kReaderWaitMs = 500;  // how long the output thread waits for a reader held up
constexpr std::uint32_t kReturnMs = 2000;     // the keyboard types again within this of a port's return
constexpr std::uint32_t kInFlightMs = 1000;   // a key read this close to a quiet moment may still be typing
constexpr std::uint32_t kRepeatCap = 30;
constexpr std::uint32_t kSameMomentMs = 2;
constexpr std::uint32_t kSoundError = 0x10;
constexpr std::size_t kResyncWindow = 4;
constexpr std::uint32_t kNever = 0xFFFFFFFFu;
constexpr int kStoryLinesPerKind = 3;

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

// Whether a token is a repeat of the typing. Up and down go out inside Shift when Shift is down at the
// repeat (Shift pressed again to cancel a one-shot Shift leaves the arrow repeating).
bool IsRepeatOf(const std::string& token, const keymodel::Typing& typing) {
  if (token == typing.repeatToken) {
    return true;
  }
  const std::string arrow = "<arrow ";
  return typing.repeatToken.rfind(arrow, 0) == 0 &&
         token == "<shift-arrow " + typing.repeatToken.substr(arrow.size());
}

// What the model owes: one typing, from the byte that made it.
struct Owed {
  keymodel::Typing typing;
  std::size_t read = 0;  // index into run.reads
  bool typed = false;
  std::uint32_t typedMs = 0;
  std::uint32_t repeats = 0;
};

class Judgement {
 public:
  using Reader = keytrace::Reader;

  Judgement(const keytrace::SystemRun& run, const std::vector<std::uint32_t>& quiet)
      : run_(run), quiet_(quiet) {}

  Verdict Run() {
    BuildOwed();
    typed_ = TypedTokens(run_);
    Match();
    CheckUnread();
    CheckReadsWhileHeld();
    CheckQuietMoments();
    for (const std::string& error : run_.simErrors) {
      Note(&verdict_.faults.simulator, "simulator: " + error);
    }
    if (std::getenv("NIMBRA_JUDGE_DUMP") != nullptr) {
      verdict_.story += "owed:\n";
      for (const Owed& owed : owed_) {
        verdict_.story +=
            "  " + Describe(owed) + (owed.typed ? " typed " + std::to_string(owed.typedMs) : "") + "\n";
      }
      verdict_.story += "read:\n";
      for (const sim::PortRead& r : run_.reads) {
        verdict_.story += "  " + std::to_string(r.atMs) + " " + Hex(r.byte) + " arrived " +
                          std::to_string(r.arrivedMs) + " by " + r.programName + "\n";
      }
      verdict_.story += "typed:\n";
      for (const Typed& typed : typed_) {
        verdict_.story += "  " + std::to_string(typed.atMs) + " '" + typed.token + "'\n";
      }
    }
    return verdict_;
  }

 private:
  void Note(std::uint64_t* counter, const std::string& line) {
    ++*counter;
    int& shown = shown_[counter];
    if (shown++ < kStoryLinesPerKind) {
      verdict_.story += line + "\n";
    }
  }

  // Every byte, in the order it was read, through a model of its reader: a reader thread started afresh is
  // a decoder started afresh.
  void BuildOwed() {
    std::map<plat::Handle, keymodel::KeyboardModel> models;
    for (std::size_t i = 0; i < run_.reads.size(); ++i) {
      keymodel::KeyboardModel& model = models[run_.reads[i].thread];
      for (const keymodel::Typing& typing : model.Feed(run_.reads[i].byte)) {
        owed_.push_back({typing, i});
      }
      stopsRepeat_.push_back((run_.reads[i].byte & 0x80) == 0 && !model.LastMakeKeptRepeat());
    }
    // The bytes that arrived and were never read: the reads take the port's bytes in order, so each arrival's
    // byte is either the next read or one that went unread (with a closed port, or dropped at an open).
    std::size_t next = 0;
    for (const sim::Arrival& arrival : run_.arrivals) {
      for (std::uint8_t byte : arrival.bytes) {
        if (next < run_.reads.size() && run_.reads[next].arrivedMs == arrival.atMs &&
            run_.reads[next].byte == byte) {
          ++next;
        } else {
          neverRead_.push_back(arrival.atMs);
          neverReadByte_.push_back(byte);
        }
      }
    }
  }

  const sim::PortRead& ReadOf(const Owed& owed) const { return run_.reads[owed.read]; }

  std::string Describe(const Owed& owed) const {
    const sim::PortRead& r = ReadOf(owed);
    return "'" + owed.typing.token + "' (byte " + Hex(r.byte) + " arrived " + std::to_string(r.arrivedMs) +
           ", read " + std::to_string(r.atMs) + " by " + r.programName + ")";
  }

  // Whether the port changed hands strictly between the two times.
  bool PortChangedHandsBetween(std::uint32_t fromMs, std::uint32_t toMs) const {
    for (const keytrace::HolderChange& change : run_.holders) {
      if (change.atMs > fromMs && change.atMs < toMs) {
        return true;
      }
    }
    return false;
  }

  // Whether another program than `reader` had the port strictly between the two times: only then could a key
  // it read and typed come before one read earlier.
  bool AnotherProgramHadThePortBetween(std::uint32_t fromMs, std::uint32_t toMs,
                                       const std::string& reader) const {
    for (const keytrace::HolderChange& change : run_.holders) {
      if (change.atMs > fromMs && change.atMs < toMs && !change.holder.empty() && change.holder != reader) {
        return true;
      }
    }
    return false;
  }

  // Whether the port changed hands, or who reads changed, strictly between the two times.
  bool PortChangedBetween(std::uint32_t fromMs, std::uint32_t toMs) const {
    if (PortChangedHandsBetween(fromMs, toMs)) {
      return true;
    }
    for (const keytrace::ReaderChange& change : run_.readers) {
      if (change.atMs > fromMs && change.atMs < toMs) {
        return true;
      }
    }
    return false;
  }

  // A first typing at the right place: by the program that read its byte, before another program has had the
  // port. A program that stops reading (a release under way, or a port pulled out under it) still types what
  // it read before, and only then lets go of the port: nobody else can read and type a later key before it.
  void CheckFirstTyping(const Typed& typed, Owed* owed) {
    owed->typed = true;
    owed->typedMs = typed.atMs;
    const sim::PortRead& r = ReadOf(*owed);
    if (typed.program != r.program) {
      Note(&verdict_.faults.lateAfterRelease,
           std::to_string(typed.atMs) + ": " + Describe(*owed) + " typed by another program");
    } else if (AnotherProgramHadThePortBetween(r.atMs, typed.atMs, r.programName)) {
      Note(&verdict_.faults.lateAfterRelease, std::to_string(typed.atMs) + ": " + Describe(*owed) +
                                                  " typed after its program let the keyboard go");
    }
  }

  // A repeat of the newest key: allowed while the same reader reads, no newer make has been read, and its
  // release has not been read, nor arrived more than the reader wait ago... only then.
  void CheckRepeat(const Typed& typed, Owed* key) {
    const sim::PortRead& r = ReadOf(*key);
    const std::string what = std::to_string(typed.atMs) + ": a repeat of " + Describe(*key);
    if (++key->repeats > kRepeatCap) {
      Note(&verdict_.faults.twice, what + " beyond the " + std::to_string(kRepeatCap) + " repeats");
      return;
    }
    if (typed.program != r.program || PortChangedBetween(r.atMs, typed.atMs)) {
      Note(&verdict_.faults.lateAfterRelease, what + " after its program let the keyboard go");
      return;
    }
    if (const std::uint32_t since = HeldSince(typed.atMs);
        since != kNever && typed.atMs > PastStallsOfAll(since) + kSameMomentMs) {
      Note(&verdict_.faults.whileHeld,
           what + " after the desktop stopped the keyboard at " + std::to_string(since));
      return;
    }
    for (std::size_t i = key->read + 1; i < run_.reads.size() && run_.reads[i].atMs < typed.atMs; ++i) {
      const sim::PortRead& later = run_.reads[i];
      if (later.thread == r.thread && stopsRepeat_[i]) {
        Note(&verdict_.faults.twice, what + " after the make " + Hex(later.byte) + " read at " +
                                         std::to_string(later.atMs) + " replaced it");
        return;
      }
    }
    // Its release: the first break of the key to arrive after the make (a release of the key's previous
    // press may arrive in the same millisecond, just before it).
    const std::uint8_t release = static_cast<std::uint8_t>(r.byte | 0x80);
    std::uint32_t arrived = kNever;
    bool pastTheMake = false;
    for (const sim::Arrival& arrival : run_.arrivals) {
      if (arrival.atMs < r.arrivedMs) {
        continue;
      }
      auto from = arrival.bytes.begin();
      if (!pastTheMake) {
        from = std::find(arrival.bytes.begin(), arrival.bytes.end(), r.byte);
        if (from == arrival.bytes.end()) {
          continue;
        }
        pastTheMake = true;
      }
      if (std::find(from, arrival.bytes.end(), release) != arrival.bytes.end()) {
        arrived = arrival.atMs;
        break;
      }
    }
    if (arrived >= typed.atMs) {
      return;  // still held
    }
    for (std::size_t i = key->read + 1; i < run_.reads.size(); ++i) {
      const sim::PortRead& later = run_.reads[i];
      if (later.byte == release && later.arrivedMs == arrived && later.atMs < typed.atMs) {
        Note(&verdict_.faults.repeatAfterRelease, what + " after its release (arrived " +
                                                      std::to_string(arrived) + ") was read at " +
                                                      std::to_string(later.atMs));
        return;
      }
    }
    // The release is there, unread: the output thread waits for the reader from the oldest byte still
    // unread, for kReaderWaitMs, before it takes the key for held.
    std::uint32_t oldestUnread = arrived;
    // A byte read in the millisecond of the typing counts as read after it, as the trace orders them. A byte
    // never read was unread as long as the port stayed with the program it came to.
    for (const sim::PortRead& later : run_.reads) {
      if (later.arrivedMs <= typed.atMs && later.atMs >= typed.atMs) {
        oldestUnread = std::min(oldestUnread, later.arrivedMs);
      }
    }
    for (std::uint32_t arrivedMs : neverRead_) {
      if (arrivedMs <= typed.atMs && !PortChangedHandsBetween(arrivedMs, typed.atMs)) {
        oldestUnread = std::min(oldestUnread, arrivedMs);
      }
    }
    // The wait starts when the output thread runs with the byte unread: a stall that held that very thread
    // then is no time spent waiting for the reader.
    const std::uint32_t waitFrom = PastStalls(oldestUnread, [&typed](const keytrace::AppliedStall& stall) {
      return std::find(stall.threads.begin(), stall.threads.end(), typed.thread) != stall.threads.end();
    });
    if (typed.atMs < waitFrom + kReaderWaitMs) {
      Note(&verdict_.faults.repeatAfterRelease,
           what + " " + std::to_string(typed.atMs - arrived) +
               " ms after its release arrived, the reader held up " +
               std::to_string(typed.atMs - oldestUnread) + " ms, the output thread waiting for it " +
               std::to_string(typed.atMs > waitFrom ? typed.atMs - waitFrom : 0) + " ms");
    }
  }

  void Match() {
    std::size_t next = 0;
    std::size_t lastMatched = 0;
    bool haveRepeatable = false;
    std::size_t repeatable = 0;
    std::vector<std::size_t> skipped;
    for (const Typed& typed : typed_) {
      // Keys whose program was killed before it typed them, or whose stop dropped them, are gone by now: the
      // search starts after them (in the millisecond of the kill or the drop, that program may still have
      // typed).
      while (next < owed_.size() && GoneAt(owed_[next]) != kNever &&
             (GoneAt(owed_[next]) < typed.atMs ||
              (GoneAt(owed_[next]) == typed.atMs && typed.program != ReadOf(owed_[next]).program))) {
        skipped.push_back(next);
        ++next;
      }
      std::size_t match = owed_.size();
      for (std::size_t k = 0; k <= kResyncWindow && next + k < owed_.size(); ++k) {
        // Nothing is typed before its byte has been read.
        if (owed_[next + k].typing.token == typed.token && ReadOf(owed_[next + k]).atMs <= typed.atMs) {
          match = next + k;
          break;
        }
      }
      // The right place, the wrong key: the next owed typing's byte has been read by the program that typed.
      const bool substitute = match == owed_.size() && next < owed_.size() &&
                              ReadOf(owed_[next]).program == typed.program &&
                              ReadOf(owed_[next]).atMs <= typed.atMs;
      // A repeat of the newest key comes before a guess that owed keys were skipped or typed wrong (a
      // repeat in the very millisecond in which the next key is read is no fault).
      if (haveRepeatable && IsRepeatOf(typed.token, owed_[repeatable].typing) &&
          (match == owed_.size() || match != next)) {
        CheckRepeat(typed, &owed_[repeatable]);
        continue;
      }
      if (substitute) {
        // The right place, the wrong character (a modifier or layer the model does not see): counted, and the
        // owed typing taken, so that one wrong key is one fault.
        Note(&verdict_.faults.wrong,
             std::to_string(typed.atMs) + ": typed '" + typed.token + "' for " + Describe(owed_[next]));
        CheckFirstTyping(typed, &owed_[next]);
        haveRepeatable = owed_[next].typing.repeats;
        repeatable = next;
        ++next;
        continue;
      }
      if (match == owed_.size()) {
        bool again = false;
        for (std::size_t back = 0; back < 6 && back < next; ++back) {
          again = again || owed_[next - 1 - back].typing.token == typed.token;
        }
        Note(again ? &verdict_.faults.twice : &verdict_.faults.wrong,
             std::to_string(typed.atMs) + ": typed '" + typed.token + "'" +
                 (next < owed_.size() ? ", the model owes " + Describe(owed_[next])
                                      : ", the model owes nothing"));
        continue;
      }
      for (std::size_t k = next; k < match; ++k) {
        skipped.push_back(k);
      }
      CheckFirstTyping(typed, &owed_[match]);
      haveRepeatable = owed_[match].typing.repeats;
      repeatable = match;
      lastMatched = match;
      next = match + 1;
    }
    (void)lastMatched;
    for (std::size_t k = next; k < owed_.size(); ++k) {
      skipped.push_back(k);
    }
    // The ring refuses a make with the error sound, sounded by the reader as it reads the byte: each such
    // sound stands for one missing key that its program read in that millisecond. A program killed from
    // outside types nothing more: what it had read and not typed went with it. A stop that could not wait for
    // the output thread drops what is owed, with one error sound for all of it.
    std::multiset<std::pair<std::uint32_t, plat::Handle>> refusals;
    for (std::size_t i = 0; i < run_.effects.size() && i < run_.effectProgram.size(); ++i) {
      const sim::Effect& e = run_.effects[i];
      if (e.kind == sim::EffectKind::Sound && e.flags == kSoundError) {
        refusals.insert({e.atMs, run_.effectProgram[i]});
      }
    }
    for (std::size_t k : skipped) {
      if (GoneAt(owed_[k]) != kNever) {
        continue;
      }
      const auto refusal = refusals.find({ReadOf(owed_[k]).atMs, ReadOf(owed_[k]).program});
      if (refusal != refusals.end()) {
        refusals.erase(refusal);
        continue;
      }
      Note(&verdict_.faults.lost, "never typed: " + Describe(owed_[k]));
    }
  }

  // A byte that reached a program while it read is read, unless that program was told to stop reading (a
  // handover, a click, the port pulled, a kill, the desktop) before its reader could take the byte: when it
  // came, or when a stall that held the reader then ended. Bytes that came to a closed port are no arrivals.
  void CheckUnread() {
    for (std::size_t i = 0; i < neverRead_.size(); ++i) {
      const std::uint32_t t = neverRead_[i];
      const Reader reader = ReaderAt(t);
      // In the millisecond in which a program takes the port, its set-up and a byte come in either order.
      std::uint32_t began = 0;
      for (const keytrace::ReaderChange& change : run_.readers) {
        began = change.atMs <= t ? change.atMs : began;
      }
      if (reader == Reader::Nobody || began == t) {
        continue;
      }
      const std::uint32_t due = PastStalls(t, [reader](const keytrace::AppliedStall& stall) {
        return stall.stalled == keytrace::ScriptEvent::Stalled::All ||
               (stall.stalled == keytrace::ScriptEvent::Stalled::Reader && stall.of == reader);
      });
      // Told since this reader began.
      bool told = false;
      for (const keytrace::SystemAction& action : run_.actions) {
        // A reset of the line stops nothing.
        const bool stops = action.done && action.kind != keytrace::ScriptEvent::Kind::Reconfigure &&
                           !(action.kind == keytrace::ScriptEvent::Kind::Settings &&
                             (action.action == "focus" || action.action == "tick"));
        told = told || (stops && action.atMs >= began && action.atMs <= due + kSameMomentMs);
      }
      if (!told) {
        Note(&verdict_.faults.lost, "never read: byte " + Hex(neverReadByte_[i]) + " arrived " +
                                        std::to_string(t) + " while the " + keytrace::ReaderName(reader) +
                                        " read");
      }
    }
  }

  // Since when the desktop holds the keyboard at `ms` (a locked screen, the session away from the console,
  // sleep): the start of the oldest reason still on; kNever when none is.
  std::uint32_t HeldSince(std::uint32_t ms) const {
    std::uint32_t locked = kNever, away = kNever, asleep = kNever;
    for (const keytrace::SystemAction& action : run_.actions) {
      if (!action.done || action.atMs > ms) {
        continue;
      }
      const std::string& a = action.action;
      std::uint32_t* reason = a == "lock" || a == "unlock"          ? &locked
                              : a == "disconnect" || a == "connect" ? &away
                              : a == "sleep" || a == "resume"       ? &asleep
                                                                    : nullptr;
      if (reason != nullptr) {
        const bool on = a == "lock" || a == "disconnect" || a == "sleep";
        *reason = on ? std::min(*reason, action.atMs) : kNever;
      }
    }
    return std::min({locked, away, asleep});
  }

  // When the last reason of the desktop at or before `ms` ended (0 if none did).
  std::uint32_t HoldEndedAt(std::uint32_t ms) const {
    std::uint32_t ended = 0;
    for (const keytrace::SystemAction& action : run_.actions) {
      const std::string& a = action.action;
      if (action.done && action.atMs <= ms && (a == "unlock" || a == "connect" || a == "resume")) {
        ended = action.atMs;
      }
    }
    return ended;
  }

  // `ms`, or the end of the stalls that `holds` picks and that held the threads up then, one after another
  // (the stalls are in the order they began).
  template <typename Holds>
  std::uint32_t PastStalls(std::uint32_t ms, Holds holds) const {
    for (const keytrace::AppliedStall& stall : run_.stalls) {
      if (holds(stall) && stall.atMs <= ms && ms < stall.atMs + stall.forMs) {
        ms = stall.atMs + stall.forMs;
      }
    }
    return ms;
  }

  // `ms`, or the end of a stall of every thread that held the programs up then (their answer to the desktop
  // comes after it).
  std::uint32_t PastStallsOfAll(std::uint32_t ms) const {
    return PastStalls(ms, [](const keytrace::AppliedStall& stall) {
      return stall.stalled == keytrace::ScriptEvent::Stalled::All;
    });
  }

  // No byte is read once the desktop holds the keyboard: what the user types at a locked screen, for another
  // user or at a sleeping machine is never typed.
  void CheckReadsWhileHeld() {
    for (const sim::PortRead& r : run_.reads) {
      const std::uint32_t since = HeldSince(r.atMs);
      if (since != kNever && r.atMs > PastStallsOfAll(since) + kSameMomentMs) {
        Note(&verdict_.faults.whileHeld, std::to_string(r.atMs) + ": byte " + Hex(r.byte) + " read by " +
                                             r.programName + " while the desktop held the keyboard (since " +
                                             std::to_string(since) + ")");
      }
    }
  }

  // When the key went without being typed: its program killed after reading it, or its stop dropping it;
  // kNever if neither.
  std::uint32_t GoneAt(const Owed& owed) const { return std::min(KillOf(owed), DropOf(owed)); }

  // When the program that read the byte, having stopped reading after it, sounded the error: the sound of a
  // stop that dropped what its output thread had not typed. kNever if it did not.
  std::uint32_t DropOf(const Owed& owed) const {
    const sim::PortRead& r = ReadOf(owed);
    const Reader reader = keytrace::ReaderOfProgram(run_, r.program);
    for (std::size_t i = 0; i < run_.effects.size() && i < run_.effectProgram.size(); ++i) {
      const sim::Effect& e = run_.effects[i];
      if (e.kind != sim::EffectKind::Sound || e.flags != kSoundError || run_.effectProgram[i] != r.program ||
          e.atMs < r.atMs) {
        continue;
      }
      // Who reads is written after the effects of its millisecond: a change in the millisecond of the read
      // came after it.
      for (const keytrace::ReaderChange& change : run_.readers) {
        if (change.atMs >= r.atMs && change.atMs <= e.atMs && change.reader != reader) {
          return e.atMs;
        }
      }
    }
    return kNever;
  }

  // When the program that read the byte was killed after reading it; kNever if it was not.
  std::uint32_t KillOf(const Owed& owed) const {
    const sim::PortRead& r = ReadOf(owed);
    for (const keytrace::ProgramLife& life : run_.lives) {
      if (life.program != r.program || life.endMs == 0xFFFFFFFFu) {
        continue;
      }
      for (const keytrace::SystemAction& action : run_.actions) {
        const bool kill = action.done && action.action == "kill" &&
                          (action.kind == keytrace::ScriptEvent::Kind::Settings ||
                           action.kind == keytrace::ScriptEvent::Kind::Driver);
        if (kill && action.atMs == life.endMs && r.atMs <= action.atMs) {
          return action.atMs;
        }
      }
    }
    return kNever;
  }

  Reader ReaderAt(std::uint32_t ms) const {
    keytrace::Reader reader = keytrace::Reader::Nobody;
    for (const keytrace::ReaderChange& change : run_.readers) {
      if (change.atMs <= ms) {
        reader = change.reader;
      }
    }
    return reader;
  }
  bool Alive(Reader kind, std::uint32_t ms) const {
    for (const keytrace::ProgramLife& life : run_.lives) {
      if (life.kind == kind && life.startMs <= ms && ms < life.endMs) {
        return true;
      }
    }
    return false;
  }

  // Whether the Settings page of the settings program running at `ms` shows the keyboard off though the
  // user's last click chose on: its box is clear, a box told that the port could not be had since its last
  // tick (or its start), and the keyboard is the driver's again.
  bool ShownOff(std::uint32_t ms) const {
    int ticked = -1;
    for (const auto& [atMs, state] : run_.pageTicked) {
      ticked = atMs <= ms ? state : ticked;
    }
    if (ticked != 0) {
      return false;
    }
    for (const keytrace::ProgramLife& life : run_.lives) {
      if (life.kind != Reader::Settings || life.startMs > ms || ms >= life.endMs) {
        continue;
      }
      std::uint32_t since = life.startMs;
      for (const keytrace::SystemAction& action : run_.actions) {
        if (action.done && action.atMs <= ms && action.atMs >= since &&
            action.kind == keytrace::ScriptEvent::Kind::Settings && action.action == "tick") {
          since = action.atMs;
        }
      }
      for (std::size_t i = 0; i < run_.effects.size() && i < run_.effectProgram.size(); ++i) {
        const sim::Effect& e = run_.effects[i];
        if (e.kind == sim::EffectKind::MessageBox && run_.effectProgram[i] == life.program &&
            e.atMs >= since && e.atMs <= ms) {
          return true;
        }
      }
    }
    return false;
  }

  void CheckQuietMoments() {
    for (std::uint32_t q : quiet_) {
      // Keys down in the target.
      std::map<std::uint32_t, int> down;
      std::set<plat::Handle> pressers;
      for (const sim::Effect& effect : run_.effects) {
        if (effect.atMs > q || effect.kind != sim::EffectKind::Key) {
          continue;
        }
        const bool isDown = effect.flags == plat::KEYEVENT_DOWN;
        // A stop lifts every key its output thread noted, and the thread notes a key just before pressing
        // it: one ended between the two leaves a key noted that the system does not hold, whose release
        // changes nothing. Only a thread that presses keys can release one too often.
        if (!isDown && down[effect.vk] == 0 && pressers.count(effect.thread) == 0) {
          continue;
        }
        if (isDown) {
          pressers.insert(effect.thread);
        }
        down[effect.vk] += isDown ? 1 : -1;
      }
      for (const auto& [vk, count] : down) {
        if (count != 0) {
          Note(&verdict_.faults.keyLeftDown, std::to_string(q) + ": key " + Hex(vk) +
                                                 (count > 0 ? " left down" : " released without being down"));
        }
      }
      // Who reads, from what the user and the system did.
      bool pulled = false;
      bool enabled = true;
      std::uint32_t returned = 0;
      for (const keytrace::SystemAction& action : run_.actions) {
        if (action.atMs > q || !action.done) {
          continue;
        }
        if (action.kind == keytrace::ScriptEvent::Kind::Port) {
          pulled = action.action == "pull";
          returned = pulled ? returned : action.atMs;
        }
        if (action.kind == keytrace::ScriptEvent::Kind::Settings &&
            (action.action == "tick" || action.action == "untick")) {
          enabled = action.action == "tick";
        }
      }
      // The user's last click is what is stored, whatever was stored before.
      bool clicked = false;
      for (const keytrace::SystemAction& action : run_.actions) {
        clicked = clicked ||
                  (action.atMs <= q && action.done && action.kind == keytrace::ScriptEvent::Kind::Settings &&
                   (action.action == "tick" || action.action == "untick"));
      }
      int stored = -1;
      for (const auto& [atMs, value] : run_.enabledSetting) {
        stored = atMs <= q ? value : stored;
      }
      if (clicked && stored != (enabled ? 1 : 0)) {
        Note(&verdict_.faults.settingLost,
             std::to_string(q) + ": InitedFlag is " +
                 (stored < 0 ? std::string("missing") : std::to_string(stored)) +
                 " after the user's last click chose " + (enabled ? "on" : "off"));
      }
      const bool someone = Alive(Reader::Driver, q) || Alive(Reader::Settings, q);
      const Reader reader = ReaderAt(q);
      const bool held = HeldSince(q) != kNever;
      if (held && reader != Reader::Nobody) {
        Note(&verdict_.faults.silent, std::to_string(q) + ": the " + keytrace::ReaderName(reader) +
                                          " reads while the desktop holds the keyboard");
      }
      returned = std::max(returned, HoldEndedAt(q));
      if (!held && !pulled && enabled && someone && q >= returned + kReturnMs && reader == Reader::Nobody) {
        Note(&verdict_.faults.silent, std::to_string(q) + ": nobody reads the keyboard" +
                                          (Alive(Reader::Settings, q) ? " (the settings program runs)" : ""));
      }
      if (!held && enabled && !pulled && Alive(Reader::Settings, q) && reader == Reader::Driver &&
          !ShownOff(q)) {
        Note(&verdict_.faults.silent,
             std::to_string(q) + ": the driver reads while the settings program has the keyboard ticked");
      }
      // Everything read well before now has been typed by now.
      for (const Owed& owed : owed_) {
        const sim::PortRead& r = ReadOf(owed);
        if (r.atMs + kInFlightMs <= q && owed.typed && owed.typedMs > q) {
          Note(&verdict_.faults.lateAfterRelease, std::to_string(q) + ": " + Describe(owed) +
                                                      " still not typed at this quiet moment (typed " +
                                                      std::to_string(owed.typedMs) + ")");
        }
      }
    }
  }

  const keytrace::SystemRun& run_;
  const std::vector<std::uint32_t>& quiet_;
  std::vector<Owed> owed_;
  std::vector<bool> stopsRepeat_;         // for every read: a make that stops the key being repeated
  std::vector<std::uint32_t> neverRead_;  // when each byte that was never read arrived
  std::vector<std::uint8_t> neverReadByte_;
  std::vector<Typed> typed_;
  Verdict verdict_;
  std::map<std::uint64_t*, int> shown_;
};

// How one thread's key events read: the keys it holds (Shift makes arrows shifted) and a chord begun.
struct ThreadKeys {
  bool shift = false;
  std::uint32_t chord = 0;  // 0xA2 (Ctrl) or 0x5B (the Windows key) down, waiting for its partner
  std::size_t chordEffect = 0;
};

}  // namespace

void Faults::Add(const Faults& o) {
  wrong += o.wrong;
  lost += o.lost;
  twice += o.twice;
  repeatAfterRelease += o.repeatAfterRelease;
  lateAfterRelease += o.lateAfterRelease;
  silent += o.silent;
  whileHeld += o.whileHeld;
  keyLeftDown += o.keyLeftDown;
  settingLost += o.settingLost;
  simulator += o.simulator;
}

std::string Faults::Columns() const {
  auto u = [](std::uint64_t v) { return std::to_string(v); };
  return "typed_wrong=" + u(wrong) + " typed_lost=" + u(lost) + " typed_twice=" + u(twice) +
         " repeat_after_release=" + u(repeatAfterRelease) + " typed_after_release=" + u(lateAfterRelease) +
         " nobody_reads=" + u(silent) + " typed_while_held=" + u(whileHeld) +
         " key_unbalanced=" + u(keyLeftDown) + " setting_not_stored=" + u(settingLost) +
         " simulator=" + u(simulator);
}

std::vector<Typed> TypedTokens(const keytrace::SystemRun& run) {
  struct Indexed {
    std::size_t effect;
    Typed typed;
  };
  std::vector<Indexed> out;
  std::map<plat::Handle, ThreadKeys> threads;
  auto add = [&out, &run](std::size_t index, const std::string& token) {
    const sim::Effect& e = run.effects[index];
    out.push_back({index, Typed{e.atMs, token,
                                index < run.effectProgram.size() ? run.effectProgram[index] : 0, e.thread}});
  };
  for (std::size_t i = 0; i < run.effects.size(); ++i) {
    const sim::Effect& e = run.effects[i];
    ThreadKeys& keys = threads[e.thread];
    if (e.kind == sim::EffectKind::Key) {
      const bool isDown = e.flags == plat::KEYEVENT_DOWN;
      if (e.vk == 0x10) {
        keys.shift = isDown;
        continue;
      }
      if (e.vk == 0x00) {
        continue;  // the empty key around the arrow and Enter messages
      }
      if (!isDown) {
        if (keys.chord != 0 && e.vk == keys.chord) {
          add(keys.chordEffect, keys.chord == 0x5B ? "<win>" : "<vk a2>");
          keys.chord = 0;
        }
        continue;
      }
      if (keys.chord != 0) {
        const std::uint32_t chord = keys.chord;
        keys.chord = 0;
        if (chord == 0x5B && e.vk >= 0xC1 && e.vk <= 0xC4) {
          add(keys.chordEffect, "<app" + std::to_string(e.vk - 0xC0) + ">");
        } else {
          add(keys.chordEffect, "<vk " + Hex(chord) + "+" + Hex(e.vk) + ">");
        }
        continue;
      }
      if (e.vk == 0x5B || e.vk == 0xA2) {
        keys.chord = e.vk;
        keys.chordEffect = i;
      } else if (e.vk == 0x2E) {
        add(i, "<delete>");
      } else if ((e.vk == 0x25 || e.vk == 0x27) && keys.shift) {
        add(i, "<shift-arrow " + Hex(e.vk) + ">");
      } else {
        add(i, "<vk " + Hex(e.vk) + ">");
      }
    } else if (e.kind == sim::EffectKind::Post) {
      if (e.flags == 0x80 && e.count == 1) {
        add(i, keymodel::CharToken(e.ch));
      } else if (e.flags == 0x80 && e.count == 0) {
        add(i, "<arrow " + Hex(e.vk) + ">");
      } else if (e.flags == 0x2000080) {
        add(i, "<shift-arrow " + Hex(e.vk) + ">");
      }
    } else if (e.kind == sim::EffectKind::Mouse && e.flags == 2) {
      add(i, "<start>");
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Indexed& a, const Indexed& b) { return a.effect < b.effect; });
  std::vector<Typed> typed;
  for (const Indexed& item : out) {
    typed.push_back(item.typed);
  }
  return typed;
}

Verdict Judge(const keytrace::SystemRun& run, const std::vector<std::uint32_t>& quietMoments) {
  return Judgement(run, quietMoments).Run();
}

}  // namespace judge
