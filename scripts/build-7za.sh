#!/usr/bin/env bash
# build-7za.sh DIR: the console archiver 7za.exe that Tesvel ships in its
# Support folder, cross-compiled once from Debian's 7zip source package into
# the build-once cache and copied to DIR/7za/7za.exe for the build.
set -euo pipefail
dir=$1
fail() { echo "build-7za: $*" >&2; exit 1; }

# The cache is keyed by the source version apt offers, so a security update
# of the package builds a fresh archiver instead of reusing the old one.
uris=$(apt-get source --print-uris -q 7zip 2>/dev/null) || fail "apt-get source --print-uris 7zip failed"
dsc=$(printf '%s\n' "$uris" | awk '{print $2}' | grep '^7zip_.*\.dsc$' | head -n 1)
[ -n "$dsc" ] || fail "no 7zip source package found (are the deb-src lines of scripts/deps.sh configured?)"
version=${dsc#7zip_}
version=${version%.dsc}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelk/7zip-$version
exe=$cache/7za.exe

if [ ! -f "$exe" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-7zip.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  log=$work/build.log
  (cd "$work" && apt-get source -q 7zip) >"$log" 2>&1 || { cat "$log" >&2; fail "apt-get source 7zip failed"; }
  src=$(ls -d "$work"/7zip-*/ | head -n 1)
  [ -d "$src/CPP/7zip/Bundles/Alone" ] || fail "unexpected layout of the 7zip source in $src"
  mkdir -p "$work/out"
  (cd "$src/CPP/7zip/Bundles/Alone" &&
    make -j "$(nproc)" -f makefile.gcc IS_MINGW=1 CC=i686-w64-mingw32-gcc \
      CXX=i686-w64-mingw32-g++-posix RC=i686-w64-mingw32-windres O="$work/out") >>"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; fail "building 7za.exe failed (log above)"; }
  [ -f "$work/out/7za.exe" ] || fail "the 7zip build produced no 7za.exe"
  i686-w64-mingw32-strip "$work/out/7za.exe"
  mkdir -p "$cache"
  # Moved in last, so an interrupted build never leaves a cache that looks done.
  cp "$work/out/7za.exe" "$exe.part"
  mv "$exe.part" "$exe"
fi

mkdir -p "$dir/7za"
if ! cmp -s "$exe" "$dir/7za/7za.exe"; then
  cp "$exe" "$dir/7za/7za.exe.part"
  mv "$dir/7za/7za.exe.part" "$dir/7za/7za.exe"
fi
