#!/usr/bin/env bash
# Fault injection: runs the built program over damaged and hostile copies of the content, the preference store,
# input scripts, the font and the command line, and checks every run ends by itself, in time, without a
# sanitizer report, with the exit code the README gives, and without lowering the stored progress.
#   scripts/fault_inject.sh [BUILD_DIR]   (default build/; build it first, e.g. with scripts/test.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
if [[ ! -x "$build/plumbo_fault_inject" || ! -x "$build/plumbo" ]]; then
  echo "fault_inject.sh: $build has no plumbo and plumbo_fault_inject; build with -DPLUMBO_TESTS=ON first" >&2
  exit 1
fi
exec "$build/plumbo_fault_inject" --program "$build/plumbo" --content "$root/content" --jobs "$(nproc)"
