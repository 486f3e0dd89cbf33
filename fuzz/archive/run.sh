#!/usr/bin/env bash
# Fuzzes the archive reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of the normal build or of CI.
#   bash fuzz/archive/run.sh [seconds]      (default 600)
# The growing corpus and any crash files go to build-fuzz-archive/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-600}"
out="$root/build-fuzz-archive"
mkdir -p "$out/corpus" "$out/crashes"

sources=(
  "$here/ZarReadFuzz.cpp"
  "$root"/archive/*.cpp
  "$root/platform/ByteBuffer.cpp" "$root/platform/Stream.cpp" "$root/platform/SafeFile.cpp" "$root/platform/FileUtils.cpp"
  "$root/platform/Md5.cpp"
)
clang++ -std=c++17 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" -lz -lcrypto -o "$out/zar_read_fuzz"

cd "$out"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./zar_read_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$out/crashes/" "$out/corpus" "$here/seeds"
