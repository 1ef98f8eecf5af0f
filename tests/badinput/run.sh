#!/bin/bash
# Bad input end to end: each case runs quarl under a time and a memory limit
# in a directory of its own and checks the exit status (0 or 1, never a
# signal or the time limit), the exact standard error, the object's bytes
# where they matter, and that every input file is left as it was.
# The cases and why each outcome is the right one: README.md here.
#
# usage: run.sh QUARL
set -u
[ $# -eq 1 ] || { echo "usage: $0 QUARL" >&2; exit 2; }
QUARL=$(readlink -f "$1")
[ -x "$QUARL" ] || { echo "$0: $1 is not a program" >&2; exit 2; }

SECS=10          # a run that takes longer is a hang
MEMKB=262144     # 256 MB of address space; a normal run peaks at 1-3 MB
export LC_ALL=C
unset SOURCE_DATE_EPOCH

TOP=$(mktemp -d "${TMPDIR:-/tmp}/badinput.XXXXXX")
trap 'chmod -R u+rwx "$TOP" 2>/dev/null; rm -rf "$TOP"' EXIT
failed=0
fail() { echo "FAIL $CASE: $*"; failed=1; }

# A fresh directory for the case; the files made in it before snap are its
# inputs.
start() {
  CASE=$1
  mkdir "$TOP/$CASE" && cd "$TOP/$CASE" || exit 2
}
# The inputs' kinds and the files' sums, to check that the run removed or
# changed none of them.
kinds() { find . -mindepth 1 -printf '%y %p\n' | sort; }
snap() {
  kinds > "$TOP/$CASE.kinds"
  find . -type f -readable -print0 | xargs -0r md5sum > "$TOP/$CASE.sums"
}
intact() {
  [ -z "$(kinds | comm -23 "$TOP/$CASE.kinds" -)" ] || fail "an input was removed or replaced"
  [ ! -s "$TOP/$CASE.sums" ] || md5sum --quiet -c "$TOP/$CASE.sums" > /dev/null 2>&1 ||
    fail "an input file was changed"
}

# quarl ARGS...: one bounded run. The caller redirects its streams. A
# build with AddressSanitizer reserves terabytes of address space for its
# shadow memory, so there the memory bound is left to the sanitizer itself.
if grep -qa '__asan_init' "$QUARL"; then
  quarl() { ( exec timeout -k 2 $SECS "$QUARL" "$@" ); }
else
  quarl() { ( ulimit -v $MEMKB; exec timeout -k 2 $SECS "$QUARL" "$@" ); }
fi

# check STATUS WANT [STDERR]: the status the run gave against the one
# wanted, and standard error (file err) against the lines wanted.
check() {
  local got=$1 want=$2
  if [ "$got" -ne "$want" ]; then
    if [ "$got" -eq 124 ] || [ "$got" -eq 137 ]; then fail "timed out (${SECS}s)"
    elif [ "$got" -gt 128 ]; then fail "killed by signal $((got - 128))"
    else fail "status $got, want $want"; fi
  fi
  if [ $# -ge 3 ]; then
    if [ -z "$3" ]; then : > "$TOP/$CASE.want"; else printf '%s\n' "$3" > "$TOP/$CASE.want"; fi
    cmp -s err "$TOP/$CASE.want" || fail "standard error is '$(cat err)', want '$3'"
  fi
  intact
}

# hasbytes FILE HEX: the file holds exactly these bytes ("" for none).
hasbytes() {
  local got
  got=$(od -An -v -tx1 "$1" 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
  [ -f "$1" ] && [ "$got" = "$2" ] || fail "$1 holds '$got', want '$2'"
}

# Bytes of a fixed pseudo-random sequence (Park and Miller's generator,
# exact in any awk), the same on every machine.
randbytes() {
  awk -v n="$1" -v x="$2" 'BEGIN { for (i = 0; i < n; i++) {
    x = (x * 16807) % 2147483647; printf "%c", int(x / 8388608) % 256 } }'
}

PROG=$'\tld\ta,5\n\tret\n\tend\n'   # 3E 05 C9
PROGBYTES="3e 05 c9"

# --- Size and nesting -------------------------------------------------------

# 1 MB of random bytes, 64 times the reader's buffer. Its first byte, 04h,
# starts no statement, so the first line is a syntax error; and the reader
# never reads far: a NUL or a Ctrl-Z ends the input.
start random-1mb
randbytes 1048576 2024 > r.z
snap
quarl r.z 2>err >out; check $? 1 "file bad"
hasbytes r.bin ""

# A NUL ends the input: what follows is never read, not even as text.
start nul-ends-input
{ printf '\tdefb\t1\n\tdefb\t2\n\0\tdefb\t3\n'; randbytes 1048576 7; } > n.z
snap
quarl n.z 2>err >out; check $? 0 ""
hasbytes n.bin "01 02"

# One line of 1 MB: the line buffer holds 199 characters with the line feed.
start long-comment-line
{ printf ';'; head -c 1048576 /dev/zero | tr '\0' x; echo; } > l.z
snap
quarl l.z 2>err >out; check $? 1 "line buffer overflow"

# The same line as one name: the token's buffer (199) fills first.
start long-name-line
{ head -c 1048576 /dev/zero | tr '\0' x; echo; } > l.z
snap
quarl l.z 2>err >out; check $? 1 "Symbol too long"

# The longest line there is: 198 characters and the line feed.
start line-of-199
{ printf ';'; head -c 197 /dev/zero | tr '\0' x; echo; printf '\tdefb\t9\n'; } > l.z
snap
quarl l.z 2>err >out; check $? 0 ""
hasbytes l.bin "09"

start include-self
printf '\tinclude\tself.z\n' > self.z
snap
quarl self.z 2>err >out; check $? 1 "Too many nested includes"

start macro-calls-itself
printf 'rec\tmacro\n\trec\n\tendm\n\trec\n\tend\n' > m.z
snap
quarl m.z 2>err >out; check $? 1 "Macro expansion level"

# The item table holds 1980 names: l0 to l1979 fit, l1980 does not.
start labels-1980
awk 'BEGIN { for (i = 0; i < 1980; i++) printf "l%d:\tnop\n", i }' > t.z
snap
quarl t.z 2>err >out; check $? 0 ""
[ "$(wc -c < t.bin)" -eq 1980 ] && [ -z "$(tr -d '\0' < t.bin)" ] || fail "t.bin is not 1980 nops"

start labels-2000
awk 'BEGIN { for (i = 0; i < 2000; i++) printf "l%d:\tnop\n", i }' > t.z
snap
quarl t.z 2>err >out; check $? 1 "item table overflow"

# 2000 nested brackets make a line far past 199 characters; a statement is
# one line, so no expression comes near the parser's 10,000-deep stack.
brackets() {
  awk -v d="$1" 'BEGIN { printf "\tdefw\t"; for (i = 0; i < d; i++) printf "[";
    printf "1"; for (i = 0; i < d; i++) printf "]"; print "" }'
}
start brackets-2000
brackets 2000 > b.z
snap
quarl b.z 2>err >out; check $? 1 "line buffer overflow"

