#!/usr/bin/env bash
# Prints the name and home of an ordinary local user, for the desktop programs that will not run as
# root or that read the user's password entry (xtrlock, xscreensaver, sway). As root it makes one,
# with a random password nobody types, the first time it is asked; otherwise it is whoever runs this.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "$(id -un) $HOME"
  exit 0
fi
user=vantrel-desk
exec 9>/tmp/vantrel-desk-user.lock
flock 9
if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /usr/sbin/nologin "$user"
  echo "$user:$(head -c 18 /dev/urandom | base64)" | chpasswd
fi
echo "$user $(getent passwd "$user" | cut -d: -f6)"
