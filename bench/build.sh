#!/bin/bash
# Builds quarl as committed (HEAD, or the commit named) with optimisation,
# away from the work tree, so that edits in progress do not end up in the
# timings: plain, or trained (profile-guided, -DQUARL_PGO=ON). Prints the
# path of the program; the build is kept under
# ${QUARL_BENCH_CACHE:-/tmp/quarl-bench}/COMMIT-MODE and reused.
# Usage: bench/build.sh [commit] [plain|pgo]
set -euo pipefail
repo=$(git -C "$(dirname "$(realpath "$0")")" rev-parse --show-toplevel)
# The last commit at or before it that changed something outside bench/:
# commits to the benchmark alone reuse the build.
commit=$(git -C "$repo" log -1 --format=%h "${1:-HEAD}" -- . ':(exclude)bench')
mode=${2:-plain}
case $mode in
  plain) pgo=OFF ;;
  pgo) pgo=ON ;;
  *) echo "build.sh: the mode is plain or pgo, not $mode" >&2; exit 2 ;;
esac
dir=${QUARL_BENCH_CACHE:-/tmp/quarl-bench}/$commit-$mode
if [ ! -x "$dir/build/asm/quarl" ]; then
  rm -rf "$dir"; mkdir -p "$dir/src"
  git -C "$repo" archive "$commit" | tar -x -C "$dir/src"
  gen=$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja" || true)
  cmake -S "$dir/src" -B "$dir/build" $gen -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DQUARL_PGO=$pgo >&2
  cmake --build "$dir/build" -j 2 --target quarl >&2
fi
echo "$dir/build/asm/quarl"
