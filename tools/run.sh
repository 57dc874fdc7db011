#!/bin/sh
# The product's main job, as far as it exists: build every preset.
set -eu
cd "$(dirname "$0")/.."
tools/build-all.sh
echo "== built every preset (linux, linux-release, win64, win32); the parser service does not exist yet"
