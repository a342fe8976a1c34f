#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the product code built on the simulated handheld:
# the key path, the shared port set-up, the driver, the settings program with its framework, and the setup
# hooks.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/native}"
mapfile -t files < <(git ls-files 'keypath/*.cpp' 'portsetup/*.cpp' 'driver/*.cpp' 'settings/*.cpp' 'setuphooks/*.cpp' \
  'platform/framework/*.cpp')
# The native build gives GCC a flag that clang does not know (-fno-gnu-unique, for the replay tool's program
# modules): clang-tidy reads a copy of the compile commands without it.
commands="$(mktemp -d)"
trap 'rm -rf "$commands"' EXIT
sed 's/ -fno-gnu-unique//g' "$build/compile_commands.json" >"$commands/compile_commands.json"
clang-tidy -p "$commands" --quiet "${files[@]}" 2> >(grep -v 'warnings generated' >&2)
