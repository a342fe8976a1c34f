// Resource ids of the backend test program, shared by test_resources.rc and the tests.
#pragma once

#define IDS_TEST_TITLE 1
#define IDR_TEST_ACCELERATORS 3
#define IDC_TEST_ABOUT 40003

#define IDD_TEST_DIALOG 200
#define IDC_TEST_EDIT 201
#define IDC_TEST_CHECK 202
#define IDC_TEST_TRACKBAR 203

#define IDD_TEST_PAGE_SETTINGS 300
#define IDD_TEST_PAGE_ABOUT 301
#define IDC_PAGE_CHECK 302
#define IDC_PAGE_TRACKBAR 303
