// Serial ports: exclusive open by name, line settings and time-outs as plain records, an event mask, a wait
// that sleeps until bytes or a line change arrive, and reads that never block. Bytes arrive only from the
// test's script, one burst at a time; a burst for a closed port is lost, as on the wire.
#include <algorithm>

#include "platform/sim/serial.h"

namespace sim::detail {

static PortRec* PortByName(const std::u16string& name) {
  for (auto& p : W().serial->ports) {
    if (SameText(p->name, name)) return p.get();
  }
  return nullptr;
}

static PortRec* PortByHandle(plat::Handle h) {
  HandleRec* rec = FindHandle(h, HandleKind::Port);
  if (!rec) return nullptr;
  auto* p = reinterpret_cast<PortRec*>(rec->object);
  return p->open == h ? p : nullptr;
}

void ClosePortHandle(plat::Handle handle, HandleRec& rec) {
  auto* p = reinterpret_cast<PortRec*>(rec.object);
  // The handle of a port that was pulled out is stale: closing it leaves a later open of the device alone.
  if (p->open != handle) return;
  p->open = 0;
  p->received.clear();
  p->receivedAt.clear();
  p->pending = 0;
  p->mask = 0;
}

static plat::LineSettings DefaultLineSettings() {
  plat::LineSettings s{};
  s.length = sizeof(plat::LineSettings);
  s.baudRate = 9600;
  s.flags = plat::LINE_BINARY | 0x0010 | 0x1000;
  s.xonLimit = 512;
  s.xoffLimit = 128;
  s.byteSize = 8;
  s.xonChar = 0x11;
  s.xoffChar = 0x13;
  return s;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

Handle OpenSerialPort(const Char* name) {
  SwitchPoint();
  PortRec* p = PortByName(Text(name));
  if (!p || p->open != 0 || p->pulled) return kInvalidHandle;
  p->open = NewHandle(HandleKind::Port, reinterpret_cast<std::intptr_t>(p));
  p->received.clear();
  p->receivedAt.clear();
  p->pending = 0;
  p->mask = 0;
  return p->open;
}

bool GetLineSettings(Handle port, LineSettings* settings) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  if (!p || !settings) return false;
  *settings = p->settings;
  settings->length = sizeof(LineSettings);
  return true;
}

bool SetLineSettings(Handle port, const LineSettings* settings) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  if (!p || !settings) return false;
  if (p->failLineSettings > 0) {
    --p->failLineSettings;
    return false;
  }
  p->settings = *settings;
  p->history.push_back({static_cast<std::uint32_t>(W().now), *settings});
  return true;
}

bool GetCommTimeouts(Handle port, CommTimeouts* timeouts) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  if (!p || !timeouts) return false;
  *timeouts = p->timeouts;
  return true;
}

bool SetCommTimeouts(Handle port, const CommTimeouts* timeouts) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  if (!p || !timeouts) return false;
  if (p->failTimeouts > 0) {
    --p->failTimeouts;
    return false;
  }
  p->timeouts = *timeouts;
  return true;
}

bool SetCommEventMask(Handle port, std::uint32_t mask) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  if (!p) return false;
  // A new mask forgets the events seen so far and ends a wait in progress with no event.
  p->mask = mask;
  p->pending = 0;
  ++p->maskChanges;
  return true;
}

bool WaitCommEvent(Handle port, std::uint32_t* events) {
  SwitchPoint();
  if (events) *events = 0;
  PortRec* p = PortByHandle(port);
  if (!p) return false;
  std::uint64_t maskChanges = p->maskChanges;
  auto stillOpen = [p, port] { return p->open == port; };
  WakeReason why = Block(
      [p, stillOpen, maskChanges] {
        return !stillOpen() || (p->pending & p->mask) != 0 || p->maskChanges != maskChanges;
      },
      kNever, "a serial port event");
  if (why != WakeReason::Ready || !stillOpen()) return false;
  if (p->maskChanges != maskChanges) return true;
  std::uint32_t got = p->pending & p->mask;
  p->pending &= ~got;
  if (events) *events = got;
  return true;
}

