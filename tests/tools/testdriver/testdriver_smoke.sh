#!/usr/bin/env bash
# testdriver.exe as a script drives a program: start the fixture, find its
# window, type a name, press Greet, read and confirm the message box, and see
# the program end with the exit code that OK gives. Then the fixture with its
# lists: read and choose list, combo and tree items, read check-list items,
# and end it with the Alt accelerator of Quit.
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

title="Zelk Smoke Lists $$"
"$emulator" "$fixture" --title "$title" --lists &
app=$!
trap 'kill $app 2>/dev/null' EXIT
hwnd=$(td find --class ZelkFixtureWindow --title "$title" --timeout 20000) || fail "fixture with lists not found"
control() { td controls "$hwnd" | awk -F'\t' -v id="$1" '$2 == id { print $1 }'; }
list=$(control 106) combo=$(control 107) tree=$(control 108) checks=$(control 109) edit=$(control 101)
[ -n "$list" ] && [ -n "$combo" ] && [ -n "$tree" ] && [ -n "$checks" ] || fail "lists missing: $(td controls "$hwnd")"
[ "$(td items "$list" | tr '\n' ,)" = "Apples,Pears,Plums," ] || fail "list items '$(td items "$list")'"
td selected "$list" >/dev/null 2>&1
[ $? = 1 ] || fail "a list with no selection did not exit 1"
td select "$list" Pears || fail "select Pears"
[ "$(td selected "$list")" = "$(printf '1\tPears')" ] || fail "list selection '$(td selected "$list")'"
td select "$combo" "#2" || fail "select combo item 2"
[ "$(td selected "$combo")" = "$(printf '2\tCustom installation')" ] || fail "combo selection '$(td selected "$combo")'"
[ "$(td items "$tree" 'Programs\Accessories' | tr '\n' ,)" = "Notepad,Paint," ] || fail "tree items '$(td items "$tree" 'Programs\Accessories')'"
td select "$tree" 'Programs\Games' || fail "select tree item"
[ "$(td selected "$tree")" = 'Programs\Games' ] || fail "tree selection '$(td selected "$tree")'"
td select "$tree" 'Programs\Chess' 2>/dev/null
[ $? = 1 ] || fail "a missing tree item did not exit 1"
[ "$(td checkitem "$checks" 1)" = "$(printf 'checkbox\tgrayed\tenabled')" ] || fail "check item 1 '$(td checkitem "$checks" 1)'"
[ "$(td checkitem "$checks" 4)" = "$(printf 'radio\tunchecked\tdisabled')" ] || fail "check item 4 '$(td checkitem "$checks" 4)'"
td checkitem "$list" 0 2>/dev/null
[ $? = 1 ] || fail "a list that does not answer the query did not exit 1"
td keys "$edit" "{ALT}q" || fail "keys Alt+Q"
td waitclose "$hwnd" --timeout 20000 || fail "Alt+Q did not end the fixture"
wait $app
code=$?
trap - EXIT
[ "$code" = 4 ] || fail "fixture exit code $code after Alt+Q, expected 4"

# Failures and bad usage have their own exit codes.
td find --class ZelkNoSuchClass --timeout 200 2>/dev/null
[ $? = 1 ] || fail "find of a missing window did not exit 1"
td click 2>/dev/null
[ $? = 2 ] || fail "bad usage did not exit 2"
echo "smoke passed"
