#!/usr/bin/env bash
# Installs what is missing, builds everything (Release, tests and benchmarks, into build/) and runs
# every test. The exit code is the tests' result.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUMBO_TESTS=ON -DPLUMBO_BENCH=ON
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
