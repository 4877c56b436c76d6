#!/usr/bin/env bash
# The Debian package made by cpack from the build: the program, its menu entry and icon, the
# schema with createdb.sh, the run-time dependencies, and a menu entry that names them.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/quorvel_*_amd64.deb)
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

files=$(dpkg-deb -c "$deb" | awk '{print $1, $NF}')
for f in usr/bin/quorvel usr/share/applications/quorvel.desktop usr/share/icons/hicolor/scalable/apps/quorvel.svg \
         usr/share/quorvel/sql/schema.sql usr/share/quorvel/scripts/createdb.sh; do
  check "$f in the package" "grep -q ' \./$f\$' <<<\"\$files\""
done
check "quorvel and createdb.sh are executable" \
  "[ \$(grep -cE '^-rwxr-xr-x \./usr/(bin/quorvel|share/quorvel/scripts/createdb.sh)\$' <<<\"\$files\") = 2 ]"

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6printsupport6 libqt6svg6 libfbclient2 firebird3.0-server-core firebird3.0-utils \
         qt6-translations-l10n fonts-liberation fonts-wine; do
  check "depends on $p" "grep -qE '(^|, )$p( |,|\$)' <<<\"\$depends\""
done
check "package name" "[ \"\$(dpkg-deb -f \"\$deb\" Package)\" = quorvel ]"

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/quorvel.desktop"
check "the menu entry starts quorvel" "grep -qx 'Exec=quorvel' '$entry'"
check "the menu entry's icon is installed" \
  "[ -f \"$work/root/usr/share/icons/hicolor/scalable/apps/\$(sed -n 's/^Icon=//p' '$entry').svg\" ]"
if command -v desktop-file-validate > /dev/null; then
  check "the menu entry is valid" "desktop-file-validate '$entry'"
fi
check "createdb.sh finds the schema" \
  "[ -f \"$work/root/usr/share/quorvel/scripts/../sql/schema.sql\" ]"

[ $fail = 0 ] && echo "package ok: $(basename "$deb"), $(stat -c %s "$deb") bytes"
exit $fail
