"""The figures of the 3D office, each beside MiniBrowser in the same run, in turns: frames per
second of a lit, shadow-casting WebGL scene with both windows at one size, and the CPU time and
memory of all processes meanwhile; the same while the window is minimised or covered, with
what the page sees of it; exec to the window's first map and to its first paint of the page."""

import os
import subprocess
import threading
import time

import run_bench as rb
import turned_square
import x11
import xwatch

SIZE = (1440, 900)
SCENE_SECONDS = 10
HIDDEN_SECONDS = 10
THREE = os.path.join(rb._HERE, "vendor", "three", "three.min.js")
# The page's own background in the window figure: what its first paint shows.
PAGE_COLOUR = 0x123456
PROBE = (200, 300)  # inside the web view in both windows, below the page's text


def contenders(world):
    return {"ours": (world.args.program, ()),
            "minibrowser": (rb.MINIBROWSER, (f"--geometry={SIZE[0]}x{SIZE[1]}",
                                             "--ignore-tls-errors", world.studio_page))}


def with_bare(world):
    """The contenders and a bare web view (bench/tools/bare_web_view.cpp): the engine's floor."""
    found = contenders(world)
    found["bare"] = (os.path.join(world.args.tools, "bare_web_view"), (world.studio_page,))
    return found


def process_ticks(world):
    """{pid: (name, utime + stime)} of every process of the run, threads that ended included."""
    found = {}
    for pid, _, state, name in world.others():
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
                rest = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        found[pid] = (name, int(rest[11]) + int(rest[12]))
    return found


def display_counters(world):
    """(CPU time in clock ticks, minor page faults) of the display server, which the figures of
    all processes leave out: where the frames of a window painted through software go. The faults
    tell a server that takes fresh memory for every frame (about 2,500 a frame at 1440x900) from
    one that reuses its own."""
    with open(f"/proc/{world.xvfb.proc.pid}/stat", encoding="utf-8") as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12]), int(rest[7])


def cpu_ms(before, after):
    hz = os.sysconf("SC_CLK_TCK")
    return sum(ticks - before.get(pid, (None, 0))[1] for pid, (_, ticks) in after.items()) * 1000 / hz


def memory_mib(world):
    """(sum of VmHWM, sum of VmRSS) of every process of the run, in MiB."""
    peak = rss = 0
    for pid, _, state, _ in world.others():
        if state == "Z":
            continue
        fields = rb.status_fields(pid)
        peak += rb.kib(fields.get("VmHWM"))
        rss += rb.kib(fields.get("VmRSS"))
    return peak / 1024, rss / 1024


def serve_scene(world, settings):
    world.server.reset()
    with open(THREE, "rb") as f:
        world.server.serve(world.studio + "/bench/three.min.js", f.read(),
                           content_type="text/javascript")
    world.serve_page("/my-studio/", ["scene.js"], settings=settings,
                     libraries=["/bench/three.min.js"])
    asked, ready = threading.Event(), threading.Event()

    def step(request):
        asked.set()
        ready.wait(rb.TIMEOUT)
        return rb.studio_server.Response("ok", content_type="text/plain")

    world.server.handle(world.studio + "/bench/step", step)
    return asked, ready


def shots_folder(world):
    """Where the screenshots of the figures stay: the build folder's bench-shots/."""
    shots = os.path.join(world.args.build_dir, "bench-shots")
    os.makedirs(shots, exist_ok=True)
    return shots


def size_window(world, window):
    """Both windows at one size, before the scene starts counting."""
    x11.resize(world.display, window, *SIZE)
    deadline = time.monotonic() + rb.TIMEOUT
    while True:
        g = x11.geometry(world.display, window)
        if (g["width"], g["height"]) == SIZE:
            return
        if time.monotonic() > deadline:
            raise RuntimeError(f"window stayed at {g['width']}x{g['height']}")
        time.sleep(0.05)


