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
log="$prefix.boot.log"
mkdir -p "$(dirname "$prefix")"

# Creates the prefix and proves it by starting a program in it. A creation that stopped part way
# leaves a prefix in which no program starts ("could not load kernel32.dll"), so a prefix that fails
# the proof is removed and made again; what Wine said is kept in the log, and shown when no attempt
# succeeds.
create_prefix() {
  rm -rf "$prefix"
  mkdir "$prefix"
  # A server is found by the directory's identity: one still serving a removed directory that had
  # the same identity would otherwise serve this one.
  "$server" -k >/dev/null 2>&1 9>&- || true
  "$wine" wineboot --init </dev/null >>"$log" 2>&1 9>&- &&
    "$wine" cmd.exe /c exit 0 </dev/null >>"$log" 2>&1 9>&-
}

(
  flock 9
  if [ ! -f "$prefix/.orvane-ready" ]; then
    : >"$log"
    attempt=1
    until create_prefix; do
      if [ "$attempt" -ge 3 ]; then
        echo "the Wine prefix $prefix could not be created; Wine said:" >&2
        cat "$log" >&2
        exit 1
      fi
      attempt=$((attempt + 1))
      echo "-- attempt $attempt" >>"$log"
      "$server" -k >/dev/null 2>&1 9>&- || true
      sleep 1
    done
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
