#!/bin/bash
# Assembles selftest.z with quarl and runs the object on the emulator
# harness. Fails when quarl reports an error (exit status 1) or when any
# result differs.
#   run.sh quarl emutest source.z object.bin
set -euo pipefail
quarl=$1
harness=$2
source=$3
object=$4
mkdir -p "$(dirname "$object")"
rm -f "$object"
if ! "$quarl" -l -o "$object" "$source"; then
  echo "run.sh: quarl failed on $source" >&2
  exit 1
fi
# The program starts with org 0.
exec "$harness" "$object" 0
