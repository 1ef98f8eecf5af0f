#!/bin/bash
# Assemble every marked example of a document with quarl and compare the
# results with what the document states.
#
# usage: examples.sh QUARL DOC
#
# A marked example is a fenced block whose info string starts with "z80":
#
#   ```z80 bytes="3E 05 C9"
#   	ld	a,5
#   	ret
#   ```
#
# Source convention: the block's lines are written, each ended by a line
# feed, to ex.z in an empty working directory; nothing else is added (no
# "end" statement). The attribute noeol drops the last line feed.
# quarl runs there as: quarl OPTS -x ex.lst ex
#
# Attributes (values in double quotes; \n in a value stands for a line feed):
#   bytes="HH HH ..."  the object file, byte for byte, as hexadecimal pairs;
#                      HH*N stands for N copies; "" is an empty file
#   objtext="..."      the object file as text (Intel hex, -h)
#   opts="..."         options placed before the file name
#   status=N           the exit status (default 0)
#   stderr="..."       standard error, exactly (default: empty)
#   file="NAME"        not assembled: the block is written to NAME in the
#                      working directory of the next assembled example
#   keep               the next example starts in this example's directory
#
# Every assembled example must state bytes, objtext or a non-zero status.
# A fenced block with the info string "lst" is compared, exactly, with the
# listing file of the example before it.
# The script fails when any comparison fails, when quarl ends with a status
# other than the stated one, or when the document holds no example.

set -u
source "$(dirname "$0")/../hosttext.sh"
quarl=$1
doc=$2
[ -x "$quarl" ] || { echo "no quarl at $quarl"; exit 2; }
quarl=$(cd "$(dirname "$quarl")" && pwd)/$(basename "$quarl")
[ -r "$doc" ] || { echo "no document at $doc"; exit 2; }

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
work=$top/w
pending=$top/pending
mkdir "$work" "$pending"

examples=0 failures=0 keepnext=0 lastlst=""

attr() { # attr NAME INFO -> value of NAME="..." or NAME=word; status 1 when absent
    local re="(^|[[:space:]])$1=\"([^\"]*)\"" re2="(^|[[:space:]])$1=([^\"[:space:]]+)"
    if [[ $2 =~ $re ]] || [[ $2 =~ $re2 ]]; then
        printf '%s' "${BASH_REMATCH[2]}"
    else
        return 1
    fi
}
flag() { [[ " $2 " == *" $1 "* ]]; }
unescape() { printf '%b' "${1//\\\\/\\\\}"; }
expand() { # HH*N -> N copies of HH; output: upper-case pairs, one blank apart
    local w out=()
    for w in $1; do
        if [[ $w =~ ^([0-9A-Fa-f]{2})\*([0-9]+)$ ]]; then
            local i
            for ((i = 0; i < BASH_REMATCH[2]; i++)); do out+=("${BASH_REMATCH[1]^^}"); done
        else
            out+=("${w^^}")
        fi
    done
    printf '%s' "${out[*]}"
}
fail() { echo "FAIL (line $start): $*"; failures=$((failures + 1)); }

run_example() { # $1 info, $2 body file, $3 start line
    local info=$1 body=$2
    examples=$((examples + 1))
    if [ "$keepnext" = 0 ]; then
        find "$work" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    fi
    cp -a "$pending/." "$work/" && find "$pending" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    keepnext=0
    flag keep "$info" && keepnext=1
    if flag noeol "$info"; then
        head -c -1 "$body" > "$work/ex.z"
    else
        cp "$body" "$work/ex.z"
    fi
    local opts status want_status want_err got_err bytes objtext
    opts=$(attr opts "$info") || opts=""
    want_status=$(attr status "$info") || want_status=0
    want_err=$(attr stderr "$info") && want_err=$(unescape "$want_err") || want_err=""
    rm -f "$work/ex.bin" "$work/ex.hex" "$work/ex.lst"
    # shellcheck disable=SC2086
    (cd "$work" && "$quarl" $opts -x ex.lst ex > "$top/stdout" 2> "$top/stderr" < /dev/null)
    status=$?
    got_err=$(cat "$top/stderr")
    [ "$status" = "$want_status" ] || fail "status $status, expected $want_status; stderr: $got_err"
    [ "$got_err" = "$(hosttext "$want_err")" ] || fail "stderr differs:
  got:      $(printf '%s' "$got_err" | sed -n '1h;1!H;${x;s/\n/\\n/g;p}')
  expected: $(printf '%s' "$want_err" | sed -n '1h;1!H;${x;s/\n/\\n/g;p}')"
    local checked=0
    if bytes=$(attr bytes "$info"); then
        checked=1
        local obj=$work/ex.bin got want
        if [ ! -f "$obj" ]; then
            fail "no object file ex.bin"
        else
            got=$(od -An -v -tx1 "$obj" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//' | tr a-f A-F)
            want=$(expand "$bytes")
            [ "$got" = "$want" ] || fail "bytes differ:
  got:      $got
  expected: $want"
        fi
    fi
    if objtext=$(attr objtext "$info"); then
        checked=1
        if [ ! -f "$work/ex.hex" ]; then
            fail "no object file ex.hex"
        elif [ "$(cat "$work/ex.hex")" != "$(hosttext "$(unescape "$objtext")")" ]; then
            fail "hex file differs:
$(cat "$work/ex.hex")"
        fi
    fi
    [ "$checked" = 1 ] || [ "$want_status" != 0 ] ||
        fail "example states neither bytes, objtext nor a failing status"
    lastlst=$work/ex.lst
    [ -f "$lastlst" ] && cp "$lastlst" "$top/last.lst" || rm -f "$top/last.lst"
}

check_listing() { # $1 body file
    hostfile "$1"
    if [ ! -f "$top/last.lst" ]; then
        fail "listing block without a listing before it"
    elif ! cmp -s "$1" "$top/last.lst"; then
        fail "listing differs:
$(diff "$1" "$top/last.lst")"
    fi
}

inblock=0 lineno=0 start=0 info="" kind=""
body=$top/body
while IFS= read -r line || [ -n "$line" ]; do
    lineno=$((lineno + 1))
    if [ "$inblock" = 0 ]; then
        if [[ $line =~ ^\`\`\`(.*)$ ]]; then
            info=${BASH_REMATCH[1]}
            inblock=1 start=$lineno
            : > "$body"
            if [[ $info =~ ^z80([[:space:]]|$) ]]; then kind=z80
            elif [ "$info" = lst ]; then kind=lst
            else kind=other; fi
        fi
        continue
    fi
    if [ "$line" = '```' ]; then
        inblock=0
        case $kind in
        z80)
            if name=$(attr file "$info"); then
                mkdir -p "$pending/$(dirname "$name")"
                cp "$body" "$pending/$name"
            else
                run_example "$info" "$body" "$start"
            fi
            ;;
        lst)
            check_listing "$body"
            ;;
        *) ;;
        esac
        continue
    fi
    printf '%s\n' "$line" >> "$body"
done < "$doc"

[ "$inblock" = 0 ] || { echo "FAIL: block opened at line $start is not closed"; failures=$((failures + 1)); }
if [ "$examples" = 0 ]; then
    echo "FAIL: no marked example in $doc"
    exit 1
fi
echo "$examples examples, $failures failures"
[ "$failures" = 0 ]
