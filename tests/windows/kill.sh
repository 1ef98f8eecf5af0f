#!/bin/bash
# A Windows run killed while it writes its outputs leaves each name as it
# was and no temporary file beside it: the temporary files are marked to
# go when the process ends, however it ends. With the Windows quarl under
# Wine (tests/windows/run.sh), killed by SIGKILL, which ends the Windows
# process as TerminateProcess would. Usage: kill.sh QUARL (a command that
# execs quarl.exe, so that its process id is the program's)
set -uo pipefail
quarl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
fail=0
say() { echo "kill.sh: $*"; fail=1; }

# Long enough under Wine (seconds) that the kill lands in the middle.
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "\tdefb\t%d,%d,%d\n", i % 256, 1, 2 }' > big.z
printf 'old object' > big.bin
printf 'old listing' > big.lst

"$quarl" big > /dev/null 2>&1 &
pid=$!
# Both temporary files are made before the first line is read.
seen=0
for _ in $(seq 1 200); do
  if [ "$(ls -A | grep -c '^\.big\..*\.tmp$')" = 2 ]; then
    seen=1
    break
  fi
  sleep 0.05
done
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$seen" = 1 ] || say "the run's temporary files were never seen (it ended too soon?)"
# The system closes the killed process's files a moment after it ends.
for _ in $(seq 1 40); do
  [ -z "$(ls -A | grep '\.tmp$')" ] && break
  sleep 0.05
done
[ -z "$(ls -A | grep '\.tmp$')" ] || say "left behind: $(ls -A | grep '\.tmp$' | tr '\n' ' ')"
[ "$(cat big.bin)" = "old object" ] || say "the object is not the older one"
[ "$(cat big.lst)" = "old listing" ] || say "the listing is not the older one"
exit $fail
