#!/usr/bin/env bash
# demo.sh BUILD: shows, headless under Wine, what the engine does so far: the
# program, its English messages, its uninstaller start with a log, once as
# built and once with its messages damaged, and an installation script run by
# our compiler and VM; then the authoring program. Run through ./run demo.
set -uo pipefail
build=$1
win=$build/win32
tool=$build/native/tools/setuptool/setuptool
driver=$win/tools/testdriver/testdriver.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() { printf '\n== %s\n' "$1"; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }

section "Setup.exe: a 32-bit Windows GUI program"
i686-w64-mingw32-objdump -f "$win/setup/program/Setup.exe" | grep 'file format'
i686-w64-mingw32-objdump -p "$win/setup/program/Setup.exe" | grep -E '^Subsystem|DLL Name' | sed 's/^[[:space:]]*/  /'

section "The English messages (setuptool messages dump), the first 12 of 207"
"$tool" messages dump "$build/native/languages/English.msgblock" | head -n 12

section "An uninstaller copy: \"ZeUn\" at 0x30, the messages block, options record and trailer appended"
cp "$win/setup/program/Setup.exe" "$work/Setup.exe"
"$tool" messages attach "$work/Setup.exe" "$build/native/languages/English.msgblock" "$work/unins000.exe" --marker ZeUn
printf 'marker: %s\n' "$(dd if="$work/unins000.exe" bs=1 skip=48 count=4 status=none)"
printf 'trailer: %s\n' "$(tail -c 8 "$work/unins000.exe" | head -c 4)"

run_uninstaller() {  # name, log; shows the box the user sees, then the log
  local exe=$1 log=$2
  scripts/wine-run "$exe" "/Log=$(winpath "$log")" &
  local pid=$!
  local box
  box=$("$(dirname "$0")/wine-run" "$driver" find --class '#32770' --timeout 20000 2>/dev/null | tr -d '\r')
  if [ -n "$box" ]; then
    printf 'The user sees a box: "%s"\n' "$("$(dirname "$0")/wine-run" "$driver" msgbox "$box" | tr -d '\r')"
    "$(dirname "$0")/wine-run" "$driver" click "$box" OK >/dev/null
  fi
  wait "$pid"
  printf 'exit code: %s\nlog file:\n' "$?"
  tr -d '\r' < "$log" | sed 's/^/  /'
}

cd "$(dirname "$0")/.."
section "Running the uninstaller copy with /Log"
run_uninstaller "$work/unins000.exe" "$work/uninstall.log"

section "The same copy with one byte of its messages block damaged"
cp "$work/unins000.exe" "$work/unins001.exe"
size=$(stat -c %s "$work/Setup.exe")
printf 'X' | dd of="$work/unins001.exe" bs=1 seek=$((size + 100)) conv=notrunc status=none
run_uninstaller "$work/unins001.exe" "$work/damaged.log"

section "An installation script, compiled to our byte code and run (setuptool script run)"
cat > "$work/demo.pas" <<'PASCAL'
type
  TFile = record
    Name: String;
    Size: Integer;
  end;

function Describe(const F: TFile): String;
begin
  Result := Format('%s (%d KB)', [F.Name, F.Size div 1024]);
end;

procedure Main;
var
  Files: array of TFile;
  I, Total: Integer;
begin
  SetArrayLength(Files, 3);
  Files[0].Name := 'Tesvel.exe'; Files[0].Size := 1843200;
  Files[1].Name := 'Player.swf'; Files[1].Size := 204800;
  Files[2].Name := 'Language.txt'; Files[2].Size := 8192;
  Total := 0;
  for I := 0 to GetArrayLength(Files) - 1 do
  begin
    Log(Describe(Files[I]));
    Total := Total + Files[I].Size;
  end;
  Log('Total: ' + IntToStr(Total div 1024) + ' KB');
  try
    Log(Files[3].Name);
  except
    Log('Caught: ' + GetExceptionMessage);
  end;
end;
PASCAL
sed 's/^/  /' "$work/demo.pas"
printf -- '-- output:\n'
"$tool" script run "$work/demo.pas" | sed 's/^/  /'

bash "$(dirname "$0")/tesvel-demo.sh" "$build"
