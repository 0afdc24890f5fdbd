"""The studio page knows when nobody can see it: minimised or fully covered by another window,
it is "hidden" and its animation frames stop; shown again, it is "visible", draws again and
has the keyboard as before."""

import harness
import window_text
import x11
from harness import STUDIO_PAGE

# Counts animation frames all the time; on each change of visibility reports the new state.
# Once hidden it lets a few timer turns pass (the page's own clock, throttled or not) and reports
# how many animation frames came meanwhile; once visible again it reports its next frame.
WATCH_VISIBILITY = harness.page("""
  let frames = 0;
  const draw = () => { frames++; requestAnimationFrame(draw); };
  requestAnimationFrame(draw);
  const turns = (n) => new Promise((done) => {
    const next = () => (n-- > 0 ? setTimeout(next, 50) : done());
    next();
  });
  document.addEventListener('visibilitychange', async () => {
    const state = document.visibilityState;
    report('visibility', state);
    if (state === 'hidden') {
      const before = frames;
      await turns(6);
      report('frames while hidden', {frames: frames - before, state: document.visibilityState});
    } else {
      const before = frames;
      requestAnimationFrame(() => report('drawing again', frames - before + 1));
    }
  });
  requestAnimationFrame(() => report('shown', document.visibilityState));
  document.addEventListener('keydown', (event) => report('key', event.key));
""", body="<h1 style='font: bold 64px sans-serif'>Studio stand-in</h1>")


class PageVisibilityTest(harness.TestCase):
    window_manager = True

    def minimise(self, window):
        x11.minimise(self.display, window)
        self.wait_until(lambda: x11.window_state(self.display, window) == "Iconic",
                        "the window minimised")
        return lambda: x11.restore(self.display, window)

    def cover(self, window):
        """Another window over the whole screen, on top of the program's."""
        earlier = set(x11.search(self.display, name="^xmessage$"))
        cover = self.spawn("xmessage", "-geometry",
                           f"{x11.SCREEN_WIDTH}x{x11.SCREEN_HEIGHT}+0+0", "a window on top")
        shown = self.wait_until(lambda: set(x11.search(self.display, name="^xmessage$")) - earlier,
                                "the covering window").pop()
        self.wait_until(lambda: x11.stacking_order(self.display)[-1] == shown,
                        "the covering window on top")
        return cover.terminate

    def test_hidden_page_stops_drawing_and_draws_again_when_shown(self):
        for name, hide in (("minimised", self.minimise), ("covered", self.cover)):
            with self.subTest(name):
                self.end_processes()
                self.server.reset()
                self.serve(STUDIO_PAGE, WATCH_VISIBILITY)
                program = self.launch()
                window = program.wait_window()
                self.assertEqual(self.wait_report("shown"), "visible")
                window_text.keys(self.display, window, "j")
                self.assertEqual(self.wait_report("key"), "j")

                show = hide(window)
                self.assertEqual(self.wait_report("visibility"), "hidden")
                self.assertEqual(self.wait_report("frames while hidden"),
                                 {"frames": 0, "state": "hidden"})

                show()
                self.assertEqual(self.wait_reports("visibility", 2)[1], "visible")
                self.assertGreaterEqual(self.wait_report("drawing again"), 1)
                # The keyboard still reaches the page, as it did before it was hidden.
                window_text.keys(self.display, window, "k")
                self.assertEqual(self.wait_reports("key", 2)[1], "k")


if __name__ == "__main__":
    harness.main()
