#!/bin/sh
# Static checks of the i686 deliverables, which cannot run on this machine.
set -eu
cd "$(dirname "$0")/.."
echo "== check win32"
found=0
for f in $(find build/win32 -maxdepth 3 \( -name '*.ocx' -o -name '*.exe' -o -name '*.dll' \) 2>/dev/null); do
  found=1
  if ! i686-w64-mingw32-objdump -f "$f" | grep -q 'file format pei-i386'; then
    echo "not an i386 PE image: $f" >&2
    exit 1
  fi
  echo "ok (pei-i386): $f"
done
[ "$found" -eq 1 ] || echo "no i686 binaries yet"
