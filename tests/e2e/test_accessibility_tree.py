"""A screen reader reaches the page: over AT-SPI, the window's accessible tree holds the text
of the studio page and of the error page, which the sandboxed web process serves.

Each test runs the accessibility bus as a desktop session does: the bus launcher of AT-SPI on
the test's session bus, as the program's user. The program runs with its accessibility on
(the harness turns it off for every other test)."""

import harness
import accessible_tree
import studio_server
from harness import STUDIO_PAGE

STUDIO_PORT = 443
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

STUDIO = harness.page("report('loaded', true);", body="""
<h1>Отчёты агентов</h1>
<p>Три агента в офисе.</p>
<button type="button">Экспортировать отчёт</button>
""")


class AccessibilityTreeTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(self.server.listen, STUDIO_PORT)
        # Without a display: the launcher would name its bus on the shared X server's root
        # window too, where it would outlive the test. Clients find it on the session bus.
        self.launcher = self.launch("--launch-immediately", program=BUS_LAUNCHER,
                                    env={"DISPLAY": None})
        self.wait_until(self.accessibility_bus_named, "the accessibility bus")

    def accessibility_bus_named(self) -> bool:
        self.assertTrue(self.launcher.running(), self.launcher.stderr[-3000:])
        return accessible_tree.bus_name_owned(self.bus.address, "org.a11y.Bus")

    def launch_accessible(self):
        # What a desktop session gives: the toolkit's bridge on, WebKit finding the bus itself.
        return self.launch(env={"NO_AT_BRIDGE": None, "WEBKIT_A11Y_BUS_ADDRESS": None})

    def wait_tree_holds(self, program, expected: list[tuple[str, str]]) -> list[dict]:
        """The program's accessible tree once it holds every (role, text) pair, a node's text
        being its name or, without one, its text."""
        def holds():
            tree = accessible_tree.nodes(self.bus.address, program.pid, harness.RUN.user)
            found = {(n["role"], n["name"] or (n["text"] or "").strip()) for n in tree}
            self.last_tree = tree
            return all(pair in found for pair in expected) and tree
        self.last_tree = []
        try:
            return self.wait_until(holds, f"the accessible tree to hold {expected}",
                                   interval=0.5)
        except AssertionError as failure:
            shown = "\n".join("  " * n["depth"] + f"{n['role']} {n['name']!r} {n['text']!r}"
                              for n in self.last_tree)
            raise AssertionError(f"{failure}; the tree last read:\n{shown}") from None

    def test_the_studio_page_and_the_error_page_reach_a_screen_reader(self):
        cases = {
            "studio page": (
                lambda: None,
                [("frame", "Quillmarch Studio"), ("heading", "Отчёты агентов"),
                 ("paragraph", "Три агента в офисе."), ("push button", "Экспортировать отчёт")]),
            "error page": (
                lambda: self.server.stop_listening(STUDIO_PORT),
                [("heading", "Quillmarch Studio"), ("push button", "Повторить")]),
        }
        for name, (break_it, expected) in cases.items():
            with self.subTest(name):
                self.serve(STUDIO_PAGE, STUDIO)
                break_it()
                program = self.launch_accessible()
                self.wait_tree_holds(program, expected)
                program.kill()
                self.server.listen(STUDIO_PORT)


if __name__ == "__main__":
    harness.main()
