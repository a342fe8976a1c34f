// Modal dialogs from dialog templates: the dialog window and its controls, MSG_INITDIALOG, a nested message
// loop until EndDialog, and the default dialog processing behind the program's dialog procedure.
#include "platform/sim/windowing.h"

namespace sim::detail {

constexpr std::uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsDisabled = 0x08000000;
constexpr std::uint32_t kWsTabStop = 0x00010000;

WindowRec* CreateDialogFromTemplate(const DialogTemplate& t, plat::Window parent, plat::Window owner,
                                    plat::DialogProc proc, bool child) {
  Thread* self = Self();
  WindowRec* d = NewWindowRec(WindowKind::Dialog, u"Dialog", t.caption, child ? parent : 0);
  d->owner = child ? 0 : owner;
  d->proc = DialogWindowProc;
  d->dialogProc = proc;
  d->thread = self;
  d->program = self->program;
  d->style = t.style;
  d->exStyle = t.exStyle;
  d->x = t.x;
  d->y = t.y;
  d->width = t.width;
  d->height = t.height;
  d->enabled = (t.style & kWsDisabled) == 0;
  for (const ControlTemplate& ct : t.controls) {
    WindowRec* c = NewWindowRec(WindowKind::Control, ct.className, ct.text, d->handle);
    c->id = ct.id;
    c->control = ct.kind;
    c->proc = ControlWindowProc;
    c->thread = self;
    c->program = self->program;
    c->style = ct.style | kWsChild;
    c->exStyle = ct.exStyle;
    c->x = ct.x;
    c->y = ct.y;
    c->width = ct.width;
    c->height = ct.height;
    c->visible = (ct.style & kWsVisible) != 0;
    c->enabled = (ct.style & kWsDisabled) == 0;
    c->pageSize = 20;
  }
  return d;
}

// The control that gets the focus first: the first one that takes the tab key.
plat::Window FirstTabStop(const WindowRec* d) {
  for (plat::Window h : d->children) {
    WindowRec* c = FindWindowRec(h);
    if (c && (c->style & kWsTabStop) && c->enabled && c->visible) return h;
  }
  return 0;
}

// Sends MSG_INITDIALOG; a non-zero answer asks for the focus on the first control.
void InitDialog(WindowRec* d, plat::LParam initParam) {
  plat::Window first = FirstTabStop(d);
  if (CallProc(d, plat::MSG_INITDIALOG, first, initParam) != 0 && first && d->thread)
    d->thread->focus = first;
}

plat::LResult DialogWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                               plat::LParam lParam) {
  WindowRec* d = OwnWindow(window);
  if (!d) return 0;
  if (d->dialogProc) {
    std::intptr_t handled = d->dialogProc(window, message, wParam, lParam);
    if (message == plat::MSG_INITDIALOG || handled != 0) return handled;
  }
  switch (message) {
    case plat::MSG_CLOSE:
      // The close box of a dialog is its Cancel button.
      plat::PostMessage(window, plat::MSG_COMMAND, plat::ID_CANCEL,
                        static_cast<plat::LParam>(plat::GetDlgItem(window, plat::ID_CANCEL)));
      return 0;
    case plat::MSG_COMMAND:
      // A page passes OK and Cancel on to its sheet, as the sheet's default buttons would take them.
      if (d->sheetOf && ((wParam & 0xFFFF) == plat::ID_OK || (wParam & 0xFFFF) == plat::ID_CANCEL)) {
        return plat::SendMessage(d->sheetOf, message, wParam, lParam);
      }
      return 0;
    default:
      return plat::DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

std::intptr_t DialogBox(Instance instance, std::uint32_t id, Window owner, DialogProc proc,
                        LParam initParam) {
  SwitchPoint();
  ResourceSet* r = ResourcesFor(instance);
  if (!r || !r->dialogs.count(id)) return -1;
  WindowRec* d = CreateDialogFromTemplate(r->dialogs[id], 0, owner, proc, false);
  d->modal = true;
  d->templateId = id;
  plat::Window dialog = d->handle;
  WindowRec* ownerRec = OwnWindow(owner);
  bool ownerWasEnabled = ownerRec && ownerRec->enabled;
  if (ownerRec) ownerRec->enabled = false;  // a modal dialog holds its owner's input
  InitDialog(d, initParam);
  if (d->alive && !d->dialogEnded) {
    d->visible = true;
    Activate(dialog);
  }
  ModalLoop([d] { return d->dialogEnded || !d->alive; }, "the end of a dialog");
  if (ownerRec && ownerRec->alive && ownerWasEnabled) ownerRec->enabled = true;
  std::intptr_t result = d->dialogEnded ? d->dialogResult : -1;
  if (d->alive) DestroyWindow(dialog);
  return result;
}

bool EndDialog(Window dialog, std::intptr_t result) {
  SwitchPoint();
  WindowRec* d = OwnWindow(dialog);
  if (!d || d->kind != WindowKind::Dialog) return false;
  d->dialogEnded = true;
  d->dialogResult = result;
  if (d->modal && d->visible) {
    d->visible = false;
    ForgetActivation(dialog);
  }
  return true;
}

bool ShellInitDialog(Window dialog, std::uint32_t flags) {
  SwitchPoint();
  WindowRec* d = OwnWindow(dialog);
  if (!d) return false;
  d->shellInitialised = true;
  d->shellFlags = flags;
  return true;
}

}  // namespace plat

namespace sim {

using namespace detail;

std::uint32_t ShellDialogFlags(plat::Window dialog) {
  auto& all = W().windows->windows;
  auto it = all.find(dialog);  // the dialog may have ended since
  return it == all.end() ? 0 : it->second->shellFlags;
}

}  // namespace sim
