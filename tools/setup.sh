#!/bin/sh
# Installs every Debian 12 package that the build, the tests, the benchmarks and the Windows work
# need (a CJK font among them, so the control draws Chinese texts under Wine), and generates a locale
# whose decimal separator is a comma (de_DE.UTF-8), so the native tests can check that numbers are
# read whatever the process locale. Does nothing when all of it is present.
set -eu

packages="
  cmake ninja-build g++ make python3 git ccache
  libgtest-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  libwine-dev wine64 xvfb xauth fonts-wqy-microhei
  libpng-dev libjpeg-dev libgif-dev libtiff-dev zlib1g-dev libz-mingw-w64-dev
  libtiff-tools libjpeg-turbo-progs
  clang-19 libclang-rt-19-dev lld-19
  locales
"
comma_locale=de_DE.UTF-8

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
else
  sudo="sudo"
fi

# Generates the decimal-comma locale (Debian's locales package keeps the list in /etc/locale.gen).
ensure_comma_locale() {
  if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    return 0
  fi
  echo "setup: generating the locale $comma_locale"
  if ! grep -q "^$comma_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$comma_locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
}

missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

if [ -z "$missing" ]; then
  echo "setup: every package is present"
  ensure_comma_locale
  exit 0
fi

echo "setup: installing$missing"
# The 32-bit wine package is never wanted: this kernel runs no 32-bit programs, and with it
# installed /usr/bin/wine fails. Wine runs as /usr/lib/wine/wine64.
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
ensure_comma_locale
