#!/bin/bash
# --diagnostics end to end: each format leaves standard output, the
# listing and the exit status as the text form does; the gnu form is the
# one written out by hand beside this script, and editors read it (VS
# Code's $gcc pattern, neovim's default errorformat); the JSON and SARIF
# forms hold the same table of cases (check.py), and the SARIF log passes
# the SARIF multitool's validation.
# Usage: run.sh QUARL
# The multitool is looked for in $QUARL_NPM (make testdeps installs it
# there, by default ~/.cache/quarl/npm); without it, or without nvim,
# that part is skipped with a message, and the test fails only if
# QUARL_REQUIRE_TOOLS=1 (as CI sets it).
set -uo pipefail
quarl=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
npmdir=${QUARL_NPM:-$HOME/.cache/quarl/npm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
skipped=0
bad() { echo "FAIL: $*"; fail=1; }
skip() {
  echo "SKIP: $*"
  skipped=1
}

cp -r "$here/src/." "$work/"
cd "$work"

# The text form, as given and by default: the same bytes.
"$quarl" -O -I lib -x text.lst t.z > text.out 2> text.err
textstatus=$?
"$quarl" -O -I lib -x text2.lst --diagnostics text t.z > text2.out 2> text2.err
[ $? = "$textstatus" ] || bad "--diagnostics text: another status"
cmp -s text.err text2.err || bad "--diagnostics text: another standard error"
[ "$textstatus" = 1 ] || bad "text: status $textstatus, not 1"
[ -s text.err ] || bad "text: no messages"

for f in gnu json sarif; do
  "$quarl" -O -I lib -x $f.lst --diagnostics=$f t.z > $f.out 2> $f.err
  status=$?
  [ "$status" = "$textstatus" ] || bad "$f: status $status, not $textstatus"
  cmp -s text.out $f.out || bad "$f: another standard output"
  cmp -s text.lst $f.lst || bad "$f: another listing"
done

diff -u "$here/gnu.expected" gnu.err || bad "gnu: not the expected text"
python3 "$here/check.py" gcc gnu.err || bad "gnu: \$gcc"
python3 "$here/check.py" json json.err || bad "json"
python3 "$here/check.py" sarif sarif.err || bad "sarif"

# A fatal end: at the include line that names the missing file, with the
# chain; without a place, the program's name.
"$quarl" -l -I lib --diagnostics gnu fatal.z > /dev/null 2> fatal.err
[ $? = 1 ] || bad "fatal: status not 1"
diff -u "$here/fatal.expected" fatal.err || bad "fatal: not the expected text"
"$quarl" -l -I lib --diagnostics json fatal.z > /dev/null 2> fatal.json
python3 "$here/check.py" fataljson fatal.json || bad "fatal json"
"$quarl" -l --diagnostics gnu nosuch > /dev/null 2> nosuch.err
[ "$(cat nosuch.err)" = "quarl: fatal error: Cannot open source file \`nosuch.z'" ] ||
  bad "no place: $(cat nosuch.err)"
"$quarl" -l --diagnostics json nosuch > /dev/null 2> nosuch.json
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(not (len(d) == 1 and d[0]["locations"] == [] and d[0]["kind"] == "fatal error"))' nosuch.json ||
  bad "no place, json: $(cat nosuch.json)"
# --diagnostics without its format is a missing argument.
"$quarl" -l --diagnostics > /dev/null 2> missing.err
[ $? = 1 ] && [ "$(cat missing.err)" = "Unknown option or missing argument" ] ||
  bad "missing format: $(cat missing.err)"
# A format that is none is refused, before anything is created.
"$quarl" --diagnostics xml t.z > /dev/null 2> refused.err
[ $? = 1 ] && [ "$(cat refused.err)" = "Not a diagnostics format \`xml'" ] && [ ! -e t.lst ] ||
  bad "refusal: $(cat refused.err)"

# neovim's default errorformat reads the gnu form as a quickfix list.
if command -v nvim > /dev/null; then
  HOME=$work XDG_CONFIG_HOME=$work/none XDG_DATA_HOME=$work/none XDG_STATE_HOME=$work/none \
    timeout 60 nvim --headless -u NONE -i NONE -n -c 'cfile gnu.err' \
    -c 'lua local out = {} for _, e in ipairs(vim.fn.getqflist()) do table.insert(out, {filename = vim.fn.bufname(e.bufnr), lnum = e.lnum, col = e.col, valid = e.valid, type = e.type, text = e.text}) end local f = io.open("qflist.json", "w") f:write(vim.fn.json_encode(out)) f:close()' \
    -c 'qa!' < /dev/null > nvim.log 2>&1
  if [ -s qflist.json ]; then
    python3 "$here/check.py" qflist qflist.json || bad "neovim quickfix"
  else
    bad "neovim wrote no quickfix list: $(cat nvim.log)"
  fi
else
  skip "nvim is not installed (make testdeps installs neovim)"
fi

# The SARIF multitool validates both logs.
tool=$npmdir/node_modules/.bin/sarif-multitool
if [ -x "$tool" ]; then
  "$quarl" -l -I lib --diagnostics sarif fatal.z > /dev/null 2> fatal.sarif
  for log in sarif.err fatal.sarif; do
    cp $log check.sarif
    out=$(timeout 300 "$tool" validate check.sarif 2>&1)
    status=$?
    # Its findings are "FILE(line,col): error|warning SARIFnnnn: ..."; only
    # the missing informationUri (SARIF2005), which quarl has none to give,
    # is let pass.
    findings=$(printf '%s\n' "$out" | grep -E ': (error|warning) [A-Z]+[0-9]+:' | grep -v 'SARIF2005')
    if [ "$status" != 0 ] || [ -n "$findings" ] || ! printf '%s\n' "$out" | grep -q 'Analysis completed successfully'; then
      bad "sarif-multitool on $log (status $status): $out"
    fi
  done
else
  skip "the SARIF multitool is not in $npmdir (make testdeps installs it)"
fi

if [ "$skipped" = 1 ] && [ "${QUARL_REQUIRE_TOOLS:-0}" = 1 ]; then bad "a consumer's tool is missing"; fi
if [ "$fail" = 0 ] && [ "$skipped" = 1 ]; then exit 77; fi
exit $fail
