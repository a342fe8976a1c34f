// The driver's hidden window, by which other programs find and address it, and its About dialog.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern plat::Instance g_hInst;
// The hidden window, once made: the watcher posts to it what the window's thread must do.
extern plat::Window g_hDriverWindow;
// True while the About dialog is shown.
extern bool g_bAboutShown;
// The message by which the shell says that it has made its notification area anew; 0 when unknown.
extern std::uint32_t g_nTaskbarCreated;

// Returns this file's g_ variables to their values at process start.
void ResetDriverWindowState();

// Creates the hidden window and asks for the desktop's events; false when another instance is running (its
// window is told to hide) or the window cannot be created.
bool CreateDriverWindow(plat::Instance instance);

plat::LResult DriverWndProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                            plat::LParam lParam);
std::intptr_t AboutDlgProc(plat::Window dialog, std::uint32_t message, plat::WParam wParam,
                           plat::LParam lParam);
