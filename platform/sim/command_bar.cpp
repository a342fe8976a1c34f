// The shell's command bar: an empty strip, a child window of its parent with the given control identifier.
#include "platform/sim/windowing.h"

namespace plat {

using namespace sim::detail;

Window CreateCommandBar(Window parent, std::uint32_t controlStyle, std::uint32_t windowStyle,
                        std::uint32_t id) {
  SwitchPoint();
  WindowRec* p = OwnWindow(parent);
  Thread* self = Self();
  if (!p || p->thread != self) return kNoWindow;
  WindowRec* bar = NewWindowRec(WindowKind::CommandBar, u"CommandBar", u"", parent);
  bar->id = static_cast<int>(id);
  bar->proc = ControlWindowProc;
  bar->control = sim::ControlKind::Other;
  bar->thread = self;
  bar->program = self->program;
  bar->style = windowStyle;
  bar->controlStyle = controlStyle;
  bar->visible = (windowStyle & STYLE_VISIBLE) != 0;
  return bar->handle;
}

bool DestroyCommandBar(Window commandBar) {
  WindowRec* bar = OwnWindow(commandBar);
  if (!bar || bar->kind != WindowKind::CommandBar) {
    SwitchPoint();
    return false;
  }
  return DestroyWindow(commandBar);
}

}  // namespace plat
