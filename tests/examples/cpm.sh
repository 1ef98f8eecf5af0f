#!/bin/bash
# examples/cpm/hello.z: assembles to the bytes worked out by hand below and,
# run under traprun's CP/M, prints "hello, world" with CR LF and returns;
# examples/hello.z prints its greeting too.
# A few small programs first show that traprun's CP/M tells a run that
# went wrong from one that did not.
#   cpm.sh QUARL STAMPGEN TRAPRUN EXAMPLES-FOLDER
source "$(dirname "$0")/common.sh"

# program | exit status | console output (printf format) | message part
# Each program is at 0100h; \t and \n stand for tab and line feed.
while IFS='|' read -r program status output message; do
  mkdir -p "$work/t"
  printf '\torg\t100h\n%b' "$program" >"$work/t/t.z"
  assemble "$work/t" -l -o t.com t || continue
  got=0
  "$traprun" cpm "$work/t/t.com" >"$work/t/out" 2>"$work/t/err" || got=$?
  [ "$got" = "$status" ] || fail "traprun on [$program]: exit $got, expected $status"
  expect_output "$work/t/out" "$output"
  if [ -z "$message" ]; then
    [ ! -s "$work/t/err" ] || fail "traprun on [$program]: message $(cat "$work/t/err")"
  else
    grep -qF -- "$message" "$work/t/err" || fail "traprun on [$program]: message [$(cat "$work/t/err")], expected $message"
  fi
done <<'TABLE'
\tld\te,'A'\n\tld\tc,2\n\tcall\t5\n\tld\te,'B'\n\tld\tc,2\n\tcall\t5\n\tjp\t0\n|0|AB|
\tld\tc,2\n\tld\te,'x'\n\tcall\t5\n\tcall\t5\n\tret\n|1|x|BDOS function not provided
here:\tjr\there\n|1||no end within the step limit
\tld\t(0ffh),a\n\tret\n|1||write to 00ffh
\tld\tde,0\n\tld\tc,9\n\tcall\t5\n\tret\n|1||without '$'
\thalt\n|1||HALT
\tjp\t0fe00h\n|1||does not provide
TABLE

# The example, by hand: ld de,0109h; ld c,9; call 0005h; ret; the string.
cp "$examples/cpm/hello.z" "$work/hello.z"
if assemble "$work" -l -o hello.com hello; then
  expect_bytes "$work/hello.com" "11 09 01 0E 09 CD 05 00 C9
    68 65 6C 6C 6F 2C 20 77 6F 72 6C 64 0D 0A 24"
  expect_run 'hello, world\r\n' cpm "$work/hello.com"
fi

# hello.z, the example of make run, prints its greeting the same way.
cp "$examples/hello.z" "$work/plain.z"
if assemble "$work" -l -o plain.com plain; then
  expect_run 'Hello, world.\r\n' cpm "$work/plain.com"
fi

finish examples/cpm
