#!/bin/sh
# The product's main job, as far as it exists: build the Windows x86_64 preset, lay out the package
# (the control Orvane.ocx and the parser OrvaneTqParser.exe side by side), register it in the build's
# Wine prefix, and let a real scripting client (VBScript under cscript, on a virtual display) open
# the sample picture, and a corpus drawing when the corpus is there, in a 640 x 480 control and
# export the view as BMP files. Prints where the BMP files are.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

echo "== build win64"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Orvane OrvaneTqParser orvane_script_site snapshot_png

out="$root/build/win64/run"
package="$out/package"
mkdir -p "$package"
rm -f "$out"/*.bmp
cp build/win64/control/Orvane.ocx build/win64/parser/OrvaneTqParser.exe "$package/"
prefix="$root/build/win64/wineprefix"
# Wine sees the Unix root as drive Z:.
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

picture="$root/tools/samples/orvane-sample.png"
drawing="$root/../shared/corpus/dxf/sample_2018.dxf"
{
  printf 'Set control = CreateObject("OrvaneTqLib.OrvaneTq")\r\n'
  printf 'Set site = CreateObject("OrvaneTest.ScriptSite")\r\n'
  printf 'site.Host control, 640, 480\r\n'
  printf 'control.OpenFile "%s"\r\n' "$(winpath "$picture")"
  printf 'WScript.Echo "picture: LastLoadMode=" & control.LastLoadMode & " LayerCount=" & control.LayerCount\r\n'
  printf 'control.ExportViewToBMP "%s"\r\n' "$(winpath "$out/sample-picture.bmp")"
  if [ -f "$drawing" ]; then
    printf 'control.OpenFile "%s"\r\n' "$(winpath "$drawing")"
    printf 'WScript.Echo "drawing: LastLoadMode=" & control.LastLoadMode & " LayerCount=" & control.LayerCount & " SegmentCount=" & control.SegmentCount\r\n'
    printf 'If control.LastLoadError <> "" Then WScript.Echo "drawing not shown (see LastLoadError)"\r\n'
    printf 'control.ExportViewToBMP "%s"\r\n' "$(winpath "$out/sample-drawing.bmp")"
  fi
  printf 'site.Close\r\n'
} > "$out/run.vbs"
{
  printf '@echo off\r\n'
  printf 'regsvr32 /s "%s"\r\n' "$(winpath "$package/Orvane.ocx")"
  printf 'regsvr32 /s "%s"\r\n' "$(winpath "$root/build/win64/testing/OrvaneScriptSite.dll")"
  printf '"%s" /RegServer:machine\r\n' "$(winpath "$package/OrvaneTqParser.exe")"
  # The control names the system's Chinese faces; in Wine they are the Debian CJK font that the setup
  # script installs.
  for face in "Microsoft YaHei UI" "Microsoft YaHei" "SimSun"; do
    printf 'reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "%s" /d "WenQuanYi Micro Hei" /f >nul\r\n' "$face"
  done
  printf 'cscript //nologo "%s"\r\n' "$(winpath "$out/run.vbs")"
} > "$out/run.bat"

echo "== run the script client under Wine"
sh control/tests/run_with_display.sh "$root/cmake/wine-run.sh" "$prefix" cmd.exe /c "$(winpath "$out/run.bat")"

status=0
for bmp in "$out"/*.bmp; do
  [ -f "$bmp" ] || { status=1; continue; }
  echo "view:     $bmp ($(wc -c < "$bmp") bytes)"
done
[ -f "$out/sample-picture.bmp" ] || { echo "the picture was not exported"; status=1; }

# A corpus drawing through the parser service, and its segments as a PNG.
echo "== a drawing through OrvaneTqParser.exe, its segments as a PNG"
sh tools/run-drawing.sh || status=$?
exit "$status"
