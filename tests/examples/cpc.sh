#!/bin/bash
# examples/cpc/hello.z assembled with -A: the AMSDOS header holds the
# fields worked out here from the program's hand-assembled bytes, the
# program follows it, and run under traprun's CPC firmware it prints its
# line and returns.
#   cpc.sh QUARL STAMPGEN TRAPRUN EXAMPLES-FOLDER
source "$(dirname "$0")/common.sh"

# The program at 4000h, by hand: ld hl,400Ch; next: ld a,(hl); or a;
# ret z; call 0BB5Ah; inc hl; jr next (4003h - 400Ch = -9); the message.
load=$((0x4000))
program="21 0C 40 7E B7 C8 CD 5A BB 23 18 F7
  48 65 6C 6C 6F 20 66 72 6F 6D 20 71 75 61 72 6C 0D 0A 00"
read -r -a bytes <<<"$(echo $program)"
length=${#bytes[@]}

# The header: user 0, name FILENAMEBIN, type 2 at 18, load address at 21,
# length at 24, entry (the load address) at 26, length again at 64 with
# its high byte 0 at 66, then the 16-bit sum of bytes 0 to 66 at 67.
header=()
for ((i = 0; i < 128; i++)); do header[i]=0; done
name=FILENAMEBIN
for ((i = 0; i < 11; i++)); do header[1 + i]=$(printf '%d' "'${name:i:1}"); done
header[18]=2
put16() { header[$1]=$(($2 & 0xff)); header[$1 + 1]=$(($2 >> 8)); }
put16 21 $load
put16 24 $length
put16 26 $load
put16 64 $length
sum=0
for ((i = 0; i <= 66; i++)); do sum=$((sum + header[i])); done
put16 67 $((sum & 0xffff))

expected=""
for b in "${header[@]}"; do expected+=$(printf '%02x ' "$b"); done
expected+=$program
# A length that is not a multiple of 128 is followed by one 1Ah.
((length % 128 == 0)) || expected+=" 1A"

cp "$examples/cpc/hello.z" "$work/hello.z"
if assemble "$work" -A -l hello; then
  expect_bytes "$work/hello.bin" "$expected"
  tail -c +129 "$work/hello.bin" | head -c "$length" >"$work/image"
  expect_run 'Hello from quarl\r\n' cpc "$work/image" 4000
fi

finish examples/cpc
