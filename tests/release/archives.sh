#!/bin/bash
# packaging/release.py over the release list of this build: the tar.gz
# holds what a release archive should, as tar and unzip read it, owned by
# 0:0, dated SOURCE_DATE_EPOCH, with normalised modes; the same lists made
# from copies with other times, modes, umask and time zone give the same
# bytes; lists it cannot make are passed over or refused as asked.
#
# The Windows archive is made here from STUB programs: small text files
# named quarl.exe and so on, and a stub strip that copies them, since
# this build has no Windows programs. They test the zip's layout and bytes,
# not the programs in it.
#
# Usage: archives.sh release.py builddir sourcedir version
set -euo pipefail
script=$1 build=$2 source=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expect.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 2026-12-15 03:05:17 UTC: an odd second, which a zip stores as 03:05:16.
epoch=1797303917
tar_time="2026-12-15 03:05:17"
zip_time="20261215.030516"
fail=0
complain() { echo "archives.sh: $*"; fail=1; }

linux=$build/release-files.txt
[ -f "$linux" ] || { echo "archives.sh: $linux missing"; exit 1; }
platform=$(sed -n 's/^platform\t//p' "$linux")

# The stub Windows build: the build's list with each program replaced by a
# stub .exe and the strip by a copy.
mkdir -p "$work/win"
printf '#!/bin/sh\n# STUB strip for the test: -o OUT IN copies IN to OUT\ncp "$3" "$2"\n' > "$work/stubstrip"
chmod +x "$work/stubstrip"
while IFS=$'\t' read -r kind a b; do
  case $kind in
    platform) printf 'platform\twindows-x86_64\n' ;;
    strip) printf 'strip\t%s\n' "$work/stubstrip" ;;
    program)
      printf 'STUB standing in for %s.exe\n' "$b" > "$work/win/$b.exe"
      printf 'program\t%s\t%s\n' "$work/win/$b.exe" "$b.exe" ;;
    *) if [ -n "$b" ]; then printf '%s\t%s\t%s\n' "$kind" "$a" "$b"; else printf '%s\t%s\n' "$kind" "$a"; fi ;;
  esac
done < "$linux" > "$work/win/release-files.txt"

SOURCE_DATE_EPOCH=$epoch python3 "$script" --out "$work/one" --need "$linux" \
  --need "$work/win/release-files.txt" > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }
tgz=quarl-$version-$platform.tar.gz
zip=quarl-$version-windows-x86_64.zip
for archive in "$tgz" "$zip"; do
  [ -f "$work/one/$archive" ] || { echo "archives.sh: no $archive; made: $(ls "$work/one")"; exit 1; }
done

