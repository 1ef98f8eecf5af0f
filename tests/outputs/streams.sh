#!/bin/bash
# An output named for the file that standard output or standard error
# already writes goes through that stream, in order with what else goes
# there, and overwrites nothing. Usage: streams.sh path/to/quarl
set -uo pipefail
quarl=$(realpath "$1")
work=$(mktemp -d)
cd "$work"
fail=0
say() { echo "streams.sh: $*"; fail=1; }

printf "\tdefb 'AB',10\n\tdefb 300\n\tend\n" > prog.z

# The object in the file of standard error: the message of line 2 comes
# first (pass 2 writes it there), then the object, written at the end.
"$quarl" -l -o e.txt prog 2> e.txt >/dev/null
[ $? -eq 1 ] || say "object on standard error: status"
printf 'prog.z:2: Value error\nAB\n,' | cmp -s - e.txt || say "object on standard error: $(od -c e.txt | head -3)"

# The listing in the file of standard error, with the message where it
# was written: after the line and its error line.
printf "\tnop\n\tdefb 300\n\tend\n" > two.z
"$quarl" -b -s -x e.txt two 2> e.txt
printf '   1:\t0000  00      \t\tnop\n   2:\t0001  2C      \t\tdefb 300\n*** Value error ***\ntwo.z:2: Value error\n   3:\t0002          \t\tend\n\n\n\nError report:\n\n     1 error\n     1 Value error\n\n     0\tsymbols\n     0\tbytes\n' \
  | cmp -s - e.txt || say "listing on standard error: $(od -c e.txt | head -3)"

# An AMSDOS object on standard output opened to append cannot get its
# header at its start: the run says so and fails.
printf "\tdefb 1\n\tend\n" > one.z
echo previous > a.txt
"$quarl" -A -l -o /dev/stdout one >> a.txt 2> err.txt
[ $? -eq 1 ] || say "appended AMSDOS: status"
[ "$(cat err.txt)" = "Cannot write binary file \`/dev/stdout'" ] || say "appended AMSDOS: $(cat err.txt)"
[ "$(head -c 8 a.txt)" = "previous" ] || say "appended AMSDOS: the older text is gone"

cd /
rm -rf "$work"
exit $fail
