#!/bin/bash
# Writes a generated Z80 program to standard output, for timing assemblers.
#
# Usage: bench/genworkload.sh [routines] [names] [notes]
#   routines  number of routines (default 600)
#   names     labels plus equates in all (default 1841); at least 8
#   notes     extra comment lines in each routine (default 0); more notes
#             give more lines for the same code, to keep a long source
#             inside the 64 KiB image
#
# The defaults give about 27,000 lines and 56 KB of code. The output is the
# same for the same arguments: a fixed linear congruential generator picks
# the instructions, not $RANDOM.
#
# The program is an org, a block of equates, the routines (an entry label,
# local labels for loops and skips, the common instructions with (ix+d) and
# (iy+d), calls and jumps between routines, comments and blank lines) and
# after every third routine a data table of defb strings, defw and defs.
# The names are shared out so that their count is exact: equates first (an
# eighth), then entry labels, then a table label per third routine, then
# local labels spread evenly. The code does not depend on the name count
# beyond the names themselves: with fewer names some routines and tables
# have no label (a label shares its line with an instruction, so the line
# count stays), and loops and skips without a label jump by $ offsets.
#
# It keeps to what quarl, GNU as, pasmo and z80asm all read the same way:
# labels with a colon, hex as 0FFh, only + - * / in expressions, no $ in
# a defw list (GNU as takes it per item), no arithmetic on quoted
# characters, and and/or/xor in column 0 (after two blanks on a line quarl
# reads these words as the operators &, | and ^). compare.sh rewrites the
# two spellings that differ: z80asm wants a colon after an equate's name and
# GNU as an org-less section placed by the linker.
set -euo pipefail
routines=${1:-600}
names=${2:-1841}
notes=${3:-0}
if ((routines < 1 || names < 8 || notes < 0)); then
  echo "genworkload.sh: need routines >= 1, names >= 8, notes >= 0" >&2
  exit 2
fi

# Shares of the names.
nequ=$(( names / 8 ))
rest=$(( names - nequ ))
nentry=$(( rest < routines ? rest : routines ))
rest=$(( rest - nentry ))
ntables=$(( (routines + 2) / 3 ))  # a table after routines 0, 3, 6, ...
ntab=$(( rest < ntables ? rest : ntables ))
nlocal=$(( rest - ntab ))
nports=$(( (nequ + 3) / 4 )); nlens=$(( (nequ + 2) / 4 ))
noffs=$(( (nequ + 1) / 4 )); naddrs=$(( nequ / 4 ))

seed=20251
# r = next pseudo-random number in [0, $1)
rnd() { seed=$(( (seed * 1103515245 + 12345) & 0x7fffffff )); r=$(( (seed >> 8) % $1 )); }

# Which routines have an entry label, and the list of those labels.
declare -a hasentry; entries=()
for ((i = 0; i < routines; i++)); do
  if (( (i + 1) * nentry / routines > i * nentry / routines )); then
    hasentry[i]=1; entries+=("r$i")
  else
    hasentry[i]=0
  fi
done
# Which routines are followed by a table, and the table labels so far.
# Which tables have a label.
declare -a tablabel; tables=()
for ((j = 0; j < ntables; j++)); do
  tablabel[j]=$(( (j + 1) * ntab / ntables > j * ntab / ntables ))
done

# Operand helpers: each sets r to the text.
offset() { # an (ix+d)/(iy+d) displacement: an equate or a number
  if ((noffs > 0)) && { rnd 2; ((r)); }; then rnd "$noffs"; r="o$r"; else rnd 120; r=$(( r - 8 )); fi
}
index() { rnd 2; local reg=$(( r ? 1 : 0 )); offset
  local d=$r
  if [[ $d == -* ]]; then d="$d"; else d="+$d"; fi
  if ((reg)); then r="(iy$d)"; else r="(ix$d)"; fi
}
target() { rnd "${#entries[@]}"; r=${entries[r]}; }
port() { if ((nports > 0)); then rnd "$nports"; r="p$r"; else rnd 256; r=$(printf '0%02Xh' "$r"); fi; }
length() { if ((nlens > 0)); then rnd "$nlens"; r="n$r"; else rnd 64; r=$(( r + 1 )); fi; }
address() { if ((naddrs > 0)); then rnd "$naddrs"; r="a$r"; else rnd 4096; r=$(printf '0%04Xh' $(( 0xC000 + r ))); fi; }
reg8=(b c d e h l a)
reg16=(bc de hl)
cond=(nz z nc c po pe p m)
words=(alpha bravo count delta entry field group index jump keyboard limit
  memory number offset pointer queue record screen table update vector
  width buffer cursor status timer sector track)
