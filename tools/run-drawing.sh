#!/bin/sh
# A drawing through the parser service, then the segments of its snapshot drawn as a PNG: the DWG
# example_2018 of the corpus once the DWG readers give it a scene, else its DXF twin, else (without
# the corpus) the sample picture. Expects the win64 build of tools/run.sh; prints both paths.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build/win64/run"
prefix="$root/build/win64/wineprefix"
mkdir -p "$out"
# Wine sees the Unix root as drive Z:.
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
wine_run() { cmake/wine-run.sh "$prefix" "$@"; }

corpus="$root/../shared/corpus"
snapshot="$out/drawing.cadtq"
png="$out/drawing.png"
for input in "$corpus/dwg/example_2018.dwg" "$corpus/dxf/example_2018.dxf" "$root/tools/samples/orvane-sample.png"; do
  [ -f "$input" ] || continue
  rm -f "$snapshot" "$png"
  status=0
  wine_run build/win64/parser/OrvaneTqParser.exe --input "$(winpath "$input")" \
    --snapshot "$(winpath "$snapshot")" --progress "$(winpath "$out/drawing.progress")" || status=$?
  [ "$status" -eq 0 ] && [ -f "$snapshot" ] || continue
  # Exit code 3: a scene without segments (a DWG whose readers give it nothing yet); try the next.
  drawn=0
  wine_run build/win64/tools/snapshot_png/snapshot_png.exe "$(winpath "$snapshot")" "$(winpath "$png")" || drawn=$?
  [ "$drawn" -eq 3 ] && [ "$input" != "$root/tools/samples/orvane-sample.png" ] && continue
  echo "drawing:  $input"
  echo "snapshot: $snapshot ($(wc -c < "$snapshot") bytes)"
  echo "png:      $png"
  exit 0
done
echo "no drawing could be shown"
exit 1
