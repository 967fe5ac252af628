#!/usr/bin/env bash
# script_bytecode_seeds.sh SETUPTOOL: makes the byte-code fuzzer's seeds anew
# from the script table and the benchmark programs, each with and without
# debug data, through "setuptool script compile". Scripts that need the
# table's own host class, and the compile-error ones, are left out.
set -euo pipefail
setuptool=$1
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz/corpus/script_bytecode
for source in "$root"/tests/setup/script/language/scripts/*.pas "$root"/bench/scripts/*.pas; do
  name=$(basename "$source" .pas)
  case $name in compile_*) continue ;; esac
  "$setuptool" script compile "$source" "$out/$name.zsbc" 2>/dev/null || continue
  "$setuptool" script compile "$source" "$out/$name.debug.zsbc" --debug
done
