#!/bin/bash
# make with the rule that --MD writes: a source whose include file is found
# along -I is assembled again when that file changes, and not when nothing
# changed. Times are set with touch -d, so nothing waits for the clock.
# Usage: rebuild.sh path/to/quarl
set -euo pipefail
source "$(dirname "$0")/../hosttext.sh"
quarl=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir "lib dir"
printf '\tinclude\tdefs.z\n\tdefb\tval\n\tend\n' > prog.z
printf 'val\tequ\t1\n' > "lib dir/defs.z"
# The include is named nowhere but in the rule quarl writes.
cat > Makefile <<'MAKE'
.DELETE_ON_ERROR:
prog.bin: prog.z
	echo run >> runs
	"$(QUARL)" -I 'lib dir' --MD prog.d -l prog
-include prog.d
MAKE
touch -d '2000-01-01' prog.z "lib dir/defs.z" Makefile

fail=0
step() {  # what, runs expected, object expected (hex)
  make -s QUARL="$quarl" > make.out 2>&1 || { echo "rebuild.sh: $1: make failed"; cat make.out; exit 1; }
  local runs bytes
  runs=$(wc -l < runs)
  bytes=$(od -An -tx1 prog.bin | tr -d ' \n')
  if [ "$runs" != "$2" ] || [ "$bytes" != "$3" ]; then
    echo "rebuild.sh: $1: $runs runs, object $bytes; expected $2 runs, object $3"
    fail=1
  fi
}

: > runs
step "first build" 1 01
expected=$(hosttext 'prog.bin: prog.z lib\ dir/defs.z')
[ "$(cat prog.d)" = "$expected" ] || { echo "rebuild.sh: rule: $(cat prog.d)"; fail=1; }

# Outputs a year newer than every input: nothing to do.
touch -d '2001-01-01' prog.bin prog.d
step "nothing changed" 1 01

# The include changes, a year later again: assembled anew.
printf 'val\tequ\t2\n' > "lib dir/defs.z"
touch -d '2002-01-01' "lib dir/defs.z"
step "include changed" 2 02
exit $fail
