#!/bin/sh
# pgotrain.sh QUARL SOURCE DATA: runs an instrumented quarl over the
# sources of the tests and examples under SOURCE, each in a copy of its
# folder, with the option sets users run most (object only, object and
# listing, Intel hex, AMSDOS with hints, a paged listing with macros and
# false conditions). Runs that fail are part of the training; the script
# fails only when no counts were written to DATA.
set -u
quarl=$1 src=$2 data=$3
# The same sources give the same counts, so that a trained build can be
# made again byte for byte in any folder. Every run reads one fixed date,
# not the clock nor whatever SOURCE_DATE_EPOCH the build was started with.
# The runs are made in a folder whose path has the same length and the
# same kind of characters wherever the build is: quarl takes the full path
# of its outputs, and the counts (string lengths among them) follow it.
# The program is run from there too, with nothing else in its environment:
# the program's path, its arguments and its environment lie at the top of
# its stack, and the alignment of what lies below, which the counts record
# for the copies of memory, follows their lengths. The sources are taken
# in the C locale's order.
LC_ALL=C
export LC_ALL
work=/tmp/quarl-pgo-$(printf '%010d' $$)
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp "$quarl" "$work/quarl"
for dir in "$src"/tests/cases/*/in "$src"/tests/emu "$src"/tests/hex "$src"/examples "$src"/examples/*; do
  [ -d "$dir" ] || continue
  for file in "$dir"/*.z; do
    [ -f "$file" ] || continue
    name=$(basename "$file" .z)
    for opts in "-l" "" "-h -l" "-A -O -l" "-d -m -f"; do
      rm -rf "$work/run"
      cp -R "$dir" "$work/run"
      # shellcheck disable=SC2086  # the option words split on purpose
      (cd "$work/run" && env -i SOURCE_DATE_EPOCH=946684800 TZ=UTC LC_ALL=C "$work/quarl" $opts "$name" \
        < /dev/null > /dev/null 2>&1)
    done
  done
done
rm -rf "$work"
if [ -z "$(find "$data" -name '*.gcda' 2>/dev/null | head -n 1)" ]; then
  echo "pgotrain.sh: no profile counts in $data" >&2
  exit 1
fi
