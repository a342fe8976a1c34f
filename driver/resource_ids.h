// Every resource of the driver by its identifier. Tolvek.rc includes this file too, so the numbers live
// in one place; plain #defines because the resource compiler reads them.
#pragma once

// Strings
#define IDS_TITLE 1  // the window title, by which other programs find the driver
#define IDS_CLASS 3  // the window class name

// Icon of the window class and the About dialog
#define IDI_TOLVEK 101

// Accelerator table: Ctrl+A for About, Ctrl+Q for OK (which ends the driver)
#define IDA_TOLVEK 3

// The About dialog
#define IDD_ABOUT 103

// Commands
#define IDM_ABOUT 40003

// The notification icon's menu (built in code, the desktop only)
#define IDM_ICON_SETTINGS 40010
#define IDM_ICON_PAUSE 40011
#define IDM_ICON_EXIT 40012
