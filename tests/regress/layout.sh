#!/bin/bash
# What an editor changes about a file changes nothing about a program: every
# source of the examples and the cases that assembles without a message
# gives the same object and the same (empty) messages when its main file is
# saved with a UTF-8 byte-order mark, with CR LF line ends, or without its
# last line feed. Usage: layout.sh path/to/quarl REPOSITORY
set -uo pipefail
quarl=$(realpath "$1")
repo=$(realpath "$2")
work=$(mktemp -d)
fail=0
checked=0

# Runs quarl on main file $2 in a copy of folder $1, object to out.bin;
# prints the status and leaves the object and the messages in $work/run.
run() {
  rm -rf "$work/run"
  cp -r "$1" "$work/run"
  (cd "$work/run" && "$quarl" -l -o out.bin "$2" >/dev/null 2>err.txt)
}

variant() {  # $1 kind, $2 file: rewrites the file
  case $1 in
    bom) { printf '\xef\xbb\xbf'; cat "$2"; } > "$2.new" ;;
    crlf) sed 's/$/\r/' "$2" > "$2.new" ;;
    nolf) head -c -1 "$2" > "$2.new" ;;
  esac
  mv "$2.new" "$2"
}

for src in "$repo"/examples/*.z "$repo"/examples/*/*.z "$repo"/tests/emu/*.z \
           "$repo"/tests/hex/*.z "$repo"/tests/cases/*/in/*.z; do
  [ -f "$src" ] || continue
  dir=$(dirname "$src")
  name=$(basename "$src")
  # Only a program that assembles cleanly, whose file ends with a line feed
  # and holds no mark, CR, NUL or Ctrl-Z of its own (those change the text
  # itself).
  [ "$(head -c 3 "$src" | od -An -tx1 | tr -d ' ')" = efbbbf ] && continue
  [ "$(tail -c 1 "$src" | od -An -tx1 | tr -d ' ')" = 0a ] || continue
  LC_ALL=C grep -q $'[\r\x1a]' "$src" && continue
  [ "$(tr -d '\000' < "$src" | wc -c)" = "$(wc -c < "$src")" ] || continue
  run "$dir" "$name" || continue
  [ -s "$work/run/err.txt" ] && continue
  cp "$work/run/out.bin" "$work/want.bin"
  checked=$((checked + 1))
  for kind in bom crlf nolf; do
    rm -rf "$work/copy"
    cp -r "$dir" "$work/copy"
    variant $kind "$work/copy/$name"
    run "$work/copy" "$name"
    status=$?
    if [ $status -ne 0 ]; then
      echo "layout.sh: $src with $kind: status $status: $(head -3 "$work/run/err.txt")"
      fail=1
    elif [ -s "$work/run/err.txt" ] || ! cmp -s "$work/want.bin" "$work/run/out.bin"; then
      echo "layout.sh: $src with $kind: other bytes or messages: $(head -3 "$work/run/err.txt")"
      fail=1
    fi
  done
done
[ $checked -ge 20 ] || { echo "layout.sh: only $checked programs checked"; fail=1; }
rm -rf "$work"
exit $fail
