#!/usr/bin/env bash
# Builds the Debian package of a finished build, unpacks it into a scratch
# folder and checks that the program there runs (the usage text, status 1)
# and that its manual page renders without warnings.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -x "$deb" "$scratch/root"

set +e
"$scratch/root/usr/bin/qev" >/dev/null 2>"$scratch/err"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "qev from the package exited with $status, not 1"; exit 1; }
grep -q "QEV.EXE  VERSION 1.00" "$scratch/err" || { echo "no banner from the packaged qev"; exit 1; }

page="$scratch/root/usr/share/man/man1/qev.1"
[ -f "$page" ] || { echo "the package has no manual page"; exit 1; }
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
fi
echo "package installs and runs"
