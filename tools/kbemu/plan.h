// The emulator's inputs (text, held keys, raw bytes, key scripts) turned into a timeline. Each function
// checks all of its input before it adds anything: a bad input is reported and sends nothing at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/kbemu/timeline.h"

namespace kbemu {

using Error = std::optional<std::string>;  // a message for the user, or nothing when all went well

// Types UTF-8 text, character by character, with the strokes of StrokeForChar. A carriage return
// directly before a line feed is dropped, so CR LF is one Enter.
Error AddText(Timeline& timeline, std::string_view utf8);

// "KEY:MS": presses the named key, holds it exactly MS ms, releases it.
Error AddHeldKey(Timeline& timeline, std::string_view held);

// Hex bytes separated by blanks ("2a aa 1e 9e"); a token "+MS" sets the interval before the next byte to
// exactly MS ms (so "1e +0 9e" sends both at once), otherwise bytes follow each other by the gap.
Error AddRawBytes(Timeline& timeline, std::string_view tokens);

// A key script, one command a line; blank lines and lines starting with '#' are skipped:
//   text <text>            types the rest of the line (after one blank)
//   tap <key> [<key>...]   presses and releases each key
//   down <key> / up <key>  only the press, or only the release
//   hold <key> <ms>        presses, holds exactly ms, releases
//   wait <ms>              nothing for ms
//   bytes <hh|+ms> ...     raw bytes, as AddRawBytes
// Keys are named as in MakeCodeForName. Errors name the line.
Error AddScript(Timeline& timeline, std::string_view script);

}  // namespace kbemu
