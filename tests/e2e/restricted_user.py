"""Runs a command as an ordinary user in a user namespace of its own that may or may not create
user namespaces inside it (user.max_user_namespaces is a limit of each namespace).

    restricted_user.py UID MAX_USER_NAMESPACES -- COMMAND ARGS...

The command runs with UID as its user and group, and the same process id as the user
namespace's first process; this process waits for it and ends with its status (128 + the
signal's number when a signal ended it). Needs root outside.
"""

import ctypes
import os
import sys

CLONE_NEWUSER = 0x10000000


def main() -> int:
    uid, limit = int(sys.argv[1]), sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    ready_read, ready_write = os.pipe()
    mapped_read, mapped_write = os.pipe()
    child = os.fork()
    if child == 0:
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.unshare(CLONE_NEWUSER) != 0:
            os._exit(120)
        os.write(ready_write, b"u")
        os.read(mapped_read, 1)  # the user and group maps are written
        with open("/proc/sys/user/max_user_namespaces", "w") as f:
            f.write(limit)
        os.setgroups([])
        os.setresgid(uid, uid, uid)
        os.setresuid(uid, uid, uid)
        os.execvp(command[0], command)
    os.read(ready_read, 1)
    for name in ("uid_map", "gid_map"):
        with open(f"/proc/{child}/{name}", "w") as f:
            f.write(f"0 0 1\n{uid} {uid} 1\n")
    os.write(mapped_write, b"m")
    _, status = os.waitpid(child, 0)
    return os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


if __name__ == "__main__":
    sys.exit(main())
