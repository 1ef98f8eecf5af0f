#!/bin/bash
# File names as Windows takes them, with the Windows quarl under Wine
# (tests/windows/run.sh): a drive and '\' in the source's name, both
# separators, a name relative to a drive's working directory, and names
# that differ only in case, which are one file there. Wine's drive Z: is
# the root of this machine. Usage: names.sh QUARL (a command running
# quarl.exe)
set -uo pipefail
quarl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "names.sh: $*"; fail=1; }

# nop; defb 1; the object of every run below.
want=$(printf '\000\001' | od -An -tx1)
source() {  # DIR: a fresh folder with prog.z in it
  rm -rf "$1"
  mkdir -p "$1"
  printf '\tnop\n\tdefb\t1\n\tend\n' > "$1/prog.z"
}

# The source named with a drive and '\', from another folder: the object
# and the listing take its name, drive and folders with it.
dos=Z:$(printf '%s' "$work/a/prog" | tr / '\\')
source "$work/a"
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && "$quarl" "$dos") > "$work/out" 2>&1 || say "drive and '\\': $(cat "$work/out")"
[ "$(od -An -tx1 "$work/a/prog.bin" 2>/dev/null)" = "$want" ] || say "drive and '\\': no object beside the source"
grep -q $'\tnop\r$' "$work/a/prog.lst" 2>/dev/null || say "drive and '\\': no CR LF listing beside the source"
[ -z "$(ls -A "$work/elsewhere")" ] || say "drive and '\\': wrote in the working folder: $(ls -A "$work/elsewhere")"

# Either separator between folders, and both in one name.
for name in 'sub\dir\prog' 'sub/dir/prog' 'sub/dir\prog'; do
  source "$work/b/sub/dir"
  (cd "$work/b" && "$quarl" -l "$name") > "$work/out" 2>&1 || say "$name: $(cat "$work/out")"
  [ "$(od -An -tx1 "$work/b/sub/dir/prog.bin" 2>/dev/null)" = "$want" ] || say "$name: no object in sub/dir"
done

# A drive with no folder after it: that drive's working folder, which is
# the working folder when it is on that drive.
source "$work/c"
(cd "$work/c" && "$quarl" -l Z:prog) > "$work/out" 2>&1 || say "Z:prog: $(cat "$work/out")"
[ "$(od -An -tx1 "$work/c/prog.bin" 2>/dev/null)" = "$want" ] || say "Z:prog: no object"

# Names that differ only in case are the source itself: refused before
# anything is written, the source left as it was.
while IFS='|' read -r args message; do
  source "$work/d"
  cp "$work/d/prog.z" "$work/d/keep"
  status=0
  # shellcheck disable=SC2086
  (cd "$work/d" && "$quarl" $args) > "$work/out" 2> "$work/err" || status=$?
  [ "$status" = 1 ] || say "$args: status $status"
  [ "$(tr -d '\r' < "$work/err")" = "$message" ] || say "$args: said $(cat "$work/err")"
  cmp -s "$work/d/prog.z" "$work/d/keep" || say "$args: the source changed"
  [ "$(cd "$work/d" && ls)" = "$(printf 'keep\nprog.z')" ] || say "$args: left $(cd "$work/d" && ls)"
done <<'TABLE'
-o PROG.Z prog|Cannot create binary file `PROG.Z'
-b -x Prog.z prog|Cannot create list file `Prog.z'
TABLE
exit $fail
