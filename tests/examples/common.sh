# Shared by the example tests, sourced with the arguments
#   QUARL STAMPGEN TRAPRUN EXAMPLES-FOLDER
# Gives a scratch folder $work, fail to note a failed check and go on,
# and finish to end with the verdict.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../hosttext.sh"
quarl=$1
stampgen=$2
traprun=$3
examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The bytes of a file as lower-case hexadecimal pairs, one blank between.
hexof() {
  od -An -v -tx1 "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

# expect_bytes FILE "HH HH ...": the file holds exactly these bytes.
expect_bytes() {
  local got want
  got=$(hexof "$1")
  want=$(printf '%s' "$2" | tr 'A-F' 'a-f' | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
  [ "$got" = "$want" ] || fail "$1: bytes
  got      $got
  expected $want"
}

# assemble DIR ARGS...: runs quarl ARGS in DIR; it must exit 0 and write
# nothing on standard error. Returns 1 when it did not.
assemble() {
  local dir=$1
  shift
  local status=0
  (cd "$dir" && "$quarl" "$@") >"$work/quarl.out" 2>"$work/quarl.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/quarl.err" ]; then
    fail "quarl $* in $dir: exit $status, messages: $(cat "$work/quarl.err")"
    return 1
  fi
}

# expect_output FILE TEXT-FORMAT: the file holds what printf makes of the
# format (so \r\n can be written).
expect_output() {
  # shellcheck disable=SC2059
  printf "$2" >"$work/expected.out"
  cmp -s "$work/expected.out" "$1" || fail "$1: output
  got      $(hexof "$1")
  expected $(hexof "$work/expected.out")"
}

# expect_text FILE TEXT-FORMAT: as expect_output, for text that quarl or
# stampgen wrote, whose line ends are the host's (tests/hosttext.sh).
expect_text() {
  # shellcheck disable=SC2059
  printf "$2" >"$work/expected.out"
  hostfile "$work/expected.out"
  cmp -s "$work/expected.out" "$1" || fail "$1: text
  got      $(hexof "$1")
  expected $(hexof "$work/expected.out")"
}

# expect_run FORMAT TRAPRUN-ARGS...: traprun ends well and prints exactly
# what printf makes of FORMAT.
expect_run() {
  local format=$1 status=0
  shift
  "$traprun" "$@" >"$work/run.out" 2>"$work/run.err" || status=$?
  [ "$status" = 0 ] || fail "traprun $*: exit $status: $(cat "$work/run.err")"
  expect_output "$work/run.out" "$format"
}

finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: every check passed"
  else
    echo "$1: $failures failed checks"
    exit 1
  fi
}
