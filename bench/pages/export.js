// Report export of 64 MiB in full pieces, page to disk, several times; the runner writes its
// yardstick between two exports (at each step).
(async () => {
  try {
    const params = new URLSearchParams(location.search);
    const runs = Number(params.get('runs') || '3');
    const total = Number(params.get('bytes') || String(64 * 1024 * 1024));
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
      for (let k = 0; k < pieces; ++k)
        await invoke('write_report_piece', { id, file: 'report.bin', bytes: made[k % 8], first: k === 0 });
      await invoke('finish_report_export', { id, cancel: false });
      const seconds = (performance.now() - t0) / 1000;
      await report('export', { run, id, title, seconds, bytes: total });
    }
    await step('done');
  } catch (e) {
    report('export', { error: String(e && e.message || e) });
  }
})();
