// Every resource of the settings program by its identifier. NimbraKB.rc includes this file too, so the
// numbers live in one place; plain #defines because the resource compiler reads them.
#pragma once

// Strings
#define IDS_PRODUCT_NAME 1  // the sheet's caption and the frame's title; other programs find us by it

// The program icon (on the About page and the frame), also the id of the document template
#define IDR_MAINFRAME 128

// Pages of the property sheet
#define IDD_SETTINGS 129
#define IDD_ABOUT 131

// Controls of the Settings page
#define IDC_ENABLE_KEYBOARD 1000
#define IDC_ENABLE_SOUND 1001
#define IDC_REPEAT_RATE 1003
#define IDC_TEST_BOX 1004
#define IDC_REPEAT_LABEL 1006
