# The opening shared by the picture scripts that run a Windows program under Wine, each run as
# `SCRIPT OUT_DIR MINGW_BUILD NATIVE_BUILD`. Source it from such a script; it sources the end-to-end harness
# (tests/e2e/lib.sh) in turn.
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/e2e/lib.sh"

# pictures_start LOCATE SCRIPT OUT_DIR MINGW_BUILD NATIVE_BUILD: sets out_dir, mingw_build and native_build,
# exports the native build's modem shim, runs LOCATE (it names the script's programs and stops when one is
# missing) both before the private namespace and in it, re-runs SCRIPT with its own arguments in that namespace
# (e2e_enter_namespace) and makes the set-up (e2e_setup). Call it as `pictures_start LOCATE "$0" "$@"`.
pictures_start() {
  local locate=$1
  shift
  out_dir="$(realpath -m "$2")"
  mingw_build="$(realpath -m "$3")"
  native_build="$(realpath -m "$4")"
  export NIMBRA_MODEM_SHIM="$native_build/tools/modem_shim/modem_shim.so"
  "$locate"
  e2e_enter_namespace "$@"
  e2e_setup
}
