"""The ordinary user the program runs as in end-to-end tests, as people run it.

The test process stays root inside its namespaces: it mounts, serves on port 443, reads every
process's /proc and collects artifacts. The program, and whatever it starts, runs as this user
without any capability, so a file or folder the user may not touch fails in a test as it does on
a desktop, and the web process's sandbox has to make its own user namespace as it does there.

The user exists only inside the test's mount namespace: its line is added to private copies of
/etc/passwd and /etc/group bound over the machine's ones, so nothing on the machine changes and
no set-up step is needed. Its home in the passwd entry is the running test's home folder.

A run started without root on the machine has only its own user id mapped into its namespaces:
there is no other user to switch to, and the program runs as the one who started the tests.
"""

import os
import pwd
import grp
import subprocess

NAME = "quillmarch-e2e"
# Ids that no system account and no adduser-made account takes (Debian leaves 65536 and above
# to dynamic allocation); the first one free on this machine is used.
_FIRST_ID = 65600


class User:
    def __init__(self, uid: int, gid: int, passwd_path: str, group_path: str):
        self.uid = uid
        self.gid = gid
        self.name = NAME
        self._passwd_path = passwd_path
        self._group_path = group_path
        self._passwd_lines = _read(passwd_path)
        self.set_home("/nonexistent")

    def set_home(self, home: str) -> None:
        """Points the user's passwd entry at this home (the file is rewritten in place: the
        bind mount shows this inode)."""
        line = f"{self.name}:x:{self.uid}:{self.gid}:Quillmarch test user:{home}:/bin/sh\n"
        with open(self._passwd_path, "w", encoding="utf-8") as f:
            f.write(self._passwd_lines + line)

    def hand_over(self, folder: str) -> None:
        """Gives the user what root made in this folder (and the folder itself); what a test
        gave to someone else on purpose stays theirs. Links are changed, not followed."""
        def take(path):
            try:
                if os.lstat(path).st_uid == 0:
                    os.chown(path, self.uid, self.gid, follow_symlinks=False)
            except FileNotFoundError:
                pass  # a running launch removed it meanwhile
        take(folder)
        for parent, folders, files in os.walk(folder):
            for name in folders + files:
                take(os.path.join(parent, name))

    def unreachable(self, paths) -> list:
        """The paths among these that the user cannot reach (read, or enter for a folder)."""
        blocked = []
        for path in paths:
            mode = "-x" if os.path.isdir(path) else "-r"
            probe = subprocess.run(["test", mode, path], user=self.uid, group=self.gid,
                                   extra_groups=[], stdin=subprocess.DEVNULL)
            if probe.returncode != 0:
                blocked.append(path)
        return blocked


def _read(path: str) -> str:
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text if text.endswith("\n") or not text else text + "\n"


def _may_switch_users() -> bool:
    """Whether every user id is mapped into this namespace (root on the machine)."""
    try:
        with open("/proc/self/uid_map", encoding="ascii") as f:
            rows = [line.split() for line in f]
    except OSError:
        return False
    return os.geteuid() == 0 and any(r[0] == "0" and int(r[2]) > 65536 * 2 for r in rows)


def _free_id() -> int:
    taken = {e.pw_uid for e in pwd.getpwall()} | {e.gr_gid for e in grp.getgrall()}
    uid = _FIRST_ID
    while uid in taken:
        uid += 1
    return uid


def make(folder: str):
    """Adds the user inside this mount namespace (copies of the account files go into
    folder); None when this run cannot switch users."""
    if not _may_switch_users():
        return None
    uid = _free_id()
    passwd_path = os.path.join(folder, "passwd")
    group_path = os.path.join(folder, "group")
    with open(group_path, "w", encoding="utf-8") as f:
        f.write(_read("/etc/group") + f"{NAME}:x:{uid}:\n")
    with open(passwd_path, "w", encoding="utf-8") as f:
        f.write(_read("/etc/passwd"))
    user = User(uid, uid, passwd_path, group_path)
    for copy, original in ((passwd_path, "/etc/passwd"), (group_path, "/etc/group")):
        os.chmod(copy, 0o644)
        subprocess.run(["mount", "--bind", copy, original], check=True,
                       stdin=subprocess.DEVNULL)
    return user
