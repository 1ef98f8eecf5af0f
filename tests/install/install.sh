#!/bin/bash
# cmake --install of the build into a scratch DESTDIR puts both programs,
# both manual pages and the copyright file where GNUInstallDirs says, and
# the installed quarl runs from there and names the version the package
# carries. Usage: install.sh builddir sourcedir bindir mandir docdir version
set -euo pipefail
build=$1 source=$2 bindir=$3 mandir=$4 docdir=$5 want=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/dest cmake --install "$build" --prefix /opt/q >"$work/log" 2>&1 \
  || { cat "$work/log"; exit 1; }
root=$work/dest/opt/q

fail=0
for prog in quarl stampgen; do
  [ -x "$root/$bindir/$prog" ] || { echo "install.sh: no executable $bindir/$prog"; fail=1; }
  cmp -s "$source/docs/$prog.1" "$root/$mandir/man1/$prog.1" \
    || { echo "install.sh: $mandir/man1/$prog.1 missing or not the page in docs/"; fail=1; }
done
cmp -s "$source/LICENSE" "$root/$docdir/copyright" \
  || { echo "install.sh: $docdir/copyright missing or not LICENSE"; fail=1; }
# Nothing outside the prefix: DESTDIR and the prefix were both honoured.
stray=$(cd "$work/dest" && find . -mindepth 1 -maxdepth 2 ! -path ./opt ! -path ./opt/q)
[ -z "$stray" ] || { echo "install.sh: installed outside the prefix: $stray"; fail=1; }

version=$("$root/$bindir/quarl" --version) || { echo "install.sh: installed quarl failed"; fail=1; }
[ "$version" = "quarl $want" ] || { echo "install.sh: installed quarl --version said: $version"; fail=1; }
exit $fail
