#!/usr/bin/env bash
# setuptool build on Linux and setuptool.exe under Wine make the same setup of
# the same description, byte for byte, with the same engine files.
# usage: build_platforms_test.sh EMULATOR HOST_SETUPTOOL SETUPTOOL_EXE DESCRIPTION ENGINE_FOLDER
set -u
emulator=$1 host=$2 tool=$3 description=$4 engines=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
win() { echo "Z:${1//\//\\}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$host" build "$description" --output "$work/linux" --quiet --engine-folder "$engines" || fail "setuptool build on Linux"
"$emulator" "$tool" build "$(win "$description")" --output "$(win "$work/wine")" --quiet \
  --engine-folder "$(win "$engines")" || fail "setuptool.exe build under Wine"
linux=("$work"/linux/*) wine=("$work"/wine/*)
[ "${#linux[@]}" = 1 ] && [ "${#wine[@]}" = 1 ] || fail "expected one file each: ${linux[*]} / ${wine[*]}"
[ "$(basename "${linux[0]}")" = "$(basename "${wine[0]}")" ] || fail "names differ: ${linux[0]} ${wine[0]}"
cmp "${linux[0]}" "${wine[0]}" || fail "the setups differ"
echo "same $(stat -c %s "${linux[0]}") bytes"
