// Body of an async function run in a page once it has loaded: waits for the
// load event and the first contentful paint (at most 10 s) and gives the
// page's own performance entries as JSON text. The probe module runs it in
// the WebKitGTK programs, the suite's driver runs it in Chromium.
const loaded =
  document.readyState === 'complete'
    ? Promise.resolve()
    : new Promise((resolve) => addEventListener('load', () => setTimeout(resolve, 0), { once: true }));
const painted = () => performance.getEntriesByName('first-contentful-paint').length > 0;
const paint = painted()
  ? Promise.resolve()
  : new Promise((resolve) => {
      try {
        new PerformanceObserver(() => {
          if (painted()) resolve();
        }).observe({ type: 'paint', buffered: true });
      } catch (e) {
        resolve();
      }
    });
await Promise.race([Promise.all([loaded, paint]), new Promise((resolve) => setTimeout(resolve, 10000))]);
const nav = performance.getEntriesByType('navigation')[0];
return JSON.stringify({
  timeOrigin: performance.timeOrigin,
  readyState: document.readyState,
  nav: nav ? nav.toJSON() : null,
  paint: performance.getEntriesByType('paint').map((p) => ({ name: p.name, startTime: p.startTime })),
});
