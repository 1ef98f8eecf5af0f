#!/bin/bash
# The end-to-end tests of the Windows programs, run under Wine: every case
# of tests/cases through the case runner, whose --crlf reads each expected
# text with the CR LF line ends of Windows (the hex dumps of binary
# outputs stay exact), and the end-to-end scripts, whose comparisons of
# text do the same with QUARL_TEXT_CRLF=1 (tests/hosttext.sh), and the
# platform's contract tests built for Windows. What cannot
# apply to Windows is in tests/windows/skip, each with its reason.
#   run.sh WINDOWS-BUILD HOST-BUILD REPOSITORY
# WINDOWS-BUILD holds asm/quarl.exe and stamp/stampgen.exe (and, when
# built, tests/windows/unit_files.exe) and gets the Wine prefix
# (wine/prefix, made once); HOST-BUILD is a build of the tests
# for this machine, with tests/caserunner, tests/traprun and tests/emutest.
# Ends with "N passed, N failed, N skipped"; the status is 1 when one failed.
set -uo pipefail
win=$(realpath "$1")
host=$(realpath "$2")
repo=$(realpath "$3")
here=$repo/tests/windows

for f in "$win/asm/quarl.exe" "$win/stamp/stampgen.exe" "$host/tests/caserunner" \
         "$host/tests/traprun" "$host/tests/emutest"; do
  [ -f "$f" ] || { echo "run.sh: $f is missing"; exit 2; }
done
command -v wine >/dev/null || { echo "run.sh: wine is not installed"; exit 2; }

# A prefix of our own, quiet: no debugging channel, no Mono or Gecko to
# offer, no window. Made once; wineboot takes seconds, a run a fifth of one.
export WINEPREFIX=$win/wine/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || { echo "run.sh: wineboot failed"; exit 2; }
fi
# One server for every run, ended with the tests: each program then starts
# in a fifth of a second instead of a second or more, and none races a
# server that is ending. A server still running for the prefix would not
# become persistent: wineboot's, which lingers a few seconds, or one that a
# run stopped before its end left behind. The prefix is this build's own,
# so that server is ended first.
wineserver -k 2>/dev/null
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null' EXIT

# The programs as the tests call them: a command that takes the arguments.
bin=$win/wine/bin
mkdir -p "$bin"
for p in quarl:asm/quarl.exe stampgen:stamp/stampgen.exe; do
  printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$win/${p#*:}" > "$bin/${p%%:*}"
  chmod +x "$bin/${p%%:*}"
done
quarl=$bin/quarl
stampgen=$bin/stampgen

# The skip list: "NAME reason", NAME as the Linux suite names the test.
declare -A skip
while read -r name reason; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  skip[$name]=$reason
done < "$here/skip"

logs=$win/wine/logs
rm -rf "$logs"
mkdir -p "$logs"
passed=0 failed=0 skipped=0
failures=()

# The cases, two at a time.
cases=()
for dir in "$repo"/tests/cases/*/; do
  name=case/$(basename "$dir")
  if [ -n "${skip[$name]+x}" ]; then
    skipped=$((skipped + 1))
  else
    cases+=("$dir")
  fi
done
printf '%s\0' "${cases[@]}" |
  xargs -0 -P 2 -I{} sh -c '
    name=$(basename "$1")
    if "$2" --crlf --quarl "$3" --stampgen "$4" "$1" > "$5/case-$name.log" 2>&1; then
      : > "$5/case-$name.ok"
    fi' _ {} "$host/tests/caserunner" "$quarl" "$stampgen" "$logs"
for dir in "${cases[@]}"; do
  name=$(basename "$dir")
  if [ -f "$logs/case-$name.ok" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("case/$name:$logs/case-$name.log")
  fi
done

# The platform's contract tests, built for Windows (unit_files.exe): each
# test counts, less those in the skip list as unit/SUITE.NAME.
unit=$win/tests/windows/unit_files.exe
if [ -f "$unit" ]; then
  filter=""
  for name in "${!skip[@]}"; do
    [ "${name#unit/}" != "$name" ] && filter+=":${name#unit/}"
  done
  log=$logs/unit-files.log
  (cd "$logs" && wine "$unit" ${filter:+--gtest_filter="-${filter#:}"}) > "$log" 2>&1
  status=$?
  # Its lines end in CR LF, as a Windows program's do.
  ok=$(tr -d '\r' < "$log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p')
  bad=$(tr -d '\r' < "$log" | grep -c '^\[  FAILED  \] .*(')
  passed=$((passed + ${ok:-0}))
  skipped=$((skipped + $(grep -c '^unit/' "$here/skip")))
  if [ "$status" != 0 ] || [ -z "$ok" ]; then
    failed=$((failed + (bad > 0 ? bad : 1)))
    failures+=("unit/files:$log")
  fi
else
  echo "run.sh: no $unit; the platform's contract tests are not run"
fi

# The end-to-end scripts, each as the Linux suite runs it.
export QUARL_TEXT_CRLF=1
t=$repo/tests
script() {  # NAME COMMAND...
  local name=$1
  shift
  if [ -n "${skip[$name]+x}" ]; then
    skipped=$((skipped + 1))
    return
  fi
  local log=$logs/${name//\//-}.log
  if "$@" > "$log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name:$log")
  fi
}
script hex/srec_cat bash "$t/hex/hexcheck.sh" "$quarl" "$t/hex/data.z"
script emu/selftest bash "$t/emu/run.sh" "$quarl" "$host/tests/emutest" "$t/emu/selftest.z" \
  "$win/wine/emu/selftest.bin"
for example in cpm cpc maclib stamp; do
  script examples/$example bash "$t/examples/$example.sh" "$quarl" "$stampgen" \
    "$host/tests/traprun" "$repo/examples"
done
script docs/language bash "$t/docs/examples.sh" "$quarl" "$repo/docs/language.md"
script streams/order bash "$t/streams/order.sh" "$quarl"
script regress/layout bash "$t/regress/layout.sh" "$quarl" "$repo"
script make/rebuild bash "$t/make/rebuild.sh" "$quarl"
# Names as Windows takes them: drives, both separators, case; and a run
# killed while it writes.
script windows/names bash "$here/names.sh" "$quarl"
script windows/kill bash "$here/kill.sh" "$quarl"
script badinput/all bash "$t/badinput/run.sh" "$quarl"
script outputs/kill bash "$t/outputs/kill.sh" "$quarl"
script outputs/streams bash "$t/outputs/streams.sh" "$quarl"

for f in "${failures[@]}"; do
  echo "FAILED ${f%%:*} (${f#*:}):"
  head -40 "${f#*:}" | sed 's/^/  /'
done
for name in "${!skip[@]}"; do echo "skipped $name: ${skip[$name]}"; done | sort
echo "windows: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