comment() { rnd "${#words[@]}"; local w1=${words[r]}; rnd "${#words[@]}"; r="; ${w1} ${words[r]}"; }

echo "; generated workload: $routines routines, $names names"
echo "; ($nequ equates, $nentry entry labels, $ntab table labels, $nlocal local labels)"
echo
printf '\torg\t100h\n\n'
echo "; ports, buffer lengths, structure offsets, work addresses"
for ((i = 0; i < nports; i++)); do printf 'p%d\tequ\t0%02Xh\n' "$i" $(( (i * 7 + 0x10) % 256 )); done
for ((i = 0; i < nlens; i++)); do printf 'n%d\tequ\t%d*3+1\n' "$i" $(( i % 40 + 1 )); done
for ((i = 0; i < noffs; i++)); do printf 'o%d\tequ\t%d\n' "$i" $(( i % 100 )); done
for ((i = 0; i < naddrs; i++)); do printf 'a%d\tequ\t0C000h+%d*2\n' "$i" "$i"; done
echo

# The pieces of a routine body. Each writes a few lines; loop and skip
# take a local label when the routine has one left, else a $ offset.
piece_struct() {
  index; printf '\tld\ta,%s\n' "$r"
  index; printf '\tadd\ta,%s\n' "$r"
  index; local i=$r; comment; printf '\tld\t%s,a\t\t%s\n' "$i" "$r"
  rnd 7; local d=${reg8[r]}; [[ $d == a ]] && d=e; index; printf '\tld\t%s,%s\n' "$d" "$r"
  index; rnd 256; printf '\tld\t%s,%d\n' "$i" "$r"
}
piece_word() {
  # The same draws whether or not there are tables, so that the code does
  # not change with the name count.
  rnd 2; local pick=$r; rnd 1000; local t=$r; target
  if ((pick && ${#tables[@]})); then r=${tables[t % ${#tables[@]}]}; fi
  printf '\tld\thl,%s\n' "$r"
  address; printf '\tld\tde,(%s)\n' "$r"
  rnd 3; printf '\tadd\thl,%s\n' "${reg16[r]}"
  address; local a=$r; comment; printf '\tld\t(%s),hl\t%s\n' "$a" "$r"
  printf '\tex\tde,hl\n'
  rnd 2; if ((r)); then printf 'or\ta\n\tsbc\thl,de\n'; else printf '\tadc\thl,bc\n'; fi
}
piece_block() {
  address; printf '\tld\thl,%s\n' "$r"
  address; printf '\tld\tde,%s+%d\n' "$r" 64
  length; printf '\tld\tbc,%s\n' "$r"
  rnd 3; case $r in 0) printf '\tldir\n';; 1) printf '\tlddr\n';; 2) printf '\tldi\n\tcpir\n';; esac
}
piece_bits() {
  rnd 8; local b=$r; index; printf '\tbit\t%d,%s\n' "$b" "$r"
  rnd 8; b=$r; index; printf '\tset\t%d,%s\n' "$b" "$r"
  rnd 8; b=$r; rnd 7; printf '\tres\t%d,%s\n' "$b" "${reg8[r]}"
  rnd 4; local op=(rlc srl sla rr); local o=${op[r]}; index; printf '\t%s\t%s\n' "$o" "$r"
}
piece_alu() {
  index; printf '\tld\ta,%s\n' "$r"
  length; printf '\tcp\t%s\n' "$r"
  rnd 4; target; local t=$r; rnd 4; printf '\tcall\t%s,%s\n' "${cond[r]}" "$t"
  rnd 200; printf '\tsub\t%d\n' $(( r + 1 ))
  rnd 16; printf 'and\t0%02Xh\n' $(( 0xF0 + r ))
  rnd 7; printf 'or\t%s\n' "${reg8[r]}"
  rnd 7; printf 'xor\t%s\n' "${reg8[r]}"
  rnd 3; printf '\tret\t%s\n' "${cond[r]}"
}
piece_stack() {
  rnd 5; local p=(bc de hl ix iy); local x=${p[r]}
  printf '\tpush\t%s\n\tpush\taf\n' "$x"
  target; printf '\tcall\t%s\n' "$r"
  printf '\tpop\taf\n\tpop\t%s\n' "$x"
  rnd 4; case $r in 0) printf '\tex\taf,af'"'"'\n';; 1) printf '\texx\n';; 2) printf '\tneg\n';; 3) printf '\tcpl\n';; esac
}
piece_io() {
  port; printf '\tin\ta,(%s)\n' "$r"
  rnd 7; printf '\tld\t%s,a\n' "${reg8[r]}"
  port; local o=$r; comment; printf '\tout\t(%s),a\t%s\n' "$o" "$r"
  rnd 256; printf '\tld\ta,%d\n' "$r"
}
piece_loop() { # $1: label or empty
  rnd 15; printf '\tld\tb,%d\n' $(( r + 2 ))
  if [[ -n $1 ]]; then printf '%s:\tld\ta,(hl)\n' "$1"; else printf '\tld\ta,(hl)\n'; fi
  rnd 3; printf 'xor\t%s\n' "${reg8[r]}"
  printf '\tld\t(hl),a\n\tinc\thl\n'
  if [[ -n $1 ]]; then printf '\tdjnz\t%s\n' "$1"; else printf '\tdjnz\t$-4\n'; fi
}
piece_skip() { # $1: label or empty
  rnd 8; local b=$r; index; printf '\tbit\t%d,%s\n' "$b" "$r"
  rnd 4; local c=${cond[r]}
  if [[ -n $1 ]]; then printf '\tjr\t%s,%s\n' "$c" "$1"; else printf '\tjr\t%s,$+8\n' "$c"; fi
  index; printf '\tinc\t%s\n' "$r"          # 3 bytes
  address; printf '\tld\t(%s),a\n' "$r"     # 3 bytes
  if [[ -n $1 ]]; then printf '%s:' "$1"; fi
  printf '\tinc\tde\n'
}
pieces=(piece_struct piece_word piece_block piece_bits piece_alu piece_stack piece_io)

