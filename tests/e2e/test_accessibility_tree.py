"""A screen reader reaches the page: over AT-SPI, the window's accessible tree holds the text
of the studio page and of the error page, which the sandboxed web process serves.

Each test runs the accessibility bus as a desktop session does: the bus launcher of AT-SPI on
the test's session bus, as the program's user. The program runs with its accessibility on
(the harness turns it off for every other test)."""

import harness
import accessible_tree
from harness import STUDIO_PAGE

STUDIO_PORT = 443

STUDIO = harness.page("report('loaded', true);", body="""
<h1>Отчёты агентов</h1>
<p>Три агента в офисе.</p>
<button type="button">Экспортировать отчёт</button>
""")


class AccessibilityTreeTest(accessible_tree.ScreenReader, harness.TestCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(self.server.listen, STUDIO_PORT)
        self.start_accessibility_bus()

    def test_the_studio_page_and_the_error_page_reach_a_screen_reader(self):
        cases = {
            "studio page": (
                lambda: None,
                [("frame", "Quillmarch Studio"), ("heading", "Отчёты агентов"),
                 ("paragraph", "Три агента в офисе."), ("push button", "Экспортировать отчёт")]),
            "error page": (
                lambda: self.server.stop_listening(STUDIO_PORT),
                # The sentence of what is wrong is the page's alert.
                [("heading", "Quillmarch Studio"), ("notification", "Сервер студии не отвечает."),
                 ("push button", "Повторить")]),
        }
        for name, (break_it, expected) in cases.items():
            with self.subTest(name):
                self.serve(STUDIO_PAGE, STUDIO)
                break_it()
                program = self.launch(env=accessible_tree.ACCESSIBLE)
                self.wait_tree_holds(program, harness.RUN.user, expected)
                program.kill()
                self.server.listen(STUDIO_PORT)


if __name__ == "__main__":
    harness.main()
