// One full piece through the command bridge, timed in the page, each call beside the page's
// own JSON.stringify of the same arguments.
(async () => {
  try {
    const calls = window.BENCH.calls;
    const warmUp = 5;
    const id = '0123456789ab';
    const began = await invoke('begin_report_export', { id, title: 'Bridge ' + Date.now() });
    if (began !== true) throw new Error('begin_report_export answered ' + began);
    const bytes = Array.from({ length: 262144 }, (_, i) => (i * 131 + 7) & 255);
    const floor = [];
    const trips = [];
    let sink = 0;
    for (let i = 0; i < warmUp + calls; ++i) {
      const args = { id, file: 'bridge.bin', bytes, first: i === 0 };
      const t0 = performance.now();
      sink += JSON.stringify(args).length;
      const t1 = performance.now();
      await invoke('write_report_piece', args);
      const t2 = performance.now();
      if (i >= warmUp) {
        floor.push(t1 - t0);
        trips.push(t2 - t1);
      }
    }
    await invoke('finish_report_export', { id, cancel: true });
    report('bridge', { isolated: self.crossOriginIsolated === true, floor, trips, sink });
  } catch (e) {
    report('bridge', { error: String(e && e.message || e) });
  }
})();
