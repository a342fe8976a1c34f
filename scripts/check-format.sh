#!/usr/bin/env bash
# Fails when a C++ source of the project is not formatted with the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.cpp' | grep -v '^tests/fuzz/corpus/')
((${#files[@]})) || exit 0
clang-format --dry-run --Werror "${files[@]}"
