// The names by which the programs find each other's windows. The driver's come from its own resources;
// these must stay the same text.
#pragma once

#include "platform/platform.h"

inline constexpr const plat::Char* DRIVER_WINDOW_CLASS = u"TOLVEK";
inline constexpr const plat::Char* DRIVER_WINDOW_TITLE = u"Tolvek";
