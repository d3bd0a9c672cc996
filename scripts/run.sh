#!/usr/bin/env bash
# Installs what is missing, builds the game (Release, into build/) and starts it: scripts/run.sh [flags]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
# Same configuration as scripts/test.sh, so switching between the two never reconfigures.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUMBO_TESTS=ON -DPLUMBO_BENCH=ON >/dev/null
cmake --build "$root/build" --target plumbo
exec "$root/build/plumbo" "$@"
