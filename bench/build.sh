#!/bin/bash
# Builds quarl as committed (HEAD, or the commit named) with optimisation,
# away from the work tree, so that edits in progress do not end up in the
# timings. Prints the path of the program; the build is kept under
# ${QUARL_BENCH_CACHE:-/tmp/quarl-bench}/COMMIT and reused.
# Usage: bench/build.sh [commit]
set -euo pipefail
repo=$(git -C "$(dirname "$(realpath "$0")")" rev-parse --show-toplevel)
# The last commit at or before it that changed something outside bench/:
# commits to the benchmark alone reuse the build.
commit=$(git -C "$repo" log -1 --format=%h "${1:-HEAD}" -- . ':(exclude)bench')
dir=${QUARL_BENCH_CACHE:-/tmp/quarl-bench}/$commit
if [ ! -x "$dir/build/asm/quarl" ]; then
  rm -rf "$dir"; mkdir -p "$dir/src"
  git -C "$repo" archive "$commit" | tar -x -C "$dir/src"
  gen=$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja" || true)
  cmake -S "$dir/src" -B "$dir/build" $gen -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$dir/build" -j "$(nproc)" --target quarl >&2
fi
echo "$dir/build/asm/quarl"
