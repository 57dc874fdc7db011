#!/bin/sh
# Builds every preset and runs every test suite: natively (sanitizers, fuzz targets) and under Wine.
set -eu
cd "$(dirname "$0")/.."
tools/build-all.sh
jobs=$(nproc)
echo "== test linux"
ctest --preset linux -j "$jobs"
echo "== test win64 (Wine)"
# Several Windows suites mostly wait (the parser's idle slice, the control on its virtual display):
# run twice as many as there are cores.
ctest --preset win64 -j "$((jobs * 2))"
tools/check-win32.sh
echo "== all tests passed"
