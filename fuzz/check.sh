#!/usr/bin/env bash
# Builds every fuzz target through the fuzz scripts and runs each for a few
# seconds, in a scratch directory: the tests' check that the scripts still
# build and run. A crash or a failed build fails it.
#   bash fuzz/check.sh <scratch directory> [seconds]      (default 4)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$1"
seconds="${2:-4}"
export BORVIK_FUZZ_BUILD="$scratch/build"
# Fresh corpora: each check runs the same few seconds from the committed seeds.
rm -rf "$scratch/archive" "$scratch/cipher"
BORVIK_FUZZ_DIR="$scratch/archive" bash "$root/fuzz/archive/run.sh" "$seconds"
BORVIK_FUZZ_DIR="$scratch/cipher" bash "$root/fuzz/cipher/run.sh" "$seconds"
echo "PASS: the fuzz targets built and ran for $seconds s each"
