#!/usr/bin/env bash
# What a packager gets: `cmake --install` into a DESTDIR puts every file where a Linux desktop looks
# for it, the menu entry and the metainfo pass their validators, and `cpack -G DEB` makes a package
# with those files, found dependencies and no lintian error.
#   packaging.sh path/to/build
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  usr/bin/vantrel
  usr/share/applications/vantrel.desktop
  usr/share/metainfo/io.github.vantrel.Vantrel.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/vantrel.svg
  usr/share/icons/hicolor/16x16/apps/vantrel.png
  usr/share/icons/hicolor/48x48/apps/vantrel.png
  usr/share/icons/hicolor/256x256/apps/vantrel.png
  usr/share/man/man1/vantrel.1.gz
  usr/share/vantrel/samples/mountain.png
  usr/share/doc/vantrel/copyright
  usr/share/doc/vantrel/changelog.gz
)

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
for f in "${expected[@]}"; do
  grep -qxF "$f" "$work/installed" || fail "cmake --install did not install $f"
done
echo "installed $(wc -l <"$work/installed") files, all ${#expected[@]} expected among them"

desktop-file-validate "$work/root/usr/share/applications/vantrel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.vantrel.Vantrel.metainfo.xml" ||
  fail "appstreamcli validate"
gzip -dc "$work/root/usr/share/man/man1/vantrel.1.gz" | grep -qF 'pictures\-folder' ||
  fail "the man page does not name --pictures-folder"

# The installed program finds the installed samples.
HOME="$work/home" "$work/root/usr/bin/vantrel" --add-samples >/dev/null || fail "--add-samples from the install"
[ -f "$work/home/Documents/QivPictures/mountain.png" ] || fail "--add-samples put no picture in place"

# A package of its own, made in a copy of the build's CPack configuration so parallel runs never meet.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/vantrel_*_*.deb)
echo "made $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
for f in "${expected[@]}"; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6widgets6 libxcb1 libwayland-client0 qt6-image-formats-plugins; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *qt6-wayland* && "$recommends" == *xdg-utils* && "$recommends" == *libqt6svg6* ]] || fail "Recommends: $recommends"
dpkg-deb -x "$deb" "$work/unpacked"
file "$work/unpacked/usr/bin/vantrel" | grep -q ', stripped' || fail "the packaged program is not stripped"
# lintian refuses nothing for running as root; what it says is shown, an error fails.
status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v 'root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian found errors"
# Built with the distribution's hardening and stripped as its own packages are.
! grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian" || fail "lintian: not hardened or not stripped"
echo "lintian: no error, hardened, stripped"
