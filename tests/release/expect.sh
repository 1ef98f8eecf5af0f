# Sourced by the release tests. expected_listing SOURCE TOP EXE prints,
# sorted, every path a release archive of the sources in SOURCE holds under
# its folder TOP, folders with a trailing slash: each program of the
# project's list (QUARL_PROGRAMS in CMakeLists.txt) with the suffix EXE,
# its manual page as doc/NAME.txt, the user documentation (docs/*.md but
# the developers' design.md), the examples as the repository has them
# (without its own files, such as .gitignore), and the licence.
expected_listing() {
  local source=$1 top=$2 exe=$3 programs prog doc file
  programs=$(sed -n 's/^set(QUARL_PROGRAMS \(.*\))$/\1/p' "$source/CMakeLists.txt")
  [ -n "$programs" ] || { echo "expect.sh: no QUARL_PROGRAMS list in $source/CMakeLists.txt" >&2; return 1; }
  {
    printf '%s\n' "$top/" "$top/doc/" "$top/LICENSE.txt"
    for prog in $programs; do
      echo "$top/$prog$exe"
      [ -f "$source/docs/$prog.1" ] && echo "$top/doc/$prog.txt"
    done
    for doc in "$source"/docs/*.md; do
      [ "$(basename "$doc")" = design.md ] || echo "$top/doc/$(basename "$doc")"
    done
    if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
      git -C "$source" ls-files examples
    else
      (cd "$source" && find examples -type f)
    fi | grep -v '/\.' | while read -r file; do
      echo "$top/$file"
      # Each folder above the file, up to examples/ itself.
      while [ "$file" != examples ]; do
        file=$(dirname "$file")
        echo "$top/$file/"
      done
    done
  } | LC_ALL=C sort -u
}
