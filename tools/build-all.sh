#!/bin/sh
# Configures and builds every preset: linux (tests with sanitizers, fuzz targets), linux-release
# (benchmarks), win64 (parser and control test build, tests run under Wine) and win32 (the control
# deliverable).
set -eu
cd "$(dirname "$0")/.."
for preset in linux linux-release win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
