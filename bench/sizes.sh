#!/bin/bash
# Times quarl on generated workloads of several sizes and several name
# counts, to show whether its time grows in step with the source and stays
# flat as the symbol table fills.
#
# Usage: bench/sizes.sh [quarl] [rounds]
#   quarl   the program to time, or "" for the default: HEAD built by
#           bench/build.sh plain, then trained, each timed in turn
#   rounds  timed rounds (default 30), after one untimed round
#
# Sizes: 80 to 640 routines with 17 extra comment lines each (about 5,000
# to 40,000 lines), three names per routine; the extra comments keep the
# largest image inside 64 KiB, and every size has the same mix of lines.
# Names: the default 600 routines (about 27,000 lines) with 250 to 1950
# names. Each round runs every workload once in a rotating order; the
# table gives the median CPU time (user + system) over the rounds, of the
# object alone (-l) and of the object with a listing (-x). Time per line
# is best read from the differences between sizes: every run also pays a
# fixed start (the base row), which is large on some machines.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
quarl=${1:-}
rounds=${2:-30}
if [ -z "$quarl" ]; then
  for mode in plain pgo; do
    "$0" "$("$here/build.sh" HEAD "$mode")" "$rounds"
    echo
  done
  exit
fi
quarl=$(realpath "$quarl")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cc -O2 -o cputime "$here/cputime.c"
fail() { echo "sizes.sh: $*" >&2; exit 1; }

# name routines names notes
# "base" is a one-line source: the cost of starting a run at all.
configs=(
  "base 0 0 0" "s80 80 240 17" "s160 160 480 17" "s320 320 960 17" "s640 640 1920 17"
  "n250 600 250 0" "n500 600 500 0" "n1000 600 1000 0" "n1500 600 1500 0"
  "n1841 600 1841 0" "n1950 600 1950 0"
)
declare -A lines bytes names
for cfg in "${configs[@]}"; do
  read -r id r nm notes <<< "$cfg"
  if [ "$id" = base ]; then printf '\tnop\n' > base.z
  else "$here/genworkload.sh" "$r" "$nm" "$notes" > "$id.z"; fi
  "$quarl" -l "$id" > out.txt 2> err.txt || { cat err.txt >&2; fail "quarl failed on $id"; }
  [ ! -s err.txt ] || { cat err.txt >&2; fail "messages from quarl on $id"; }
  grep -q "^ *$nm	symbols$" out.txt || fail "$id: quarl does not count $nm symbols"
  lines[$id]=$(wc -l < "$id.z"); bytes[$id]=$(wc -c < "$id.bin"); names[$id]=$nm
done

n=${#configs[@]}
: > times.txt
for ((round = 0; round <= rounds; round++)); do
  for ((k = 0; k < n; k++)); do
    read -r id _ <<< "${configs[(k + round) % n]}"
    for mode in obj lst; do
      if [ $mode = obj ]; then args=(-l "$id"); else args=(-x "$id.lst" "$id"); fi
      out=$(./cputime "$quarl" "${args[@]}" 2> err.txt) || { cat err.txt >&2; fail "quarl failed on $id"; }
      [ ! -s err.txt ] || { cat err.txt >&2; fail "messages from quarl on $id"; }
      ((round == 0)) || echo "$id $mode ${out%% *}" >> times.txt
    done
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { x = 1 + (NR - 1) / 2; i = int(x); print v[i] + (x - i) * (v[i + 1] - v[i]) }'; }
echo "quarl: $quarl"
echo "median CPU time (user+sys) over $rounds interleaved rounds, $(nproc) CPUs, $(date -u +%F)"
printf '%-6s %7s %6s %7s %8s %8s %14s %14s\n' run lines names bytes "ms obj" "ms lst" "obj-base/1k" "lst-base/1k"
bo=$(awk '$1 == "base" && $2 == "obj" { print $3 / 1000 }' times.txt | median)
bl=$(awk '$1 == "base" && $2 == "lst" { print $3 / 1000 }' times.txt | median)
for cfg in "${configs[@]}"; do
  read -r id _ <<< "$cfg"
  o=$(awk -v id="$id" '$1 == id && $2 == "obj" { print $3 / 1000 }' times.txt | median)
  l=$(awk -v id="$id" '$1 == id && $2 == "lst" { print $3 / 1000 }' times.txt | median)
  awk -v id="$id" -v li="${lines[$id]}" -v nm="${names[$id]}" -v b="${bytes[$id]}" -v o="$o" -v l="$l" \
    -v bo="$bo" -v bl="$bl" 'BEGIN {
      printf "%-6s %7d %6d %7d %8.2f %8.2f", id, li, nm, b, o, l
      if (id == "base") printf " %14s %14s\n", "-", "-"
      else printf " %14.3f %14.3f\n", (o - bo) * 1000 / li, (l - bl) * 1000 / li }'
done