def scene(world, runs):
    results = {name: {"fps": [], "cpu": [], "display": [], "faults": [], "peak": [],
                     "rss": []}
               for name in with_bare(world)}
    for run in range(runs):
        for name, (program, program_args) in with_bare(world).items():
            asked, ready = serve_scene(world, {"seconds": SCENE_SECONDS})
            launch = rb.Launch(world, program, program_args)
            window = launch.wait_window()
            size_window(world, window)
            if not asked.wait(rb.TIMEOUT):
                raise RuntimeError(f"{name}: the scene never loaded")
            time.sleep(1.0)  # shaders compiled, the first frames out of the way
            before, (display_before, faults_before) = process_ticks(world), display_counters(world)
            ready.set()
            report = rb.wait_report(world, "scene")
            after, (display_after, faults_after) = process_ticks(world), display_counters(world)
            peak, rss = memory_mib(world)
            if run == 0:  # what each window drew, to be looked at
                x11.screenshot(world.display, os.path.join(shots_folder(world), f"scene-{name}.png"),
                               window)
            launch.close()
            if (report["width"], report["visibility"]) != (SIZE[0], "visible"):
                print(f"warning: {name}: the page was {report['width']} wide, "
                      f"{report['visibility']}", file=rb.sys.stderr)
            results[name]["fps"].append(report["fps"])
            results[name]["cpu"].append(cpu_ms(before, after) * HIDDEN_SECONDS / report["seconds"])
            results[name]["display"].append((display_after - display_before) * 1000
                                            / os.sysconf("SC_CLK_TCK") * HIDDEN_SECONDS
                                            / report["seconds"])
            results[name]["faults"].append((faults_after - faults_before)
                                           / max(1, report["frames"]))
            results[name]["peak"].append(peak)
            results[name]["rss"].append(rss)
    ours, mb, bare = results["ours"], results["minibrowser"], results["bare"]
    size = f"{SIZE[0]}x{SIZE[1]}"
    frame_cpu = {name: [c / (f * HIDDEN_SECONDS) for c, f in zip(r["cpu"], r["fps"]) if f]
                 for name, r in results.items()}
    return [
        rb.Figure(f"WebGL scene (three.js, 200 boxes, 2 lights, shadows of one, 1280x720 canvas), "
                  f"frames per second over {SCENE_SECONDS} s, windows {size}", "fps",
                  ours["fps"], mb["fps"], "MiniBrowser, same page and window size",
                  "ratio >= 1.0", lambda f: f.ratio >= 1.0),
        rb.Figure("the same scene: a bare web view (one window, one web view, the engine's "
                  "defaults) beside MiniBrowser", "fps", bare["fps"], mb["fps"],
                  "MiniBrowser, same page and window size"),
        rb.Figure("the same scene: CPU time of all processes per frame", "ms",
                  frame_cpu["ours"], frame_cpu["minibrowser"], "MiniBrowser's processes",
                  note="a bare web view: " + ", ".join(f"{v:.0f}" for v in frame_cpu["bare"])
                  + " ms", digits=0),
        rb.Figure(f"CPU time of all processes over {HIDDEN_SECONDS} s while the scene is shown",
                  "ms", ours["cpu"], mb["cpu"], "MiniBrowser's processes", digits=0),
        rb.Figure(f"the display server's CPU time over {HIDDEN_SECONDS} s while the scene is "
                  "shown", "ms", ours["display"], mb["display"], "with MiniBrowser's window",
                  note="a bare web view: " + ", ".join(f"{v:.0f}" for v in bare["display"])
                  + " ms", digits=0),
        rb.Figure("the display server's minor page faults per frame while the scene is shown",
                  "", ours["faults"], mb["faults"], "with MiniBrowser's window",
                  note="a bare web view: " + ", ".join(f"{v:.0f}" for v in bare["faults"])
                  + "; each launch of ours: " + ", ".join(f"{v:.0f}" for v in ours["faults"]),
                  digits=0),
        rb.Figure(f"memory of all processes, scene shown, windows {size}: sum of each one's peak",
                  "MiB", ours["peak"], mb["peak"], "MiniBrowser's processes", "ratio <= 1.0",
                  lambda f: f.ratio <= 1.0),
        rb.Figure(f"memory of all processes, scene shown, windows {size}: resident at the end",
                  "MiB", ours["rss"], mb["rss"], "MiniBrowser's processes"),
    ]


