"""The two page flags: set on the studio page only, in the top document, on every load."""

import json

import harness
from harness import STUDIO, STUDIO_8443, STUDIO_HTTP, STUDIO_PAGE

# What the page's first own script sees; "absent" when the property does not exist at all.
READ_FLAGS = """
function readFlags(w) {
  function flag(name) { return name in w ? w[name] : 'absent'; }
  return {shell: flag('__QUILLMARCH_SHELL__'), export: flag('__QUILLMARCH_REPORT_EXPORT__')};
}
window.flagsAtStart = readFlags(window);
"""

SET = {"shell": True, "export": True}
ABSENT = {"shell": "absent", "export": "absent"}

# Visited in this order in one window: each page reports, then moves on to the next.
# Every address here is on the studio host, so the window keeps it.
WALK = [
    ("studio page", STUDIO_PAGE, SET),
    ("with a query", STUDIO_PAGE + "?tab=1", SET),
    ("with a fragment", STUDIO_PAGE + "#frag", SET),
    ("without the final slash", STUDIO + "/my-studio", ABSENT),
    ("deeper path", STUDIO + "/my-studio/deeper", ABSENT),
    ("root path", STUDIO + "/", ABSENT),
    ("another port", STUDIO_8443 + "/my-studio/", ABSENT),
    ("plain http", STUDIO_HTTP + "/my-studio/", ABSENT),
]


class PageFlagsTest(harness.TestCase):
    def test_flags_only_on_the_studio_page_whatever_its_query_and_fragment(self):
        steps = {url: name for name, url, _ in WALK}
        script = f"""
          const steps = {json.dumps(steps)};
          const urls = Object.keys(steps);
          const here = urls.indexOf(location.href);
          report(steps[location.href] || 'unexpected page', flagsAtStart).then(() => {{
            if (here >= 0 && here + 1 < urls.length) location.href = urls[here + 1];
          }});
        """
        for url in {url for _, url, _ in WALK}:
            self.serve(url, harness.page(script, head=f"<script>{READ_FLAGS}</script>"))
        self.launch()
        for name, url, expected in WALK:
            with self.subTest(name, url=url):
                self.assertEqual(self.wait_report(name), expected)
        self.assertEqual(self.server.report_values("unexpected page"), [])

    def test_flags_are_set_again_after_a_reload_and_never_in_frames(self):
        self.serve(STUDIO_PAGE, harness.page("""
          if (window.top !== window) {
            report('frame', flagsAtStart);
          } else {
            const load = Number(sessionStorage.getItem('loads') || 0) + 1;
            sessionStorage.setItem('loads', load);
            report('load ' + load, flagsAtStart).then(() => {
              if (load === 1) location.reload();
            });
          }
        """, head=f"<script>{READ_FLAGS}</script>",
            body=f"<iframe src='{STUDIO_PAGE}?frame=1'></iframe>"))
        self.launch()
        self.assertEqual(self.wait_report("load 1"), SET)
        self.assertEqual(self.wait_report("load 2"), SET)
        # A frame at the studio page's own address is not the studio page: no flags there.
        self.assertEqual(self.wait_reports("frame", 2), [ABSENT, ABSENT])
        top_loads = [r for r in self.server.requests_for(STUDIO_PAGE) if "frame" not in r.url]
        self.assertEqual(len(top_loads), 2)


if __name__ == "__main__":
    harness.main()
