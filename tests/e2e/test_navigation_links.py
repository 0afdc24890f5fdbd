"""Which addresses the main window shows itself and which go to the default browser."""

import json

import harness
from harness import OTHER, STUDIO, STUDIO_8443, STUDIO_HOST, STUDIO_HTTP, STUDIO_PAGE
from navigation_driver import DrivenTestCase

BACK_HOME = "report('landed', location.href).then(function () { location.href = %s; });" % (
    json.dumps(STUDIO_PAGE))


class NavigationLinksTest(DrivenTestCase):
    def test_other_sites_go_out_and_the_studio_host_stays(self):
        for origin in (STUDIO_8443, STUDIO_HTTP):
            self.serve(origin + "/landing", harness.page(BACK_HOME))
        self.server.redirect(STUDIO + "/away", OTHER + "/redirected")
        program = self.launch()
        window = program.wait_window()
        self.wait_report("driver")

        out = {
            "another site": OTHER + "/page?x=1#y",
            "a sub-domain": f"https://sub.{STUDIO_HOST}/page",
            "the studio host with a final dot": f"https://{STUDIO_HOST}./my-studio/",
            "a redirect from the studio host to another site": STUDIO + "/away",
        }
        for name, address in out.items():
            with self.subTest(name):
                sent = OTHER + "/redirected" if address.endswith("/away") else address
                self.assert_sent_out(f"follow({json.dumps(address)});", sent)

        calls = len(self.opened())
        for origin in (STUDIO_8443, STUDIO_HTTP):
            with self.subTest("the studio host at " + origin):
                landed = len(self.reports("landed"))
                drivers = len(self.reports("driver"))
                self.step(f"follow({json.dumps(origin + '/landing')});")
                self.assertEqual(self.wait_reports("landed", landed + 1)[-1], origin + "/landing")
                self.wait_reports("driver", drivers + 1)
        self.assert_nothing_more_sent_out(calls)

        left = len(self.reports("left"))
        for name, script in {
            # The web view itself refuses a page's top-level navigation to data:.
            "data:": "location.href = 'data:text/html,<p>data page</p>';",
        }.items():
            with self.subTest(name):
                calls = len(self.opened())
                self.step(script)
                self.assert_nothing_more_sent_out(calls)
                self.assertEqual(self.where_is_the_page(), STUDIO_PAGE)
                self.assertEqual(len(self.reports("left")), left)

        with self.subTest("about:blank loads in the window"):
            calls = len(self.opened())
            self.step("location.href = 'about:blank';")
            self.assertEqual(self.wait_reports("left", left + 1)[-1], STUDIO_PAGE)

        self.assertEqual(program.windows(), [window])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)
        self.assertEqual(len(self.opened()), calls)

    def test_without_the_opener_nothing_visible_happens(self):
        program = self.launch(xdg_open="missing")
        window = program.wait_window()
        self.wait_report("driver")
        self.step(f"follow({json.dumps(OTHER + '/page')});")
        self.step(f"window.open({json.dumps(OTHER + '/popup')});")
        self.step(f"follow({json.dumps(OTHER + '/blank')}, '_blank');")
        for _ in range(2):
            self.assertEqual(self.where_is_the_page(), STUDIO_PAGE)
        self.assertEqual(program.windows(), [window])
        self.assertEqual(self.reports("left"), [])
        self.assertEqual(self.opened(), [])
        self.request_close(window)
        self.assertEqual(program.wait_exit(), 0, program.stderr)


if __name__ == "__main__":
    harness.main()
