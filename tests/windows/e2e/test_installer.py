"""The per-user installer under Wine: a silent install puts the program where the Start-menu
entry points and lists it among the user's apps; a silent uninstall leaves nothing of the
program behind and the user's own files where they were."""

import os

import shortcut
import wine_session
from wine_session import WineTestCase

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.quillmarch.studio"


class Installer(WineTestCase):
    def windows_folder(self, name: str) -> tuple[str, str]:
        """A folder of the user's: as Windows names it, and as this machine sees it."""
        shown = self.wine("cmd", "/c", "echo", f"%{name}%", display=False).stdout.strip()
        unix = self.wine("winepath", "-u", shown, display=False).stdout.strip()
        self.assertTrue(unix, shown)
        return shown, unix

    def registry(self, key: str) -> str:
        # reg.exe ends with 1 for a missing key.
        result = self.wine("reg", "query", key, "/s", display=False)
        return result.stdout if result.returncode == 0 else ""

    def test_a_silent_install_and_uninstall_of_the_program(self):
        local_shown, local = self.windows_folder("LOCALAPPDATA")
        _, appdata = self.windows_folder("APPDATA")
        installed = os.path.join(local, "Programs", "Quillmarch Studio")
        program = os.path.join(installed, "quillmarch-studio.exe")
        link = os.path.join(appdata, "Microsoft", "Windows", "Start Menu", "Programs",
                            "Quillmarch Studio.lnk")
        # The user's own data, which an uninstall must leave.
        settings = os.path.join(self.home, "Quillmarch-Studio", "config.json")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write('{"cloud": {"deviceId": "device-0001"}}')

        setup = self.wine(wine_session.CONFIG.installer, "/S", display=False, timeout=120)
        self.assertEqual(setup.returncode, 0, setup.stderr)
        self.wait_session_end()
        with open(program, "rb") as installed_file, \
                open(wine_session.CONFIG.program, "rb") as built:
            self.assertEqual(installed_file.read(), built.read())
        self.assertTrue(os.path.exists(link))
        target = shortcut.target(link)
        unix_target = self.wine("winepath", "-u", target, display=False).stdout.strip()
        self.assertEqual(os.path.realpath(unix_target), os.path.realpath(program), target)
        listed = self.registry(UNINSTALL_KEY)
        for line in ("DisplayName    REG_SZ    Quillmarch Studio",
                     "DisplayVersion    REG_SZ    0.1.4",
                     "QuietUninstallString    REG_SZ    \"",
                     "uninstall.exe\" /S"):
            self.assertIn(line, listed)

        # The uninstaller runs a copy of itself and ends at once: the session's end is the
        # uninstall's end.
        uninstaller = local_shown + r"\Programs\Quillmarch Studio\uninstall.exe"
        removal = self.wine(uninstaller, "/S", display=False, timeout=120)
        self.assertEqual(removal.returncode, 0, removal.stderr)
        self.wait_session_end()
        self.assertFalse(os.path.exists(installed))
        self.assertFalse(os.path.exists(link))
        self.assertEqual(self.registry(UNINSTALL_KEY), "")
        with open(settings) as f:
            self.assertEqual(f.read(), '{"cloud": {"deviceId": "device-0001"}}')


if __name__ == "__main__":
    wine_session.main()
