#!/bin/bash
# z80dasm reads the symbol file that --sym writes (the equ layout) and
# names every label of the program at its address: in code, in data, in an
# included file; the equ where the code uses it; none of the labels that
# the macro's calls invented.
# Usage: z80dasm.sh path/to/quarl dir-with-prog.z-and-print.z
set -euo pipefail
quarl=$1
command -v z80dasm >/dev/null || { echo "z80dasm.sh: z80dasm is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2/prog.z" "$2/print.z" "$work"
cd "$work"
"$quarl" -l -e --sym prog.sym prog
# -a puts each line's address in a comment, so a label's place can be read.
z80dasm -g 0x100 -l -a -S prog.sym -o prog.dis prog.bin 2> dasm.err
if grep -v 'might not be 8080 compatible' dasm.err | grep -q .; then
  echo "z80dasm.sh: z80dasm complained:"; cat dasm.err; exit 1
fi

fail=0
# Where the listing of z80dasm puts each label: the address of the line
# after it.
placed=$(awk '/^[^;\t ][^:]*:$/ { label = substr($0, 1, length($0) - 1); next }
              label != "" && /;[0-9a-f][0-9a-f][0-9a-f][0-9a-f]/ { match($0, /;[0-9a-f][0-9a-f][0-9a-f][0-9a-f]/);
                print label, substr($0, RSTART + 1, 4); label = "" }' prog.dis)
# Worked out from the source: ld de (3 bytes), call (3), two calls of wait
# (ld b and djnz, 4 each), jp (3), then print.z's ld c (2) and jp (3).
for want in "start 0100" "print 0111" "greet 0116" "count 0119"; do
  if ! grep -qx "$want" <<<"$placed"; then
    echo "z80dasm.sh: expected label at its address: $want"; fail=1
  fi
done
# The equ, named where the code jumps to it.
grep -q $'^bdos:\tequ 0x0005$' prog.dis || { echo "z80dasm.sh: no equ line for bdos"; fail=1; }
grep -qE $'^\tjp bdos' prog.dis || { echo "z80dasm.sh: jp bdos not named"; fail=1; }
grep -qE $'^\tcall print' prog.dis || { echo "z80dasm.sh: call print not named"; fail=1; }
# The invented names (?b0000, ?b0001) are in no file a debugger gets.
if grep -q '?' prog.sym prog.dis; then
  echo "z80dasm.sh: an invented name reached the disassembly:"; grep '?' prog.sym prog.dis; fail=1
fi
if [ $fail -ne 0 ]; then
  echo "--- prog.sym"; cat prog.sym; echo "--- prog.dis"; cat prog.dis
  exit 1
fi
echo "z80dasm names $(wc -l < prog.sym) symbols of quarl's file at their addresses"
