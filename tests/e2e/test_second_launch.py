"""A second launch while the program runs hands over to the running instance and ends at once
with status 0: no second window, no web view of its own, the first instance untouched."""

import harness
from harness import STUDIO_PAGE


class SecondLaunchTest(harness.TestCase):
    def test_a_second_launch_hands_over_and_ends_with_status_0(self):
        self.serve(STUDIO_PAGE, harness.page("report('loaded', true);"))
        first = self.launch()
        self.wait_report("loaded")
        window = first.wait_window()

        cases = [
            ("arguments", ("--flag", "/some/file.txt"), {}),
            # The check comes before the display is opened: even a launch that could not open
            # a window of its own hands over.
            ("no display", (), {"DISPLAY": None}),
        ]
        for name, args, env in cases:
            with self.subTest(name):
                second = self.launch(*args, env=env)
                self.assertEqual(second.wait_exit(), 0, second.stderr)
                self.assertEqual(second.stderr, "")
                self.assertTrue(first.running())
                self.assertEqual(first.windows(), [window])
        # The second launches loaded no page.
        self.assertEqual(len(self.server.requests_for(STUDIO_PAGE)), 1)

        self.request_close(window)
        self.assertEqual(first.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
