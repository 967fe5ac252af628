#!/usr/bin/env bash
# Makes an uninstaller program from a built Setup.exe, as the installer does:
# "ZeUn" written over the marker at 0x30, then the messages block, a language
# options record (default dialog font, 8 points) and the "ZMsg" trailer with
# the block's offset. A setuptool given as the fourth argument reads the
# result back through the trailer, so a broken layout fails the build.
#   make_uninstaller.sh SETUP_EXE MESSAGES_BLOCK OUT [SETUPTOOL]
set -euo pipefail
setup=$1 block=$2 out=$3 tool=${4:-}
tmp="$out.tmp"
trap 'rm -f "$tmp"' EXIT

le32() {  # a number as 4 little-endian bytes
  local n=$1
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))"
}

cp "$setup" "$tmp"
printf 'ZeUn' | dd of="$tmp" bs=1 seek=48 conv=notrunc status=none
offset=$(stat -c %s "$tmp")
cat "$block" >> "$tmp"
{
  printf '!ulo!000'
  head -c 32 /dev/zero  # font name: length 0, rest zero
  le32 8
  printf 'ZMsg'
  le32 "$offset"
} >> "$tmp"
if [ -n "$tool" ]; then
  "$tool" messages dump "$tmp" > /dev/null
fi
mv "$tmp" "$out"
trap - EXIT
