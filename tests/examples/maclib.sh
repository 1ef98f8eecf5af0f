#!/bin/bash
# examples/maclib: banner.z calls the macros of the included cpmlib.z,
# println and rule twice each. It must assemble without a message, to the
# bytes worked out by hand below, in which each call's jr and djnz reach
# its own invented labels; run under traprun's CP/M it prints its lines.
#   maclib.sh QUARL STAMPGEN TRAPRUN EXAMPLES-FOLDER
source "$(dirname "$0")/common.sh"

println() { # println ADDRESS TEXT: the expansion's bytes at ADDRESS
  local at=$1 text=$2 msg len
  msg=$((at + 10)) len=${#text}
  printf '11 %02x %02x 0e 09 cd 05 00 18 %02x ' $((msg & 0xff)) $((msg >> 8)) $((len + 3))
  printf '%s' "$text" | od -An -v -tx1 | tr -s ' \n' '  '
  printf ' 0d 0a 24 '
}
rule() { # rule CHARACTER COUNT: the expansion's bytes; djnz goes back 11
  printf '06 %02x c5 1e %02x 0e 02 cd 05 00 c1 10 f5 ' "$2" "'$1"
  printf '1e 0d 0e 02 cd 05 00 1e 0a 0e 02 cd 05 00 '
}
# println: 10 bytes of code, the text, CR LF '$'. rule: 27 bytes.
expected="$(println 0x100 'quarl macros')"      # 0100h-0118h
expected+="$(rule - 12)"                         # 0119h-0133h
expected+="$(println 0x134 'every call, its own labels')" # 0134h-015Ah
expected+="$(rule = 26)"                         # 015Bh-0175h
expected+="c9"                                   # 0176h: ret

cp -r "$examples/maclib" "$work/maclib"
if assemble "$work/maclib" -l -o banner.com banner; then
  expect_bytes "$work/maclib/banner.com" "$expected"
  expect_run "quarl macros\r\n------------\r\nevery call, its own labels\r\n==========================\r\n" \
    cpm "$work/maclib/banner.com"
fi

finish examples/maclib