def depth(world, runs):
    """Whether CSS 3D keeps its depth: a square turned 60 degrees about its vertical axis under
    a perspective, in each window at one size; the ratio of its near edge to its far one in a
    screenshot (1.0: drawn flat). The screenshots are kept in the build folder."""
    shots = shots_folder(world)
    results = {name: [] for name in contenders(world)}
    for run in range(runs):
        for name, (program, program_args) in contenders(world).items():
            world.server.reset()
            world.server.serve(world.studio_page, "<!doctype html><html><head><meta charset="
                               f"\"utf-8\">{turned_square.STYLE}</head><body>"
                               f"{turned_square.BODY}</body></html>")
            launch = rb.Launch(world, program, program_args)
            window = launch.wait_window()
            size_window(world, window)
            path = os.path.join(shots, f"turned-square-{name}-{run + 1}.png")
            deadline = time.monotonic() + rb.TIMEOUT
            while True:
                time.sleep(0.5)
                found = x11.screenshot(world.display, path, window) and turned_square.edges(path)
                if found or time.monotonic() > deadline:
                    break
            launch.close()
            left, right = found or (0, 1)
            results[name].append(max(left, right) / max(1, min(left, right)))
    return [rb.Figure(f"CSS 3D: near edge / far edge of a square turned 60 degrees (1.0: flat), "
                      f"windows {SIZE[0]}x{SIZE[1]}", "", results["ours"], results["minibrowser"],
                      "MiniBrowser, same page", "ratio >= 0.95", lambda f: f.ratio >= 0.95,
                      note=f"screenshots in {shots}", digits=2)]


def hide_by_minimising(world, window):
    x11.minimise(world.display, window)
    return lambda: x11.restore(world.display, window)


