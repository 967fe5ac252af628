#!/usr/bin/env bash
# deb-src-sources.sh [ROOT]: prints, in deb822 form, the deb-src entries that
# mirror the machine's own Debian package sources below ROOT (default /): the
# same URIs, the same keyring and trust options, for the release's suites and
# the main component. A machine whose packages come from another mirror or a
# proxy so fetches source packages the way it fetches binary ones.
#
# Read: etc/apt/sources.list and etc/apt/sources.list.d/*.list (one-line
# form), etc/apt/sources.list.d/*.sources (deb822). Our own output file is
# skipped, so what an earlier run wrote never feeds the next one. A deb-src
# entry the machine already has for a URI and suite is not repeated, as apt
# warns about targets configured twice.
set -euo pipefail
root=${1:-}
own=${ZELK_DEB_SRC_FILE:-$root/etc/apt/sources.list.d/zelk-deb-src.sources}

codename=$(. "$root/etc/os-release" 2>/dev/null && echo "${VERSION_CODENAME:-}") || codename=
if [ -z "$codename" ]; then
  echo "deb-src-sources: no VERSION_CODENAME in $root/etc/os-release" >&2
  exit 1
fi

files=()
[ -f "$root/etc/apt/sources.list" ] && files+=("$root/etc/apt/sources.list")
for f in "$root"/etc/apt/sources.list.d/*.list "$root"/etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && [ "$f" != "$own" ] && files+=("$f")
done
[ ${#files[@]} -gt 0 ] || { echo "deb-src-sources: no package sources below $root/etc/apt" >&2; exit 1; }

# Each entry becomes "TYPE<TAB>URI<TAB>SUITE<TAB>COMPONENTS<TAB>OPTIONS", one
# per URI and suite; OPTIONS holds the deb822 lines to copy, with "\n"
# between them (a Signed-By may carry a whole key over continuation lines).
entries() {
  local f
  for f in "${files[@]}"; do
    case "$f" in
      *.sources) deb822_entries "$f" ;;
      *) one_line_entries "$f" ;;
    esac
  done
}

one_line_entries() {
  awk '
    { sub(/#.*/, "") }
    NF < 3 { next }
    $1 != "deb" && $1 != "deb-src" { next }
    {
      type = $1; options = ""; i = 2
      if ($i ~ /^\[/) {
        text = ""
        for (; i <= NF; i++) { text = text " " $i; if ($i ~ /\]$/) { i++; break } }
        gsub(/[\[\]]/, "", text)
        n = split(text, words, " ")
        for (w = 1; w <= n; w++) {
          split(words[w], kv, "=")
          key = tolower(kv[1]); value = substr(words[w], length(kv[1]) + 2)
          if (key == "signed-by") options = options "\\nSigned-By: " value
          else if (key == "trusted") options = options "\\nTrusted: " value
        }
      }
      uri = $i; suite = $(i + 1); components = ""
      for (c = i + 2; c <= NF; c++) components = components " " $c
      printf "%s\t%s\t%s\t%s\t%s\n", type, uri, suite, components, options
    }' "$1"
}

deb822_entries() {
  awk '
    function flush(   nt, nu, ns, t, u, s, types, uris, suites) {
      if (enabled != "no" && field["types"] != "") {
        nt = split(field["types"], types, " ")
        nu = split(field["uris"], uris, " ")
        ns = split(field["suites"], suites, " ")
        for (t = 1; t <= nt; t++) for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
          printf "%s\t%s\t%s\t %s\t%s\n", types[t], uris[u], suites[s], field["components"], options
      }
      delete field; options = ""; enabled = ""; last = ""
    }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ {
      # A continuation line belongs to the field above it.
      if (last == "signed-by") options = options "\\n" $0
      else if (last != "") field[last] = field[last] " " $0
      next
    }
    {
      colon = index($0, ":")
      key = tolower(substr($0, 1, colon - 1))
      value = substr($0, colon + 1); sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
      last = key
      if (key == "signed-by") options = options "\\nSigned-By:" (value == "" ? "" : " " value)
      else if (key == "trusted") options = options "\\nTrusted: " value
      else if (key == "enabled") enabled = tolower(value)
      else field[key] = value
    }
    END { flush() }' "$1"
}

# The release's own suites (bookworm, bookworm-updates, bookworm-security,
# ...) with main: a third-party archive that names the release in its suite
# ("bookworm stable") has no main component and no Debian source packages.
entries | awk -F '\t' -v codename="$codename" '
  function norm(uri) { sub(/\/+$/, "", uri); return uri }
  $1 == "deb-src" { have[norm($2) "\t" $3] = 1; next }
  $1 != "deb" { next }
  $3 != codename && index($3, codename "-") != 1 { next }
  (" " $4 " ") !~ / main / { next }
  {
    key = norm($2) "\t" $3
    if (key in seen) next
    seen[key] = 1
    keys[++n] = key; uri[key] = $2; suite[key] = $3; options[key] = $5
  }
  END {
    if (n == 0) {
      print "deb-src-sources: no deb entry of the " codename " suites with main to mirror" > "/dev/stderr"
      exit 1
    }
    # One stanza per URI and options, its suites in the order they came.
    for (i = 1; i <= n; i++) {
      key = keys[i]
      if (key in have) continue
      group = uri[key] "\t" options[key]
      if (!(group in suites)) { groups[++g] = group; suites[group] = suite[key] }
      else suites[group] = suites[group] " " suite[key]
    }
    for (i = 1; i <= g; i++) {
      split(groups[i], part, "\t")
      opts = part[2]; gsub(/\\n/, "\n", opts)
      if (i > 1) printf "\n"
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main%s\n", part[1], suites[groups[i]], opts
    }
  }'
