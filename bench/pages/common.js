// Shared by the benchmark pages: hands a value back to the runner, which waits for it.
window.report = (name, value) => fetch('/__report', {
  method: 'POST',
  body: JSON.stringify({ name, value: value === undefined ? null : value, page: location.href }),
});
window.invoke = (command, args) => window.__QUILLMARCH_IPC__.invoke(command, args);
// The page's own question to the runner, answered when the runner is ready for the next step.
window.step = (what) => fetch('/bench/step?' + encodeURIComponent(what)).then((r) => r.text());
