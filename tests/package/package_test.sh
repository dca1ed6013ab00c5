#!/bin/sh
# The Debian package: built from the build tree, its dependencies resolvable
# by apt, unpacked into a fresh folder tree where the program starts
# headless, draws its first frames and writes a screenshot; its desktop files
# validate. With TREVOLIA_SYSTEM_INSTALL_TEST=1, as root (CI machines), it is
# also installed with apt-get, run from /usr/bin and removed again.
# Usage: package_test.sh <build folder>
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/trevolia_*.deb)
echo "package: $deb"

apt-get install -s "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "dependencies cannot be met"; exit 1; }

run() {  # <program> <screenshot>
    (cd "$work" && "$1" -noerrormsgboxes -quitafterframe:5 "-screenshot:$2")
    [ -s "$2" ] || { echo "no screenshot from $1"; exit 1; }
    [ "$(head -c 8 "$2" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "$2 is no PNG"; exit 1; }
}

dpkg-deb -x "$deb" "$work/root"
run "$work/root/usr/bin/trevolia" "$work/tree.png"
desktop-file-validate "$work/root/usr/share/applications/org.trevolia.Trevolia.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.trevolia.Trevolia.metainfo.xml"
for size in 48 128 256; do
    [ -s "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/org.trevolia.Trevolia.png" ] || { echo "icon $size missing"; exit 1; }
done
[ -s "$work/root/usr/share/man/man6/trevolia.6" ] || { echo "manual page missing"; exit 1; }
# The solver tool: one turn from solved, solved by the turn back.
[ "$(echo UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB | "$work/root/usr/bin/trevolia_solve")" = "R'" ] ||
    { echo "trevolia_solve missing or wrong"; exit 1; }
grep -q "^License: MIT$" "$work/root/usr/share/doc/trevolia/copyright" || { echo "copyright file missing or not MIT"; exit 1; }

if [ "${TREVOLIA_SYSTEM_INSTALL_TEST:-}" = 1 ] && [ "$(id -u)" = 0 ]; then
    apt-get install -y "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
    status=0
    run /usr/bin/trevolia "$work/system.png" || status=$?
    apt-get remove -y trevolia >/dev/null 2>&1 || true
    [ "$status" = 0 ] || exit "$status"
    echo "installed with apt-get, ran and removed"
fi
echo "ok"
