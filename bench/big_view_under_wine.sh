#!/bin/sh
# The control with the big benchmark drawing under Wine, driven by a VBScript client as a host
# would drive it: opens big200k.dxf (through the parser service) in a 1024 x 768 control, then
# repaints the fitted view, an 8 times and a 64 times zoom three times each (ExportViewToBMP paints
# the view anew each time), and reports the control's own performance lines and the host's peak
# resident memory (the largest VmHWM of the scripting host's process sampled while it runs).
#
#   bench/big_view_under_wine.sh [win64 build folder] [drawing]
#
# The build folder defaults to build/win64 of this checkout (Orvane, OrvaneTqParser and
# orvane_script_site built); its Wine prefix is <build>/wineprefix-bigview.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build/win64}" && pwd)
drawing=${2:-$root/../shared/corpus/big/big200k.dxf}
[ -f "$drawing" ] || { echo "no drawing at $drawing"; exit 1; }
drawing=$(cd "$(dirname "$drawing")" && pwd)/$(basename "$drawing")

out="$build/bigview"
package="$out/package"
rm -rf "$out"
mkdir -p "$package"
cp "$build/control/Orvane.ocx" "$build/parser/OrvaneTqParser.exe" "$package/"
prefix="$build/wineprefix-bigview"
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
log="$out/perf.log"

{
  printf 'Set control = CreateObject("OrvaneTqLib.OrvaneTq")\r\n'
  printf 'Set site = CreateObject("OrvaneTest.ScriptSite")\r\n'
  printf 'site.Host control, 1024, 768\r\n'
  printf 'control.OpenFile "%s"\r\n' "$(winpath "$drawing")"
  printf 'WScript.Echo "LastLoadMode=" & control.LastLoadMode & " SegmentCount=" & control.SegmentCount & " LastLoadError=" & control.LastLoadError\r\n'
  for zoom in 1 8 64; do
    printf 'control.ScaleImage True, %s, -1, -1\r\n' "$zoom"
    for n in 1 2 3; do
      printf 'control.ExportViewToBMP "%s"\r\n' "$(winpath "$out/zoom$zoom-$n.bmp")"
    done
  done
  printf 'site.Close\r\n'
} > "$out/view.vbs"
{
  printf '@echo off\r\n'
  printf 'regsvr32 /s "%s"\r\n' "$(winpath "$package/Orvane.ocx")"
  printf 'regsvr32 /s "%s"\r\n' "$(winpath "$build/testing/OrvaneScriptSite.dll")"
  printf '"%s" /RegServer:machine\r\n' "$(winpath "$package/OrvaneTqParser.exe")"
  printf 'cscript //nologo "%s"\r\n' "$(winpath "$out/view.vbs")"
} > "$out/view.bat"

# The peak resident memory of the scripting host and of the parser, sampled while they run: only
# the processes of this run's Wine prefix, so that another run on the machine does not count.
peaks="$out/peaks"
: > "$peaks"
(
  while :; do
    for pid in $(pgrep -x cscript) $(pgrep OrvaneTqParser); do
      tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" || continue
      hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || continue
      [ -n "$hwm" ] && echo "$(cat "/proc/$pid/comm" 2>/dev/null) $hwm" >> "$peaks"
    done
    sleep 0.2
  done
) &
sampler=$!

export ORVANETQ_PERF_LOG="$(winpath "$log")"
sh control/tests/run_with_display.sh "$root/cmake/wine-run.sh" "$prefix" cmd.exe /c "$(winpath "$out/view.bat")"
kill "$sampler" 2>/dev/null || true

echo "== performance lines ($log)"
tr -d '\r' < "$log" || true
echo "== peak resident memory (MiB)"
for name in cscript OrvaneTqParser; do
  grep "^$name" "$peaks" | awk -v n="$name" '{ if ($2 > m) m = $2 } END { if (m) printf "%s %.0f\n", n, m / 1024 }'
done
