#!/usr/bin/env bash
# Builds the cipher fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 60). New inputs go to a scratch corpus; the committed seeds stay as they are.
#   bash fuzz/cipher/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
out="${BORVIK_FUZZ_DIR:-build-fuzz-cipher}"
mkdir -p "$out"

flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -I.
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
sources=(cipher/cryptbase.cpp cipher/blockciphers.cpp cipher/Ciphers/rijndael.cpp
         cipher/Ciphers/rijndael_aesni.cpp cipher/Hashes/sha256.cpp cipher/base64.cpp
         cipher/storedforms.cpp platform/ByteBuffer.cpp platform/Stream.cpp platform/SafeFile.cpp
         platform/FileUtils.cpp)

for target in Base64Fuzz Cfb8StringFuzz; do
  echo "building $target"
  clang++ "${flags[@]}" "${sources[@]}" "fuzz/cipher/$target.cpp" -o "$out/$target"
done

run() {
  local target="$1" seeds="$2"
  local corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "running $target for $seconds s"
  "$out/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    "$corpus" "fuzz/cipher/corpus/$seeds"
}
run Base64Fuzz base64
run Cfb8StringFuzz cfb8
