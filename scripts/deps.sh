#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, once. A second call
# finds them all present and touches nothing, so no apt work is repeated.
set -euo pipefail

packages=(
  mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 wine32:i386 xvfb xauth x11-apps
  cmake ninja-build make libz-mingw-w64-dev lzma-dev googletest libgtest-dev
  clang libclang-rt-14-dev imagemagick dpkg-dev
  libjpeg-turbo-progs ffmpeg 7zip lua5.4 libxml2-utils nodejs ccache fp-compiler
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done

srcfile=/etc/apt/sources.list.d/zelk-deb-src.sources
need_update=0
if ! grep -q bookworm-security "$srcfile" 2>/dev/null; then
  cat > "$srcfile" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

if [ $need_update = 1 ] || [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

# Debian's nodejs comes without npm; the NodeSource build some machines carry
# has its own, and Debian's npm package would conflict with it.
if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi
