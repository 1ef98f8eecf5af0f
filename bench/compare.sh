#!/bin/bash
# Times quarl against the other Z80 assemblers in Debian (pasmo, z80asm)
# on one generated workload, after checking that all of them produce the
# same bytes. Installs what is missing with apt-get.
# Usage: bench/compare.sh [path/to/quarl] [lines]
set -euo pipefail
quarl=$(realpath "${1:-build/asm/quarl}")
lines=${2:-24000}  # 60,000 bytes: the image stays inside 64 KiB
here=$(dirname "$(realpath "$0")")

missing=()
for tool in hyperfine pasmo z80asm; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "compare.sh: installing ${missing[*]}"
  sudo=$([ "$(id -u)" = 0 ] || echo sudo)
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$here/gensource.sh" "$lines" > work.z
# z80asm wants a colon after every label, equates included.
sed 's/^\(k[0-9]*\)\tequ/\1:\tequ/' work.z > work80.z

"$quarl" -l work > /dev/null
pasmo work.z pasmo.bin
z80asm -o z80asm.bin work80.z
cmp work.bin pasmo.bin
cmp work.bin z80asm.bin
echo "same $(wc -c < work.bin) bytes from quarl, pasmo and z80asm ($(wc -l < work.z) lines)"

hyperfine -N -w 3 \
  -n quarl "$quarl -b -l -e work" \
  -n "quarl with listing" "$quarl work" \
  -n pasmo "pasmo work.z pasmo.bin" \
  -n z80asm "z80asm -o z80asm.bin work80.z"
