#!/bin/bash
# Where standard output and standard error go to one place (a pipe, a
# file), a listing on standard output is written out line by line, so a
# message comes after the lines before its own, not ahead of the whole
# listing. Usage: order.sh path/to/quarl
set -euo pipefail
source "$(dirname "$0")/../hosttext.sh"
quarl=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '\tnop\n\tdefb 300\n\tend\n' > t.z

# A line's message goes out while its listing line is still buffered.
expected=$(hosttext "$(printf '   1:\t0000  00      \t\tnop\nt.z:2: Value error\n   2:\t0001  2C      \t\tdefb 300\n*** Value error ***\n   3:\t0002          \t\tend')")
fail=0
check() {
  if [ "$2" != "$expected" ]; then
    echo "order.sh: $1: got"
    printf '%s\n' "$2"
    fail=1
  fi
}

# Both into one pipe.
check pipe "$("$quarl" -b -s -x - t 2>&1 | head -5)"
# Both into one file.
"$quarl" -b -s -x - t > both.txt 2>&1 || true
check file "$(head -5 both.txt)"
# Apart, each stream still holds what it should.
"$quarl" -b -s -x - t > out.txt 2> err.txt || true
[ "$(cat err.txt)" = "$(hosttext "t.z:2: Value error")" ] || { echo "order.sh: standard error apart: $(cat err.txt)"; fail=1; }
[ "$(sed -n 3p out.txt)" = "$(hosttext "*** Value error ***")" ] || { echo "order.sh: listing apart"; fail=1; }
exit $fail