# Each entry's expected mode: folders, programs and the files the
# repository keeps executable 755, the rest 644.
wantmode() { # path-in-archive top exe
  local rel=${1#"$2"/}
  case $rel in
    */ | "") echo 755 ;;
    doc/* | LICENSE.txt) echo 644 ;;
    examples/*) if [ -x "$source/$rel" ]; then echo 755; else echo 644; fi ;;
    *) echo 755 ;;
  esac
}
symbolic() { case $1 in 755) echo rwxr-xr-x ;; 644) echo rw-r--r-- ;; esac; }

# The tar.gz as GNU tar reads it.
top=quarl-$version-$platform
expected_listing "$source" "$top" "" > "$work/want"
TZ=UTC tar -tvzf "$work/one/$tgz" --numeric-owner --full-time > "$work/tarlist"
awk '{print $6}' "$work/tarlist" > "$work/got"
diff "$work/want" "$work/got" > "$work/diff" || { complain "$tgz holds other paths (< wanted, > found):"; cat "$work/diff"; }
while read -r perm owner _ date time name; do
  want=$(symbolic "$(wantmode "$name" "$top")")
  [ "${perm:1}" = "$want" ] || complain "$tgz: $name has mode $perm, not $want"
  [ "$owner" = 0/0 ] || complain "$tgz: $name owned by $owner"
  [ "$date $time" = "$tar_time" ] || complain "$tgz: $name dated $date $time"
done < "$work/tarlist"
# gzip's header: the magic, deflate, no flags (so no name), time 0.
header=$(od -An -tu1 -N8 "$work/one/$tgz" | tr -s ' ')
[ "$header" = " 31 139 8 0 0 0 0 0" ] || complain "$tgz: gzip header$header"

# The zip as unzip reads it.
wtop=quarl-$version-windows-x86_64
expected_listing "$source" "$wtop" .exe > "$work/want"
unzip -tq "$work/one/$zip" > /dev/null || complain "$zip fails unzip's test"
zipinfo -T "$work/one/$zip" | grep -E '^[-d]' > "$work/ziplist"
awk '{print $NF}' "$work/ziplist" > "$work/got"
diff "$work/want" "$work/got" > "$work/diff" || { complain "$zip holds other paths (< wanted, > found):"; cat "$work/diff"; }
while read -r perm _ system _ _ _ datetime name; do
  want=$(symbolic "$(wantmode "$name" "$wtop")")
  [ "${perm:1}" = "$want" ] || complain "$zip: $name has mode $perm, not $want"
  [ "$system" = unx ] || complain "$zip: $name made on $system"
  [ "$datetime" = "$zip_time" ] || complain "$zip: $name dated $datetime"
done < "$work/ziplist"

# What is inside: the sources' files unchanged, the manual pages as plain
# text, the programs stripped and running.
mkdir "$work/x"
tar -xzf "$work/one/$tgz" -C "$work/x"
(cd "$work/x" && unzip -q "$work/one/$zip")
for t in "$top" "$wtop"; do
  cmp -s "$source/LICENSE" "$work/x/$t/LICENSE.txt" || complain "$t/LICENSE.txt is not LICENSE"
  cmp -s "$source/docs/language.md" "$work/x/$t/doc/language.md" || complain "$t/doc/language.md differs"
  cmp -s "$source/examples/stamp/start.z" "$work/x/$t/examples/stamp/start.z" || complain "$t/examples/stamp/start.z differs"
  # The NAME line as -Tascii sets it, and nothing but printable ASCII,
  # tabs and line feeds: no overstriking, no escape sequences.
  grep -qx '       quarl - two-pass Z80 macro cross-assembler' "$work/x/$t/doc/quarl.txt" \
    || complain "$t/doc/quarl.txt has no NAME line"
  if LC_ALL=C grep -q '[^[:print:][:blank:]]' "$work/x/$t/doc/quarl.txt" "$work/x/$t/doc/stampgen.txt"; then
    complain "$t: a manual page's text holds control or non-ASCII bytes"
  fi
done
out=$("$work/x/$top/quarl" --version) || complain "$top/quarl does not run"
[ "$out" = "quarl $version" ] || complain "$top/quarl --version said: $out"
for prog in quarl stampgen; do
  if readelf -S "$work/x/$top/$prog" | grep -q '\.symtab'; then complain "$top/$prog is not stripped"; fi
done
grep -qx 'STUB standing in for quarl.exe' "$work/x/$wtop/quarl.exe" || complain "$wtop/quarl.exe is not the stub it was made from"

# Checksums in sha256sum's form, next to each archive.
(cd "$work/one" && sha256sum --quiet -c "$tgz.sha256" "$zip.sha256") || complain "a checksum file does not check"

# The same lists made again from copies: files of another time, group
# writable under another umask, in another time zone.
copy_list() { # list copydir
  while IFS=$'\t' read -r kind a b; do
    if [ -n "$b" ] && [ "$kind" != platform ]; then
      mkdir -p "$2/$(dirname "$a")"
      cp "$a" "$2/$a"
      chmod g+w "$2/$a"
      touch -d '2001-02-03 04:05:06' "$2/$a"
      printf '%s\t%s\t%s\n' "$kind" "$2/$a" "$b"
    else
      printf '%s\t%s\n' "$kind" "$a"
    fi
  done < "$1"
}
(
  umask 0002
  copy_list "$linux" "$work/copy" > "$work/copy-linux.txt"
  copy_list "$work/win/release-files.txt" "$work/copy" > "$work/copy-win.txt"
  SOURCE_DATE_EPOCH=$epoch TZ=Pacific/Auckland python3 "$script" --out "$work/two" \
    --need "$work/copy-linux.txt" --need "$work/copy-win.txt" > "$work/log" 2>&1
) || { cat "$work/log"; exit 1; }
for f in "$tgz" "$tgz.sha256" "$zip" "$zip.sha256"; do
  cmp -s "$work/one/$f" "$work/two/$f" || complain "$f differs when made again from copies"
done

# Lists it cannot make: | case | options | SOURCE_DATE_EPOCH | status | message |
mkdir -p "$work/unbuilt"
sed "s|^program\t[^\t]*|program\t$work/unbuilt/nothing|" "$linux" > "$work/unbuilt/release-files.txt"
while IFS='|' read -r name opts sde status message; do
  rm -rf "$work/out"
  set +e
  # shellcheck disable=SC2086  # the options split on purpose
  env -u SOURCE_DATE_EPOCH ${sde:+SOURCE_DATE_EPOCH=$sde} python3 "$script" --out "$work/out" $opts > "$work/log" 2>&1
  got=$?
  set -e
  [ "$got" = "$status" ] || complain "$name: status $got, not $status: $(cat "$work/log")"
  grep -q "$message" "$work/log" || complain "$name: no '$message' in: $(cat "$work/log")"
  if [ -n "$(ls "$work/out" 2>/dev/null)" ]; then complain "$name: made $(ls "$work/out")"; fi
done <<EOF
list missing, may|--may $work/none/release-files.txt|$epoch|0|no archive for $work/none: $work/none/release-files.txt is missing
programs not built, may|--may $work/unbuilt/release-files.txt|$epoch|0|no archive for $work/unbuilt: not built: $work/unbuilt/nothing
programs not built, need|--need $work/unbuilt/release-files.txt|$epoch|1|not built: $work/unbuilt/nothing
no SOURCE_DATE_EPOCH|--need $linux||1|SOURCE_DATE_EPOCH must be set
EOF
exit $fail
