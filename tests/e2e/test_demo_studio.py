"""The demo studio's page (scripts/demo.sh) against the real program: what a newcomer sees
must keep working as the program changes."""

import os

import harness
from harness import STUDIO_PAGE

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO_PAGE = os.path.join(REPO, "scripts", "demo", "studio.html")
DEVICE = "demo-device-0001"


class DemoStudioTest(harness.TestCase):
    def test_the_sample_report_takes_the_whole_road(self):
        with open(DEMO_PAGE, encoding="utf-8") as f:
            page = f.read()
        # Press the page's button as soon as its own script has run.
        press = "<script>document.getElementById('run').click();</script>\n</body>"
        self.serve(STUDIO_PAGE, page.replace("</body>", press, 1))
        settings = os.path.join(self.home, "Quillmarch-Studio")
        os.makedirs(settings)
        with open(os.path.join(settings, "config.json"), "w") as f:
            f.write('{"cloud": {"deviceId": "%s"}}' % DEVICE)

        program = self.launch()
        seen = self.wait_report("demo")
        self.assertEqual(seen["event"], "page")
        self.assertEqual(seen["flags"], {"shell": True, "export": True, "bridge": True,
                                         "device": DEVICE})

        def told(event):
            return [v for v in self.server.report_values("demo") if v.get("event") == event]
        saved = self.wait_until(lambda: told("saved"), "the sample report to be saved")[0]
        steps = told("step")
        self.assertEqual([s for s in steps if "error" in s], [])
        self.assertEqual([s["command"] for s in steps],
                         ["begin_report_export"] + ["write_report_piece"] * 3
                         + ["finish_report_export", "open_report_export"])

        base = os.path.join(self.desktop, "Quillmarch Studio")
        folder = os.path.join(base, f"Sample report — {saved['id']}")
        self.assertEqual(os.listdir(base), [os.path.basename(folder)])  # no staging left
        with open(os.path.join(folder, "summary.md"), encoding="utf-8") as f:
            self.assertIn(f"Device identity: {DEVICE}\n", f.read())
        with open(os.path.join(folder, "agents", "roster.csv"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "agent,role,desk\nAda,planner,1\nBrook,researcher,2\n"
                                       "Cyra,writer,3\nDov,reviewer,4\n")
        self.assertEqual(self.wait_opened(1), [[folder]])

        self.request_close(program.wait_window())
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
