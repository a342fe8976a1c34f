#!/usr/bin/env bash
# End-to-end: every key the driver sends, as a program on the desktop sees it. A low-level keyboard hook in
# nimbra_key_hook_probe records the virtual key, scan code and flags of each key event that Tolvek.exe
# injects while the emulated keyboard plays every kind of key (arrows, Shift with arrows, Space, Enter, Tab,
# forward delete, the Windows key, an application button, a Ctrl chord, characters), with and without a
# menu window (which makes the driver send Enter, Tab and the arrows as virtual keys) and with the
# note-taking program in front (forward delete as a step right and a Backspace). Each virtual key must
# carry the PC keyboard's scan code (US layout, the X server's) and the extended flag exactly where the
# PC keyboard sends the E0 prefix; characters stay characters (the packet key, never extended). Wine hands
# the hook the flags as they were given, as Windows does. About 20 s.
#
#   tests/e2e/run_key_codes.sh [MINGW_BUILD_DIR] [NATIVE_BUILD_DIR]     (default build/mingw build/native)
#
# Needs root (private mount namespace), Wine, Xvfb, socat; from the native build kbemu and the modem shim.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"

# locate_programs MINGW_BUILD NATIVE_BUILD: the driver and the hook probe.
locate_programs() {
  local probes
  e2e_locate_native "$2"
  export NIMBRA_TOLVEK="${NIMBRA_TOLVEK:-$1/driver/Tolvek.exe}"
  probes="$(e2e_probe_dir "$1" nimbra_key_hook_probe.exe)"
  export NIMBRA_KEY_HOOK_PROBE="${NIMBRA_KEY_HOOK_PROBE:-$probes/nimbra_key_hook_probe.exe}"
  e2e_need_files "" "$NIMBRA_MODEM_SHIM" "$NIMBRA_KBEMU" "$NIMBRA_TOLVEK" "$NIMBRA_KEY_HOOK_PROBE"
}
e2e_start_run locate_programs "$0" "$@"
info "setup (Xvfb, prefix, pty pair, COM1) took $(elapsed_ms "$started") ms"

e2e_wine_bg hook 200 "$NIMBRA_KEY_HOOK_PROBE" --seconds 180
e2e_wait_for hook '^(ready|error)' 40 && grep -q '^ready' "$E2E_DIR/hook.out" ||
  e2e_die "the hook probe did not start (see $E2E_DIR/hook.out, hook.err)"
e2e_start_driver 200
e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "Tolvek.exe did not open COM1"
# The driver's hidden window takes the activation for a moment at its start; the probe's window, whose title
# the driver reads for forward delete, goes back to the front.
sleep 0.5
[[ "$(e2e_request hook front front)" == "front yes" ]] || info "the probe's window is not in the foreground"

# play NAME: the key script on stdin, keys held 40 ms and 150 ms apart (no key repeats), then a mark in the
# probe's output once the keys have come through (the driver types within a few ms; 0.5 s for a slow machine).
play() {
  "$NIMBRA_KBEMU" --press 40 --gap 150 --modifier-gap 40 --jitter 0 --script - "$E2E_PTY_KBD" >/dev/null
  sleep 0.5
  e2e_request hook "mark $1" "mark $1" >/dev/null || e2e_die "the hook probe does not answer"
}

play plain <<'KEYS'
tap left right up down
down shift
tap left
up shift
down shift
tap up
up shift
tap space enter
tap fn enter
tap fn backspace
down shift
down fn
up fn
up shift
tap app1
tap ctrl a
tap a
tap fn b
tap backspace
KEYS
e2e_request hook "menu on" "menu" >/dev/null
play menu <<'KEYS'
tap enter
tap fn enter
tap up down
KEYS
e2e_request hook "menu off" "menu" >/dev/null
e2e_request hook "title Notes" "title" >/dev/null
play notes <<'KEYS'
tap fn backspace
KEYS

# The events of one part: "vk scan flags" in hex, one a line.
events_of() {
  awk -v part="$1" '$1 == "mark" { if ($2 == part) { printf "%s", lines; exit } lines = ""; next }
    $1 == "key" { lines = lines $2 " " $3 " " $4 "\n" }' "$E2E_DIR/hook.out"
}

# The PC keyboard, scan code set 1, US layout: vk, scan and whether it comes with E0. vk 00 is the handheld's
# "no key" tap and c1 an application button: the PC keyboard has neither, scan 0.
pc_keyboard='
00 00 0   08 0e 0   09 0f 0   0d 1c 0   10 2a 0   20 39 0   41 1e 0   a2 1d 0   c1 00 0
25 4b 1   26 48 1   27 4d 1   28 50 1   2e 53 1   5b 5b 1'

# Every event against the table: a virtual key with its scan code and the extended flag as the table says;
# a character (vk e7) with the character as the scan code and never extended; injected (0x10) always.
wrong_events() {
  awk -v table="$pc_keyboard" '
    function odd(digit) { return index("13579bdf", digit) > 0 }
    BEGIN { sub(/^[ \n]+/, "", table); n = split(table, f, /[ \n]+/); for (i = 1; i + 2 <= n; i += 3) if (f[i] != "") { scan[f[i]] = f[i + 1]; ext[f[i]] = f[i + 2] } }
    $1 == "key" {
      extended = odd(substr($4, length($4), 1)); injected = length($4) == 2 && odd(substr($4, 1, 1))
      if ($2 == "e7") { if (extended || !injected) print "character " $3 ": flags " $4; next }
      if (!($2 in scan)) { print "vk " $2 ": not a key the driver sends"; next }
      if ($3 != scan[$2] || extended != ext[$2] || !injected)
        print "vk " $2 ": scan " $3 " flags " $4 ", expected scan " scan[$2] (ext[$2] ? " extended" : "")
    }' "$E2E_DIR/hook.out"
}
every_event_fits() {
  local wrong
  wrong=$(wrong_events)
  info "$(grep -c '^key' "$E2E_DIR/hook.out") key events seen"
  [[ -z "$wrong" ]] || { printf '%s\n' "$wrong" | head -n 20 | sed 's/^/       /'; return 1; }
}
check "every key event carries the PC keyboard's scan code, extended exactly where it sends E0" every_event_fits

# Each part sent every key it should (a press and a release of each virtual key, each character pressed).
sent_all() {  # sent_all PART VK...: the virtual keys (pressed and released) and characters (c:HH) of PART
  local part=$1 missing="" want events
  events=$(events_of "$part")
  shift
  for want in "$@"; do
    if [[ "$want" == c:* ]]; then
      grep -q "^e7 0*${want#c:} 10$" <<<"$events" || missing+=" character ${want#c:}"
    else
      { grep -q "^$want [0-9a-f]* [0-9a-f]*[0-7][0-9a-f]$" <<<"$events" &&
        grep -q "^$want [0-9a-f]* [0-9a-f]*[89a-f][0-9a-f]$" <<<"$events"; } || missing+=" vk $want"
    fi
  done
  [[ -z "$missing" ]] || { info "$part: missing$missing"; return 1; }
}
check "the driver sends the arrows, Shift, Space, Delete, the Windows key, an application button and Ctrl+A as virtual keys" \
  sent_all plain 00 25 27 26 28 10 20 2e 5b c1 a2 41
check "and Enter, Tab, letters, symbols and Backspace as characters" sent_all plain c:0d c:09 c:61 c:21 c:08
check "with a menu window: Enter, Tab, Up and Down as virtual keys" sent_all menu 0d 09 26 28
check "in the note-taking program: forward delete as Right and Backspace" sent_all notes 27 08

e2e_report