# The deepest nesting a line holds: 6 + 95 + 1 + 95 characters and the line feed.
start brackets-95
brackets 95 > b.z
snap
quarl b.z 2>err >out; check $? 0 ""
hasbytes b.bin "01 00"

# --- Files that are not plain files -------------------------------------------

# kind SETUP: a case for each use of a file made by SETUP under the name
# x.z: the source (refused), an include (refused), an rsym file (ignored:
# the run goes on as without it).
kind() {
  local name=$1 setup=$2
  start "$name-source"
  $setup
  snap
  quarl x.z 2>err >out; check $? 1 "Cannot open source file \`x.z'"

  start "$name-include"
  $setup
  printf '\tdefb\t1\n\tinclude\tx.z\n\tdefb\t2\n' > i.z
  snap
  quarl i.z 2>err >out; check $? 1 "Cannot open include file \`x.z'"

  start "$name-rsym"
  $setup
  printf '\tdefb\t1\n\trsym\tx.z\n\tdefb\t2\n' > s.z
  snap
  quarl s.z 2>err >out; check $? 0 ""
  hasbytes s.bin "01 02"
}
mkdir_x() { mkdir x.z; }
fifo_x() { mkfifo x.z; }
unreadable_x() { printf '\tnop\n' > x.z; chmod 000 x.z; }
badread_x() { ln -s /proc/self/mem x.z; }

