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

# The third-party scripts fetch Debian source packages: deb-src entries for
# the same mirrors, proxies and keyrings as the machine's own deb entries. The
# file is written anew only when they changed, which also replaces the fixed
# mirror that earlier versions wrote there.
srcfile=/etc/apt/sources.list.d/zelk-deb-src.sources
need_update=0
wanted=$(ZELK_DEB_SRC_FILE=$srcfile bash "$(dirname "$0")/deb-src-sources.sh")
if [ -z "$wanted" ]; then
  # Every suite has its deb-src entry elsewhere already.
  if [ -e "$srcfile" ]; then rm -f "$srcfile"; need_update=1; fi
elif [ "$wanted" != "$(cat "$srcfile" 2>/dev/null)" ]; then
  printf '%s\n' "$wanted" > "$srcfile.new"
  mv "$srcfile.new" "$srcfile"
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
