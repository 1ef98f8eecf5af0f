#!/bin/bash
# examples/stamp: build.sh runs stampgen on start.z and assembles start.z,
# which includes the stamp. With SOURCE_DATE_EPOCH fixed, stamp.z must be
# the four lines made here from start.z's version and the date that GNU
# date gives for that time, start.com the bytes worked out by hand, and,
# run under traprun's CP/M, it prints the sign-on. A start.z without its
# version line makes build.sh fail and leave neither stamp nor program.
#   stamp.sh QUARL STAMPGEN TRAPRUN EXAMPLES-FOLDER
source "$(dirname "$0")/common.sh"

# build.sh finds the programs on the PATH, as a user's shell would.
mkdir "$work/bin"
ln -s "$quarl" "$work/bin/quarl"
ln -s "$stampgen" "$work/bin/stampgen"
export PATH="$work/bin:$PATH"

# version value in start.z | version text | SOURCE_DATE_EPOCH
while IFS='|' read -r value version epoch; do
  dir=$work/v$value
  cp -r "$examples/stamp" "$dir"
  # Leave the example's own line alone, or put another version in it.
  sed -i "s/^kytver\tequ\t0102h/kytver\tequ\t$value/" "$dir/start.z"
  grep -q "^kytver	equ	$value" "$dir/start.z" || fail "start.z has no version line to set"
  when=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
  status=0
  SOURCE_DATE_EPOCH=$epoch "$dir/build.sh" >"$dir/out" 2>"$dir/err" || status=$?
  if [ "$status" != 0 ] || [ -s "$dir/err" ]; then
    fail "build.sh for $value: exit $status, messages: $(cat "$dir/err")"
    continue
  fi
  expect_text "$dir/stamp.z" "defb 'KYT v'\ndefb '$version'\n;build date/time\ndefb ' ($when)'\n"
  # ld de,0109h; ld c,9; call 0005h; ret; the sign-on, CR LF, '$'.
  signon="KYT v$version ($when)"
  expect_bytes "$dir/start.com" "11 09 01 0e 09 cd 05 00 c9
    $(printf '%s' "$signon" | od -An -v -tx1) 0d 0a 24"
  expect_run "$signon\r\n" cpm "$dir/start.com"
done <<'TABLE'
0102h|1.2|1700000000
0305h|3.5|0
TABLE

# Without its version line stampgen fails: build.sh must fail with it and
# leave no stamp.z for quarl, nor a start.com.
dir=$work/noversion
cp -r "$examples/stamp" "$dir"
sed -i '/^kytver/d' "$dir/start.z"
if "$dir/build.sh" >"$dir/out" 2>"$dir/err"; then
  fail "build.sh succeeded on a start.z without a version line"
fi
grep -qF "missing \`kytver' line" "$dir/err" || fail "build.sh without a version line said: $(cat "$dir/err")"
[ ! -e "$dir/stamp.z" ] || fail "build.sh left a stamp.z after stampgen failed"
[ ! -e "$dir/start.com" ] || fail "build.sh assembled after stampgen failed"

finish examples/stamp
