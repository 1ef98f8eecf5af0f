#!/bin/bash
# cmake --install --strip of the build into a scratch DESTDIR puts every
# program, its manual page, the user documentation, the examples, the
# changelog and the copyright file where GNUInstallDirs says, and nothing
# else; the installed quarl runs from there and names the version the
# package carries. The pages, the documentation and the changelog are
# compressed as Debian asks: gzip without a name or time in its header,
# giving back the file of the sources.
# Usage: install.sh builddir sourcedir bindir mandir docdir version program...
set -euo pipefail
build=$1 source=$2 bindir=$3 mandir=$4 docdir=$5 want=$6
shift 6
programs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/dest cmake --install "$build" --prefix /opt/q --strip >"$work/log" 2>&1 \
  || { cat "$work/log"; exit 1; }
root=$work/dest/opt/q

fail=0
# FILE.gz is gzip -9n of SOURCE: the magic, deflate, no flags (so no
# name), time 0, and SOURCE once unpacked.
gzipped() { # installed-path source
  local header
  if [ ! -f "$root/$1" ]; then
    echo "install.sh: no $1"; fail=1; return
  fi
  header=$(od -An -tu1 -N8 "$root/$1" | tr -s ' ')
  [ "$header" = " 31 139 8 0 0 0 0 0" ] || { echo "install.sh: $1 has the gzip header$header"; fail=1; }
  gzip -dc "$root/$1" | cmp -s - "$2" || { echo "install.sh: $1 does not unpack to $2"; fail=1; }
}

# What is installed, and nothing more.
{
  for prog in "${programs[@]}"; do
    echo "$bindir/$prog"
    [ -f "$source/docs/$prog.1" ] && echo "$mandir/man1/$prog.1.gz"
  done
  for doc in "$source"/docs/*.md; do
    [ "$(basename "$doc")" = design.md ] || echo "$docdir/$(basename "$doc").gz"
  done
  echo "$docdir/changelog.gz"
  echo "$docdir/copyright"
  if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source" ls-files examples
  else
    (cd "$source" && find examples -type f)
  fi | grep -v '/\.' | sed "s|^|$docdir/|"
} | LC_ALL=C sort > "$work/want"
(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) > "$work/got"
diff "$work/want" "$work/got" > "$work/diff" \
  || { echo "install.sh: other files installed (< wanted, > found):"; cat "$work/diff"; fail=1; }

for prog in "${programs[@]}"; do
  [ -x "$root/$bindir/$prog" ] || { echo "install.sh: no executable $bindir/$prog"; fail=1; continue; }
  if readelf -S "$root/$bindir/$prog" | grep -q '\.symtab'; then
    echo "install.sh: $bindir/$prog is not stripped"; fail=1
  fi
  [ -f "$source/docs/$prog.1" ] && gzipped "$mandir/man1/$prog.1.gz" "$source/docs/$prog.1"
done
for doc in "$source"/docs/*.md; do
  [ "$(basename "$doc")" = design.md ] || gzipped "$docdir/$(basename "$doc").gz" "$doc"
done
gzipped "$docdir/changelog.gz" "$source/packaging/changelog"
for example in $(cd "$source" && ls examples/*.z examples/*/*.z examples/*/*.sh); do
  cmp -s "$source/$example" "$root/$docdir/$example" || { echo "install.sh: $docdir/$example is not $example"; fail=1; }
done
[ -x "$root/$docdir/examples/stamp/build.sh" ] || { echo "install.sh: examples/stamp/build.sh is not executable"; fail=1; }

# The copyright file in Debian's machine-readable form: its header, one
# paragraph for every file under the Expat (MIT) licence with LICENSE's
# copyright line, and the licence's text from "Permission" on, each line
# indented by one space and each empty line a lone " .".
copyright=$root/$docdir/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
  || { echo "install.sh: copyright does not start with the format line"; fail=1; }
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
for field in "Files: *" "Copyright: $holder" "License: Expat"; do
  grep -qxF "$field" "$copyright" || { echo "install.sh: copyright lacks '$field'"; fail=1; }
done
sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 > "$work/paragraph"
# An empty line would end the paragraph, and the licence with it.
if grep -qv '^ ' "$work/paragraph"; then
  echo "install.sh: a line of the copyright file's licence text is not indented"; fail=1
fi
sed -e 's/^ \.$//' -e 's/^ //' "$work/paragraph" > "$work/licence"
sed -n '/^Permission /,$p' "$source/LICENSE" | cmp -s - "$work/licence" \
  || { echo "install.sh: the copyright file's licence text is not LICENSE's"; fail=1; }

# Nothing outside the prefix: DESTDIR and the prefix were both honoured.
stray=$(cd "$work/dest" && find . -mindepth 1 -maxdepth 2 ! -path ./opt ! -path ./opt/q)
[ -z "$stray" ] || { echo "install.sh: installed outside the prefix: $stray"; fail=1; }

version=$("$root/$bindir/quarl" --version) || { echo "install.sh: installed quarl failed"; fail=1; }
[ "$version" = "quarl $want" ] || { echo "install.sh: installed quarl --version said: $version"; fail=1; }
exit $fail
