#!/usr/bin/env bash
# Installs the Debian packages that are missing, for building (`deps.sh build`), for making the
# Debian package (`deps.sh package`) or for building and running every test (`deps.sh test`). As root
# it runs apt; otherwise it prints one line that installs them with sudo (or su).
set -euo pipefail

build=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-image-formats-plugins libxcb1-dev libxcb-xfixes0-dev libxcb-screensaver0-dev libxcb-randr0-dev libpng-dev
       libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols qt6-wayland)
# A screen that behaves like a desktop (Xvfb, a window manager, a compositor), tools to drive and
# read it, ImageMagick for test pictures, clang-format for the format check and clang-tidy for the use-after-move check; the screen lockers, a
# terminal to make full screen, wmctrl, a D-Bus daemon and a tray for the no-flash tests; clang and its
# libFuzzer for the fuzz targets; the validators of the menu entry and metainfo, dpkg-shlibdeps and
# lintian for the package; Wayland sessions (sway with XWayland, a terminal, input and screenshots;
# GNOME's mutter); fonts that draw Arabic and Devanagari, for the phrases.
test=(xvfb xauth tzdata openbox xcompmgr hsetroot x11-utils x11-xserver-utils xdotool imagemagick libx11-dev
      zlib1g-dev clang-format clang-tidy poppler-utils i3lock xterm wmctrl dbus-daemon trayer
      clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev lintian file
      picom xsecurelock xtrlock suckless-tools xscreensaver
      sway foot wtype grim swaylock xwayland python3 mutter fonts-dejavu-core fonts-lohit-deva)

# Making the Debian package: the distribution's build flags, dpkg-shlibdeps, and what CPack asks of a file.
package=(dpkg-dev file)

case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  package) wanted=("${build[@]}" "${package[@]}") ;;
  test) wanted=("${build[@]}" "${package[@]}" "${test[@]}") ;;
  *) echo "usage: deps.sh [build|package|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  # One line that works whole with sudo in front, or as root through su.
  line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  echo "Missing Debian packages. Install them with:" >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "  sudo sh -c '$line'" >&2
  else
    echo "  su -c '$line'" >&2
  fi
  echo "then run this again." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
