#!/bin/sh
# Builds every preset and runs every test suite: natively (sanitizers, fuzz targets) and under Wine.
set -eu
cd "$(dirname "$0")/.."
. tools/phase.sh
phase layers
# No include runs against the layer tables of docs/architecture.md (and the check itself holds).
python3 tools/check_layers_test.py
python3 tools/check_layers.py
# Every hash map hashes with the keyed hash, or its declaration says why the program makes its keys.
python3 tools/check_hash_maps_test.py
python3 tools/check_hash_maps.py
tools/build-all.sh
jobs=$(nproc)
phase test linux
ctest --preset linux -j "$jobs"
phase "test win64 (Wine)"
# Several Windows suites mostly wait (the parser's idle slice, the control on its virtual display):
# run twice as many as there are cores.
ctest --preset win64 -j "$((jobs * 2))"
tools/check-win32.sh
phase all tests passed
