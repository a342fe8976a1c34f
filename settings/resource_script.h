// The settings program's resource script (NimbraKB.rc) as text, for the simulated handheld, which reads
// resources from the same script that the resource compiler builds into the Windows program.
#pragma once

extern const char* const kNimbraKBResourceScript;
