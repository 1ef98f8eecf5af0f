#!/bin/bash
# Compares quarl with GNU as (binutils-z80), pasmo and z80asm on one
# generated workload: first that all four make the same bytes, then their
# CPU time (user + system) over interleaved rounds, and peak memory.
#
# Usage: bench/compare.sh [quarl] [rounds] [routines] [names]
#   quarl     the program to time, or "" for the default: HEAD built by
#             bench/build.sh twice, plain and trained, both timed
#   rounds    timed rounds (default 30), after one untimed round
#   routines, names   passed to genworkload.sh (defaults 600 and 1841)
#
# Each round runs every command once, the order rotated by one place a
# round, so that drift in the machine's load falls on all of them alike.
# A round's ratio is GNU as's CPU time over quarl's in the same round; the
# report gives the median ratio and its spread over the rounds, in two
# modes: both writing a listing, and both writing only the object. With
# both builds of quarl, the plain one's time over the trained one's in the
# same round is reported too. GNU as
# is timed alone: the link and objcopy that make its bytes comparable are
# left out of its time.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
quarl=${1:-}
rounds=${2:-30}
routines=${3:-600}
names=${4:-1841}
gas=z80-unknown-coff-as
gld=z80-unknown-coff-ld
gobjcopy=z80-unknown-coff-objcopy

