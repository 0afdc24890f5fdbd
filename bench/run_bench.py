#!/usr/bin/env python3
"""Whole-program benchmarks of Quillmarch Studio. Prints figures; asserts nothing.

Each figure is measured beside its yardstick in the same run, on the same display and the same
pages: the program's release build and WebKitGTK's MiniBrowser under Xvfb, inside the private
namespaces of the end-to-end tests (tests/e2e/sandbox.py) with the HTTPS stand-in of the studio
(tests/e2e/studio_server.py). scripts/bench.sh builds everything and runs this.
"""

import argparse
import glob
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

_HERE = os.path.dirname(os.path.abspath(__file__))
_REPO = os.path.dirname(_HERE)
sys.path.insert(0, os.path.join(_REPO, "tests", "e2e"))

import sandbox  # noqa: E402
import studio_server  # noqa: E402
import x11  # noqa: E402
import xwatch  # noqa: E402
import scene_figures  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
FIGURES = ["native", "startup", "second", "idle", "bridge", "export", "scene", "depth", "hidden",
           "window"]
TIMEOUT = 180.0
# The export rate of the bridge that carried byte arrays as base64 text in a script message
# (bench/README.md): the request body that replaced it must at least double it.
EXPORT_BEFORE_MB_S = 47
PIECE = 262144


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(_REPO, "build-bench"))
    parser.add_argument("--studio-origin", default="https://studio.quillmarch.com")
    parser.add_argument("--runs", type=int, default=5, help="runs of each figure (default 5)")
    parser.add_argument("--only", default=",".join(FIGURES),
                        help="comma-separated figures: " + ",".join(FIGURES))
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--native-json", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    args.build_dir = os.path.abspath(args.build_dir)
    args.only = [f for f in args.only.split(",") if f]
    unknown = set(args.only) - set(FIGURES)
    if unknown:
        parser.error("unknown figures: " + ", ".join(sorted(unknown)))
    args.program = os.path.join(args.build_dir, "app", "quillmarch-studio")
    args.cert = os.path.join(args.build_dir, "testcert", "studio.pem")
    args.tools = os.path.join(args.build_dir, "bench")
    return args


# --- statistics and the table --------------------------------------------------------------

def quartiles(values):
    values = sorted(values)
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


class Figure:
    """One printed line: our median and spread beside the yardstick's, their ratio, the
    target and whether it holds."""

    def __init__(self, name, unit, ours, yardstick=None, yardstick_name="", target="",
                 holds=None, note="", digits=1):
        self.name, self.unit, self.ours, self.yardstick = name, unit, list(ours), yardstick
        self.yardstick_name, self.target, self.note, self.digits = yardstick_name, target, note, digits
        self.median = statistics.median(self.ours) if self.ours else float("nan")
        self.spread = quartiles(self.ours) if self.ours else (float("nan"),) * 2
        self.yard_median = statistics.median(yardstick) if yardstick else None
        self.ratio = None
        if self.yard_median:
            self.ratio = self.median / self.yard_median
        elif self.yard_median == 0:
            self.ratio = float("inf") if self.median else 1.0
        self.holds = holds(self) if holds and self.ours else None

    def text(self):
        d = self.digits
        lines = [f"{self.name}",
                 f"    ours       {self.median:.{d}f} {self.unit}  (p25-p75 {self.spread[0]:.{d}f}-"
                 f"{self.spread[1]:.{d}f}, n={len(self.ours)})"]
        if self.yardstick:
            lo, hi = quartiles(self.yardstick)
            lines.append(f"    yardstick  {self.yard_median:.{d}f} {self.unit}  (p25-p75 {lo:.{d}f}-"
                         f"{hi:.{d}f}, n={len(self.yardstick)})  {self.yardstick_name}")
            lines.append(f"    ratio      {self.ratio:.2f}")
        if self.target:
            verdict = {True: "holds", False: "MISSED", None: "-"}[self.holds]
            lines.append(f"    target     {self.target}: {verdict}")
        if self.note:
            lines.append(f"    note       {self.note}")
        return "\n".join(lines)

    def as_dict(self):
        return {"name": self.name, "unit": self.unit, "median": self.median,
                "p25": self.spread[0], "p75": self.spread[1], "values": self.ours,
                "yardstick": self.yardstick_name, "yardstick_median": self.yard_median,
                "yardstick_values": self.yardstick, "ratio": self.ratio, "target": self.target,
                "holds": self.holds, "note": self.note}


