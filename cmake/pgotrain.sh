#!/bin/sh
# pgotrain.sh QUARL SOURCE WORK DATA: runs an instrumented quarl over the
# sources of the tests and examples under SOURCE, each in a copy of its
# folder under WORK, with the option sets users run most (object only,
# object and listing, Intel hex, AMSDOS with hints, a paged listing with
# macros and false conditions). Runs that fail are part of the training;
# the script fails only when no counts were written to DATA.
set -u
quarl=$1 src=$2 work=$3 data=$4
rm -rf "$work"
mkdir -p "$work"
for dir in "$src"/tests/cases/*/in "$src"/tests/emu "$src"/tests/hex "$src"/examples "$src"/examples/*; do
  [ -d "$dir" ] || continue
  for file in "$dir"/*.z; do
    [ -f "$file" ] || continue
    name=$(basename "$file" .z)
    for opts in "-l" "" "-h -l" "-A -O -l" "-d -m -f"; do
      rm -rf "$work/run"
      cp -R "$dir" "$work/run"
      # shellcheck disable=SC2086  # the option words split on purpose
      (cd "$work/run" && "$quarl" $opts "$name" < /dev/null > /dev/null 2>&1)
    done
  done
done
rm -rf "$work"
if [ -z "$(find "$data" -name '*.gcda' 2>/dev/null | head -n 1)" ]; then
  echo "pgotrain.sh: no profile counts in $data" >&2
  exit 1
fi
