// The groups of the backend test program, one function per file.
#pragma once

void RunKeyboardTests();
