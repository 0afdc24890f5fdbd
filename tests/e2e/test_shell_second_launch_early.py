"""The single-instance check is the program's first step: a second launch hands over before it
opens the display or loads the web engine, so even a launch that could open no window of its
own raises the running one and ends with status 0."""


import harness
import x11
from harness import STUDIO_PAGE


class EarlyHandOverTest(harness.TestCase):
    def test_a_second_launch_without_a_display_still_hands_over(self):
        self.serve(STUDIO_PAGE, harness.page("report('loaded', true);"))
        first = self.launch()
        window = first.wait_window()
        self.wait_report("loaded")
        # Something else on top, holding the focus: the hand-off must bring the window back.
        self.spawn("xmessage", "-geometry", f"{x11.SCREEN_WIDTH}x{x11.SCREEN_HEIGHT}+0+0", "top")
        cover = self.wait_until(lambda: x11.search(self.display, name="^xmessage$"), "a cover")[0]
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == cover, "the cover on top")

        second = self.launch(env={"DISPLAY": None})
        self.assertEqual(second.wait_exit(), 0, second.stderr)
        self.assertEqual(second.stderr, "")
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == window,
                        "the first window on top again")
        self.assertTrue(first.running())
        self.assertEqual(first.windows(), [window])
        self.assertEqual(len(self.server.requests_for(STUDIO_PAGE)), 1)

        self.request_close(window)
        self.assertEqual(first.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
