"""The private world an end-to-end test runs in.

The test process re-executes itself inside new network, mount and PID namespaces:
- network: only loopback exists, so the stand-in servers can take ports 80, 443 and 8443 and
  no test traffic leaves the machine;
- mount: a hosts file of our own maps the test host names to 127.0.0.1, and /tmp is a private
  tmpfs, so lock files and sockets of one test run never meet those of another, and nothing
  the run makes there outlives it (the build folder and the checkout, when they live in the
  machine's /tmp, are bound back in at their own paths);
- PID: the test process is PID 1 there; when it dies, the kernel kills every process of the
  run, so nothing is ever left behind.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

_INSIDE = "QUILLMARCH_E2E_SANDBOX"


def inside() -> bool:
    return os.environ.get(_INSIDE) == "1" and os.getpid() == 1


def reexec_inside() -> None:
    """Replaces this process with the same command run inside fresh namespaces."""
    command = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc"]
    if os.geteuid() != 0:
        command.append("--map-root-user")
    env = dict(os.environ, **{_INSIDE: "1"})
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvpe(command[0], command + ["--", sys.executable, *sys.argv], env)


def _run(*argv: str) -> None:
    subprocess.run(argv, check=True, stdin=subprocess.DEVNULL)


def _under(path: str, folder: str) -> bool:
    path = os.path.realpath(path)
    return path == folder or path.startswith(folder + "/")


_MS_BIND = 0x1000
_MS_REC = 0x4000


def _bind(source: str, target: str) -> None:
    """Binds source onto target with mount(2) itself: the mount command would resolve a
    source below /proc/self/fd by its name, which the new /tmp now hides."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.mount(source.encode(), target.encode(), None, _MS_BIND | _MS_REC, None) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"binding {source} onto {target}: {os.strerror(error)}")


def _outermost(paths) -> list:
    """The paths that lie inside none of the others."""
    paths = sorted(set(paths))
    return [p for p in paths if not any(p != q and _under(p, q) for q in paths)]


class Sandbox:
    """Network, hosts file and /tmp of the namespaces; call set_up() once, as PID 1."""

    def __init__(self, host_names, keep_tmp_for=()):
        self._host_names = list(host_names)
        self._keep_tmp_for = list(keep_tmp_for)
        self.hosts_path = None
        self.private_tmp = False
        self._bound_names = set()   # names in /tmp that hold what was bound back in

    def set_up(self) -> None:
        _run("ip", "link", "set", "lo", "up")
        # Without a second loopback address glibc's address-configuration check makes IPv4
        # look-ups of names from the hosts file fail inside WebKit.
        _run("ip", "addr", "add", "127.0.0.2/8", "dev", "lo")
        self._mount_private_tmp()
        folder = tempfile.mkdtemp(prefix="e2e-net-")
        self.hosts_path = os.path.join(folder, "hosts")
        self._write_hosts()
        _run("mount", "--bind", self.hosts_path, "/etc/hosts")
        # As PID 1 a signal without a handler is ignored: make SIGTERM end the run cleanly.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    def _mount_private_tmp(self) -> None:
        """Mounts a tmpfs on /tmp, then binds each kept path that lives in the machine's /tmp
        back in at the same path (reached through a descriptor of the machine's /tmp)."""
        kept = _outermost(os.path.realpath(p) for p in self._keep_tmp_for
                          if _under(p, "/tmp"))
        if "/tmp" in kept:
            raise SystemExit("e2e: the build folder or the checkout is /tmp itself; "
                             "use a folder inside it")
        machine_tmp = os.open("/tmp", os.O_PATH | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            _run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp")
            for path in kept:
                source = f"/proc/self/fd/{machine_tmp}/{os.path.relpath(path, '/tmp')}"
                if os.path.isdir(source):
                    os.makedirs(path, exist_ok=True)
                else:
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    open(path, "ab").close()
                _bind(source, path)
                self._bound_names.add(os.path.relpath(path, "/tmp").split("/")[0])
        finally:
            os.close(machine_tmp)
        self.private_tmp = True

    def clear_tmp(self, keep) -> None:
        """Empties the private /tmp but for the names in keep and what was bound in: what one
        test's programs left there (lock files, sockets) must not reach the next test."""
        if not self.private_tmp:
            return
        for name in os.listdir("/tmp"):
            if name in keep or name in self._bound_names:
                continue
            path = os.path.join("/tmp", name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                try:
                    os.unlink(path)
                except OSError:
                    pass

    def add_host(self, name: str) -> None:
        """Maps one more host name to 127.0.0.1 (the file is rewritten in place)."""
        if name not in self._host_names:
            self._host_names.append(name)
            self._write_hosts()

    def _write_hosts(self) -> None:
        lines = ["127.0.0.1 localhost", "::1 localhost ip6-localhost"]
        lines += [f"127.0.0.1 {name}" for name in self._host_names]
        # Rewrite the same inode: the bind mount shows this file, not its name.
        with open(self.hosts_path, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")


def processes():
    """(pid, parent pid, state, command name) of every process of the run but this one."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name is in parentheses and may itself hold spaces or parentheses.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        found.append((int(entry), int(fields[1]), fields[0], name))
    return found


def reap_orphans(keep=()) -> None:
    """Collects exited processes handed to PID 1, other than the ones listed in keep."""
    for pid, ppid, state, _ in processes():
        if state == "Z" and ppid == os.getpid() and pid not in keep:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


def end_all_but(keep, timeout: float) -> list:
    """Kills every process of the namespace but the ones in keep and collects them; returns
    what was still there when timeout seconds had passed (empty once all are gone)."""
    deadline = time.monotonic() + timeout
    while True:
        stray = [p for p in processes() if p[0] not in keep]
        if not stray:
            return []
        for pid, _, state, _ in stray:
            if state != "Z":
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        reap_orphans(keep=keep)
        if time.monotonic() > deadline:
            return stray
        time.sleep(0.05)
