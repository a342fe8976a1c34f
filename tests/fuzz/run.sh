#!/bin/sh
# Fuzzes the whole key path for the given number of seconds, then the decoder alone for a third of that,
# both starting from the kept corpus. New inputs go to a scratch folder, never into the repository; a
# finding is left in the build folder as crash-* / timeout-* and makes the script fail.
#
#   tests/fuzz/run.sh 60                  # build/fuzz, configured here if needed (clang, libFuzzer)
#   tests/fuzz/run.sh build/h2-fuzz 600   # another build folder
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/fuzz
if [ $# -ge 2 ]; then
  build=$1
  shift
fi
seconds=${1:-60}
case $build in /*) ;; *) build=$root/$build ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNIMBRA_FUZZ=ON -DNIMBRA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
fi
cmake --build "$build" --target key_path_fuzz key_decoder_fuzz

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/path" "$scratch/decoder"
cd "$build"
./tests/fuzz/key_path_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
  "$scratch/path" "$root/tests/fuzz/corpus"
./tests/fuzz/key_decoder_fuzz -max_total_time="$((seconds / 3 + 1))" -timeout=20 -rss_limit_mb=4096 \
  -max_len=4096 -len_control=0 -print_final_stats=1 "$scratch/decoder" "$root/tests/fuzz/corpus"
