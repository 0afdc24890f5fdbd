"""Facts of one running process, read from /proc: what a test waits for, in place of a file
that an earlier launch could have left behind.

A socket file or a lock file outlives the process that made it (a killed instance leaves
both); the kernel's tables of the sockets a process holds open and the locks it holds do not.
"""

import os


def _socket_inodes(pid: int) -> set[int]:
    """The inodes of the sockets the process holds open (its descriptors "socket:[N]")."""
    inodes = set()
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue  # closed meanwhile
            if target.startswith("socket:["):
                inodes.add(int(target[len("socket:["):-1]))
    except (FileNotFoundError, ProcessLookupError):
        pass
    return inodes


# /proc/net/unix: "Num RefCount Protocol Flags Type St Inode Path"; Flags 00010000 marks a
# listening socket, St 03 a connected one.
_LISTENING = 0x10000
_CONNECTED = 3


def unix_sockets(pid: int) -> list[dict]:
    """The process's unix sockets: {"path", "listening", "connected"} each (path is "" for an
    unbound one)."""
    mine = _socket_inodes(pid)
    found = []
    try:
        with open(f"/proc/{pid}/net/unix", encoding="utf-8", errors="replace") as f:
            next(f)
            for line in f:
                fields = line.split(maxsplit=7)
                if len(fields) < 7 or int(fields[6]) not in mine:
                    continue
                found.append({"path": fields[7].rstrip("\n") if len(fields) > 7 else "",
                              "listening": bool(int(fields[3], 16) & _LISTENING),
                              "connected": int(fields[5], 16) == _CONNECTED})
    except (FileNotFoundError, ProcessLookupError):
        pass
    return found


def listening_socket(pid: int, name: str) -> str | None:
    """The path of the socket named `name` (its last part) on which the process listens."""
    for s in unix_sockets(pid):
        if s["listening"] and os.path.basename(s["path"]) == name:
            return s["path"]
    return None


def has_connected_socket(pid: int) -> bool:
    """Whether the process holds a connected unix socket (a launch that reached the first)."""
    return any(s["connected"] for s in unix_sockets(pid))


def holds_lock(pid: int, path: str) -> bool:
    """Whether the process holds a lock (flock or POSIX) on the file at path."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return False
    wanted = f"{os.major(st.st_dev):02x}:{os.minor(st.st_dev):02x}:{st.st_ino}"
    with open("/proc/locks", encoding="ascii", errors="replace") as f:
        for line in f:
            # "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5678 0 EOF"; a waiter has "->" after the
            # number and holds nothing yet.
            fields = line.split()
            if len(fields) >= 6 and fields[1] != "->" and fields[4] == str(pid) \
                    and fields[5] == wanted:
                return True
    return False
