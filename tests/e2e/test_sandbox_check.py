"""Where the web content sandbox cannot start, the program says what is missing and how to
enable it, on its error stream and in a dialog, and ends with status 1: no trap, no page
loaded outside the sandbox."""

import os
import shutil
import sys
import tempfile

import harness
import x11
from harness import STUDIO_PAGE

USER = 1000
HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "restricted_user.py")
MESSAGE = ("не удалось открыть Quillmarch Studio: песочница для веб-страниц не может "
           "запуститься: в системе запрещено создавать пространства имён пользователей "
           "(user.max_user_namespaces равно 0 или исчерпано) — разрешите их: "
           "«sudo sysctl -w user.max_user_namespaces=15000».\n")


class SandboxCheckTest(harness.TestCase):
    def setUp(self):
        # The helper runs the program as another user id, which the test's namespace maps only
        # when the tests were started as root on the machine.
        if harness.RUN.user is None:
            self.skipTest("needs a second user id: the tests were not started as root")
        super().setUp()

    def launch_as_user(self, max_user_namespaces: int) -> harness.Program:
        for folder, _, files in os.walk(self.workdir):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(name, USER, USER)
        return self.launch(HELPER, str(USER), str(max_user_namespaces), "--", harness.CONFIG.program,
                           program=sys.executable, as_root=True)

    def test_an_ordinary_user_without_user_namespaces_is_told_why(self):
        self.serve(STUDIO_PAGE, harness.page("report('loaded', true);"))
        program = self.launch_as_user(0)
        dialog = self.wait_until(lambda: x11.search(self.display, name="^Quillmarch Studio$"),
                                 "the dialog")[0]
        self.assertEqual(program.stderr, MESSAGE)
        print(f"\nscreenshot: {self.screenshot('sandbox-dialog')}")
        self.request_close(dialog)
        self.assertEqual(program.wait_exit(), 1)
        self.assertEqual(program.stderr, MESSAGE)  # no trap, no web process's complaint
        self.assertEqual(self.server.requests_for(STUDIO_PAGE), [])

    def test_an_ordinary_user_with_user_namespaces_gets_the_studio(self):
        self.serve(STUDIO_PAGE, harness.page("report('loaded', location.href);"))
        program = self.launch_as_user(100)
        self.assertEqual(self.wait_report("loaded"), STUDIO_PAGE)
        self.assertEqual(program.stderr, "")
        window = self.wait_until(lambda: x11.search(self.display, name="^Quillmarch Studio$"),
                                 "the window")[0]
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0)


class RuntimeFolderTest(harness.TestCase):
    """bwrap links /var/tmp and /var/run inside the sandbox after it makes the runtime folder
    there: a home under /var/tmp without XDG_RUNTIME_DIR (the runtime folder is then the cache
    folder) keeps the web process from starting."""

    def test_a_home_under_var_tmp_is_told_why_and_ends_with_status_1(self):
        self.serve(STUDIO_PAGE, harness.page("report('loaded', true);"))
        home = tempfile.mkdtemp(prefix="quillmarch-e2e-home-", dir="/var/tmp")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        for folder in (".config", ".local/share", ".cache", ".local/state", "Desktop"):
            os.makedirs(os.path.join(home, folder))
        if harness.RUN.user:
            harness.RUN.user.hand_over(home)
            harness.RUN.user.set_home(home)
        cache = os.path.join(home, ".cache")
        program = self.launch(env={
            "HOME": home, "XDG_RUNTIME_DIR": None,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": cache, "XDG_STATE_HOME": os.path.join(home, ".local/state")})
        message = ("не удалось открыть Quillmarch Studio: песочница для веб-страниц не может "
                   f"запуститься: её папка времени выполнения «{cache}» лежит в /var/tmp или "
                   "/var/run, а их песочница заменяет ссылками — задайте XDG_RUNTIME_DIR папкой "
                   "вне них (её обычно задаёт вход в сеанс: /run/user/<UID>) или перенесите "
                   "домашнюю папку.\n")
        dialog = self.wait_until(lambda: x11.search(self.display, name="^Quillmarch Studio$"),
                                 "the dialog")[0]
        self.assertEqual(program.stderr, message)
        self.request_close(dialog)
        self.assertEqual(program.wait_exit(), 1)  # not 133: no trap
        self.assertEqual(program.stderr, message)
        self.assertEqual(self.server.requests_for(STUDIO_PAGE), [])


if __name__ == "__main__":
    harness.main()
