#!/usr/bin/env bash
# The demo: the keyboard driver Tolvek.exe runs under Wine, the emulated folding keyboard types a sentence
# on a pseudo-terminal that Wine sees as COM1:, and the driver types it into a window. Prints what arrived
# in the window and saves a screenshot of it.
#
#   scripts/demo/demo.sh [--out FILE.png] [--mingw DIR] [--native DIR] [SENTENCE...]
#
# Default sentence below; default screenshot build/demo/demo.png; the builds default to build/mingw
# (Tolvek.exe, the target window probe) and build/native (the keyboard emulator, the modem shim).
# Needs root (a private mount namespace hides the machine's serial ports from Wine), Wine, Xvfb, socat and
# ImageMagick. Everything it starts runs in a temporary Wine prefix and display and ends with it; it takes
# about half a minute, most of it Wine setting up its prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
source "$repo/tests/e2e/lib.sh"

default_sentence="Hello from the Nimbra keyboard! Typed at 4800 baud, 8N1, through COM1: 100% real keys."
out="$repo/build/demo/demo.png"
mingw_build="$repo/build/mingw"
native_build="$repo/build/native"
words=()
while (($#)); do
  case "$1" in
    --out) out="$(realpath -m "$2")"; shift 2 ;;
    --mingw) mingw_build="$(realpath -m "$2")"; shift 2 ;;
    --native) native_build="$(realpath -m "$2")"; shift 2 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) words+=("$1"); shift ;;
  esac
done
sentence="${words[*]:-$default_sentence}"

if [[ "${E2E_IN_NAMESPACE:-}" != 1 ]]; then
  export NIMBRA_MODEM_SHIM="$native_build/tools/modem_shim/modem_shim.so"
  export NIMBRA_KBEMU="$native_build/tools/kbemu/kbemu"
  export NIMBRA_TOLVEK="$mingw_build/driver/Tolvek.exe"
  export NIMBRA_TEXT_TARGET="$mingw_build/tests/e2e/probe/nimbra_text_target.exe"
  for f in "$NIMBRA_MODEM_SHIM" "$NIMBRA_KBEMU" "$NIMBRA_TOLVEK" "$NIMBRA_TEXT_TARGET"; do
    [[ -f "$f" ]] || { echo "demo: missing $f (build the native and mingw presets first)" >&2; exit 1; }
  done
  # The keyboard has no key for some characters: say which, before anything starts.
  if ! "$NIMBRA_KBEMU" --dry-run --text "$sentence" >/dev/null 2>"/tmp/nimbra-demo-check.$$"; then
    printf 'demo: the Nimbra keyboard cannot type that sentence: %s\n' "$(sed 's/^kbemu: //' "/tmp/nimbra-demo-check.$$")" >&2
    printf 'demo: it has letters, digits, space, newline and the punctuation on its Fn layer.\n' >&2
    rm -f "/tmp/nimbra-demo-check.$$"
    exit 2
  fi
  rm -f "/tmp/nimbra-demo-check.$$"
  [[ $(id -u) == 0 ]] || { echo "demo: run it as root (it needs a private mount namespace)" >&2; exit 1; }
  # The namespace re-runs this script: hand the resolved choices on.
  export DEMO_SENTENCE="$sentence" DEMO_OUT="$out"
fi
e2e_enter_namespace "$0"
sentence="$DEMO_SENTENCE"
out="$DEMO_OUT"
kbemu() { "$NIMBRA_KBEMU" "$@"; }

say() { printf 'demo: %s\n' "$*"; }
say "setting up: virtual display, pseudo-terminal pair, fresh Wine prefix (about 15 s)"
e2e_setup
# Wine draws the windows' own frames and captions (there is no window manager on the virtual display).
e2e_in_prefix 30 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true

e2e_wine_bg target 300 "$NIMBRA_TEXT_TARGET" --title "Nimbra keyboard demo" --font 13 --size 560 190 --at 30 30
e2e_wait_for target '^ready' 40 || e2e_die "the window did not start (see $E2E_DIR/target.err)"
e2e_wine_bg driver 300 "$NIMBRA_TOLVEK"
driver_pid=$(e2e_wait_program_pid "$E2E_BG_PID" 20) || e2e_die "Tolvek.exe did not start"
e2e_wait_holds "$driver_pid" "$E2E_PTY_COM" yes 20 >/dev/null || e2e_die "Tolvek.exe did not open COM1"
say "Tolvek.exe runs (pid $driver_pid) and holds COM1: = $E2E_PTY_COM"
sleep 0.5
[[ "$(e2e_request target state foreground)" == "foreground yes focus yes" ]] || e2e_request target front front >/dev/null

say "the keyboard types on $E2E_PTY_KBD: $sentence"
kbemu --press 110 --jitter 15 --text "$sentence" "$E2E_PTY_KBD"
# The last character lands a few ms after the last byte; wait until the text stays the same.
text="" previous=""
for _ in $(seq 1 25); do
  sleep 0.2
  text=$(e2e_request target text text) && text=${text#text }
  [[ "$text" == "$previous" ]] && break
  previous=$text
done
arrived=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1]).replace("\r\n", "\n"), end="")' "$text")

printf '\n  typed on the keyboard:  %s\n  arrived in the window:  %s\n\n' "$sentence" "$arrived"
if [[ "$arrived" == "$sentence" ]]; then say "the window holds exactly the typed sentence"; else say "the window's text differs from the sentence"; fi

mkdir -p "$(dirname "$out")"
read -r _ x y w h < <(e2e_request target rect rect)
import -display "$E2E_DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
say "screenshot of the window: $out"
e2e_send target quit || true
[[ "$arrived" == "$sentence" ]]
