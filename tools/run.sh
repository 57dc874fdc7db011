#!/bin/sh
# The product's main job, as far as it exists: build the Windows x86_64 preset, then let the parser
# service OrvaneTqParser.exe (under Wine) read the sample picture that the project ships and write
# its preview snapshot and progress file.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

echo "== build win64"
cmake --preset win64 >/dev/null
cmake --build --preset win64

out="$root/build/win64/run"
mkdir -p "$out"
rm -f "$out/sample.cadtq" "$out/sample.progress"
prefix="$root/build/win64/wineprefix"
# Wine sees the Unix root as drive Z:.
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

echo "== run OrvaneTqParser.exe under Wine"
status=0
cmake/wine-run.sh "$prefix" build/win64/parser/OrvaneTqParser.exe \
  --input "$(winpath "$root/tools/samples/orvane-sample.png")" \
  --snapshot "$(winpath "$out/sample.cadtq")" \
  --progress "$(winpath "$out/sample.progress")" || status=$?
WINEPREFIX="$prefix" /usr/lib/wine/wineserver --wait 2>/dev/null || true

echo "input:    $root/tools/samples/orvane-sample.png"
echo "snapshot: $out/sample.cadtq ($(wc -c < "$out/sample.cadtq" 2>/dev/null || echo 0) bytes)"
echo "progress: $out/sample.progress"
sed 's/^/          | /' "$out/sample.progress" 2>/dev/null || true
echo "exit code of OrvaneTqParser.exe: $status"

# == A corpus drawing through the parser service, and its segments as a PNG (tools/run-drawing.sh).
echo "== a drawing through OrvaneTqParser.exe, its segments as a PNG"
sh tools/run-drawing.sh || status=$?
exit "$status"
