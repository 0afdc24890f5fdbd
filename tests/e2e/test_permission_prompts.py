"""The studio page's permission requests: asked once in a dialog naming the studio host, the
answer kept for the next launch; requests of frames of other origins refused unasked."""

import json
import os
import subprocess

import harness
import window_text
import x11
from harness import STUDIO, STUDIO_8443, STUDIO_HOST, STUDIO_PAGE

# The page asks when it is clicked, as WebKit wants a user's gesture for it.
ASK = """
document.addEventListener('click', () => {
  Notification.requestPermission().then((answer) => report('answer', answer));
});
afterPaint().then(() => report('ready', Notification.permission));
"""
STORE = os.path.join(".local", "share", "com.quillmarch.studio", "permissions.json")


class PermissionPromptTest(harness.TestCase):
    def click(self, window: int, x: int = 300, y: int = 300) -> None:
        self.wait_report("ready")
        subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1"],
                       env={"DISPLAY": self.display}, check=True, timeout=30)

    def prompts(self, program, main: int) -> list[int]:
        return [w for w in program.windows() if w != main]

    def test_answers_are_asked_once_and_kept(self):
        self.serve(STUDIO_PAGE, harness.page(ASK))
        for keys, answer in [(["Tab", "space"], "granted"), (["Return"], "denied")]:
            with self.subTest(answer):
                self.end_processes()
                self.server.reset()
                self.serve(STUDIO_PAGE, harness.page(ASK))
                store = os.path.join(self.home, STORE)
                if os.path.exists(store):
                    os.unlink(store)
                program = self.launch()
                main = program.wait_window()
                self.click(main)
                prompt = self.wait_until(lambda: self.prompts(program, main), "the prompt")[0]
                self.assertEqual(x11.window_name(self.display, prompt), STUDIO_HOST)
                print(f"\nscreenshot: {self.screenshot('prompt-' + answer)}")
                window_text.keys(self.display, prompt, *keys)
                self.assertEqual(self.wait_report("answer"), answer)
                with open(store, encoding="utf-8") as f:
                    self.assertEqual(json.load(f), {STUDIO: {"notifications": answer == "granted"}})
                self.request_close(main)
                self.assertEqual(program.wait_exit(), 0)

                # The next launch asks no more.
                self.server.reset()
                self.serve(STUDIO_PAGE, harness.page(ASK))
                program = self.launch()
                main = program.wait_window()
                self.click(main)
                self.assertEqual(self.wait_report("answer"), answer)
                self.assertEqual(self.prompts(program, main), [])
                self.request_close(main)
                self.assertEqual(program.wait_exit(), 0)

    def test_a_frame_of_another_origin_is_refused_unasked(self):
        self.serve(STUDIO_PAGE, harness.page(
            "", body=f"<iframe src='{STUDIO_8443}/frame' allow='notifications'></iframe>"))
        self.serve(f"{STUDIO_8443}/frame", harness.page(ASK))
        program = self.launch()
        main = program.wait_window()
        self.click(main, 100, 60)  # in the frame
        self.assertEqual(self.wait_report("answer"), "denied")
        self.assertEqual(self.prompts(program, main), [])
        self.assertFalse(os.path.exists(os.path.join(self.home, STORE)))
        self.request_close(main)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
