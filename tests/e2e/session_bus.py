"""A private D-Bus session bus for the launches of one test.

Without a session bus in its environment, a GLib program asks `dbus-launch` to start one when
it is installed (it is on most desktops): that bus and what it activates outlive the program,
and `dbus-launch` leaves `~/.dbus/` in the home folder. Each test gives its launches a bus of
its own instead, a direct child of the test that ends with the test.

The bus activates nothing (no service folders): what the program asks of other services (the
accessibility bus, portals) finds nobody, so nothing starts beside the program and nothing
outlives it. It runs as the user the program runs as, as a desktop's session bus does; any
user may connect, as some tests run the program as yet another user id.
"""

import os
import select
import shutil
import subprocess
import time

_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
{limits}</busconfig>
"""


class SessionBus:
    def __init__(self, folder: str, timeout: float, user=None, limits: dict | None = None):
        """Starts the bus as user (a program_user.User; None: as this process) with its socket
        in folder (made; the socket path must stay within 107 bytes) and waits until it
        listens. limits: the bus's limits by name ({"max_message_size": 2048}), its own
        defaults for the others."""
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        if user:
            os.chown(folder, user.uid, user.gid)
        self.folder = folder
        self.socket = os.path.join(folder, "session-bus")
        config = os.path.join(folder, "session-bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(_CONFIG.format(socket=self.socket, limits="".join(
                f'  <limit name="{name}">{value}</limit>\n'
                for name, value in (limits or {}).items())))
        as_user = {} if user is None else {"user": user.uid, "group": user.gid,
                                           "extra_groups": []}
        self.proc = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
             "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            **as_user)
        self.address = self._read_address(timeout)
        # Whoever the program runs as may connect; the bus checks who it is.
        os.chmod(self.socket, 0o777)

    def _read_address(self, timeout: float) -> str:
        deadline = time.monotonic() + timeout
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.proc.stdout], [], [], max(left, 0))
            chunk = os.read(self.proc.stdout.fileno(), 4096) if ready else b""
            if not chunk:
                self.stop()
                raise AssertionError("the session bus did not start"
                                     if ready else f"the session bus gave no address in "
                                     f"{timeout:.0f} s")
            line += chunk
        self.proc.stdout.close()
        return line.decode().strip()

    def stop(self) -> None:
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        if self.proc.stdout and not self.proc.stdout.closed:
            self.proc.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)