missing=()
command -v pasmo >/dev/null 2>&1 || missing+=(pasmo)
command -v z80asm >/dev/null 2>&1 || missing+=(z80asm)
command -v $gas >/dev/null 2>&1 || missing+=(binutils-z80)
command -v cc >/dev/null 2>&1 || missing+=(gcc)
if ((${#missing[@]})); then
  echo "compare.sh: installing ${missing[*]}"
  sudo=$([ "$(id -u)" = 0 ] || echo sudo)
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# The quarls timed: name and program.
if [ -z "$quarl" ]; then
  qnames=(quarl qpgo)
  qprogs=("$("$here/build.sh" HEAD plain)" "$("$here/build.sh" HEAD pgo)")
else
  qnames=(quarl)
  qprogs=("$(realpath "$quarl")")
fi
quarl=${qprogs[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cc -O2 -o cputime "$here/cputime.c"

"$here/genworkload.sh" "$routines" "$names" > work.z
# z80asm wants a colon after an equate's name; GNU as's org is an offset
# in the section, so its source has none and the linker places the code.
sed 's/^\([a-z][0-9]*\)\tequ/\1:\tequ/' work.z > work80.z
sed '/^\torg\t/d' work.z > workgas.z
org=$(sed -n 's/^\torg\t\(.*\)h$/0x\1/p' work.z)
[ "$(echo "$org" | wc -l)" = 1 ] || { echo "compare.sh: expected one org" >&2; exit 1; }

# The same bytes from all four. Any message on standard error fails too.
fail() { echo "compare.sh: $*" >&2; exit 1; }
quiet() { "$@" > out.txt 2> err.txt || { cat out.txt err.txt >&2; fail "failed: $*"; }
  [ ! -s err.txt ] || { cat err.txt >&2; fail "messages from: $*"; }; }
for q in "${qprogs[@]}"; do
  quiet "$q" -x work.lst work
  cp work.bin quarl-lst.bin
  quiet "$q" -l work
  cmp work.bin quarl-lst.bin || fail "quarl's object differs with a listing: $q"
  [ "$q" = "$quarl" ] || cmp work.bin quarl-first.bin || fail "the builds of quarl differ"
  cp work.bin quarl-first.bin
done
quiet "$quarl" -x work.lst work
quiet pasmo work.z pasmo.bin
quiet z80asm -o z80asm.bin work80.z
quiet $gas -al=gas.lst -o gas.o workgas.z
quiet $gld -Ttext="$org" -o gas.out gas.o
quiet $gobjcopy -O binary gas.out gas.bin
for other in pasmo.bin z80asm.bin gas.bin; do
  cmp work.bin "$other" || fail "quarl and ${other%.bin} differ"
done
[ -s work.lst ] && [ -s gas.lst ] || fail "a listing is empty"
lines=$(wc -l < work.z)
bytes=$(wc -c < work.bin)
for k in "${!qnames[@]}"; do echo "${qnames[k]}: ${qprogs[k]}"; done
echo "same $bytes bytes from quarl, GNU as, pasmo and z80asm ($lines lines, $routines routines, $names names)"
echo "listings: quarl $(wc -c < work.lst) bytes, GNU as $(wc -c < gas.lst) bytes"

# The timed commands, by name. Each writes its object; the -lst ones a
# listing as well.
progs=(gas gas-lst pasmo z80asm)
cmds=(
  "$gas -o gas.o workgas.z"
  "$gas -al=gas.lst -o gas.o workgas.z"
  "pasmo work.z pasmo.bin"
  "z80asm -o z80asm.bin work80.z"
)
for k in "${!qnames[@]}"; do
  progs+=("${qnames[k]}" "${qnames[k]}-lst")
  cmds+=("${qprogs[k]} -l work" "${qprogs[k]} -x work.lst work")
done
n=${#cmds[@]}
: > times.txt
for ((round = 0; round <= rounds; round++)); do
  for ((k = 0; k < n; k++)); do
    c=$(( (k + round) % n ))
    # shellcheck disable=SC2086  # the command words split on purpose
    out=$(./cputime ${cmds[c]} 2> err.txt) || { cat err.txt >&2; fail "failed: ${cmds[c]}"; }
    [ ! -s err.txt ] || { cat err.txt >&2; fail "messages from: ${cmds[c]}"; }
    read -r usec kib <<< "$out"
    [[ $usec =~ ^[0-9]+$ && $kib =~ ^[0-9]+$ ]] || fail "no time from: ${cmds[c]}"
    ((round == 0)) || echo "$round ${progs[c]} $usec $kib" >> times.txt
  done
done

# Per round: ms of each, and the ratios: GNU as over each quarl, and the
# plain quarl over the trained one.
ratios=()
for q in "${qnames[@]}"; do ratios+=("gas/$q" "gas-lst/$q-lst"); done
if ((${#qnames[@]} > 1)); then ratios+=("quarl/qpgo" "quarl-lst/qpgo-lst"); fi
echo
echo "CPU time (user+sys) in ms, $rounds interleaved rounds, $(nproc) CPUs, $(date -u +%F)"
awk -v names="${progs[*]}" -v ratios="${ratios[*]}" '
  { t[$1, $2] = $3 / 1000; if ($1 > last) last = $1 }
  END {
    n = split(names, nm, " ")
    m = split(ratios, rt, " ")
    printf "%5s", "round"
    for (i = 1; i <= n; i++) printf " %9s", nm[i]
    for (j = 1; j <= m; j++) printf " %s", rt[j]
    printf "\n"
    for (r = 1; r <= last; r++) {
      printf "%5d", r
      for (i = 1; i <= n; i++) printf " %9.2f", t[r, nm[i]]
      for (j = 1; j <= m; j++) { split(rt[j], p, "/"); printf " %.3f", t[r, p[1]] / t[r, p[2]] }
      printf "\n"
    }
  }' times.txt > rounds.txt
cat rounds.txt

# Median, quartiles and range of a column of numbers on standard input.
summary() { sort -g | awk '{ v[NR] = $1 }
  function q(p,  x, i) { x = 1 + (NR - 1) * p; i = int(x); return v[i] + (x - i) * (v[i + 1] - v[i]) }
  END { printf "median %7.2f  quartiles %7.2f %7.2f  range %7.2f %7.2f\n", q(0.5), q(0.25), q(0.75), v[1], v[NR] }'; }
echo
echo "per program, ms:"
for nm in "${progs[@]}"; do
  printf '  %-10s ' "$nm"; awk -v nm="$nm" '$2 == nm { print $3 / 1000 }' times.txt | summary
done
echo "ratios, per round:"
for j in "${!ratios[@]}"; do
  printf '  %-20s ' "${ratios[j]}"
  awk -v col=$((${#progs[@]} + 2 + j)) 'NR > 1 { print $col }' rounds.txt | summary
done
echo "peak memory (max RSS), KiB, median over rounds:"
for nm in "${progs[@]}"; do
  printf '  %-10s ' "$nm"; awk -v nm="$nm" '$2 == nm { print $4 }' times.txt | sort -n |
    awk '{ v[NR] = $1 } END { printf "%d (range %d-%d)\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
done
