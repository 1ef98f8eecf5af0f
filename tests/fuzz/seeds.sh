#!/bin/bash
# Writes the fuzzer's seed corpus into DIR (see fuzz_assemble.cpp for the
# input format): each example and hex test source alone with no options, and
# each end-to-end case of quarl as its option bits, its source and the other
# files of its in/ folder under their own names.
set -euo pipefail
out=${1:?usage: seeds.sh DIR}
cd "$(dirname "$0")/../.."
mkdir -p "$out"

# Two bytes of option bits, low byte first.
header() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }

for f in examples/*.z tests/hex/*.z; do
  { header 0; cat "$f"; } > "$out/$(basename "$f" .z).seed"
done

for dir in tests/cases/*/; do
  name=$(basename "$dir")
  [ -d "$dir/in" ] && [ "$(head -1 "$dir/args")" = quarl ] || continue
  mapfile -t args < <(tail -n +2 "$dir/args")
  bits=0 main=
  for ((i = 0; i < ${#args[@]}; i++)); do
    arg=${args[i]}
    case $arg in
      -x) [ "${args[i + 1]:-}" = - ] && bits=$((bits | 1 << 13)); i=$((i + 1)); continue ;;
      -o) i=$((i + 1)); continue ;;
      -*) ;;
      *) main=$arg; continue ;;
    esac
    for ((k = 1; k < ${#arg}; k++)); do
      case ${arg:k:1} in
        h) bits=$((bits | 1)) ;;       A) bits=$((bits | 2)) ;;
        z | O) bits=$((bits | 4)) ;;   m | f) bits=$((bits | 8)) ;;
        d | p) bits=$((bits | 16)) ;;  g | n) bits=$((bits | 32)) ;;
        t) bits=$((bits | 64)) ;;      S) bits=$((bits | 128)) ;;
        e) bits=$((bits | 256)) ;;     s) bits=$((bits | 512)) ;;
        i) bits=$((bits | 1024)) ;;    L) bits=$((bits | 2048)) ;;
        l) bits=$((bits | 4096)) ;;
      esac
    done
  done
  [[ $main == *.* ]] || main=$main.z
  {
    header "$bits"
    [ -f "$dir/in/$main" ] && cat "$dir/in/$main"
    # The other files, each after a separator line of its own.
    (cd "$dir/in" && find . -type f ! -path "./$main" | sort) | while read -r f; do
      f=${f#./}
      printf '\n%%%%%s\n' "$f"
      cat "$dir/in/$f"
    done
  } > "$out/$name.seed"
done
