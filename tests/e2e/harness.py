"""End-to-end tests of the real program in a real window.

A test file imports this module, subclasses harness.TestCase and ends with harness.main().
See README.md beside this file for how to write one.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import program_user
import sandbox
import session_bus
import studio_server
import x11

_HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(_HERE))


def _parse_config(argv):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build-test"))
    parser.add_argument("--program", default=None)
    parser.add_argument("--cert", default=None)
    parser.add_argument("--studio-origin", default="https://studio.quillmarch.com")
    config, rest = parser.parse_known_args(argv[1:])
    config.build_dir = os.path.abspath(config.build_dir)
    config.program = os.path.abspath(
        config.program or os.path.join(config.build_dir, "app", "quillmarch-studio"))
    config.cert = os.path.abspath(
        config.cert or os.path.join(config.build_dir, "testcert", "studio.pem"))
    return config, rest


CONFIG, _UNITTEST_ARGS = _parse_config(sys.argv)

# Deadlines are generous: several web views share two cores with a compiler. Set
# QUILLMARCH_E2E_TIMEOUT_SCALE to stretch them further on a slow machine.
TIMEOUT = 90 * float(os.environ.get("QUILLMARCH_E2E_TIMEOUT_SCALE", "1"))

# Options of the sanitizers, for a program built with them (scripts/test-sanitizers.sh runs
# these tests against such a build; other builds ignore them). A report fails the test: the
# harness reads the program's error stream, and the program ends with a non-zero status too.
# Leak checking is off here: at exit the leak checker's stop-the-world tracer dies of a
# segmentation fault in the GTK and WebKit process ("Tracer caught signal 11"), which ends
# every launch with status 1; the unit tests of the same build keep it.
# Options set in the tests' own environment come after these, and win.
SANITIZER_ENV = {
    "ASAN_OPTIONS": "halt_on_error=1:detect_leaks=0:check_initialization_order=1",
    "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
}
# Any line of a sanitizer ("==<pid>==ERROR: AddressSanitizer: ...", "==<pid>==LeakSanitizer
# has encountered a fatal error") and the reports of undefined behaviour.
SANITIZER_REPORT = re.compile(r"^==\d+==.*Sanitizer|: runtime error: |^SUMMARY: \w*Sanitizer",
                              re.MULTILINE)

# --- addresses -------------------------------------------------------------------------------

STUDIO = CONFIG.studio_origin.rstrip("/")           # https, the studio host, port 443
STUDIO_HOST = urllib.parse.urlsplit(STUDIO).hostname
STUDIO_PAGE = STUDIO + "/my-studio/"
STUDIO_8443 = f"https://{STUDIO_HOST}:8443"        # the studio host, another origin
STUDIO_HTTP = f"http://{STUDIO_HOST}"              # the studio host over plain http
OTHER = "http://other.example"                     # another site
HOST_NAMES = [STUDIO_HOST, "sub." + STUDIO_HOST, STUDIO_HOST + ".", "other.example",
              "www.other.example"]

# The shell's local origin: pages packed into the program (and, in test builds, the files of
# tests/e2e/local/) are served there.
LOCAL_ORIGIN = "quillmarch://localhost"

# Defines report(name, value), callOutcome(command, args) and afterPaint() in a page. A report
# is a POST to the studio stand-in, which a test waits for with wait_report().
REPORT_JS = """
window.report = function (name, value) {
  return fetch(%(report_url)s, {
    method: 'POST', mode: 'cors', keepalive: true,
    body: JSON.stringify({name: name, value: value === undefined ? null : value,
                          page: location.href})
  }).catch(function () {});
};
// What a command call settled to: {ok: answer} or {error: reason} (a string as the bridge
// gives it; anything else as {type, text}).
window.callOutcome = function (command, args) {
  return new Promise(function (resolve) {
    resolve(window.__QUILLMARCH_IPC__.invoke(command, args));
  }).then(function (value) { return {ok: value === undefined ? null : value}; },
          function (e) {
            return {error: typeof e === 'string' ? e : {type: typeof e, text: String(e)}};
          });
};
// Resolves once the test serves this path of the studio: the test's go-ahead.
window.waitFor = async function (path) {
  for (;;) {
    try {
      const response = await fetch(%(studio)s + path, {cache: 'no-store'});
      if (response.ok) return;
    } catch (e) {}
    await new Promise(function (resolve) { setTimeout(resolve, 100); });
  }
};
// Resolves once the page has been painted (before a screenshot).
window.afterPaint = function () {
  return new Promise(function (resolve) {
    requestAnimationFrame(function () { requestAnimationFrame(resolve); });
  });
};
""" % {"report_url": json.dumps(STUDIO + studio_server.REPORT_PATH), "studio": json.dumps(STUDIO)}


def page(script: str = "", body: str = "", head: str = "", title: str = "test page") -> str:
    """An HTML page that defines report(), callOutcome(), waitFor() and afterPaint(), then runs the
    script at the end of its body."""
    return (f"<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>{title}</title>\n"
            f"<script>{REPORT_JS}</script>\n{head}</head>\n<body>{body}\n"
            f"<script>\n{script}\n</script></body></html>\n")


# --- the run: namespaces, display and servers, shared by the tests of one file ---------------

class _Run:
    def __init__(self):
        self.sandbox = None
        self.xvfb = None
        self.server = None
        self.display = None
        self.infrastructure = set()   # pids that live for the whole run
        self.work = None
        self.user = None              # whom the program runs as; None: as this process

    def start(self):
        for path, what in ((CONFIG.program, "program"), (CONFIG.cert, "test certificate")):
            if not os.path.exists(path):
                raise SystemExit(f"e2e: no {what} at {path} (build with scripts/test.sh)")
        self.sandbox = sandbox.Sandbox(HOST_NAMES, keep_tmp_for=[
            CONFIG.build_dir, CONFIG.program, CONFIG.cert, REPO])
        self.sandbox.set_up()
        self.work = tempfile.mkdtemp(prefix="e2e-run-")
        self.user = self._program_user()
        self.xvfb = x11.Xvfb(os.path.join(self.work, "xvfb.log"))
        self.display = self.xvfb.start(TIMEOUT)
        self.infrastructure.add(self.xvfb.proc.pid)
        key = os.path.join(os.path.dirname(CONFIG.cert), "studio.key")
        self.server = studio_server.StudioServer(CONFIG.cert, key)
        self.server.start()

    def _program_user(self):
        user = program_user.make(self.work)
        if user is None:
            return None
        blocked = user.unreachable([CONFIG.program, CONFIG.build_dir])
        if blocked:
            print(f"e2e: an ordinary user cannot reach {', '.join(blocked)} (a folder on the "
                  "way lets only its owner in): the program runs as root", file=sys.stderr)
            return None
        return user

    def clear_tmp(self):
        display = self.display.lstrip(":")
        keep = {".X11-unix", f".X{display}-lock", os.path.basename(self.work),
                os.path.basename(os.path.dirname(self.sandbox.hosts_path))}
        self.sandbox.clear_tmp(keep)

    def stop(self):
        if self.server:
            self.server.stop()
        if self.xvfb:
            self.xvfb.stop()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)


RUN = _Run()


def add_host(name: str) -> None:
    """Maps one more host name to the stand-in servers."""
    RUN.sandbox.add_host(name)


# --- one launch of the program ---------------------------------------------------------------

class Program:
    """A running launch of the program, its output captured in files."""

    def __init__(self, argv, env, cwd, output_stem, user=None):
        self.argv = argv
        self.stdout_path = output_stem + ".stdout"
        self.stderr_path = output_stem + ".stderr"
        as_user = {} if user is None else {"user": user.uid, "group": user.gid,
                                           "extra_groups": []}
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, **as_user)
        self.pid = self.proc.pid

    @property
    def stdout(self) -> str:
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    @property
    def stderr(self) -> str:
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def running(self) -> bool:
        return self.proc.poll() is None

    def wait_exit(self, timeout: float = TIMEOUT) -> int:
        """The exit status (negative: the signal that ended it); fails the test on time-out."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program (pid {self.pid}) did not end in {timeout:.0f} s; "
                                 f"its error stream:\n{self.stderr[-3000:]}") from None

    def windows(self) -> list[int]:
        """Its visible top-level windows."""
        return x11.search(RUN.display, pid=self.pid)

    def wait_window(self, timeout: float = TIMEOUT) -> int:
        """Its first visible window, once there is one."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.windows()
            if found:
                return found[0]
            if not self.running():
                raise AssertionError(f"the program ended with status {self.proc.returncode} "
                                     f"before showing a window:\n{self.stderr[-3000:]}")
            if time.monotonic() > deadline:
                raise AssertionError(f"the program showed no window in {timeout:.0f} s")
            time.sleep(0.1)

    def kill(self) -> None:
        if self.running():
            self.proc.kill()
        self.proc.wait()


_XDG_OPEN = """#!{python} -I
# Stand-in for xdg-open: records its arguments, one JSON array a line.
import json, os, sys
fd = os.open({log!r}, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
os.write(fd, (json.dumps(sys.argv[1:]) + "\\n").encode())
os.close(fd)
sys.exit({status})
"""


def _system_python() -> str:
    """A Python the program's user may run: the one running the tests can live in a home
    folder that only its owner may enter."""
    return shutil.which("python3", path="/usr/bin:/bin") or sys.executable


class TestCase(unittest.TestCase):
    """A test with a fresh home folder, its own routes on the stand-in servers and a recording
    xdg-open; every process it starts is ended when it finishes, and a failure leaves a
    screenshot and the program's output in <build>/e2e-artifacts/<test>/.

    A class that sets window_manager = True runs its tests under a window manager (Openbox);
    the others have none."""

    window_manager = False
    # Limits of the test's session bus (session_bus.py), by name; the bus's defaults otherwise.
    bus_limits: dict = {}
    _wm = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.window_manager:
            cls._wm = x11.WindowManager(RUN.display, os.path.join(RUN.work, "openbox.log"))
            cls._wm.start(TIMEOUT)
            RUN.infrastructure.add(cls._wm.proc.pid)

    @classmethod
    def tearDownClass(cls):
        if cls._wm:
            cls._wm.stop()
            RUN.infrastructure.discard(cls._wm.proc.pid)
            cls._wm = None
        super().tearDownClass()

    def setUp(self):
        RUN.clear_tmp()
        RUN.server.reset()
        self.server = RUN.server
        self.display = RUN.display
        self.artifacts = os.path.join(CONFIG.build_dir, "e2e-artifacts", self.id())
        shutil.rmtree(self.artifacts, ignore_errors=True)
        # Short: unix socket paths inside it must stay within 107 bytes.
        self.workdir = tempfile.mkdtemp(prefix="t-")
        self.home = os.path.join(self.workdir, "home")
        self.desktop = os.path.join(self.home, "Desktop")
        for folder in (".config", ".local/share", ".cache", ".local/state", "Desktop"):
            os.makedirs(os.path.join(self.home, folder))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Desktop"\n')
        if RUN.user:
            RUN.user.set_home(self.home)
        self.bin = os.path.join(self.workdir, "bin")
        os.makedirs(self.bin)
        self.xdg_open_log = os.path.join(self.workdir, "xdg-open.log")
        self.programs: list[Program] = []
        self.helpers: list[subprocess.Popen] = []
        self.bus: session_bus.SessionBus | None = None
        self._probes = 0

    # --- launching ------------------------------------------------------------------------

    def environment(self, xdg_open: str = "record") -> dict:
        """The environment of a launch: a fresh, ordinary user (see program_user.py) with the
        test's own session bus (session_bus.py; started here if need be) and no
        XDG_RUNTIME_DIR. xdg_open is "record" (exits 0), "fail" (records, exits 1) or
        "missing" (PATH holds nothing else either)."""
        opener = os.path.join(self.bin, "xdg-open")
        if os.path.exists(opener):
            os.unlink(opener)
        if xdg_open in ("record", "fail"):
            with open(opener, "w") as f:
                f.write(_XDG_OPEN.format(python=_system_python(), log=self.xdg_open_log,
                                         status=0 if xdg_open == "record" else 1))
            os.chmod(opener, 0o755)
        elif xdg_open != "missing":
            raise ValueError(xdg_open)
        path = self.bin if xdg_open == "missing" else f"{self.bin}:/usr/local/bin:/usr/bin:/bin"
        name = RUN.user.name if RUN.user else "root"
        if self.bus is None:
            # Beside the test's folder, which a test may give to yet another user.
            self.bus = session_bus.SessionBus(tempfile.mkdtemp(prefix="bus-"), TIMEOUT, RUN.user,
                                              self.bus_limits)
        return {
            "HOME": self.home, "USER": name, "LOGNAME": name, "PATH": path,
            "DISPLAY": self.display, "LANG": "C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS": self.bus.address,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "NO_AT_BRIDGE": "1",  # no accessibility bus to wait for
            # nor for the web process to look for: the test bus has none (session_bus.py)
            "WEBKIT_A11Y_BUS_ADDRESS": "",
            **{name: ":".join(filter(None, (value, os.environ.get(name))))
               for name, value in SANITIZER_ENV.items()},
        }

    def launch(self, *args: str, env: dict | None = None, xdg_open: str = "record",
               cwd: str | None = None, program: str | None = None,
               as_root: bool = False) -> Program:
        """Starts the program (or another, given by path) with these arguments, as the test
        user, who is first given what the test made in its folder (home included). env adds
        to (a value of None removes from) the environment above. as_root keeps the test's own
        user and leaves the folder as it is: for a helper that switches users itself."""
        full_env = self.environment(xdg_open)
        for key, value in (env or {}).items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
        stem = os.path.join(self.workdir, f"program-{len(self.programs) + 1}")
        user = None if as_root else RUN.user
        if user:
            user.hand_over(self.workdir)
        launched = Program([program or CONFIG.program, *args], full_env, cwd or self.workdir, stem,
                           user)
        self.programs.append(launched)
        return launched

    def spawn(self, *argv: str, env: dict | None = None) -> subprocess.Popen:
        """Starts a helper process (an X client, say) that is ended with the test."""
        proc = subprocess.Popen(argv, env=dict(os.environ, DISPLAY=self.display, **(env or {})),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.helpers.append(proc)
        return proc

    # --- pages ----------------------------------------------------------------------------

    def serve(self, url: str, body, **kwargs) -> None:
        self.server.serve(url, body, **kwargs)

    def local_probe(self, script: str) -> str:
        """The address of the probe page in the program's local content, set to run this
        script (served by the studio stand-in) with report() and callOutcome() defined."""
        self._probes += 1
        source = f"{STUDIO}/__probe/{self._probes}.js"
        self.server.serve(source, REPORT_JS + "\n" + script, "text/javascript")
        return f"{LOCAL_ORIGIN}/probe.html#" + urllib.parse.quote(source, safe="")

    # --- waiting --------------------------------------------------------------------------

    def wait_report(self, name: str, timeout: float = TIMEOUT):
        """The value of the first report of that name, once it has come."""
        return self.server.wait_reports(name, 1, timeout)[0]

    def wait_reports(self, name: str, count: int, timeout: float = TIMEOUT) -> list:
        return self.server.wait_reports(name, count, timeout)

    def wait_until(self, condition, what: str, timeout: float = TIMEOUT, interval: float = 0.1):
        """Polls condition() until it gives a true value, and returns that value."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"waited {timeout:.0f} s in vain for {what}")
            time.sleep(interval)

    def opened(self) -> list[list[str]]:
        """The argument lists xdg-open was called with so far, in order."""
        try:
            with open(self.xdg_open_log, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_opened(self, count: int = 1, timeout: float = TIMEOUT) -> list[list[str]]:
        return self.wait_until(lambda: len(self.opened()) >= count and self.opened(),
                               f"{count} call(s) of xdg-open", timeout)

    # --- the screen -----------------------------------------------------------------------

    def screenshot(self, name: str = "screen") -> str:
        """Saves the whole screen into the test's artifacts folder; returns the file's path."""
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name + ".png")
        x11.screenshot(self.display, path)
        return path

    def wait_shows_dark_text(self, window: int, name: str = "window") -> str:
        """Waits until the window shows something dark on the screen (a page with dark text
        has been painted into it) and returns the picture's path."""
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name + ".png")
        self.wait_until(lambda: x11.screenshot(self.display, path, window)
                        and x11.darkest(path) < 0.3, f"{name} to show the page", interval=0.5)
        return path

    def request_close(self, window: int) -> None:
        """Asks the window to close, as a window manager's close button does."""
        x11.request_close(self.display, window)

    # --- the end of a test ----------------------------------------------------------------

    def tearDown(self):
        failed = self._failed()
        if failed:
            self._save_artifacts()
        self.end_processes()
        reports = self.sanitizer_reports()
        if reports and not failed:
            self._save_artifacts()
        shutil.rmtree(self.workdir, ignore_errors=True)
        if reports:
            self.fail("a sanitizer reported (whole streams in the artifacts):\n"
                      + "\n".join(reports))

    def sanitizer_reports(self) -> list[str]:
        """The sanitizer reports in the error streams of the test's launches: each launch's
        stream from its first report on (a few thousand characters)."""
        found = []
        for number, program in enumerate(self.programs, 1):
            try:
                stream = program.stderr
            except OSError:
                continue
            report = SANITIZER_REPORT.search(stream)
            if report:
                start = stream.rfind("\n", 0, report.start()) + 1
                found.append(f"launch {number} (pid {program.pid}):\n{stream[start:start + 4000]}")
        return found

    def _failed(self) -> bool:
        result = getattr(self._outcome, "result", None)
        problems = getattr(result, "failures", []) + getattr(result, "errors", [])
        return any(test is self or getattr(test, "test_case", None) is self
                   for test, _ in problems)

    def _save_artifacts(self):
        try:
            self.screenshot("failure")
            for program in self.programs:
                stem = os.path.basename(program.stdout_path)[:-len(".stdout")]
                for source in (program.stdout_path, program.stderr_path):
                    shutil.copy(source, self.artifacts)
                with open(os.path.join(self.artifacts, stem + ".status"), "w") as f:
                    f.write(f"{program.argv}\nexit status: {program.proc.poll()}\n")
            with open(os.path.join(self.artifacts, "requests.log"), "w") as f:
                for request in list(self.server.requests):
                    f.write(f"{request.time:.3f} {request.method} {request.url}\n")
            with open(os.path.join(self.artifacts, "reports.json"), "w") as f:
                json.dump([r.__dict__ for r in self.server.reports], f, indent=1, default=str)
            if os.path.exists(self.xdg_open_log):
                shutil.copy(self.xdg_open_log, self.artifacts)
            with open(os.path.join(self.artifacts, "processes.txt"), "w") as f:
                for row in sandbox.processes():
                    f.write(" ".join(map(str, row)) + "\n")
        except Exception as e:  # the test's own failure is what matters
            print(f"e2e: could not save all artifacts: {e}", file=sys.stderr)

    def end_processes(self):
        """Ends every process the test started so far (and what those left behind)."""
        for proc in [p.proc for p in self.programs] + self.helpers:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        if self.bus:
            self.bus.stop()
            self.bus = None
        # Whatever else the test left (the program's helper processes, detached children):
        # in this PID namespace it can only be ours.
        stray = sandbox.end_all_but(RUN.infrastructure, TIMEOUT)
        if stray:
            print(f"e2e: processes left over: {stray}", file=sys.stderr)

    def stray_processes(self) -> list[tuple]:
        """Processes of the run other than the stand-ins, the display and tracked helpers:
        (pid, parent pid, state, name)."""
        mine = RUN.infrastructure | {p.pid for p in self.helpers}
        if self.bus:
            mine.add(self.bus.proc.pid)
        sandbox.reap_orphans(keep=mine | {p.pid for p in self.programs})
        return [p for p in sandbox.processes() if p[0] not in mine]


def main():
    """Runs the tests of the calling file inside the test namespaces."""
    if not sandbox.inside():
        sandbox.reexec_inside()
    try:
        RUN.start()
        program = unittest.main(module="__main__", argv=[sys.argv[0], *_UNITTEST_ARGS],
                                exit=False)
        ok = program.result.wasSuccessful()
    finally:
        RUN.stop()
    sys.exit(0 if ok else 1)