# --- processes -----------------------------------------------------------------------------

def status_fields(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status", encoding="utf-8", errors="replace") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
    except OSError:
        pass
    return fields


def kib(value):
    return int(value.split()[0]) if value else 0


def thread_counters(pid):
    """{tid: (name, voluntary switches, involuntary switches, CPU ticks)} of one process."""
    found = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        tid = int(os.path.basename(task))
        try:
            with open(task + "/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        rest = stat[stat.rindex(")") + 2:].split()
        ticks = int(rest[11]) + int(rest[12])  # utime + stime
        fields = status_fields(f"{pid}/task/{tid}")
        found[tid] = (name, int(fields.get("voluntary_ctxt_switches", 0)),
                      int(fields.get("nonvoluntary_ctxt_switches", 0)), ticks)
    return found


# --- the world -----------------------------------------------------------------------------

class World:
    """Xvfb, the stand-in servers and a work folder on the build's file system."""

    def __init__(self, args):
        self.args = args
        origin = args.studio_origin.rstrip("/")
        self.studio = origin
        self.studio_page = origin + "/my-studio/"
        host = urllib.parse.urlsplit(origin).hostname
        self.sandbox = sandbox.Sandbox([host], keep_tmp_for=[args.build_dir, _REPO])
        self.sandbox.set_up()
        # On the build's disk, not on the private /tmp: export writes go to a real file system.
        self.work = tempfile.mkdtemp(prefix="bench-work-", dir=args.build_dir)
        self.xvfb = x11.Xvfb(os.path.join(self.work, "xvfb.log"))
        self.display = self.xvfb.start(TIMEOUT)
        key = os.path.join(os.path.dirname(args.cert), "studio.key")
        self.server = studio_server.StudioServer(args.cert, key, listeners=(("https", 443),))
        self.server.start()
        self.infrastructure = {self.xvfb.proc.pid}
        self.homes = 0

    def stop(self):
        self.end_processes()
        self.server.stop()
        self.xvfb.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def fresh_home(self):
        self.homes += 1
        home = os.path.join(self.work, f"home-{self.homes}")
        for folder in (".config", ".local/share", ".cache", ".local/state", "Desktop"):
            os.makedirs(os.path.join(home, folder))
        with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Desktop"\n')
        return home

    def environment(self, home):
        return {
            "HOME": home, "USER": "root", "LOGNAME": "root", "PATH": "/usr/local/bin:/usr/bin:/bin",
            "DISPLAY": self.display, "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local/state"),
            "NO_AT_BRIDGE": "1",
        }

    def serve_page(self, path, script_files, headers=None, settings=None, libraries=(), style=""):
        """The page at `path` on the studio: the files of bench/pages/ as its scripts, after
        window.BENCH = settings and the script files at the `libraries` addresses."""
        scripts = [f"window.BENCH = {json.dumps(settings or {})};"]
        for name in ["common.js", *script_files]:
            with open(os.path.join(_HERE, "pages", name), encoding="utf-8") as f:
                scripts.append(f.read())
        body = ("<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Studio</title>"
                + (f"<style>{style}</style>" if style else "") + "</head>\n"
                "<body><h1>Quillmarch Studio</h1><p>Benchmark page.</p>\n"
                + "".join(f"<script src=\"{src}\"></script>\n" for src in libraries)
                + "".join(f"<script>\n{s}\n</script>\n" for s in scripts) + "</body></html>\n")
        self.server.serve(self.studio + path, body, headers=headers or {})

    def others(self):
        """Every process of the run but this one and the infrastructure."""
        return [p for p in sandbox.processes() if p[0] not in self.infrastructure]

    def end_processes(self):
        stray = sandbox.end_all_but(self.infrastructure, TIMEOUT)
        if stray:
            raise RuntimeError(f"processes left over: {stray}")


