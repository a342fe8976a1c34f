// What the user does with the driver's icon: a left click opens the settings program; the right-click menu
// opens it too, pauses or resumes the keyboard (not stored: a new start types), or ends the driver.
#pragma once

#include "platform/platform.h"

// The window's thread, on plat::MSG_NOTIFY_ICON.
void OnNotifyIconEvent(plat::WParam wParam, plat::LParam lParam);

// Starts the settings program as the handheld's Start menu does.
void StartSettingsProgram();
