#!/usr/bin/env bash
# shipped_programs_test.sh OBJCOPY OBJDUMP [--at-most BYTES] FILE...: every
# shipped program or DLL carries no debug information and no symbol table,
# and links to the debug file beside it, which has the debug information and
# the CRC the link records, so a debugger takes it as this build's. A file
# after --at-most BYTES must also be no larger than that.
set -uo pipefail
objcopy=$1 objdump=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# gzip's trailer holds the CRC-32 of what it compressed, little-endian as the
# link stores it.
crc32_of() { gzip -1 -c "$1" | tail -c 8 | head -c 4 | od -An -tx1; }
limit=
while [ $# -gt 0 ]; do
  if [ "$1" = --at-most ]; then limit=$2; shift 2; continue; fi
  file=$1
  shift
  name=$(basename "$file")
  size=$(stat -c %s "$file") || { fail "$name: missing"; continue; }
  echo "$name: $size bytes"
  if [ -n "$limit" ] && [ "$size" -gt "$limit" ]; then fail "$name: $size bytes, more than $limit"; fi
  limit=
  sections=$("$objdump" -h "$file") || { fail "$name: objdump cannot read it"; continue; }
  grep -q ' \.debug_' <<<"$sections" && fail "$name: still has debug sections"
  "$objdump" -t "$file" 2>/dev/null | grep -q '^\[' && fail "$name: still has its symbol table"
  # The link: the debug file's name, NUL-padded to four bytes, then its CRC-32.
  rm -f "$work/link"
  "$objcopy" --dump-section .gnu_debuglink="$work/link" "$file" "$work/copy" 2>/dev/null
  if [ ! -s "$work/link" ]; then fail "$name: no debug link"; continue; fi
  link=$(tr '\0' '\n' <"$work/link" | head -n 1)
  debug=$(dirname "$file")/$link
  if [ "$link" != "$name.debug" ]; then
    fail "$name: its debug link names '$link', not $name.debug"
  elif [ ! -f "$debug" ]; then
    fail "$name: no $link beside it"
  elif ! "$objdump" -h "$debug" | grep -q ' \.debug_info'; then
    fail "$name: $link has no debug information"
  elif [ "$(tail -c 4 "$work/link" | od -An -tx1)" != "$(crc32_of "$debug")" ]; then
    fail "$name: the CRC in its debug link is not that of $link"
  fi
done
[ $failures = 0 ]
