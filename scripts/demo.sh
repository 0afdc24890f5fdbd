#!/usr/bin/env bash
# Tries the program without the studio server: builds a demo build in build-demo/ that trusts a
# certificate of its own, serves a demo page as the studio on this machine and opens the
# program on your display. The page shows the page flags and the device identity and exports a
# sample report into build-demo/home/Desktop/, then opens it in your file manager.
#
# The stand-in answers for the studio's real host name on port 443, so it runs in a private
# network of its own (unshare -n -m), which needs root: the script asks through sudo. The
# program itself runs as you, with a home folder of its own (build-demo/home), and never
# touches your real settings, page storage or desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "demo: $*" >&2; exit 1; }

# The display must be a local X server: the private network has no way to the outside, not even
# to this machine's loopback, and the abstract X socket is out of reach there; the socket file
# in /tmp/.X11-unix is not.
display=${DISPLAY:-}
[ -n "$display" ] || die "DISPLAY is not set: run the demo in a terminal of your desktop session."
case "$display" in
  :*|unix:*) number=${display#*:}; number=${number%%.*} ;;
  *) die "DISPLAY=$display reaches the X server over the network, which the demo's private" \
         "network cannot; run it on the machine's own desktop (DISPLAY=:0 or the like)." ;;
esac
[ -S "/tmp/.X11-unix/X$number" ] \
  || die "no X server socket /tmp/.X11-unix/X$number for DISPLAY=$display."

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || die "the demo's private network needs root: run it as root or install sudo."
  sudo=(sudo)
fi

scripts/install-deps.sh

build=build-demo
mkdir -p "$build"
tests/e2e/make-cert.sh "$build/testcert" >/dev/null
echo "Building the demo build in $build/ (the first time takes several minutes)..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLMARCH_BUILD_TESTS=OFF \
  -DQUILLMARCH_TRUSTED_TEST_CERT="$PWD/$build/testcert/studio.pem" >/dev/null
cmake --build "$build" --target quillmarch-studio -j"$(nproc)" >"$build/build.log" 2>&1 \
  || { tail -30 "$build/build.log" >&2; die "the build failed; all of its output is in $build/build.log"; }
origin=$(sed -n 's/^QUILLMARCH_STUDIO_ORIGIN:STRING=//p' "$build/CMakeCache.txt")

# A fresh demo user every run: an empty page storage, a settings file with a device identity
# for the page to show, and a desktop folder for the report.
home=$PWD/$build/home
runtime=$PWD/$build/runtime
rm -rf "$home" "$runtime"
mkdir -p "$home/Desktop" "$home/.config" "$home/Quillmarch-Studio"
mkdir -m 700 "$runtime"
echo 'XDG_DESKTOP_DIR="$HOME/Desktop"' >"$home/.config/user-dirs.dirs"
echo '{"cloud": {"deviceId": "demo-device-0001"}}' >"$home/Quillmarch-Studio/config.json"

passed=()
for name in DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS LANG XDG_CURRENT_DESKTOP DESKTOP_SESSION; do
  if [ -n "${!name:-}" ]; then passed+=(--env "$name=${!name}"); fi
done
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  passed+=(--env "XAUTHORITY=$HOME/.Xauthority")
fi

exec "${sudo[@]}" unshare --net --mount -- python3 scripts/demo/studio.py \
  --program "$PWD/$build/app/quillmarch-studio" --cert "$PWD/$build/testcert/studio.pem" \
  --studio-origin "$origin" --home "$home" --runtime "$runtime" --log "$PWD/$build/program.log" \
  --user "$(id -u):$(id -g)" "${passed[@]}"
