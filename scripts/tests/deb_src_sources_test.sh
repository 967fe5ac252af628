#!/usr/bin/env bash
# Checks deb-src-sources.sh on small package-source trees: each case is a
# fake root with its apt files and the deb-src entries it must give.
set -uo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/deb-src-sources.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# new_root NAME: an empty root of a bookworm machine.
new_root() {
  root=$work/$1
  mkdir -p "$root/etc/apt/sources.list.d"
  printf 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nVERSION_CODENAME=bookworm\n' > "$root/etc/os-release"
}

# expect NAME: the script's output for the root must be stdin.
expect() {
  local want got
  want=$(cat)
  if ! got=$(bash "$script" "$root" 2>"$work/stderr"); then
    echo "FAIL $1: exit status $?: $(cat "$work/stderr")"; failures=$((failures + 1)); return
  fi
  if [ "$got" != "$want" ]; then
    echo "FAIL $1"; diff <(echo "$want") <(echo "$got"); failures=$((failures + 1))
  else
    echo "ok $1"
  fi
}

new_root deb822-proxy
cat > "$root/etc/apt/sources.list.d/debian.sources" <<'SRC'
# A caching proxy in front of the mirror.
Types: deb
URIs: http://proxy.example:3142/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://proxy.example:3142/debian-security/
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://old.example/debian
Suites: bookworm-backports
Components: main
Enabled: no
SRC
cat > "$root/etc/apt/sources.list.d/nodesource.sources" <<'SRC'
Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/nodesource.gpg
SRC
expect "deb822 sources through a proxy, a disabled and a foreign stanza left out" <<'OUT'
Types: deb-src
URIs: http://proxy.example:3142/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://proxy.example:3142/debian-security/
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
OUT

new_root one-line
cat > "$root/etc/apt/sources.list" <<'SRC'
# The mirror of this site.
deb [arch=amd64,i386 signed-by=/etc/apt/keyrings/site.gpg] http://mirror.example/debian bookworm main non-free-firmware
deb http://mirror.example/debian bookworm-updates main # with a remark
deb-src http://mirror.example/debian bookworm-updates main
deb http://security.example/debian-security bookworm-security main
#deb http://commented.example/debian bookworm main
deb [arch=amd64] https://download.docker.example/linux/debian bookworm stable
SRC
printf 'deb [trusted=yes] http://local.example/debian bookworm-proposed-updates main\n' \
  > "$root/etc/apt/sources.list.d/local.list"
# What an earlier version wrote: never read as a source of its own.
cat > "$root/etc/apt/sources.list.d/zelk-deb-src.sources" <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
SRC
expect "one-line sources, an existing deb-src not repeated, our older file ignored" <<'OUT'
Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /etc/apt/keyrings/site.gpg

Types: deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://local.example/debian
Suites: bookworm-proposed-updates
Components: main
Trusted: yes
OUT

new_root inline-key
cat > "$root/etc/apt/sources.list.d/debian.sources" <<'SRC'
Types: deb deb-src
URIs: http://a.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://b.example/debian
Suites: bookworm-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPLAyMBEADWOQjVZQ==
 -----END PGP PUBLIC KEY BLOCK-----
SRC
expect "a key given inline is copied whole; a stanza that has deb-src gives nothing" <<'OUT'
Types: deb-src
URIs: http://b.example/debian
Suites: bookworm-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPLAyMBEADWOQjVZQ==
 -----END PGP PUBLIC KEY BLOCK-----
OUT

new_root no-debian
printf 'deb https://packages.example/apt cloud-sdk-bookworm main\n' > "$root/etc/apt/sources.list"
if bash "$script" "$root" >"$work/out" 2>"$work/stderr" || ! grep -q 'no deb entry' "$work/stderr"; then
  echo "FAIL no Debian source at all must fail with a message: $(cat "$work/out" "$work/stderr")"
  failures=$((failures + 1))
else
  echo "ok no Debian source at all fails with a message"
fi

[ $failures = 0 ]
