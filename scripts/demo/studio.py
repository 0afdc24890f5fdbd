#!/usr/bin/env python3
"""The demo studio: serves the demo page as the studio, starts the demo build of the program on
the user's display and tells in the terminal what the page does, until the window is closed.

scripts/demo.sh runs this as root inside new network and mount namespaces (unshare -n -m), so
that the studio host can resolve to this machine's loopback and port 443 is free: nothing
outside the demo sees the stand-in, and the program itself runs as the user who started the
demo.
"""

import argparse
import json
import os
import pwd
import shutil
import subprocess
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import sandbox  # noqa: E402  (the end-to-end tests' namespaces)
import studio_server  # noqa: E402  (the end-to-end tests' stand-in of the studio)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--cert", required=True, help="PEM certificate; the key lies beside it")
    parser.add_argument("--studio-origin", required=True)
    parser.add_argument("--home", required=True, help="the demo user's home folder")
    parser.add_argument("--runtime", required=True, help="the demo's XDG_RUNTIME_DIR")
    parser.add_argument("--log", required=True, help="the program's output goes here")
    parser.add_argument("--user", required=True, help="uid:gid the program runs as")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="passed on to the program (the display, the session bus, ...)")
    return parser.parse_args()


def program_environment(args) -> dict:
    env = {
        "HOME": args.home,
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "XDG_RUNTIME_DIR": args.runtime,   # its own single-instance folder
        "GDK_BACKEND": "x11",
        "LANG": "C.UTF-8",
    }
    for item in args.env:
        name, _, value = item.partition("=")
        if value:
            env[name] = value
    if "DBUS_SESSION_BUS_ADDRESS" not in env:
        env["NO_AT_BRIDGE"] = "1"  # no accessibility bus to wait for
    return env


def launch(args, env) -> subprocess.Popen:
    uid, gid = (int(part) for part in args.user.split(":"))
    groups = os.getgrouplist(pwd.getpwuid(uid).pw_name, gid)
    log = open(args.log, "wb")
    os.fchown(log.fileno(), uid, gid)
    with log:
        # A session of its own: Ctrl-C in the terminal reaches this script, which then ends the
        # program, and never the file manager the program started.
        return subprocess.Popen([args.program], env=env, cwd=args.home, user=uid, group=gid,
                                extra_groups=groups, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)


def describe(value: dict, home: str) -> list[str]:
    """Lines for the terminal about one thing the page told."""
    event = value.get("event")
    if event == "page":
        flags = value.get("flags", {})
        yes = lambda flag: "true" if flags.get(flag) else "NOT SET"  # noqa: E731
        device = flags.get("device")
        return [f"The studio page is open. It sees __QUILLMARCH_SHELL__ {yes('shell')}, "
                f"__QUILLMARCH_REPORT_EXPORT__ {yes('export')}, device identity "
                f"{json.dumps(device) if device else 'none'}.",
                "Press \"Export a sample report\" in the window."]
    if event == "step":
        outcome = (f"failed: {value['error']}" if "error" in value
                   else json.dumps(value.get("answer")))
        return [f"  {value.get('command')}  {value.get('label')}  ->  {outcome}"]
    if event == "saved":
        base = os.path.join(home, "Desktop", "Quillmarch Studio")
        name = f"{value.get('title')} — {value.get('id')}"
        folder = os.path.join(base, name)
        lines = [f"Saved into {folder}/:"]
        for root, _, files in sorted(os.walk(folder)):
            for file in sorted(files):
                path = os.path.join(root, file)
                lines.append(f"    {os.path.relpath(path, folder)}  ({os.path.getsize(path)} bytes)")
        lines.append("The program has asked your file manager (through xdg-open) to show it.")
        lines.append("Export again, or close the program's window to end the demo.")
        return lines
    return []


def main() -> int:
    args = parse_args()
    origin = args.studio_origin.rstrip("/")
    host = urllib.parse.urlsplit(origin).hostname
    # Keep the real /tmp: the X server's socket is there, and inside a network namespace the
    # abstract X socket is out of reach.
    world = sandbox.Sandbox([host], keep_tmp_for=["/tmp/.X11-unix"])
    world.set_up()
    server = studio_server.StudioServer(args.cert, os.path.splitext(args.cert)[0] + ".key",
                                        listeners=(("https", 443),))
    with open(os.path.join(HERE, "studio.html"), encoding="utf-8") as f:
        server.serve(origin + "/my-studio/", f.read())
    server.start()
    program = None
    try:
        print(f"Demo studio at {origin}/my-studio/ (a stand-in only this demo can reach).")
        print(f"Starting Quillmarch Studio on display {program_environment(args).get('DISPLAY')} "
              f"(its output: {args.log}).")
        program = launch(args, program_environment(args))
        told = 0
        while program.poll() is None:
            values = server.report_values("demo")
            for value in values[told:]:
                for line in describe(value if isinstance(value, dict) else {}, args.home):
                    print(line, flush=True)
            told = len(values)
            time.sleep(0.2)
        status = program.returncode
        if status != 0:
            with open(args.log, encoding="utf-8", errors="replace") as f:
                tail = f.read()[-3000:]
            print(f"Quillmarch Studio ended with status {status}:\n{tail}", file=sys.stderr)
            return 1
        print("The window was closed; the demo is over.")
        return 0
    except KeyboardInterrupt:
        print("\nDemo stopped.")
        return 130
    finally:
        if program is not None and program.poll() is None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        server.stop()
        subprocess.run(["umount", "/etc/hosts"], check=False)
        shutil.rmtree(os.path.dirname(world.hosts_path), ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
