#!/bin/sh
# Configures and builds every preset that CI needs: linux (clang: tests and fuzz targets under the
# sanitizers, benchmarks compiled), win64 (parser and control test build, tests run under Wine) and
# win32 (the control deliverable). The optimised linux-release preset is for measuring benchmarks and
# is built on demand only.
set -eu
cd "$(dirname "$0")/.."
. tools/phase.sh
for preset in linux win64 win32; do
  phase build "$preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
