// The handheld has one file system whose root is "\"; on the desktop that root is the system drive, and
// the handheld's "\Windows\" folder, where the handheld keeps its programs, holds for our own files the
// program folder they were installed to: a desktop product keeps its files in its own folder, not in the
// system's.
#pragma once

#include "platform/platform.h"

namespace win32 {

// Turns a rooted handheld path into a desktop path that names the same file whatever the process's
// current drive is:
//   "\Windows\NAME" (NAME without a separator) -> "<program folder>\NAME" when the program folder (the
//       emulation settings' ProgramFolder, emulation_store.h) holds a file NAME: our own programs;
//   any other rooted path "\..."               -> the same path on the system drive ("C:\Windows\...").
// Other paths are copied unchanged. False when the result does not fit in `chars` characters.
bool HandheldPath(const plat::Char* path, wchar_t* out, unsigned chars);

}  // namespace win32