def hide_by_covering(world, window):
    cover = subprocess.Popen(["xmessage", "-geometry",
                              f"{x11.SCREEN_WIDTH}x{x11.SCREEN_HEIGHT}+0+0", "a window on top"],
                             env=dict(os.environ, DISPLAY=world.display),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def uncover():
        cover.terminate()
        cover.wait(rb.TIMEOUT)
    return uncover


def wait_visibility(world, state, timeout=5.0):
    """The page's report of the visibility change to `state`, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for value in world.server.report_values("visibility"):
            if value["state"] == state:
                return value
        time.sleep(0.05)
    return None


def hidden(world, runs):
    """CPU time of all processes and wake-ups of the UI process's main thread over ten seconds
    while the window is minimised (under Openbox) or covered by another window."""
    wm = x11.WindowManager(world.display, os.path.join(world.work, "openbox.log"))
    wm.start(rb.TIMEOUT)
    world.infrastructure.add(wm.proc.pid)
    ways = {"minimised": hide_by_minimising, "covered": hide_by_covering}
    results = {(way, name): {"cpu": [], "main": [], "seen": [], "frames": []}
               for way in ways for name in contenders(world)}
    try:
        for _ in range(runs):
            for way, hide in ways.items():
                for name, (program, program_args) in contenders(world).items():
                    _, ready = serve_scene(world, {"seconds": 2})
                    ready.set()
                    launch = rb.Launch(world, program, program_args)
                    window = launch.wait_window()
                    rb.wait_report(world, "scene")
                    show = hide(world, window)
                    seen = wait_visibility(world, "hidden")
                    time.sleep(1.0)
                    pids = {pid for pid, _, state, _ in world.others() if state != "Z"}
                    before, main_before = process_ticks(world), rb.thread_counters(launch.pid)
                    time.sleep(HIDDEN_SECONDS)
                    after, main_after = process_ticks(world), rb.thread_counters(launch.pid)
                    show()
                    shown = wait_visibility(world, "visible")
                    launch.close()
                    r = results[(way, name)]
                    r["cpu"].append(cpu_ms({p: before[p] for p in before if p in pids}, after))
                    m0, m1 = main_before.get(launch.pid), main_after.get(launch.pid)
                    r["main"].append((m1[1] + m1[2]) - (m0[1] + m0[2]) if m0 and m1 else 0)
                    r["seen"].append(1 if seen else 0)
                    r["frames"].append(shown["framesBefore"] if seen and shown else -1)
    finally:
        wm.stop()
        world.infrastructure.discard(wm.proc.pid)
    figures = []
    for way in ways:
        ours, mb = results[(way, "ours")], results[(way, "minibrowser")]
        note = (f"the page saw 'hidden' in {sum(ours['seen'])} of {len(ours['seen'])} runs "
                f"(MiniBrowser {sum(mb['seen'])} of {len(mb['seen'])}); animation frames while "
                f"hidden: {ours['frames']} (MiniBrowser {mb['frames']}; -1: never hidden)")
        figures += [
            rb.Figure(f"window {way}, {HIDDEN_SECONDS} s, WebGL scene running: CPU time of all "
                      f"processes", "ms", ours["cpu"], mb["cpu"], "MiniBrowser's processes",
                      "<= MiniBrowser's", lambda f: f.median <= f.yard_median, note, digits=0),
            rb.Figure(f"window {way}, {HIDDEN_SECONDS} s: wake-ups of the UI process's main "
                      f"thread", "switches", ours["main"], mb["main"], "MiniBrowser's main thread",
                      digits=0),
        ]
    return figures


def window(world, runs):
    """exec to the first map of the window, to the first paint of the page's colour in it, and
    to the page's load event."""
    results = {name: {"map": [], "paint": [], "load": [], "shown": []}
               for name in contenders(world)}
    style = f"html {{ background: #{PAGE_COLOUR:06x}; }}"
    for run in range(runs + 1):  # the first round warms the disk cache and is not counted
        for name, (program, program_args) in contenders(world).items():
            world.server.reset()
            world.serve_page("/my-studio/", ["startup.js"], style=style)
            watch = xwatch.Watch(world.display)
            try:
                launch = rb.Launch(world, program, program_args)
                mapped, window_id = watch.first_map(rb.TIMEOUT)
                painted = watch.wait_colour(window_id, *PROBE, PAGE_COLOUR, rb.TIMEOUT)
            finally:
                watch.close()
            loaded = rb.wait_report(world, "loaded")
            launch.wait_window()
            launch.close()
            if run == 0:
                continue
            start = launch.exec_ms()
            results[name]["map"].append(mapped - start)
            results[name]["paint"].append(painted - start)
            results[name]["load"].append(loaded["now"] - start)
            # What the window showed before the page: the colour and for how long.
            stops = watch.shown + [(painted, PAGE_COLOUR)]
            results[name]["shown"].append(" ".join(
                f"#{colour:06x} {later[0] - now:.0f} ms"
                for (now, colour), later in zip(stops, stops[1:])) or "nothing")
    ours, mb = results["ours"], results["minibrowser"]
    return [
        rb.Figure("exec to the window's first map", "ms", ours["map"], mb["map"],
                  "MiniBrowser's window", "ratio <= 0.5", lambda f: f.ratio <= 0.5, digits=0),
        rb.Figure("exec to the first paint of the page in the window", "ms", ours["paint"],
                  mb["paint"], "MiniBrowser", digits=0,
                  note="before the page, ours showed: " + "; ".join(ours["shown"]) +
                  "\n    MiniBrowser's showed: " + "; ".join(mb["shown"])),
        rb.Figure("exec to the page's load event (same launches)", "ms", ours["load"], mb["load"],
                  "MiniBrowser", digits=0),
    ]
