"""The studio page's permission requests: asked once in a dialog naming the studio host, the
answer kept for the next launch; requests of frames of other origins, and of pages of another
origin on the studio host, refused unasked; a store that is not a file stops nothing."""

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
# What the studio has been granted before the attacks.
GRANTED = {STUDIO: {"notifications": True, "clipboard": True, "pointer-lock": True}}

# tryKind(kind) asks for a permission and settles to "granted" or "denied"; a pointer lock it
# got is let go at once.
TRY_KIND = """
window.tryKind = function (kind) {
  if (kind === 'pointer-lock') return new Promise((resolve) => {
    const finish = (result) => {
      document.removeEventListener('pointerlockchange', changed);
      document.removeEventListener('pointerlockerror', refused);
      if (document.pointerLockElement) document.exitPointerLock();
      resolve(result);
    };
    const changed = () => finish(document.pointerLockElement ? 'granted' : 'denied');
    const refused = () => finish('denied');
    document.addEventListener('pointerlockchange', changed);
    document.addEventListener('pointerlockerror', refused);
    const promise = document.body.requestPointerLock();
    if (promise && promise.catch) promise.catch(() => {});
  });
  if (kind === 'clipboard')
    return navigator.clipboard.readText().then(() => 'granted', () => 'denied');
  return Notification.requestPermission();
};
"""

# A frame of another origin, asking on each click for the next of `modes` ("<kind>", or with
# " refocus": after giving the focus back to the studio page; " keep focus": its mousedown
# keeping the focus where it was).
FRAME = TRY_KIND + """
const modes = %s;
let clicks = 0;
document.addEventListener('mousedown', (event) => {
  if ((modes[clicks] || '').includes('keep focus')) event.preventDefault();
});
document.addEventListener('click', () => {
  const mode = modes[clicks++];
  if (mode.includes('refocus')) parent.focus();
  tryKind(mode.split(' ')[0]).then((result) => report('frame', {mode, result}));
});
// A key pressed in the frame once the focus was moved into it from the keyboard.
document.addEventListener('keydown', (event) => {
  if (event.key === 'k') tryKind('clipboard').then((result) => report('frame key', result));
});
report('frame ready', true);
"""
# The studio page around it, asking on each click for the next of `kinds`.
AROUND_FRAME = TRY_KIND + """
const kinds = %s;
let clicks = 0;
document.addEventListener('click', () => {
  const kind = kinds[clicks++];
  tryKind(kind).then((result) => report('studio', {kind, result}));
});
afterPaint().then(() => report('ready', true));
"""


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

    def write_store(self, content: str) -> str:
        store = os.path.join(self.home, STORE)
        os.makedirs(os.path.dirname(store), exist_ok=True)
        with open(store, "w", encoding="utf-8") as f:
            f.write(content)
        return store

    def test_a_frame_of_another_origin_gets_neither_a_prompt_nor_the_studios_answers(self):
        modes = ["pointer-lock", "clipboard", "notifications", "pointer-lock refocus",
                 "clipboard refocus", "pointer-lock keep focus", "clipboard keep focus"]
        kinds = ["pointer-lock", "clipboard"]
        self.serve(STUDIO_PAGE, harness.page(
            AROUND_FRAME % json.dumps(kinds),
            body=f"<iframe src='{STUDIO_8443}/frame' style='width:400px;height:300px'></iframe>"))
        self.serve(f"{STUDIO_8443}/frame",
                   harness.page(FRAME % json.dumps(modes), body="<button>in the frame</button>"))
        store = self.write_store(json.dumps(GRANTED))
        # Text another program put on the clipboard: reading it needs the permission.
        self.spawn("sh", "-c", "printf secret | xclip -selection clipboard -i -quiet")
        program = self.launch()
        main = program.wait_window()
        self.wait_report("frame ready")
        x11.focus(self.display, main)
        for count, mode in enumerate(modes, 1):
            with self.subTest(mode):
                self.click(main, 100, 100)  # in the frame
                self.assertEqual(self.wait_reports("frame", count)[-1],
                                 {"mode": mode, "result": "denied"})
                self.assertEqual(self.prompts(program, main), [])
        # The studio page itself still gets what it was granted, after its own click.
        for count, (kind, result) in enumerate(
                [("pointer-lock", "granted"), ("clipboard", "granted")], 1):
            with self.subTest(kind):
                self.click(main, 700, 500)
                self.assertEqual(self.wait_reports("studio", count)[-1],
                                 {"kind": kind, "result": result})
        # Tab moves the focus from the studio page into the frame, which then hears a key.
        window_text.keys(self.display, main, "Tab", "k")
        self.assertEqual(self.wait_report("frame key"), "denied")
        self.assertEqual(self.prompts(program, main), [])
        with open(store, encoding="utf-8") as f:
            self.assertEqual(json.load(f), GRANTED)
        self.request_close(main)
        self.assertEqual(program.wait_exit(), 0)

    def test_a_page_on_another_port_of_the_studio_host_is_refused_unasked(self):
        self.serve(STUDIO_PAGE, harness.page(f"location.href = '{STUDIO_8443}/page';"))
        self.serve(f"{STUDIO_8443}/page", harness.page(ASK))
        program = self.launch()
        main = program.wait_window()
        self.click(main)
        self.assertEqual(self.wait_report("answer"), "denied")
        self.assertEqual(self.prompts(program, main), [])
        self.assertFalse(os.path.exists(os.path.join(self.home, STORE)))
        self.request_close(main)
        self.assertEqual(program.wait_exit(), 0)

    def test_a_pipe_in_place_of_the_store_stops_nothing(self):
        self.serve(STUDIO_PAGE, harness.page(ASK))
        store = os.path.join(self.home, STORE)
        os.makedirs(os.path.dirname(store), exist_ok=True)
        os.mkfifo(store, 0o600)
        program = self.launch()
        main = program.wait_window()
        self.click(main)
        prompt = self.wait_until(lambda: self.prompts(program, main), "the prompt")[0]
        window_text.keys(self.display, prompt, "Return")
        self.assertEqual(self.wait_report("answer"), "denied")
        # The answer replaced the pipe with a file of its own.
        with open(store, encoding="utf-8") as f:
            self.assertEqual(json.load(f), {STUDIO: {"notifications": False}})
        self.request_close(main)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
