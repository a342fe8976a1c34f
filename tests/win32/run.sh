#!/bin/sh
# Runs the Windows backend's tests under Wine: a fresh Wine prefix in a temporary folder, a private X
# server (xvfb-run picks a free display), and at the end that prefix's wineserver is ended and the
# prefix removed. Builds nothing: give it the cross build's folder.
#
#   tests/win32/run.sh build/mingw
set -eu

build=${1:?usage: tests/win32/run.sh CROSS_BUILD_DIR}
exe=$(cd "$build" && pwd)/tests/win32/win32_backend_test.exe
if [ ! -f "$exe" ]; then
  echo "run.sh: $exe is missing; build the cross build first" >&2
  exit 2
fi
for tool in wine wineserver xvfb-run; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run.sh: $tool is not installed (apt-get install wine wine64 xvfb xauth)" >&2
    exit 2
  fi
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/nimbra-win32-test.XXXXXX")
finish() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap finish EXIT
trap 'exit 130' INT TERM

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The first start of Wine in a new prefix sets the prefix up (most of the time budget). The prefix's
# Wine processes end before the X server does, so none of them loses its display while still running.
# The second run tries the threads, the lock and the events without waits on words of memory.
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  wine "$1"; status=$?
  echo "--- again, without waits on words of memory"
  wine "$1" --without-address-wait || status=1
  wineserver -k; exit $status' sh "$exe"
