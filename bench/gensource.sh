#!/bin/bash
# Writes a source of about N lines (default 30000) of mixed instructions,
# data, labels and equates, for timing the assembler. It names at most 600
# labels and 600 equates, well inside the item table's 1980 names.
set -euo pipefail
lines=${1:-30000}
blocks=$(( lines / 20 ))
echo "; generated workload: $blocks blocks of 20 lines"
echo "	org	100h"
for ((i = 0; i < blocks; i++)); do
  n=$(( i % 600 ))
  if (( i < 600 )); then label="l$n:"; equ="k$n	equ	$n/8+1"; else label=""; equ=""; fi
  cat <<BLOCK
$label	ld	a,(ix+5)
	add	a,b
	ld	(iy-3),a
	ld	hl,l$n
	ld	de,8000h+$n
	ld	bc,16
	ldir
	jr	nz,\$-6
	djnz	\$-8
	bit	3,(hl)
	set	7,(ix+1)
	call	l$n
	push	hl
	pop	de
	sbc	hl,de
	ret	nc
$equ
	cp	k$n+1
	defb	1,2,3,'text',k$n*2
	defw	l$n,$
BLOCK
done
echo "	end	l0"
