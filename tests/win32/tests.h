// The groups of the backend test program, one function per file.
#pragma once

void RunCommandBarTests();
void RunDesktopTests();
void RunDialogTests();
void RunEmulationTests();
void RunEventWaitTests();
void RunKeyboardTests();
void RunKeyScanTests();
void RunMouseTests();
void RunPropertySheetTests();
void RunRegistryTests();
void RunSerialTests();
void RunSystemServiceTests();
void RunThreadLocalTests();
void RunThreadTests();
void RunWatchingTests();
void RunWindowTests();
void RunWindowOwnerTests();

// In a process of its own: looks up the waits on words of memory, noting how libraries are loaded. 0 when
// only the system folder was searched, 3 when a planted library was loaded, 4 for an unsafe load.
int LookUpAddressWaitAndReport();
