#!/bin/bash
# Each manual page renders without a single groff warning (an unknown
# macro or escape, a line that cannot be broken, a bad number...): man
# shows such pages, but mangled. Usage: manpages.sh page.1...
set -uo pipefail
command -v groff >/dev/null || { echo "manpages.sh: groff is not installed"; exit 1; }
fail=0
for page in "$@"; do
  # groff's exit status stays 0 on warnings: its output is the verdict.
  out=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ -n "$out" ]; then
    echo "manpages.sh: $page (status $status):"
    printf '%s\n' "$out"
    fail=1
  fi
done
exit $fail