local_done=0
for ((i = 0; i < routines; i++)); do
  nloc=$(( (i + 1) * nlocal / routines - local_done ))
  local_done=$(( local_done + nloc ))
  comment; echo "$r"
  echo "; routine $i"
  comment; echo "; in: ${r#; }"
  comment; echo "; out: ${r#; }"
  for ((k = 0; k < notes; k++)); do comment; echo "$r"; done
  if ((hasentry[i])); then printf 'r%d:' "$i"; fi
  printf '\tpush\tbc\n'
  rnd 3; saveix=$(( r == 0 ))
  if ((saveix)); then printf '\tpush\tix\n'; address; printf '\tld\tix,%s\n' "$r"; fi
  # Five to seven pieces, with a loop and a skip among them, a blank line
  # between groups.
  rnd 3; count=$(( 5 + r ))
  next=0
  for ((p = 0; p < count; p++)); do
    if ((p % 3 == 1)); then
      label=""
      if ((next < nloc)); then label="r${i}_$next"; next=$(( next + 1 )); fi
      if ((p % 2)); then piece_loop "$label"; else piece_skip "$label"; fi
    else
      rnd "${#pieces[@]}"; "${pieces[r]}"
    fi
    if ((p % 3 == 2)); then echo; fi
  done
  # Local labels left over mark extra loops.
  while ((next < nloc)); do piece_loop "r${i}_$next"; next=$(( next + 1 )); done
  if ((saveix)); then printf '\tpop\tix\n'; fi
  printf '\tpop\tbc\n'
  rnd 2; if ((r)); then target; printf '\tjp\t%s\n' "$r"; else printf '\tret\n'; fi
  echo
  if ((i % 3 == 0)); then
    if ((tablabel[i / 3])); then printf 't%d:' "$i"; tables+=("t$i"); fi
    comment; printf "\tdefb\t'%s message %d',0\n" "${r#; }" "$i"
    rnd 256; x=$r; rnd 256; y=$r; length; printf '\tdefb\t%d,%d,%s,0FFh\n' "$x" "$y" "$r"
    target; t1=$r; target; printf '\tdefw\t%s,%s,%d,1234h\n' "$t1" "$r" $(( i * 16 ))
    rnd 12; printf '\tdefs\t%d\n' $(( r + 4 ))
    echo
  fi
done
echo "; end of workload"
