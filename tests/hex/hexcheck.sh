#!/bin/bash
# Assembles a source twice, as Intel hex and as a plain binary, has
# srec_cat (srecord) read the hex file back, and checks that both forms
# hold the same bytes.
set -euo pipefail
quarl=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source" "$work/prog.z"
cd "$work"
"$quarl" -l -h prog
"$quarl" -l prog
# The binary image starts at the first org; the hex file is absolute.
start=$(sed -n 's/^:\(..\)\(....\)00.*/\2/p' prog.hex | head -1)
srec_cat prog.hex -intel -offset -0x"$start" -o back.bin -binary
cmp prog.bin back.bin
echo "hex and binary agree ($(wc -c < prog.bin) bytes from ${start}h)"
