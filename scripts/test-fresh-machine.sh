#!/usr/bin/env bash
# Tries the README on a fresh Debian 12 machine: makes a minimal Debian 12 system in a folder
# (debootstrap, from the Debian mirror this machine's apt uses), copies a clone of this
# checkout's committed HEAD into a new user's home, and runs the README's two commands there as
# that user would, with sudo for the package installs:
#   scripts/run.sh   under a display, for a while: the window and its page must show, and the
#                    program must stay up; then it is ended;
#   scripts/test.sh  every test, the sanitizer builds included.
# It ends with how long each step took and the closing lines of each test run. It takes long
# (an hour or more on two cores): run it by hand, not in CI. Needs root (debootstrap, mounts).
#
#   scripts/test-fresh-machine.sh [folder]    # default: build-fresh/ in this checkout
#
# The folder's Debian system is made anew on each run and kept afterwards for a look
# (folder/root, the output in folder/*.log, the screenshot in folder/run-window.png).
# For work on this script, QUILLMARCH_FRESH_STEPS picks steps among "system clone run.sh
# test.sh" (default: all; without "system", the system an earlier run made is used).
#
# How the fresh system is entered: not with a plain chroot. The kernel refuses new user
# namespaces to a chrooted process, and both the web view's sandbox (bubblewrap) and the
# end-to-end tests (run without root, they map themselves to root in a user namespace) need
# them; measured here: `unshare --user` fails in a chroot with "Operation not permitted" and
# succeeds in the same tree after pivot_root. So each step runs in a mount namespace of its
# own whose root is the fresh system (pivot_root, so the process is not "chrooted"), with a
# new /proc (and a PID namespace of its own, so ending the step ends every process it left),
# the machine's /dev and /sys bound in, and an empty /run, as a booted machine has. The
# network is the machine's, so apt reaches the mirror. systemd-nspawn would do the same but
# wants systemd on the machine; unshare comes with util-linux, which every Debian has.
#
# The display: a screen belongs to the machine, not to the program's install, so this
# machine's Xvfb serves it, nothing display-related is installed into the fresh system that
# scripts/run.sh would not install itself. Xvfb runs in a mount namespace whose /tmp is the
# fresh system's, so its socket is in the fresh system's /tmp/.X11-unix as on a desktop: the
# web view's sandboxed web process has no network (so no abstract socket) and reaches the
# display only through that file (measured: with the abstract socket alone it fails with
# "cannot open display" and the program aborts).
#
# Downloads: the fresh system's apt uses this machine's package folder
# (/var/cache/apt/archives) as its download cache, so packages already fetched once are not
# fetched again; apt still resolves and verifies every package against the mirror's indexes
# itself. Set QUILLMARCH_FRESH_NO_CACHE=1 to download everything.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

if [ "$(id -u)" -ne 0 ]; then exec sudo -E "$0" "$@"; fi
for tool in debootstrap unshare git Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null && continue
  echo "fresh: $tool is missing (apt-get install debootstrap xvfb xdotool imagemagick git)" >&2
  exit 1
done

folder=$(realpath -m "${1:-build-fresh}")
root=$folder/root
user=newuser
home=/home/$user
suite=bookworm
run_time_limit=${QUILLMARCH_FRESH_RUN_SECONDS:-30}   # how long run.sh's window must stay up

# The Debian mirror and security mirror that this machine's apt uses.
apt_uris() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list \
    2>/dev/null | grep -E '^(URIs:|deb )' || true
}
mirror=$(apt_uris | grep -oE 'https?://[^ ]+/debian/?' | sed -n 1p || true)
security=$(apt_uris | grep -oE 'https?://[^ ]+/debian-security/?' | sed -n 1p || true)
[ -n "$mirror" ] || { echo "fresh: no Debian mirror in this machine's apt sources" >&2; exit 1; }

mkdir -p "$folder"
summary=$folder/summary.txt
note() { printf '%s\n' "$*" | tee -a "$summary"; }

# step NAME COMMAND...: runs a step, logs its output to folder/NAME.log, notes its time.
step() {
  local name=$1; shift
  local start=$SECONDS status=0
  echo "== $name (log: $folder/$name.log)"
  "$@" >"$folder/$name.log" 2>&1 || status=$?
  note "$(printf '%-12s %5d s  %s' "$name" $((SECONDS - start)) \
          "$([ $status -eq 0 ] && echo ok || echo "FAILED (status $status)")")"
  return $status
}

