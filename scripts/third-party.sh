#!/usr/bin/env bash
# third-party.sh DIR: unpacks the Debian source packages that have no mingw
# build (bzip2) into DIR, once. Their sources are built by CMake, never copied
# into the tree.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
if [ ! -f bzip2/bzlib.h ]; then
  rm -rf bzip2 bzip2-*
  apt-get source -q bzip2 >/dev/null 2>&1 || { echo "third-party: apt-get source bzip2 failed" >&2; exit 1; }
  mv "$(ls -d bzip2-*/ | head -n 1)" bzip2
fi
