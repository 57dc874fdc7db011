#!/bin/sh
# Runs a Windows program of the win64 build under Wine, in a Wine prefix that belongs to the build
# tree (first argument). The prefix is created once; concurrent test processes wait for it.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: tests never need them, and there is no network to fetch them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
if [ ! -f "$prefix/.orvane-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.orvane-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      /usr/lib/wine/wineserver --wait || true
      touch "$prefix/.orvane-ready"
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