# "${enter[@]}" COMMAND...: runs a command as root of the fresh system, as described above.
enter=(unshare --mount --propagation private --pid --fork --kill-child -- \
    bash -euo pipefail -c '
      root=$1; shift
      mount --rbind "$root" "$root"        # pivot_root wants the new root to be a mount
      mount -t proc proc "$root/proc"
      mount --rbind /sys "$root/sys"
      mount --rbind /dev "$root/dev"
      mount -t tmpfs -o mode=755 tmpfs "$root/run"
      if [ -z "${QUILLMARCH_FRESH_NO_CACHE:-}" ]; then
        mount --bind /var/cache/apt/archives "$root/var/cache/apt/archives"
      fi
      cd "$root"
      mkdir -p .old-root
      pivot_root . .old-root
      umount -l /.old-root
      rmdir /.old-root
      cd /
      exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        TERM=dumb "$@"' fresh)
in_machine() { "${enter[@]}" "$root" "$@"; }

# as_user COMMAND-TEXT: runs a shell command as the new user, in a login shell in their home.
as_user() {
  in_machine su --login "$user" --shell /bin/bash --command "$1"
}

make_system() {
  rm -rf --one-file-system "$root"
  local cache=()
  [ -z "${QUILLMARCH_FRESH_NO_CACHE:-}" ] && cache=(--cache-dir=/var/cache/apt/archives)
  debootstrap "${cache[@]}" --include=sudo "$suite" "$root" "$mirror"
}

set_up_system() {
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [ -n "$security" ] && echo "deb $security $suite-security main"
  } >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '127.0.0.1 localhost\n127.0.1.1 %s\n::1 localhost ip6-localhost\n' "$(hostname)" \
    >"$root/etc/hosts"
  # The user a Debian install makes when root has no password: a member of sudo. Here sudo
  # asks for no password, as no one is there to type it.
  in_machine adduser --disabled-password --gecos "New User" "$user"
  in_machine adduser "$user" sudo
  echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
  chmod 440 "$root/etc/sudoers.d/$user"
  in_machine apt-get update
}

copy_clone() {
  local target=$root$home/quillmarch-studio
  rm -rf --one-file-system "$target"
  git clone --quiet --no-hardlinks "$checkout" "$target"
  git -C "$target" remote remove origin
  git -C "$target" log -1 --format='%H %s'
  in_machine chown -R "$user:$user" "$home/quillmarch-studio"
}

# scripts/run.sh on a display until its window shows a page and has stayed up a while.
xvfb_pid=
stop_display() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" || true; }
trap stop_display EXIT

# Ends a step started in the background: unshare ignores SIGTERM while it waits for its child,
# and on its death the child, PID 1 of the step's namespace, is killed (--kill-child), and with
# it every process of the step.
end_step() { kill -KILL "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

try_run() {
  local fd_file=$folder/xvfb.display
  : >"$fd_file"
  mkdir -p "$root/tmp"
  chmod 1777 "$root/tmp"
  unshare --mount --propagation private -- bash -c 'mount --bind "$1" /tmp && shift && exec "$@"' \
    xvfb "$root/tmp" Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 \
    3>"$fd_file" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  until [ -s "$fd_file" ]; do sleep 0.2; kill -0 "$xvfb_pid"; done
  local display=":$(tr -d '\n' <"$fd_file")"
  echo "display $display"

  # Its own process, so that ending it ends the whole step (its PID namespace).
  (exec "${enter[@]}" "$root" su --login "$user" --shell /bin/bash \
     --command "cd quillmarch-studio && DISPLAY=$display exec scripts/run.sh") &
  local run_pid=$!
  local window= started=$SECONDS deadline=$((SECONDS + 5400))
  until window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Quillmarch Studio$' \
                   2>/dev/null | head -n1) && [ -n "$window" ]; do
    if ! kill -0 "$run_pid" 2>/dev/null; then
      wait "$run_pid" || true
      echo "scripts/run.sh ended before a window showed"
      return 1
    fi
    [ $SECONDS -lt $deadline ] || { end_step "$run_pid"; echo "no window in time"; return 1; }
    sleep 1
  done
  echo "window $window, $((SECONDS - started)) s after scripts/run.sh started"
  # The boot page, then the studio or the page saying it cannot be reached: text on a
  # background, so both dark and light pixels in the window.
  local shown=0 until_time=$((SECONDS + 120)) picture=$folder/run-window.png
  while [ $SECONDS -lt $until_time ]; do
    if DISPLAY=$display import -window "$window" "$picture" 2>/dev/null &&
       convert "$picture" -format '%[fx:minima] %[fx:maxima]\n' info: \
         | awk '{ exit !($1 < 0.3 && $2 > 0.7) }'; then
      shown=1; break
    fi
    sleep 1
  done
  [ $shown -eq 1 ] || { end_step "$run_pid"; echo "the window never showed a page"; return 1; }
  echo "the window shows a page (screenshot: $folder/run-window.png)"
  sleep "$run_time_limit"
  kill -0 "$run_pid" 2>/dev/null || { echo "the program ended by itself"; return 1; }
  DISPLAY=$display import -window "$window" "$picture"
  echo "still up after $run_time_limit s more; ending it"
  end_step "$run_pid"
  stop_display
  xvfb_pid=
}

try_tests() {
  as_user "cd quillmarch-studio && scripts/test.sh"
}

steps=" ${QUILLMARCH_FRESH_STEPS:-system clone run.sh test.sh} "
note ""
note "$(date -u '+%F %T UTC'): fresh Debian machine in $root (mirror $mirror), steps:$steps"
failed=0
if [[ $steps == *" system "* ]]; then
  step debootstrap make_system || exit 1
  step set-up set_up_system || exit 1
fi
if [[ $steps == *" clone "* ]]; then
  step clone copy_clone || exit 1
  note "  clone of $(tail -n1 "$folder/clone.log")"
fi
if [[ $steps == *" run.sh "* ]]; then step run.sh try_run || failed=1; fi
if [[ $steps == *" test.sh "* ]]; then step test.sh try_tests || failed=1; fi

[[ $steps == *" test.sh "* ]] || exit $failed
note ""
note "closing lines of the test runs (ctest per build; sanitizer builds after the first):"
grep -E 'tests passed|tests failed|^sanitizers|The following tests FAILED|^\s+[0-9]+ - ' \
  "$folder/test.sh.log" | tee -a "$summary" || true
echo "summary: $summary"
exit $failed
