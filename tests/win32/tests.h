// The groups of the backend test program, one function per file.
#pragma once

void RunCommandBarTests();
void RunDialogTests();
void RunEmulationTests();
void RunEventWaitTests();
void RunKeyboardTests();
void RunMouseTests();
void RunPropertySheetTests();
void RunRegistryTests();
void RunSerialTests();
void RunSystemServiceTests();
void RunThreadTests();
void RunWatchingTests();
void RunWindowTests();
void RunWindowOwnerTests();
