// The driver's settings, read once at start before any worker thread exists.
#pragma once

// Fills g_bSoundOn, g_nRepeatInterval and g_nRepeatDelay from the registry; false when the stored settings
// say that the keyboard is disabled (the driver then ends at once).
bool LoadSettings();
