#!/bin/bash
# Outputs are replaced whole: a run killed at any instant leaves each of its
# outputs (object, listing, wsym file, --MD rule) either as it was or
# complete and new, never the new bytes over the tail of the older file,
# and leaves nothing beside them. Two runs writing one object leave one
# whole object. Usage: kill.sh path/to/quarl
#
# Kills come two ways: with strace's fault injection, a SIGKILL at the n-th
# call of each system call that writes, names or closes a file, for every n
# up to the run's end (skipped where ptrace is not allowed); and SIGKILL or
# SIGINT after a random delay.
set -uo pipefail
quarl=$(realpath "$1")
# LeakSanitizer cannot run under ptrace; the sanitizer build's leaks are
# watched by every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
cd "$work"
fail=0
say() { echo "kill.sh: $*"; fail=1; }

# A program of some size, so that each output takes several writes.
{
  printf '\twsym\tprog.sym\n'
  for i in $(seq 1 400); do printf 'l%d:\tld a,%d\n\tdefb %d,%d\n' "$i" $((i % 256)) $((i % 200)) $((i % 100)); done
  printf '\tend\n'
} > prog.z
outs="prog.bin prog.lst prog.sym prog.d"
args=(--MD prog.d prog)

# The complete new outputs, from a run left alone.
mkdir new
(cd new && cp ../prog.z . && "$quarl" "${args[@]}") || say "the reference run failed"
# Older files, longer than the new ones, so that a mix would show.
mkdir old
for f in $outs; do
  head -c $(($(stat -c %s "new/$f") + 5000)) /dev/zero | tr '\0' 'O' > "old/$f"
done

# Each output is as it was or as it is new, and nothing else is there. A
# SIGKILL among the steps that replace a name (giving the new file a hidden
# name, exchanging it with the output's, removing the older file from the
# hidden name) is the one instant no program can guard: there a hidden file
# of the killed run may stay, the new or the older one, whole, and the next
# run removes it.
check() {
  local what=$1 stale=${2:-} f
  for f in $outs; do
    if ! cmp -s "$f" "old/$f" && ! cmp -s "$f" "new/$f"; then
      say "$what: $f is neither the older file nor the new one ($(stat -c %s "$f") bytes)"
    fi
  done
  local left
  left=$(ls -A | grep -vxE 'prog\.(z|bin|lst|sym|d)|old|new' || true)
  [ -z "$stale" ] || left=$(printf '%s\n' "$left" | grep -vxE '\.prog\.(bin|lst|sym|d)\.[0-9]+-0\.tmp' || true)
  [ -z "$left" ] || say "$what: left beside the outputs: $left"
}

fresh() {
  local f
  for f in $outs; do cp "old/$f" "$f"; done
}

# Every n-th call of each system call, until a run is no longer killed.
if strace -o /dev/null true 2>/dev/null; then
  for call in write fchmod linkat renameat2 rename unlink close; do
    n=1
    while :; do
      fresh
      # The shell's note of the kill goes with the substitution's errors.
      status=$(strace -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when=$n \
        "$quarl" "${args[@]}" >/dev/null 2>&1; echo $?) 2>/dev/null
      if [[ $call == rename* || $call == unlink ]]; then check "killed at $call $n" stale; else check "killed at $call $n"; fi
      [ $status -eq 137 ] || break
      n=$((n + 1))
      [ $n -le 200 ] || { say "$call: still killed after 200 calls"; break; }
    done
    [ $status -eq 0 ] || say "$call: the run after the last kill ended with status $status"
    check "a whole run after the kills at $call"
  done
else
  echo "kill.sh: ptrace is not allowed here; the kills at each call are skipped"
fi

# Random instants, SIGKILL and SIGINT.
for i in $(seq 1 60); do
  fresh
  sig=KILL
  [ $((i % 3)) -eq 0 ] && sig=INT
  "$quarl" "${args[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "0.00$((RANDOM % 4))$((RANDOM % 10))"
  kill -s $sig $pid 2>/dev/null
  wait $pid 2>/dev/null
  check "$sig after a random delay ($i)" stale
done
"$quarl" "${args[@]}" >/dev/null 2>&1
check "a whole run after the random kills"

# Two runs at once on one object: it ends as the object of one of them.
printf '\tdefb 1,2,3\n\tend\n' > small.z
printf '\x01\x02\x03' > small.bin
for i in $(seq 1 10); do
  "$quarl" -l -o two.bin prog >/dev/null &
  "$quarl" -l -o two.bin small >/dev/null &
  wait
  cmp -s two.bin new/prog.bin || cmp -s two.bin small.bin || say "two runs left a mixed object"
  rm -f two.bin
done
cd /
rm -rf "$work"
exit $fail
