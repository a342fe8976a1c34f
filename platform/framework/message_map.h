// Message maps: per class, a static table from a message (or a command from a control) to the member that
// handles it. A class's table points to its base class's table, and the most derived entry wins.
#pragma once

#include <cstdint>

#include "platform/framework/object.h"
#include "platform/platform.h"

class CCmdTarget;

// Notification codes that a command message carries in the high word of its first parameter.
inline constexpr std::uint32_t NOTIFY_BUTTON_CLICKED = 0x0000;
inline constexpr std::uint32_t NOTIFY_EDIT_CHANGE = 0x0300;

struct MessageMapEntry {
  std::uint32_t message;  // plat::MSG_COMMAND for clicks and text changes; 0 ends the table
  std::uint32_t code;     // commands: the notification code
  std::uint32_t id;       // commands: the control id
  // Calls the handler on the object whose table holds the entry, with the message's first parameter; the
  // window's answer to the message (0 from handlers that give none).
  plat::LResult (*invoke)(CCmdTarget* target, plat::WParam wParam);
};

struct MessageMap {
  const MessageMap* (*baseMap)();  // nullptr at the root
  const MessageMapEntry* entries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Runs the handler that the tables name for this control's notification; false when none does.
  bool OnCmdMsg(std::uint32_t id, std::uint32_t code);

 protected:
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;
  // The most derived entry for the message (and, for commands, the control id and code), or nullptr.
  const MessageMapEntry* FindMessageEntry(std::uint32_t message, std::uint32_t code, std::uint32_t id) const;
};

// In a class body: the class has a table of its own.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const MessageMap* GetThisMessageMap(); \
  const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)        \
  const MessageMap* theClass::GetMessageMap() const { \
    return GetThisMessageMap();                       \
  }                                                   \
  const MessageMap* theClass::GetThisMessageMap() {   \
    using ThisClass [[maybe_unused]] = theClass;      \
    using TheBaseClass = baseClass;                   \
    static const MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                    \
  { 0, 0, 0, nullptr }                                                       \
  }                                                                          \
  ;                                                                          \
  static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

#define ON_COMMAND_CODE_(code, id, memberFxn)               \
  {plat::MSG_COMMAND, code, static_cast<std::uint32_t>(id), \
   [](CCmdTarget* target, plat::WParam) -> plat::LResult {  \
     static_cast<ThisClass*>(target)->memberFxn();          \
     return 0;                                              \
   }},

// A click on a button or check box.
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND_CODE_(NOTIFY_BUTTON_CLICKED, id, memberFxn)
// The text of an edit box changed.
#define ON_EN_CHANGE(id, memberFxn) ON_COMMAND_CODE_(NOTIFY_EDIT_CHANGE, id, memberFxn)
// OnTimer(std::uintptr_t timerId).
#define ON_WM_TIMER()                                                                \
  {plat::MSG_TIMER, 0, 0, [](CCmdTarget* target, plat::WParam id) -> plat::LResult { \
     static_cast<ThisClass*>(target)->OnTimer(id);                                   \
     return 0;                                                                       \
   }},
// OnClose().
#define ON_WM_CLOSE()                                                             \
  {plat::MSG_CLOSE, 0, 0, [](CCmdTarget* target, plat::WParam) -> plat::LResult { \
     static_cast<ThisClass*>(target)->OnClose();                                  \
     return 0;                                                                    \
   }},
// OnDestroy().
#define ON_WM_DESTROY()                                                             \
  {plat::MSG_DESTROY, 0, 0, [](CCmdTarget* target, plat::WParam) -> plat::LResult { \
     static_cast<ThisClass*>(target)->OnDestroy();                                  \
     return 0;                                                                      \
   }},
// OnSessionChange(plat::WParam code): plat::MSG_SESSION_CHANGE, for a window that watches the desktop's
// events (plat::WatchDesktopEvents).
#define ON_WM_WTSSESSION_CHANGE()                                                               \
  {plat::MSG_SESSION_CHANGE, 0, 0, [](CCmdTarget* target, plat::WParam code) -> plat::LResult { \
     static_cast<ThisClass*>(target)->OnSessionChange(code);                                    \
     return 0;                                                                                  \
   }},
// plat::LResult OnPowerBroadcast(plat::WParam event): plat::MSG_POWER, which every top-level window gets; its
// result is the window's answer.
#define ON_WM_POWERBROADCAST()                                                          \
  {plat::MSG_POWER, 0, 0, [](CCmdTarget* target, plat::WParam event) -> plat::LResult { \
     return static_cast<ThisClass*>(target)->OnPowerBroadcast(event);                   \
   }},
