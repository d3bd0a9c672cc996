#!/usr/bin/env bash
# Runs every test program of a sanitizer build (scripts/sanitizer_tests.sh build-asan) as a few long processes,
# gtest's shards spread over the cores, instead of one process per test as ctest does: under AddressSanitizer,
# starting a process and setting up its shadow memory cost more than most tests. Each shard's output goes to a
# file in the build folder; a failing shard's is printed. The exit code is 0 only when every shard passed.
set -euo pipefail
dir="$(cd "${1:?usage: sanitizer_tests.sh BUILD_DIR [JOBS]}" && pwd)"
jobs="${2:-$(nproc)}"
logs="$dir/sanitizer-tests"
rm -rf "$logs" && mkdir -p "$logs"
leaks="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
# Mesa's software GL driver is unloaded at context teardown and leaves allocations that the leak checker reports
# from an unknown module: the programs that make GL contexts run with the leak check off (address and
# undefined-behaviour checks stay on).
no_leaks="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

runs=()  # "program|filter|asan options|shards"
for exe in "$dir"/plumbo_*_tests; do
  name="$(basename "$exe")"
  case "$name" in
    plumbo_game_tests)
      runs+=("$name|-*Screenshot*|$leaks|$((jobs * 2))" "$name|*Screenshot*|$no_leaks|$jobs") ;;
    plumbo_render_tests | plumbo_app_tests) runs+=("$name|*|$no_leaks|2") ;;
    *) runs+=("$name|*|$leaks|1") ;;
  esac
done

pids=() names=()
running=0
for r in "${runs[@]}"; do
  IFS='|' read -r name filter asan shards <<<"$r"
  for ((i = 0; i < shards; i++)); do
    while ((running >= jobs)); do
      wait -n || true
      running=$((running - 1))
    done
    log="$logs/$name.$(tr -c 'A-Za-z0-9' '_' <<<"$filter").$i.log"
    (cd "$dir" && GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" ASAN_OPTIONS="$asan" \
      timeout 1800 "./$name" --gtest_filter="$filter" --gtest_brief=1 >"$log" 2>&1 </dev/null
      echo $? >"$log.rc") &
    pids+=($!) names+=("$log")
    running=$((running + 1))
  done
done
wait

failed=0 tests=0
for log in "${names[@]}"; do
  rc="$(cat "$log.rc" 2>/dev/null || echo 1)"
  n="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)"
  tests=$((tests + ${n:-0}))
  if [[ "$rc" != 0 ]]; then
    failed=$((failed + 1))
    echo "----- failed (exit $rc): $log" >&2
    tail -n 80 "$log" >&2
  fi
done
echo "sanitizer tests: ${#names[@]} shards, $tests tests passed, $failed shards failed"
((failed == 0))
