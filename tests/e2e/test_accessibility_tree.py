"""A screen reader reaches the page: over AT-SPI, the window's accessible tree holds the text
of the studio page and of the error page, which the sandboxed web process serves.

Each test runs the accessibility bus as a desktop session does: the bus launcher of AT-SPI on
the test's session bus, as the program's user. The program runs with its accessibility on
(the harness turns it off for every other test)."""

import os

import harness
import accessible_tree
from harness import STUDIO, STUDIO_PAGE

STUDIO_PORT = 443

STUDIO_TEXT = harness.page("report('loaded', true);", body="""
<h1>Отчёты агентов</h1>
<p>Три агента в офисе.</p>
<button type="button">Экспортировать отчёт</button>
""")


class AccessibilityTreeTest(accessible_tree.ScreenReader, harness.TestCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(self.server.listen, STUDIO_PORT)
        self.start_accessibility_bus()

    def serve_a_download(self):
        """The studio page downloads a file, which the window's message then tells of."""
        self.serve(STUDIO + "/files/report.csv", b"a;b\n", content_type="text/csv",
                   headers={"Content-Disposition": 'attachment; filename="report.csv"'})
        self.serve(STUDIO_PAGE, STUDIO_TEXT.replace("report('loaded', true);",
                                               "location.href = '/files/report.csv';"))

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
            "a message along the window's bottom": (
                self.serve_a_download,
                [("label", "Файл «report.csv» сохранён в папке "
                           f"«{os.path.join(self.home, 'Downloads')}»."),
                 ("push button", "Закрыть")]),
        }
        for name, (break_it, expected) in cases.items():
            with self.subTest(name):
                self.serve(STUDIO_PAGE, STUDIO_TEXT)
                break_it()
                program = self.launch(env=accessible_tree.ACCESSIBLE)
                shown = self.wait_tree_holds(program, harness.RUN.user, expected)
                # A button without a name is only "button" to a screen reader.
                self.assertEqual([n for n in shown if n["role"] == "push button" and not n["name"]],
                                 [])
                program.kill()
                self.server.listen(STUDIO_PORT)


if __name__ == "__main__":
    harness.main()
