#!/bin/sh
# build.sh - stamp the system with its version and build date, then
# assemble it.
#
#   examples/stamp/build.sh
#
# Works in the folder of this script, whatever the working directory:
# stampgen reads start.z and writes stamp.z, then quarl assembles start.z,
# which includes stamp.z, into start.com with the listing start.lst.
# quarl and stampgen are taken from the PATH. With SOURCE_DATE_EPOCH set
# (seconds since 1970) the stamp carries that time, in UTC, instead of the
# clock's: every build of one version is then the same.
set -eu
cd -- "$(dirname -- "$0")"
# A stamp cut short by a failure must not be assembled by a later run.
if ! stampgen <start.z >stamp.z; then
  rm -f stamp.z
  exit 1
fi
quarl -o start.com start