class Launch:
    """One program in the world, started through launch_timer so that the moment of exec is
    known on the wall clock."""

    def __init__(self, world, program, args=(), home=None):
        self.world = world
        self.home = home or world.fresh_home()
        self.env = world.environment(self.home)
        self.stamp_path = os.path.join(self.home, "exec-stamp")
        self.log = open(os.path.join(self.home, "output.log"), "wb")
        argv = [os.path.join(world.args.tools, "launch_timer"), "stamp", self.stamp_path, "--",
                program, *args]
        self.proc = subprocess.Popen(argv, env=self.env, cwd=self.home, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log)
        self.pid = self.proc.pid

    def exec_ms(self):
        with open(self.stamp_path, encoding="ascii") as f:
            return int(f.read()) / 1e6

    def wait_window(self):
        deadline = time.monotonic() + TIMEOUT
        while True:
            found = x11.search(self.world.display, pid=self.pid)
            if found:
                return found[0]
            if self.proc.poll() is not None:
                raise RuntimeError(f"{self.proc.args[4]} ended with {self.proc.returncode}: "
                                   f"{self.output()[-2000:]}")
            if time.monotonic() > deadline:
                raise RuntimeError("no window in time")
            time.sleep(0.05)

    def output(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def memory(self):
        """Peak resident memory (VmHWM) in MiB: of the launched process, and of every process
        of the run besides the display (the program's web and network processes, sandbox
        helpers included)."""
        ui = kib(status_fields(self.pid).get("VmHWM")) / 1024
        total = sum(kib(status_fields(pid).get("VmHWM")) for pid, _, state, _ in
                    self.world.others() if state != "Z") / 1024
        return ui, total

    def close(self):
        for window in x11.search(self.world.display, pid=self.pid):
            x11.request_close(self.world.display, window)
        try:
            status = self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            status = self.proc.wait()
        self.log.close()
        self.world.end_processes()
        return status


def wait_report(world, name, count=1):
    values = world.server.wait_reports(name, count, TIMEOUT)
    return values[count - 1]


# --- figures -------------------------------------------------------------------------------

def startup_and_memory(world, runs):
    """exec to the load event of the studio page, then the peak memory two seconds later. Our
    web process runs in WebKit's sandbox; MiniBrowser's does only when asked, so it is measured
    both ways."""
    contenders = {
        "ours": (world.args.program, ()),
        "minibrowser": (MINIBROWSER, ("--ignore-tls-errors", world.studio_page)),
        "sandboxed": (MINIBROWSER, ("--enable-sandbox", "--ignore-tls-errors", world.studio_page)),
    }
    results = {name: {"load": [], "ui": [], "total": [], "navigation": [], "response": []}
               for name in contenders}
    for run in range(runs + 1):  # the first round warms the disk cache and is not counted
        for name, (program, program_args) in contenders.items():
            world.server.reset()
            world.serve_page("/my-studio/", ["startup.js"])
            launch = Launch(world, program, program_args)
            loaded = wait_report(world, "loaded")
            launch.wait_window()
            time.sleep(2.0)
            ui, total = launch.memory()
            status = launch.close()
            if run == 0:
                continue
            results[name]["load"].append(loaded["now"] - launch.exec_ms())
            results[name]["navigation"].append(loaded["timeOrigin"] - launch.exec_ms())
            if loaded.get("responseEnd") is not None:
                results[name]["response"].append(loaded["responseEnd"] - loaded["timeOrigin"])
            results[name]["ui"].append(ui)
            results[name]["total"].append(total)
            if status != 0:
                print(f"warning: {name} ended with status {status}", file=sys.stderr)
    def median_of(values):
        return f"{statistics.median(values):.0f} ms" if values else "-"

    ours, mb, boxed = results["ours"], results["minibrowser"], results["sandboxed"]
    figures = []
    for yard, what in ((mb, "MiniBrowser"), (boxed, "MiniBrowser --enable-sandbox")):
        parts = (f"exec to the navigation's start {median_of(ours['navigation'])}, then to the "
                 f"page's response {median_of(ours['response'])}; {what}: "
                 f"{median_of(yard['navigation'])}, {median_of(yard['response'])}")
        figures += [
            Figure(f"exec to the studio page's load event; yardstick {what}", "ms", ours["load"],
                   yard["load"], what + ", same page", "ratio <= 0.65",
                   lambda f: f.ratio <= 0.65, parts, digits=0),
            Figure(f"peak resident memory, UI process; yardstick {what}", "MiB", ours["ui"],
                   yard["ui"], what + ", its UI process", "ratio <= 0.9",
                   lambda f: f.ratio <= 0.9),
            Figure(f"peak resident memory, all processes (sum of each one's peak); yardstick {what}",
                   "MiB", ours["total"], yard["total"], what + ", all its processes",
                   "ratio <= 0.9", lambda f: f.ratio <= 0.9),
        ]
    return figures


def second_launch(world, runs):
    world.server.reset()
    world.serve_page("/my-studio/", ["startup.js"])
    first = Launch(world, world.args.program)
    wait_report(world, "loaded")
    first.wait_window()
    timer = os.path.join(world.args.tools, "launch_timer")
    trivial = os.path.join(world.args.tools, "trivial_program")
    took = {"ours": [], "trivial": []}
    failures = []
    for _ in range(runs * 4):
        for name, program in (("ours", world.args.program), ("trivial", trivial)):
            out = subprocess.run([timer, "runs", "1", "--", program], env=first.env,
                                 cwd=first.home, capture_output=True, text=True, timeout=TIMEOUT)
            micros, code = (int(x) for x in out.stdout.split())
            took[name].append(micros / 1000)
            if code != 0:
                failures.append(f"{name} exit {code}")
    still_running = first.proc.poll() is None
    first.close()
    note = "the first instance kept running" if still_running else "the first instance ENDED"
    if failures:
        note += "; failures: " + ", ".join(sorted(set(failures)))
    return [Figure("second launch, exec to exit 0 while the first runs", "ms", took["ours"],
                   took["trivial"], "a C++ program that only starts and exits",
                   "median <= 25 ms", lambda f: f.median <= 25 and not failures, note, digits=2)]


def idle(world, runs):
    """Context switches and CPU time of every thread while the window sits on the loaded
    studio page for ten seconds."""
    contenders = {"ours": (world.args.program, ()),
                  "minibrowser": (MINIBROWSER, ("--ignore-tls-errors", world.studio_page))}
    per_run = {name: [] for name in contenders}
    for _ in range(runs):
        for name, (program, program_args) in contenders.items():
            world.server.reset()
            world.serve_page("/my-studio/", ["startup.js"])
            launch = Launch(world, program, program_args)
            wait_report(world, "loaded")
            launch.wait_window()
            time.sleep(3.0)
            pids = {pid: pname for pid, _, state, pname in world.others() if state != "Z"}
            before = {pid: thread_counters(pid) for pid in pids}
            time.sleep(10.0)
            after = {pid: thread_counters(pid) for pid in pids}
            launch.close()
            rows = []
            for pid, threads in after.items():
                for tid, (tname, vol, invol, ticks) in threads.items():
                    if tid not in before[pid]:
                        rows.append((pids[pid], pid == launch.pid, tid == pid, tname, vol, invol, ticks, True))
                        continue
                    _, vol0, invol0, ticks0 = before[pid][tid]
                    rows.append((pids[pid], pid == launch.pid, tid == pid, tname,
                                 vol - vol0, invol - invol0, ticks - ticks0, False))
            per_run[name].append(rows)

    hz = os.sysconf("SC_CLK_TCK")

    def summary(rows):
        main = [r for r in rows if r[1] and r[2]]
        ui_threads = [r for r in rows if r[1]]
        # Threads the shell itself starts: the command runner's pool (GLib names them "pool-*").
        own = [r for r in ui_threads if r[3].startswith("pool")]
        return {
            "main": sum(r[4] + r[5] for r in main),
            "own_threads": sum(r[4] + r[5] for r in own),
            "ui": sum(r[4] + r[5] for r in ui_threads),
            "all": sum(r[4] + r[5] for r in rows),
            "cpu_ms": sum(r[6] for r in rows) * 1000 / hz,
            "detail": sorted(((r[0], r[3] + (" (main thread)" if r[2] else ""), r[4] + r[5])
                              for r in rows if r[4] + r[5] > 0), key=lambda x: -x[2]),
        }

    ours = [summary(rows) for rows in per_run["ours"]]
    mb = [summary(rows) for rows in per_run["minibrowser"]]
    detail = "; ".join(f"{p}/{t}: {n}" for p, t, n in ours[-1]["detail"][:8]) or "none"
    return [
        Figure("idle 10 s: wake-ups of the UI process's main thread", "switches",
               [s["main"] for s in ours], [s["main"] for s in mb], "MiniBrowser's main thread",
               "none of our own (not above the yardstick's)",
               lambda f: f.median <= (f.yard_median or 0), digits=0),
        Figure("idle 10 s: wake-ups of the shell's own threads (command runner)", "switches",
               [s["own_threads"] for s in ours], None, "", "0", lambda f: f.median == 0, digits=0),
        Figure("idle 10 s: wake-ups of all threads of all processes", "switches",
               [s["all"] for s in ours], [s["all"] for s in mb], "MiniBrowser's processes",
               note="last run, busiest threads: " + detail, digits=0),
        Figure("idle 10 s: CPU time of all processes", "ms", [s["cpu_ms"] for s in ours],
               [s["cpu_ms"] for s in mb], "MiniBrowser's processes", digits=0),
    ]


ISOLATION = {"Cross-Origin-Opener-Policy": "same-origin",
             "Cross-Origin-Embedder-Policy": "require-corp"}


def bridge(world, runs, native_ms):
    floor, trips = [], []
    for _ in range(runs):
        world.server.reset()
        world.serve_page("/my-studio/", ["bridge.js"], ISOLATION, {"calls": 40})
        launch = Launch(world, world.args.program)
        result = wait_report(world, "bridge")
        launch.close()
        if "error" in result:
            raise RuntimeError("bridge page: " + result["error"])
        if not result["isolated"]:
            print("warning: the bridge page is not cross-origin isolated: times are coarse",
                  file=sys.stderr)
        floor += result["floor"]
        trips += result["trips"]
    median_floor = statistics.median(floor)
    note = ""
    if native_ms is not None:
        transfer = statistics.median(trips) - native_ms
        note = (f"of the round trip, native decode and write (Google Benchmark) {native_ms:.2f} ms, "
                f"page and transfer {transfer:.2f} ms")
    return [Figure("round trip of one write_report_piece of 262,144 bytes, in the page", "ms",
                   trips, floor, "the page's JSON.stringify of the same arguments",
                   "<= 0.8 x floor", lambda f: f.median <= 0.8 * median_floor, note, digits=2)]


def expected_digest(total):
    pieces = [bytes((i * 131 + k * 7) & 255 for i in range(PIECE)) for k in range(8)]
    digest = hashlib.sha256()
    for k in range(total // PIECE):
        digest.update(pieces[k % 8])
    return digest.hexdigest()


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def export(world, runs):
    total = 64 * 1024 * 1024
    want = expected_digest(total)
    launch_home = world.fresh_home()
    desktop = os.path.join(launch_home, "Desktop")
    yard_seconds = []
    problems = []

    def check_and_clear():
        for path in glob.glob(os.path.join(desktop, "Quillmarch Studio", "*", "report.bin")):
            if file_digest(path) != want:
                problems.append("an exported file differs from the page's bytes")
            shutil.rmtree(os.path.dirname(path))

    def step(request):
        # Between two exports: check the last one, then the yardstick on the same disk.
        check_and_clear()
        what = urllib.parse.unquote(urllib.parse.urlsplit(request.url).query)
        if what != "done":
            target = os.path.join(desktop, "yardstick.bin")
            out = subprocess.run([os.path.join(world.args.tools, "write_pieces"), target, str(total),
                                  str(PIECE)], capture_output=True, text=True, timeout=TIMEOUT)
            if out.returncode == 0:
                yard_seconds.append(float(out.stdout))
            else:
                problems.append("write_pieces: " + out.stderr.strip())
            if os.path.exists(target):
                if file_digest(target) != want:
                    problems.append("the yardstick's file differs from the page's bytes")
                os.unlink(target)
        return studio_server.Response("ok", content_type="text/plain")

    world.server.reset()
    world.serve_page("/my-studio/", ["export.js"], ISOLATION, {"runs": runs, "bytes": total})
    world.server.handle(world.studio + "/bench/step", step)
    launch = Launch(world, world.args.program, home=launch_home)
    reports = world.server.wait_reports("export", runs, TIMEOUT * 4)
    errors = [r["error"] for r in reports if "error" in r]
    world.server.wait_for(lambda: any("done" in r.url for r in world.server.requests), TIMEOUT,
                          "the last step")
    launch.close()
    if errors:
        raise RuntimeError("export page: " + errors[0])
    mb = total / 1e6
    ours = [mb / r["seconds"] for r in reports]
    yard = [mb / s for s in yard_seconds]
    per_call = statistics.median(r["callMedian"] for r in reports)
    checked = "; ".join(sorted(set(problems))) or "every exported file matched the page's bytes"
    return [Figure("export of 64 MiB in 256 KiB pieces, page to disk", "MB/s", ours, yard,
                   "write(2) of the same bytes in 256 KiB pieces",
                   f"every file exact and >= {2 * EXPORT_BEFORE_MB_S} MB/s",
                   lambda f: not problems and f.median >= 2 * EXPORT_BEFORE_MB_S, f"{checked}; median round trip of a piece {per_call:.2f} ms",
                   digits=0)]


def native(args, runs):
    """Google Benchmark of one full piece; run outside the namespaces, before them."""
    out = subprocess.run([os.path.join(args.tools, "export_piece_bench"),
                          f"--benchmark_repetitions={runs}", "--benchmark_format=json",
                          "--benchmark_enable_random_interleaving=true"],
                         capture_output=True, text=True, check=True, timeout=1800)
    data = json.loads(out.stdout)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration":
            times.setdefault(b["run_name"], []).append(b["real_time"])
    return {"context": data["context"], "times": times}


def native_figures(data):
    def find(benchmark):
        for name, values in data["times"].items():
            if name.split("/")[0] == benchmark:
                return values
        return []
    memcpy = find("MemcpyFullPiece")
    return [
        Figure("native work for one full piece: decode and write, as the bridge carries it",
               "ms", find("DecodeAndWriteFullPiece"), memcpy, "memcpy of the same bytes",
               "median <= 1 ms", lambda f: f.median <= 1.0, digits=3),
        Figure("native work for one full piece: decode and write, bytes as a JSON array", "ms",
               find("DecodeAndWriteFullPieceAsJson"), memcpy, "memcpy of the same bytes",
               digits=3),
        Figure("native work for one full piece: write only", "ms", find("WriteFullPiece"),
               memcpy, "memcpy of the same bytes", digits=3),
    ]


# --- the run -------------------------------------------------------------------------------

def machine_note():
    load = os.getloadavg()
    with open("/proc/meminfo") as f:
        mem = int(f.readline().split()[1]) / 1024 / 1024
    return (f"{time.strftime('%Y-%m-%d %H:%M %Z')}, {os.cpu_count()} cores, {mem:.0f} GiB, "
            f"load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")


def main():
    args = parse_args(sys.argv[1:])
    for path, what in ((args.program, "program"), (args.cert, "test certificate"),
                       (os.path.join(args.tools, "launch_timer"), "benchmark tools")):
        if not os.path.exists(path):
            raise SystemExit(f"bench: no {what} at {path} (run scripts/bench.sh)")

    if not sandbox.inside():
        argv = list(sys.argv)
        if "native" in args.only:
            print("native: Google Benchmark ...", file=sys.stderr, flush=True)
            path = os.path.join(args.build_dir, "bench-native.json")
            with open(path, "w") as f:
                json.dump(native(args, args.runs), f)
            argv += ["--native-json", path]
        sys.argv = argv
        sandbox.reexec_inside()

    started = machine_note()
    figures = []
    native_ms = None
    if args.native_json:
        with open(args.native_json) as f:
            data = json.load(f)
        figures += native_figures(data)
        native_ms = figures[0].median
    world = World(args)
    try:
        for name in args.only:
            print(f"{name} ...", file=sys.stderr, flush=True)
            if name == "startup":
                figures += startup_and_memory(world, args.runs)
            elif name == "second":
                figures += second_launch(world, args.runs)
            elif name == "idle":
                figures += idle(world, min(args.runs, 3))
            elif name == "bridge":
                figures += bridge(world, args.runs, native_ms)
            elif name == "export":
                figures += export(world, args.runs)
            elif name == "scene":
                figures += scene_figures.scene(world, args.runs)
            elif name == "depth":
                figures += scene_figures.depth(world, min(args.runs, 3))
            elif name == "hidden":
                figures += scene_figures.hidden(world, min(args.runs, 3))
            elif name == "window":
                figures += scene_figures.window(world, args.runs)
    finally:
        world.stop()

    print(f"\nQuillmarch Studio benchmarks: started {started}; "
          f"finished with load average {' '.join(f'{x:.2f}' for x in os.getloadavg())}\n")
    for figure in figures:
        print(figure.text())
        print()
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"started": started, "figures": [x.as_dict() for x in figures]}, f, indent=1)


if __name__ == "__main__":
    main()
