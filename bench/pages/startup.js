// The load event, on the wall clock the launcher stamped at exec.
addEventListener('load', () => {
  const navigation = performance.getEntriesByType('navigation')[0];
  report('loaded', {
    now: Date.now(),
    loadEventStart: navigation ? performance.timeOrigin + navigation.loadEventStart : null,
    // Where the time went: the start of the navigation, and its response, on the same clock.
    timeOrigin: performance.timeOrigin,
    responseEnd: navigation ? performance.timeOrigin + navigation.responseEnd : null,
  });
});