kind directory mkdir_x
# A FIFO cannot be read again in pass 2, and opening it would wait for a
# writer: it is refused at once.
kind fifo fifo_x
# chmod 000 does not keep root from reading; a file that opens but whose
# first read fails (/proc/self/mem at offset 0) stands in for it then.
if [ "$(id -u)" -ne 0 ]; then kind unreadable unreadable_x; fi
if [ -e /proc/self/mem ]; then kind failing-read badread_x; fi

# /dev/zero: its first byte, a NUL, ends the file at once.
start devzero-source
ln -s /dev/zero x.z
snap
quarl x.z 2>err >out; check $? 1 "file bad"   # as an empty source is

start empty-source
: > x.z
snap
quarl x.z 2>err >out; check $? 1 "file bad"

start devzero-include   # the NUL ends the include, as its end would
ln -s /dev/zero x.z
printf '\tdefb\t1\n\tinclude\tx.z\n\tdefb\t2\n' > i.z
snap
quarl i.z 2>err >out; check $? 0 ""
hasbytes i.bin "01 02"

start devzero-rsym      # no symbol file's mark: ignored
ln -s /dev/zero x.z
printf '\tdefb\t1\n\trsym\tx.z\n\tdefb\t2\n' > s.z
snap
quarl s.z 2>err >out; check $? 0 ""
hasbytes s.bin "01 02"

# --- Outputs on a full disk -------------------------------------------------

start full-object
printf '%s' "$PROG" > p.z
snap
quarl -o /dev/full p.z 2>err >out; check $? 1 "Cannot write binary file \`/dev/full'"
[ -s p.lst ] || fail "the listing was not written"

start full-listing
printf '%s' "$PROG" > p.z
snap
quarl -x /dev/full p.z 2>err >out; check $? 1 "Cannot write list file \`/dev/full'"
hasbytes p.bin "$PROGBYTES"

start full-symbol-file  # a name in a source is written with '\'
printf '\twsym\t/dev/full\n%s' "$PROG" > p.z
snap
quarl p.z 2>err >out; check $? 1 "Cannot write symbol file \`\\dev\\full'"
hasbytes p.bin "$PROGBYTES"

start full-stdout-listing
printf '%s' "$PROG" > p.z
snap
quarl -x - p.z 2>err >/dev/full; check $? 1 "Cannot write standard output"
hasbytes p.bin "$PROGBYTES"

start full-stdout-statistics    # -l: no listing, statistics on standard output
printf '%s' "$PROG" > p.z
snap
quarl -l p.z 2>err >/dev/full; check $? 1 "Cannot write standard output"
hasbytes p.bin "$PROGBYTES"

# --- Standard streams closed at the start -----------------------------------
# A closed descriptor is held on /dev/null before any file is opened, so the
# object never takes number 1 or 2; writes to it still fail as before.

start closed-stdout
printf '%s' "$PROG" > p.z
snap
quarl p.z 2>err >&-; check $? 0 ""
hasbytes p.bin "$PROGBYTES"
[ -s p.lst ] || fail "the listing was not written"

start closed-stdout-written     # the statistics are lost: reported
printf '%s' "$PROG" > p.z
snap
quarl -l p.z 2>err >&-; check $? 1 "Cannot write standard output"
hasbytes p.bin "$PROGBYTES"

start closed-stderr             # the error message is lost; the status is not
printf '\tdefb\t1\n\tbogus\n\tend\n' > e.z
snap
quarl e.z >out 2>&-; check $? 1
hasbytes e.bin "01"

start closed-stdout-stderr
printf '\tdefb\t1\n\tbogus\n\tend\n' > e.z
snap
quarl e.z >&- 2>&-; check $? 1
hasbytes e.bin "01"

start closed-stdin
printf '%s' "$PROG" > p.z
snap
quarl p.z 2>err >out <&-; check $? 0 ""
hasbytes p.bin "$PROGBYTES"

start closed-all-listing-to-stdout
printf '%s' "$PROG" > p.z
snap
quarl -x - p.z <&- >&- 2>&-; check $? 1
hasbytes p.bin "$PROGBYTES"

cd /
[ $failed -eq 0 ] && echo "badinput: all cases pass"
exit $failed
