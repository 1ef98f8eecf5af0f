#!/bin/bash
# Runs tools/checklayers on small trees built here and compares what it
# reports with the verdicts written out below.
#   run.sh path/to/checklayers
set -uo pipefail
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A tree that breaks no rule: a header chain upwards through the layers,
# includes of a folder's own headers, a grammar that includes from below.
clean_tree() {
  rm -rf "$work/t"
  mkdir -p "$work/t/asm"/{platform,symbols,source,macros,parser,output,driver}
  cd "$work/t/asm"
  printf '#pragma once\nint hostread();\n' > platform/hostfile.h
  printf '#include "platform/hostfile.h"\n' > symbols/items.h
  printf '#include "symbols/tokens.def"\n' > symbols/tokens.h
  printf '#include "symbols/items.h"\n#include "symbols/tokens.h"\n' > source/lexer.h
  printf '#include "source/lexer.h"\n' > source/lexer.cpp
  printf '#include "source/lexer.h"\n#include <vector>\n' > macros/expand.cpp
  printf '%%{\n#include "macros/macros.h"\n%%}\n%%%%\nline: X { f(a); }\n' \
    > parser/grammar.y
  printf '#include "parser/parser.h"\n' > output/object.cpp
  printf '#include "output/object.h"\nint main() { Assembler a; }\n' > driver/main.cpp
  cd "$work"
}

# run DESCRIPTION EXPECTED-STDOUT EXPECTED-STATUS: runs the checker on the
# tree in $work/t and compares.
run() {
  local got status
  got=$(bash "$checker" --root "$work/t" 2>"$work/err")
  status=$?
  if [ "$got" != "$2" ]; then
    fail "$1: expected"
    printf '  %s\n' "${2:-(nothing)}"
    echo "  got"
    printf '  %s\n' "${got:-(nothing)}"
  fi
  [ "$status" = "$3" ] || fail "$1: exit status $status, expected $3"
}

clean_tree
run "clean tree" "" 0
grep -q '^checklayers: 0 in all$' "$work/err" || fail "clean tree: summary: $(cat "$work/err")"

# One file added to the clean tree per row: file, second line of that file
# (the first is a comment, the third closes the function), and the report
# expected; "-" for none. Lines are joined with "@" where a row needs two.
while IFS='|' read -r file line expected; do
  file=$(echo "$file" | sed 's/ *$//')
  line=$(echo "$line" | sed 's/^ //; s/ *$//')
  expected=$(echo "$expected" | sed 's/^ *//')
  [ "$expected" = "-" ] && expected=""
  clean_tree
  mkdir -p "$work/t/$(dirname "$file")"
  { echo "// test"; echo "$line" | tr '@' '\n'; echo "}"; } > "$work/t/$file"
  status=1
  [ -z "$expected" ] && status=0
  run "$file: $line" "$expected" "$status"
done <<'EOF'
asm/source/lexer2.cpp   | #include "parser/cond.h"         | asm/source/lexer2.cpp:2: includes parser/cond.h (parser is above source)
asm/symbols/items.cpp   | #include "driver/assembler.h"    | asm/symbols/items.cpp:2: includes driver/assembler.h (driver is above symbols)
asm/platform/clock.cpp  | #include "diagnostics/errors.h"  | asm/platform/clock.cpp:2: includes diagnostics/errors.h (diagnostics is above platform)
asm/output/report.cpp   | #include "diagnostics/errors.h"  | -
asm/parser/cond.cpp     | #include "source/lexer.h"        | -
asm/parser/cond.cpp     | #include "parser/cond.h"         | -
asm/parser/cond.cpp     | #include "gui/window.h"          | asm/parser/cond.cpp:2: includes gui/window.h (gui is not a layer)
asm/parser/cond.cpp     | #include "../driver/run.h"       | asm/parser/cond.cpp:2: includes ../driver/run.h (.. is not a layer)
asm/source/lexer2.cpp   | #include "grammar.h"             | asm/source/lexer2.cpp:2: includes grammar.h without a folder (not in the allowance table)
asm/symbols/tokens.h    | #include "keywords.h"            | asm/symbols/tokens.h:2: includes keywords.h without a folder (not in the allowance table)
asm/platform/clock.cpp  | #include <ctime>                 | -
asm/platform/clock.cpp  | // #include "driver/run.h"       | -
asm/platform/clock.cpp  | /* @#include "driver/run.h" */   | -
asm/gui/window.cpp      | int w;                           | asm/gui/window.cpp:1: lies in gui, which is not a layer
asm/parser/grammar.y    | #include "grammar.h"             | asm/parser/grammar.y:2: includes grammar.h without a folder (not in the allowance table)
asm/parser/grammar.y    | #include "output/listing.h"      | asm/parser/grammar.y:2: includes output/listing.h (output is above parser)
EOF

# Two violations in one file, each on its own line, and the counts.
clean_tree
printf '#include "driver/run.h"\n#include "lexer.h"\n' > "$work/t/asm/macros/m.cpp"
run "two kinds" "asm/macros/m.cpp:1: includes driver/run.h (driver is above macros)
asm/macros/m.cpp:2: includes lexer.h without a folder (not in the allowance table)" 1
grep -q '^checklayers: 1 upward include$' "$work/err" || fail "two kinds: include count: $(cat "$work/err")"
grep -q '^checklayers: 1 folderless include$' "$work/err" || fail "two kinds: folderless count: $(cat "$work/err")"
grep -q '^checklayers: 2 in all$' "$work/err" || fail "two kinds: total: $(cat "$work/err")"

# Usage errors are not verdicts.
bash "$checker" --root "$work/none" >/dev/null 2>&1
[ $? = 2 ] || fail "missing tree: exit status is not 2"
bash "$checker" --bogus >/dev/null 2>&1
[ $? = 2 ] || fail "unknown option: exit status is not 2"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "checklayers verdicts as expected"
