#!/usr/bin/env bash
# The README's steps, in its order, on a fresh copy of the source: `scripts/run.sh` builds the program
# (and, with no display here, ends saying so), then `cmake --install build --prefix ~/.local` installs
# it whole: the program, the man page and the sample pictures, which `vantrel --add-samples` then finds.
#   readme_install.sh path/to/source
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The source as it is, without its build folders, so that run.sh starts from nothing.
mkdir "$work/src" "$work/home"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | grep -zv '^build' |
    xargs -0 tar cf - --no-recursion) | tar xf - -C "$work/src"
else
  (cd "$src" && tar cf - --exclude='./build*' .) | tar xf - -C "$work/src"
fi
[ ! -e "$work/src/build" ] || fail "the copy already holds a build folder"

export HOME="$work/home"
# Shared machines: no more than four compilers at once.
export CMAKE_BUILD_PARALLEL_LEVEL=4
cd "$work/src"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY scripts/run.sh >"$work/run.out" 2>&1 || status=$?
grep -q 'needs a display' "$work/run.out" || { cat "$work/run.out" >&2; fail "scripts/run.sh did not build and start the program"; }
[ "$status" -eq 1 ] || fail "the program without a display ended with $status"
echo "scripts/run.sh built build/vantrel"

cmake --install build --prefix ~/.local >"$work/install.out" 2>&1 ||
  { cat "$work/install.out" >&2; fail "cmake --install build --prefix ~/.local"; }
for f in bin/vantrel share/man/man1/vantrel.1.gz share/vantrel/samples/mountain.png \
  share/applications/vantrel.desktop; do
  [ -f "$HOME/.local/$f" ] || fail "cmake --install did not install $f"
done
gzip -dc "$HOME/.local/share/man/man1/vantrel.1.gz" >"$work/man"
# The man page as the program is: its endings, its words, its options file.
for word in 'add\-samples' '.jpeg' '.webp' 'Words...' 'vantrelwords.txt' '#ActiveHours' 'Pause Flashing'; do
  grep -qF -- "$word" "$work/man" || fail "the installed man page does not name $word"
done
echo "cmake --install put the program, the man page and the samples under ~/.local"

out=$(PATH="$HOME/.local/bin:$PATH" vantrel --add-samples) || fail "vantrel --add-samples: $out"
echo "$out"
[ -f "$HOME/Documents/QivPictures/mountain.png" ] || fail "vantrel --add-samples put no sample in place"
