#!/bin/bash
# The release archives are reproducible: the sources of this tree, copied
# to a folder of another name and length and built again there with
# `make archives` (the trained static build and packaging/release.py),
# give the same bytes as the archives in RELEASE. The Linux archive holds
# what it should, and its programs are static, stripped and run.
# A zip in RELEASE (from a Windows build) is checked the same way, except
# that its programs are not built twice.
#
# Usage: rebuild.sh RELEASE VERSION SOURCE_DATE_EPOCH (make release-test)
set -euo pipefail
release=$1 version=$2 epoch=$3
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
. "$here/expect.sh"
work=$(mktemp -d /tmp/quarl-rebuild.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0
complain() { echo "rebuild.sh: $*"; fail=1; }

platform=$(uname -s | tr 'A-Z' 'a-z')-$(uname -m)
tgz=quarl-$version-$platform.tar.gz
[ -f "$release/$tgz" ] || { echo "rebuild.sh: no $release/$tgz (make archives)"; exit 1; }

# The tree as it stands, tracked files only, in another folder.
copy=$work/another/place/for/quarl
mkdir -p "$copy"
(cd "$source" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$copy"
start=$(date +%s)
make -C "$copy" archives SOURCE_DATE_EPOCH="$epoch" WINDOWS=absent > "$work/log" 2>&1 \
  || { tail -40 "$work/log"; echo "rebuild.sh: make archives failed in the copy"; exit 1; }
echo "rebuild.sh: the copy's trained static build and archive took $(( $(date +%s) - start )) s"
for f in "$tgz" "$tgz.sha256"; do
  cmp "$release/$f" "$copy/build-release/$f" || complain "$f differs when built in $copy"
done
if ! cmp -s "$release/$tgz" "$copy/build-release/$tgz"; then
  # Which files differ, to start the search from.
  mkdir "$work/a" "$work/b"
  tar -xzf "$release/$tgz" -C "$work/a"
  tar -xzf "$copy/build-release/$tgz" -C "$work/b"
  diff -r "$work/a" "$work/b" || true
fi

# The archive's contents.
top=quarl-$version-$platform
expected_listing "$source" "$top" "" > "$work/want"
tar -tzf "$release/$tgz" > "$work/got"
diff "$work/want" "$work/got" || complain "$tgz holds other paths (< wanted, > found)"
mkdir "$work/x"
tar -xzf "$release/$tgz" -C "$work/x"
for prog in $(sed -n 's/^set(QUARL_PROGRAMS \(.*\))$/\1/p' "$source/CMakeLists.txt"); do
  file=$work/x/$top/$prog
  [ -x "$file" ] || { complain "no program $prog"; continue; }
  # Static: no program interpreter and no shared library needed.
  if readelf -l "$file" | grep -q 'INTERP'; then complain "$prog asks for a dynamic loader"; fi
  if readelf -d "$file" | grep -q 'NEEDED'; then complain "$prog needs shared libraries"; fi
  if readelf -S "$file" | grep -q '\.symtab'; then complain "$prog is not stripped"; fi
done
out=$("$work/x/$top/quarl" --version) || complain "quarl from the archive does not run"
[ "$out" = "quarl $version" ] || complain "quarl --version said: $out"
# The CP/M example from the archive, with the archive's quarl: 24 bytes.
(cd "$work/x/$top/examples/cpm" && "$work/x/$top/quarl" -l -o hello.com hello > /dev/null) \
  || complain "the archive's quarl fails on its own example"
[ "$(wc -c < "$work/x/$top/examples/cpm/hello.com")" = 24 ] || complain "examples/cpm/hello.com is not 24 bytes"
(cd "$release" && sha256sum --quiet -c "$tgz.sha256") || complain "$tgz.sha256 does not check"

zip=quarl-$version-windows-x86_64.zip
if [ -f "$release/$zip" ]; then
  expected_listing "$source" "quarl-$version-windows-x86_64" .exe > "$work/want"
  zipinfo -1 "$release/$zip" > "$work/got"
  diff "$work/want" "$work/got" || complain "$zip holds other paths (< wanted, > found)"
  (cd "$release" && sha256sum --quiet -c "$zip.sha256") || complain "$zip.sha256 does not check"
else
  echo "rebuild.sh: no $zip in $release (no Windows build): only the Linux archive is checked"
fi
exit $fail
