#!/usr/bin/env bash
# The restart request of a one-file setup: the stand-in engine asks the
# loader to restart Windows; the loader answers, passes the engine's exit
# code on and then asks Windows to end the session, which a witness window
# sees. Runs in a Wine prefix of its own, since ending the session reaches
# every program in the prefix.
# usage: loader_restart_test.sh WITH_WINE PREFIX SETUPTOOL_EXE LOADER_EXE ENGINE_EXE
set -u
if [ "${1:-}" != --inside ]; then
  with_wine=$1 prefix=$2
  shift 2
  exec "$with_wine" "$prefix" bash "$0" --inside "$@"
fi
shift
setuptool=$1 loader=$2 engine=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
win() { echo "Z:${1//\//\\}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/App"
echo "restart me" > "$work/App/a.txt"
timeout 120 wine "$setuptool" data pack "$(win "$work/App")" "$(win "$work/setup.exe")" --one-file \
  "$(win "$loader")" "$(win "$engine")" || fail "pack"

timeout 120 wine "$engine" "/WITNESS=$(win "$work/witness.txt")" &
witness=$!
for _ in $(seq 100); do [ -f "$work/witness.txt.ready" ] && break; sleep 0.2; done
[ -f "$work/witness.txt.ready" ] || fail "witness did not start"

timeout 120 wine "$(win "$work/setup.exe")" "/REPORT=$(win "$work/report.txt")" /RESTART=1 /EXIT=9
code=$?
[ "$code" = 9 ] || fail "exit code $code, not 9"
grep -qx 'restart_notify=answered 1' "$work/report.txt" || fail "report: $(cat "$work/report.txt")"
self=$(sed -n 's/^self=//p' "$work/report.txt" | tr -d '\r')
[ -n "$self" ] || fail "no engine path in the report"
[ -e "$(winepath -u "$self" 2>/dev/null)" ] && fail "engine copy $self left behind"

wait $witness
[ "$(cat "$work/witness.txt")" = "end session" ] || fail "witness: $(cat "$work/witness.txt" 2>/dev/null)"
echo "restart requested, exit code passed on, engine copy removed"
