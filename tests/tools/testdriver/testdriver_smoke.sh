#!/usr/bin/env bash
# testdriver.exe as a script drives a program: start the fixture, find its
# window, type a name, press Greet, read and confirm the message box, and see
# the program end with the exit code that OK gives.
# usage: testdriver_smoke.sh EMULATOR TESTDRIVER_EXE FIXTURE_EXE
set -u
emulator=$1 driver=$2 fixture=$3
title="Zelk Smoke $$"
td() { "$emulator" "$driver" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

"$emulator" "$fixture" --title "$title" &
app=$!
trap 'kill $app 2>/dev/null' EXIT

hwnd=$(td find --class ZelkFixtureWindow --title "$title" --timeout 20000) || fail "fixture window not found"
echo "window $hwnd"
edit=$(td controls "$hwnd" | awk -F'\t' '$3 == "Edit" { print $1 }')
[ -n "$edit" ] || fail "no edit control in: $(td controls "$hwnd")"
td settext "$edit" "" || fail "settext"
td keys "$edit" "Smoke" || fail "keys"
[ "$(td text "$edit")" = "Smoke" ] || fail "edit text is '$(td text "$edit")'"
td click "$hwnd" "&Greet" || fail "click Greet"
box=$(td find --class '#32770' --title "$title - Greeting" --timeout 20000) || fail "no message box"
text=$(td msgbox "$box") || fail "msgbox"
[ "$text" = "Hello, Smoke!" ] || fail "message box says '$text'"
td click "$box" "#1" || fail "click OK by id"
td waitclose "$hwnd" --timeout 20000 || fail "window still open"
wait $app
code=$?
trap - EXIT
[ "$code" = 3 ] || fail "fixture exit code $code, expected 3"

# Failures and bad usage have their own exit codes.
td find --class ZelkNoSuchClass --timeout 200 2>/dev/null
[ $? = 1 ] || fail "find of a missing window did not exit 1"
td click 2>/dev/null
[ $? = 2 ] || fail "bad usage did not exit 2"
echo "smoke passed"
