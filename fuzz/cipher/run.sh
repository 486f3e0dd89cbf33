#!/usr/bin/env bash
# Fuzzes the cipher engine's Base64 decoder and enciphered strings with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, each target
# for the given number of seconds (default 60). New inputs go to a scratch
# corpus; the committed seeds stay as they are.
#   bash fuzz/cipher/run.sh [seconds]
# The targets are built by fuzz/build.sh (in build-fuzz/, or $BORVIK_FUZZ_BUILD).
# Corpora and any crash files go to build-fuzz-cipher/ (or $BORVIK_FUZZ_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
out="${BORVIK_FUZZ_DIR:-$root/build-fuzz-cipher}"
mkdir -p "$out"

bash "$root/fuzz/build.sh" Base64Fuzz Cfb8StringFuzz
targets="${BORVIK_FUZZ_BUILD:-$root/build-fuzz}/fuzz"

run() {
  local target="$1" seeds="$2"
  local corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "running $target for $seconds s"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$targets/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/crash-$target-" "$corpus" "$here/corpus/$seeds"
}
run Base64Fuzz base64
run Cfb8StringFuzz cfb8
