#!/bin/sh
# "make run" without a display: it says so first and stops, before it
# installs a package or builds anything (the build folder it names is never
# made).
# Usage: make_run_test.sh <source folder>
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

out=$(env -u DISPLAY -u WAYLAND_DISPLAY make --no-print-directory -C "$src" run BUILD="$tmp/build" 2>&1)
rc=$?
fail() {
    echo "FAIL: $1"
    echo "$out"
    exit 1
}
[ "$rc" -ne 0 ] || fail "make run succeeded without a display"
first=$(printf '%s\n' "$out" | head -n 1)
case "$first" in
    "No display:"*) ;;
    *) fail "the first line is not the no-display message" ;;
esac
[ ! -e "$tmp/build" ] || fail "it built before it said so"
echo "make run without a display: said so first, built nothing"
