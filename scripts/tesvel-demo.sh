#!/usr/bin/env bash
# tesvel-demo.sh BUILD: starts Tesvel.exe headless under Wine with the test
# movie control in place of the Shockwave Flash control, lets a short movie
# scenario raise a few commands, and prints what the host answered (every
# call the control received). Run inside ./run demo's Wine session.
set -uo pipefail
build=$1
win=$build/win32
tests=$win/tests/host/window
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { printf 'Z:%s' "${1//\//\\}"; }
here=$(cd "$(dirname "$0")" && pwd)

printf '\n== Tesvel.exe: a 32-bit Windows GUI program\n'
i686-w64-mingw32-objdump -f "$win/host/window/Tesvel.exe" | grep 'file format'
i686-w64-mingw32-objdump -p "$win/host/window/Tesvel.exe" | grep -E '^Subsystem|DLL Name' | sed 's/^[[:space:]]*/  /'

cp "$win/host/window/Tesvel.exe" "$work/Tesvel.exe"
# A picture for "Convert JPG", converted by the program's own JPEG encoder.
convert -size 160x120 gradient:navy-gold -fill white -draw 'circle 80,60 80,20' "BMP3:$work/picture.bmp"
cat > "$work/scenario.txt" <<SCENARIO
variable windowState=1
variable windowLeft=40
variable windowTop=30
variable windowRight=900
variable windowBottom=660
variable ascData=%3Clecture%3E%0D%0Ahello+world%0D%0A%3C/lecture%3E
wait command=Init OK
command Set State|
command log|the movie says hello
command Set Title|$(winpath "$work")\\demo.xvl
command Save|
command Convert JPG|$(winpath "$work")\\picture.bmp
wait convert_command=Convert OK
command Quit|
SCENARIO

printf '\n== The movie scenario\n'
sed 's/^/  /' "$work/scenario.txt"

"$here/wine-run" "$tests/movie_control_registration.exe" register >/dev/null
export ZELK_MOVIE_SCENARIO ZELK_MOVIE_TRACE
ZELK_MOVIE_SCENARIO=$(winpath "$work/scenario.txt")
ZELK_MOVIE_TRACE=$(winpath "$work/movie.trace")
"$here/wine-run" "$work/Tesvel.exe"
status=$?
"$here/wine-run" "$tests/movie_control_registration.exe" unregister >/dev/null

printf '\n== What the host did to the movie (the control'\''s trace)\n'
sed 's/^/  /' "$work/movie.trace"
printf '\nexit code: %s\n' "$status"
printf '\n== The saved lecture demo.xvl\n'
tr -d '\r' < "$work/demo.xvl" | sed 's/^/  /'
printf '\n== The JPEG "Convert JPG" wrote into the lecture'\''s media folder\n'
for jpeg in "$work/demo files"/image_picture_*.jpg; do
  printf '  %s: %s\n' "$(basename "$jpeg")" "$(identify -format '%m %wx%h, %b' "$jpeg" 2>&1)"
done
printf '\n== The activity log Tesvel.log\n'
tr -d '\r' < "$work/Tesvel.log" | sed 's/^/  /'
