#!/bin/sh
# Runs the control's Windows test program under Wine with a virtual display of its own (the control
# creates windows, and Wine's window driver needs an X display). The tests use a Wine prefix of their
# own, so its window server can be ended with the display.
# usage: run_with_display.sh <wine-run.sh> <wine prefix> <program> [arguments...]
set -eu
wine_run=$1
prefix=$2
shift 2
work=$(mktemp -d)
Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
cleanup() {
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
tries=0
while [ ! -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "the virtual display did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
set +e
"$wine_run" "$prefix" "$@"
status=$?
set -e
exit "$status"
