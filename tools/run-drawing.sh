#!/bin/sh
# A drawing through the parser service, then the segments of its snapshot drawn as a PNG, fitted to
# the scene's extents: the corpus drawing sample_2018.dwg (a triangle of three lines, a rectangular
# polyline, a circle and a text; recognisable at its extents) once the DWG readers give it a scene,
# else its DXF twin, else (without the corpus) the sample picture. Expects the win64 build of tools/run.sh; prints
# the paths and what the picture shows.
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
picture="$root/tools/samples/orvane-sample.png"
snapshot="$out/drawing.cadtq"
png="$out/drawing.png"
for input in "$corpus/dwg/sample_2018.dwg" "$corpus/dxf/sample_2018.dxf" "$picture"; do
  [ -f "$input" ] || continue
  rm -f "$snapshot" "$png"
  status=0
  wine_run build/win64/parser/OrvaneTqParser.exe --input "$(winpath "$input")" \
    --snapshot "$(winpath "$snapshot")" --progress "$(winpath "$out/drawing.progress")" || status=$?
  [ "$status" -eq 0 ] && [ -f "$snapshot" ] || continue
  # Exit code 3: a scene without segments (a DWG whose readers give it nothing yet); try the next.
  drawn=0
  report=$(wine_run build/win64/tools/snapshot_png/snapshot_png.exe "$(winpath "$snapshot")" "$(winpath "$png")" | tr -d '\r') || drawn=$?
  [ "$drawn" -eq 3 ] && [ "$input" != "$picture" ] && continue
  [ "$drawn" -eq 0 ] || [ "$drawn" -eq 3 ] || { echo "the snapshot could not be drawn"; exit 1; }
  echo "drawing:  $input"
  echo "snapshot: $snapshot ($(wc -c < "$snapshot") bytes)"
  echo "png:      $png"
  segments=$(printf '%s\n' "$report" | sed -n 's/^segments: //p')
  extents=$(printf '%s\n' "$report" | sed -n 's/^extents: //p')
  if [ "$input" = "$picture" ]; then
    echo "picture:  the sample picture's frame ($segments segments; no corpus beside the repository)"
  else
    echo "picture:  the model space of $(basename "$input") fitted to its extents ($extents), $segments"
    echo "          segments: three lines forming a triangle (upper right), a rectangular polyline (lower"
    echo "          left) and a circle (right); the PNG draws segments only, so the drawing's text is not in it"
  fi
  exit 0
done
echo "no drawing could be shown"
exit 1