bool ReadPort(Handle port, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  SwitchPoint();
  if (bytesRead) *bytesRead = 0;
  PortRec* p = PortByHandle(port);
  if (!p || (!buffer && size > 0)) return false;
  std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(p->received.size()));
  auto* out = static_cast<std::uint8_t*>(buffer);
  Program* reader = ProgramOf(Self());
  for (std::uint32_t i = 0; i < n; ++i) {
    out[i] = p->received.front();
    p->received.pop_front();
    const std::uint32_t arrivedAt = p->receivedAt.empty() ? 0 : p->receivedAt.front();
    if (!p->receivedAt.empty()) p->receivedAt.pop_front();
    p->reads.push_back(sim::PortRead{static_cast<std::uint32_t>(W().now), arrivedAt, out[i],
                                     reader ? reader->handle : 0, reader ? reader->name : std::string(),
                                     Self()->handle});
  }
  if (bytesRead) *bytesRead = n;
  return true;
}

bool SerialPortAnswers(Handle port) {
  SwitchPoint();
  return PortByHandle(port) != nullptr;
}

bool PurgeSerialInput(Handle port) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  if (!p) return false;
  p->received.clear();
  p->pending &= ~COMM_EV_RXCHAR;
  return true;
}

bool SerialInputPending(Handle port) {
  SwitchPoint();
  PortRec* p = PortByHandle(port);
  return p != nullptr && !p->received.empty();
}

}  // namespace plat

namespace sim {

using namespace detail;

void AddSerialPort(const std::u16string& name) {
  if (PortByName(name)) return;
  auto p = std::make_unique<PortRec>();
  p->name = name;
  p->settings = DefaultLineSettings();
  W().serial->ports.push_back(std::move(p));
}

void FeedBytes(const std::u16string& port, std::uint32_t atMs, const std::vector<std::uint8_t>& bytes) {
  ScheduleAt(atMs, [port, bytes] {
    PortRec* p = PortByName(port);
    if (!p || p->open == 0) return;
    p->received.insert(p->received.end(), bytes.begin(), bytes.end());
    p->receivedAt.insert(p->receivedAt.end(), bytes.size(), static_cast<std::uint32_t>(W().now));
    p->pending |= p->mask & plat::COMM_EV_RXCHAR;
    p->arrivals.push_back({static_cast<std::uint32_t>(W().now), bytes});
  });
}

void FeedLineChange(const std::u16string& port, std::uint32_t atMs, std::uint32_t eventBits) {
  ScheduleAt(atMs, [port, eventBits] {
    PortRec* p = PortByName(port);
    if (!p || p->open == 0) return;
    p->pending |= p->mask & eventBits;
  });
}

void PullSerialPort(const std::u16string& port) {
  PortRec* p = PortByName(port);
  if (!p) return;
  p->pulled = true;
  // The open handle goes stale: every operation on it fails from now on, and a wait on it ends.
  p->open = 0;
  p->received.clear();
  p->receivedAt.clear();
  p->pending = 0;
}

void PutBackSerialPort(const std::u16string& port) {
  if (PortRec* p = PortByName(port)) p->pulled = false;
}

std::string SerialPortHolder(const std::u16string& port) {
  PortRec* p = PortByName(port);
  if (!p || p->open == 0) return std::string();
  HandleRec* rec = FindHandle(p->open, HandleKind::Port);
  return rec && rec->owner ? rec->owner->name : std::string("?");
}

bool PortIsOpen(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p && p->open != 0;
}

void FailSetLineSettings(const std::u16string& port, int count) {
  if (PortRec* p = PortByName(port)) p->failLineSettings += count;
}

void FailSetCommTimeouts(const std::u16string& port, int count) {
  if (PortRec* p = PortByName(port)) p->failTimeouts += count;
}

void StopFailingSetUp(const std::u16string& port) {
  if (PortRec* p = PortByName(port)) {
    p->failLineSettings = 0;
    p->failTimeouts = 0;
  }
}

std::vector<LineChange> LineSettingsHistory(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->history : std::vector<LineChange>{};
}

std::vector<Arrival> ArrivalHistory(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->arrivals : std::vector<Arrival>{};
}

std::vector<PortRead> ReadHistory(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->reads : std::vector<PortRead>{};
}

std::size_t ReadCount(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->reads.size() : 0;
}

plat::LineSettings CurrentLineSettings(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->settings : plat::LineSettings{};
}

plat::CommTimeouts CurrentTimeouts(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->timeouts : plat::CommTimeouts{};
}

void SetInitialLineSettings(const std::u16string& port, const plat::LineSettings& settings) {
  PortRec* p = PortByName(port);
  if (p && p->history.empty()) p->settings = settings;
}

std::size_t PortBytesWaiting(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->received.size() : 0;
}

std::uint32_t PortEventMask(const std::u16string& port) {
  PortRec* p = PortByName(port);
  return p ? p->mask : 0;
}

}  // namespace sim
