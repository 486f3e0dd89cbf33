#!/usr/bin/env bash
# Fuzzes the archive reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   bash fuzz/archive/run.sh [seconds]      (default 600)
# The target is built by fuzz/build.sh (in build-fuzz/, or $BORVIK_FUZZ_BUILD).
# The growing corpus and any crash files go to build-fuzz-archive/ (or $BORVIK_FUZZ_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-600}"
out="${BORVIK_FUZZ_DIR:-$root/build-fuzz-archive}"
mkdir -p "$out/corpus" "$out/crashes"

bash "$root/fuzz/build.sh" zar_read_fuzz
target="${BORVIK_FUZZ_BUILD:-$root/build-fuzz}/fuzz/zar_read_fuzz"

cd "$out"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$out/crashes/" "$out/corpus" "$here/seeds"
