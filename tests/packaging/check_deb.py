#!/usr/bin/env python3
"""Builds the Debian package of a build folder with cpack and checks what a fresh machine would
get from it: the control fields, the dependencies it pulls in and every file it installs.

    check_deb.py BUILD_DIR SOURCE_DIR VERSION
"""

import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR, SOURCE_DIR, VERSION = sys.argv[1:4]
APP_ID = "com.quillmarch.studio"

# Not linked, so dpkg-shlibdeps cannot find them: they must be named by hand.
NEEDED_WITHOUT_LINKING = ["libgl1-mesa-dri", "xdg-utils"]


def run(*argv, **kwargs) -> str:
    done = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed with status {done.returncode}:\n"
                             f"{done.stdout}\n{done.stderr}")
    return done.stdout


def package_names(depends: str) -> list[str]:
    """The package names of a Depends field, alternatives included, without versions."""
    names = []
    for item in depends.split(","):
        for alternative in item.split("|"):
            name = alternative.strip().split(" ")[0].split(":")[0]
            if name:
                names.append(name)
    return names


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="deb-check-")
        run("cpack", "-G", "DEB", "-B", cls.work, "--config",
            os.path.join(BUILD_DIR, "CPackConfig.cmake"), cwd=BUILD_DIR)
        debs = [f for f in os.listdir(cls.work) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}, not one package")
        cls.deb = os.path.join(cls.work, debs[0])
        cls.root = os.path.join(cls.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name: str) -> str:
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def test_control_fields_name_the_program(self):
        self.assertEqual(os.path.basename(self.deb), f"quillmarch-studio_{VERSION}_"
                         f"{run('dpkg', '--print-architecture').strip()}.deb")
        for name, expected in (("Package", "quillmarch-studio"), ("Version", VERSION)):
            with self.subTest(name):
                self.assertEqual(self.field(name), expected)
        self.assertEqual(self.field("Description").splitlines()[0],
                         "Quillmarch Studio — живой 3D-офис AI-агентов")
        self.assertTrue(self.field("Maintainer"))
        self.assertTrue(self.field("Section"))

    def test_depends_brings_what_a_fresh_machine_lacks(self):
        depends = package_names(self.field("Depends"))
        for needed in ["libwebkit2gtk-4.1-0", "libgtk-3-0"] + NEEDED_WITHOUT_LINKING:
            with self.subTest(needed):
                self.assertIn(needed, depends)
        # Headers and build tools are never needed to run the program.
        self.assertEqual([d for d in depends if d.endswith("-dev")], [])

    def test_files_are_the_installed_layout_and_nothing_else(self):
        icons = os.path.join(SOURCE_DIR, "app", "icons", "hicolor")
        expected = {"usr/bin/quillmarch-studio",
                    "usr/lib/quillmarch-studio/quillmarch-studio-window.so",
                    "usr/lib/quillmarch-studio/web-process/shell-web-process.so",
                    f"usr/share/applications/{APP_ID}.desktop",
                    f"usr/share/metainfo/{APP_ID}.metainfo.xml"}
        for size in os.listdir(icons):
            for name in os.listdir(os.path.join(icons, size, "apps")):
                expected.add(f"usr/share/icons/hicolor/{size}/apps/{name}")
        self.assertIn(f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg", expected)
        self.assertIn(f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png", expected)

        found = set()
        for folder, _, files in os.walk(self.root):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.root))
        self.assertEqual(found, expected)

        program = os.path.join(self.root, "usr/bin/quillmarch-studio")
        self.assertTrue(os.access(program, os.X_OK))
        # The installed program must not look for libraries in the build folder.
        for binary in (program, os.path.join(self.root, "usr/lib/quillmarch-studio",
                                             "quillmarch-studio-window.so"),
                       os.path.join(self.root, "usr/lib/quillmarch-studio",
                                    "web-process/shell-web-process.so")):
            with self.subTest(binary=binary):
                dynamic = run("readelf", "--dynamic", binary)
                self.assertNotRegex(dynamic, r"\((RPATH|RUNPATH)\)")
        # The program itself loads no window system and no web engine: a second launch must
        # end in milliseconds.
        needed = run("readelf", "--dynamic", program)
        self.assertNotRegex(needed, r"NEEDED.*(gtk|webkit|gdk|glib|gobject|icu)")

    def test_desktop_entry_metainfo_and_icons_name_one_another(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop"),
                   encoding="utf-8")
        group = entry["Desktop Entry"]
        self.assertTrue(os.path.isfile(os.path.join(self.root, "usr/bin", group["Exec"])))
        self.assertTrue(os.path.isfile(os.path.join(
            self.root, "usr/share/icons/hicolor/scalable/apps", group["Icon"] + ".svg")))
        with open(os.path.join(self.root, f"usr/share/metainfo/{APP_ID}.metainfo.xml"),
                  encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>', metainfo)
        self.assertRegex(metainfo, rf'<release version="{re.escape(VERSION)}"')


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
