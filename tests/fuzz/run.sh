#!/bin/sh
# Builds the fuzz target (clang, libFuzzer) and fuzzes the key path for the given number of seconds,
# starting from the kept corpus. New inputs go to a scratch folder, never into the repository; a finding is
# left in the build folder as crash-* / timeout-* and makes the script fail.
#
#   tests/fuzz/run.sh 60                 # a short run, as in CI
#   BUILD=build/h2-fuzz tests/fuzz/run.sh 600
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build/fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNIMBRA_FUZZ=ON -DNIMBRA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" --target key_path_fuzz

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$build"
./tests/fuzz/key_path_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  "$scratch" "$root/tests/fuzz/corpus"
