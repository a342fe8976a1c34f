// CWnd: a window object. It wraps a platform window, and when the window's messages are routed to it, hands
// each message to the class's virtual window procedure, which consults the message maps.
//
// Three kinds of windows reach their objects: windows that the framework creates with its own window class
// (frame, view), windows that the framework subclasses after someone else created them (the property
// sheet), and dialog pages, whose dialog procedure the framework supplies. A control that only needs
// operations (a trackbar, a command bar) is bound by handle and routes nothing.
#pragma once

#include <cstdint>

#include "platform/framework/message_map.h"
#include "platform/framework/text.h"
#include "platform/platform.h"

inline constexpr std::uint16_t LowWord(plat::WParam value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}
inline constexpr std::uint16_t HighWord(plat::WParam value) {
  return static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
}

// What a window is created with; PreCreateWindow may change any of it.
struct CreateStruct {
  std::uint32_t exStyle = 0;
  const plat::Char* className = nullptr;
  CString title;
  std::uint32_t style = 0;
  std::int32_t x = plat::USE_DEFAULT;
  std::int32_t y = plat::USE_DEFAULT;
  std::int32_t width = plat::USE_DEFAULT;
  std::int32_t height = plat::USE_DEFAULT;
  plat::Window parent = plat::kNoWindow;
  plat::Handle menu = 0;  // a child window's control id
  plat::Instance instance = 0;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd() = default;
  ~CWnd() override;

  plat::Window m_hWnd = plat::kNoWindow;

  // The object whose window this is, when the window's messages are routed to one; else nullptr.
  static CWnd* FromHandlePermanent(plat::Window window);

  // Binds the object to a window for its operations only (controls); no message reaches the object.
  void Attach(plat::Window window) { m_hWnd = window; }
  plat::Window Detach();

  // Creates the window with the framework's routing; false when creation fails.
  bool CreateEx(CreateStruct& cs);
  // Routes the messages of a window created elsewhere to this object; the old procedure stays the
  // standard handling.
  bool SubclassWindow(plat::Window window);

  bool ShowWindow(int showCommand) const { return plat::ShowWindow(m_hWnd, showCommand); }
  bool UpdateWindow() const { return plat::UpdateWindow(m_hWnd); }
  bool DestroyWindow() const { return plat::DestroyWindow(m_hWnd); }
  bool EnableWindow(bool enable) const { return plat::EnableWindow(m_hWnd, enable); }
  bool IsWindowVisible() const { return plat::IsWindowVisible(m_hWnd); }
  bool SetWindowText(const plat::Char* text) const { return plat::SetWindowText(m_hWnd, text); }
  std::uintptr_t SetTimer(std::uintptr_t id, std::uint32_t ms) const {
    return plat::SetTimer(m_hWnd, id, ms);
  }
  bool KillTimer(std::uintptr_t id) const { return plat::KillTimer(m_hWnd, id); }
  bool PostMessage(std::uint32_t message, plat::WParam wParam = 0, plat::LParam lParam = 0) const {
    return plat::PostMessage(m_hWnd, message, wParam, lParam);
  }
  plat::LResult SendMessage(std::uint32_t message, plat::WParam wParam = 0, plat::LParam lParam = 0) const {
    return plat::SendMessage(m_hWnd, message, wParam, lParam);
  }

  // Controls of a dialog or page window, by id.
  plat::Window GetDlgItem(int id) const { return plat::GetDlgItem(m_hWnd, id); }
  bool CheckDlgButton(int id, std::uint32_t state) const { return plat::CheckDlgButton(m_hWnd, id, state); }
  std::uint32_t IsDlgButtonChecked(int id) const { return plat::IsDlgButtonChecked(m_hWnd, id); }
  bool SetDlgItemText(int id, const plat::Char* text) const { return plat::SetDlgItemText(m_hWnd, id, text); }

 protected:
  virtual bool PreCreateWindow(CreateStruct& cs);
  // Every routed message: the message maps first, then the standard handling.
  virtual plat::LResult WindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
  // A command message; true when handled.
  virtual bool OnCommand(plat::WParam wParam, plat::LParam lParam);
  // The standard handling: the subclassed procedure, or the platform's default processing.
  virtual plat::LResult DefWindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
  // Called after the window has been destroyed and unbound; objects that own themselves delete here.
  virtual void PostDestroy() {}

  // Looks the message up in the maps and runs the handler; false when the maps do not handle it.
  bool OnWndMsg(std::uint32_t message, plat::WParam wParam, plat::LParam lParam, plat::LResult* result);
  // The standard handling of the message being handled now.
  plat::LResult Default();

  // Handlers that derived classes name in their maps; each gives the message its standard handling.
  void OnTimer(std::uintptr_t id);
  void OnClose();
  void OnDestroy();

  // Binds the window so that its messages reach this object.
  void AttachRouted(plat::Window window);
  // Hands one message to the object, keeping it for Default() while it is handled.
  plat::LResult RouteMessage(std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
  // After the destroy message: unbinds the object from the window and lets it clean up.
  void FinishDestroy();

  static plat::LResult RoutedWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                        plat::LParam lParam);

  plat::WindowProc m_pfnSuper = nullptr;  // the procedure this window had before it was subclassed
};
