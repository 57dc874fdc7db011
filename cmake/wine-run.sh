#!/bin/sh
# Runs a Windows program of the win64 build under Wine, in a Wine prefix that belongs to the build
# tree (first argument). The prefix is created once; concurrent test processes wait for it.
#
# The prefix's Wine server and its services (services.exe, winedevice.exe, plugplay.exe, rpcss.exe...)
# outlive the program that starts them and keep its standard error open until the last program in
# the prefix has ended, so a test runner reading that output would see the first suite end only with
# the last one. They are therefore started here, with no descriptor of the caller, before the program:
# the program then finds them running and only its own output reaches the caller. The server stays
# a few seconds after its last program, so suites run one after another share it.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: tests never need them, and there is no network to fetch them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.orvane-ready" ]; then
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    "$server" --wait 9>&- || true
    touch "$prefix/.orvane-ready"
  fi
  # Starting a server fails when one already runs for the prefix; a new one gets the services booted.
  # Neither keeps the lock's descriptor, or the lock would last as long as they do.
  if "$server" -p5 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec "$wine" "$@"
