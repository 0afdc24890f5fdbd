// Report export of 64 MiB in full pieces, page to disk, several times; the runner writes its
// yardstick between two exports (at each step).
(async () => {
  try {
    const runs = window.BENCH.runs;
    const total = window.BENCH.bytes;
    const pieceBytes = 262144;
    const pieces = total / pieceBytes;
    // Byte i of piece k is (i * 131 + (k mod 8) * 7) mod 256; eight arrays, made beforehand.
    const made = Array.from({ length: 8 },
                            (_, k) => Array.from({ length: pieceBytes }, (_, i) => (i * 131 + k * 7) & 255));
    for (let run = 0; run < runs; ++run) {
      await step('export ' + run);
      const id = (0x100000000000 + run).toString(16);
      const title = 'Export ' + run;
      const t0 = performance.now();
      const began = await invoke('begin_report_export', { id, title });
      if (began !== true) throw new Error('begin_report_export answered ' + began);
      const calls = [];
      for (let k = 0; k < pieces; ++k) {
        const c0 = performance.now();
        await invoke('write_report_piece', { id, file: 'report.bin', bytes: made[k % 8], first: k === 0 });
        calls.push(performance.now() - c0);
      }
      await invoke('finish_report_export', { id, cancel: false });
      const seconds = (performance.now() - t0) / 1000;
      calls.sort((a, b) => a - b);
      await report('export', { run, id, title, seconds, bytes: total, callMedian: calls[calls.length >> 1] });
    }
    await step('done');
  } catch (e) {
    report('export', { error: String(e && e.message || e) });
  }
})();
