#!/usr/bin/env bash
# Builds the Debian package of a finished build and checks it in a scratch
# folder.
#
#   check_package.sh BUILD_DIR           unpacks the package and checks that the
#                                        program there runs (the usage text,
#                                        status 1), that every manual page
#                                        renders without warnings, that the
#                                        copyright file and the changelog are
#                                        there, the changelog at the package's
#                                        version and naming qevtool, that the
#                                        README stands beside the examples and
#                                        that bash-completion finds the
#                                        completion of both programs
#   check_package.sh BUILD_DIR lintian   lintian finds no error and no warning,
#                                        and the program has a read-only
#                                        relocation table bound at start-up and
#                                        a stack protector
set -euo pipefail
build_dir=$1
check=${2:-installs}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/qev"
fail() { echo "$*"; exit 1; }

if [ "$check" = lintian ]; then
  lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in the package"
  # grep reads to the end: with -q it would stop early and make readelf fail
  # on a closed pipe.
  readelf -lW "$program" | grep GNU_RELRO >/dev/null || fail "the packaged qev has no read-only relocations"
  readelf -dW "$program" | grep -E "BIND_NOW|FLAGS_1.* NOW" >/dev/null || fail "the packaged qev is not bound at start-up"
  readelf --dyn-syms -W "$program" | grep __stack_chk_fail >/dev/null || fail "the packaged qev has no stack protector"
  echo "lintian accepts the package"
  exit 0
fi

set +e
"$program" >/dev/null 2>"$scratch/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "qev from the package exited with $status, not 1"
grep -q "QEV.EXE  VERSION 1.00" "$scratch/err" || fail "no banner from the packaged qev"

pages=$(find "$scratch/root/usr/share/man" -name '*.gz' 2>/dev/null)
[ -n "$pages" ] || fail "the package has no compressed manual page"
for page in $pages; do
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page warnings in ${page##*/}: $warnings"
  fi
  if command -v lexgrog >/dev/null 2>&1; then
    lexgrog "$page" >/dev/null || fail "no whatis entry in ${page##*/}"
  fi
done

doc="$scratch/root/usr/share/doc/qev"
grep -q "Copyright (c) 2026 the QEV developers" "$doc/copyright" || fail "the package has no copyright file"
version=$(dpkg-deb -f "$deb" Version)
first=$(zcat "$doc/changelog.gz" | sed -n 1p)
[[ "$first" == "qev ($version) "* ]] || fail "the changelog begins \"$first\", not with version $version"
zcat "$doc/changelog.gz" | grep -q qevtool || fail "the changelog does not name qevtool"
[ -f "$doc/README.md" ] && [ -d "$doc/examples" ] || fail "the README does not stand beside the examples in $doc"
for program in qev qevtool; do
  completion="$scratch/root/usr/share/bash-completion/completions/$program"
  [ -f "$completion" ] || fail "no bash completion for $program in ${completion%/*}"
  grep -q "^complete .* $program\$" "$completion" || fail "the completion file of $program does not complete $program"
done
echo "package installs and runs"
