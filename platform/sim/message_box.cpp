// Message boxes: each one holds its thread in a modal loop (the thread's windows keep getting their messages)
// until the test dismisses it, or returns OK at once when the test asked for that.
#include "platform/sim/windowing.h"

namespace sim::detail {

static MessageBoxState& MB() {
  return *W().messageBoxes;
}

bool AnyMessageBoxOpen() {
  return !MB().open.empty();
}

void CloseMessageBoxesOfThread(Thread* t) {
  std::erase_if(MB().open, [t](const std::shared_ptr<MessageBoxRec>& b) { return b->thread == t; });
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

int MessageBox(Window owner, const Char* text, const Char* caption, std::uint32_t flags) {
  SwitchPoint();
  auto box = std::make_shared<MessageBoxRec>();
  box->info =
      sim::MessageBoxInfo{owner, Text(text), Text(caption), flags, static_cast<std::uint32_t>(W().now)};
  box->thread = Self();
  sim::Effect& e = Record(sim::EffectKind::MessageBox);
  e.text = box->info.text;
  e.caption = box->info.caption;
  e.target = owner;
  e.flags = flags;
  if (MB().autoDismiss) return ID_OK;
  MB().open.push_back(box);
  ModalLoop([box] { return box->dismissed; }, "a message box to be dismissed");
  std::erase(MB().open, box);
  return box->dismissed ? box->result : 0;
}

}  // namespace plat

namespace sim {

using namespace detail;

void SetAutoDismissMessageBoxes(bool on) {
  MB().autoDismiss = on;
}

std::vector<MessageBoxInfo> OpenMessageBoxes() {
  std::vector<MessageBoxInfo> out;
  for (auto& b : MB().open) out.push_back(b->info);
  return out;
}

bool DismissMessageBox(int result) {
  auto& open = MB().open;
  if (open.empty()) return false;
  open.front()->dismissed = true;
  open.front()->result = result;
  open.erase(open.begin());
  return true;
}

}  // namespace sim
