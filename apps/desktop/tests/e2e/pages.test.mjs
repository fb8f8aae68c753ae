// Both pages in the real program: the stored theme before the first paint,
// number and money text equal to the browser's, and the kit's dialog and
// toast drawn by the program's web view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDisplay, openProgram, waitFor } from './harness.mjs';
import { HASIL, SUMBER, sajikan } from '../../../../web/e2e/bantu.mjs';
import { formatRupiah, formatJumlah } from '../../../../web/src/pil/angka.js';

let display;
let driver;
let server;

before(async () => {
  server = await sajikan(SUMBER);
  display = await startDisplay();
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  await server?.tutup();
});

for (const [path, title] of [
  ['/index.html', 'Kasir'],
  ['/admin.html', 'Master & Laporan'],
]) {
  test(`${path} boots with the stored theme applied by the head script`, async () => {
    for (const theme of ['dark', 'light']) {
      await driver.execute(`localStorage.setItem('qjt-theme', arguments[0])`, [theme]);
      await driver.navigate(`lintara://localhost${path}`);
      await waitFor(async () => (await driver.title()) === title, 10000, title);
      const seen = await driver.execute(`
        const head = [...document.head.children];
        const script = head.findIndex((e) => e.tagName === 'SCRIPT' && e.getAttribute('src') === '/js/theme.js');
        const firstStyle = head.findIndex((e) => e.rel === 'stylesheet');
        return { theme: document.documentElement.dataset.theme, blocking: script >= 0 && script < firstStyle
          && !document.head.children[script].defer && !document.head.children[script].async };`);
      assert.deepEqual(seen, { theme, blocking: true });
    }
  });
}

const numbers = [12500, -34500, 0, 2.5, -2.5, 1234.5, 1234567.891, 0.0005, -0.0005, 'x', null];

test('money and quantity text in the program\'s web view equals the browser build\'s', async () => {
  await driver.navigate(`${server.asal}/uji/uji.html`);
  await waitFor(async () => driver.execute(`return document.documentElement.dataset.ujiSiap === '1'`), 10000, 'test page');
  const texts = await driver.executeAsync(`const [values, done] = arguments;
    import('/src/pil/angka.js').then((m) => done(values.map((v) => [m.formatRupiah(v), m.formatJumlah(v)])));`, [numbers]);
  assert.deepEqual(texts, numbers.map((v) => [formatRupiah(v), formatJumlah(v)]));
});

test('a dialog and a toast render in the program\'s web view', async () => {
  mkdirSync(HASIL, { recursive: true });
  for (const theme of ['light', 'dark']) {
    const shown = await driver.executeAsync(`const [theme, done] = arguments;
      window.uji.aturTema(theme);
      const { dlg } = window.uji.dialogContoh();
      window.uji.tampilkanToast('Setelan PC ini disimpan');
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const toast = document.querySelector('.toast');
        const box = dlg.getBoundingClientRect();
        done({ dialog: box.width > 200 && box.height > 150, toast: !!toast && toast.textContent.includes('Setelan PC ini disimpan') });
      }));`, [theme]);
    assert.deepEqual(shown, { dialog: true, toast: true });
    const png = await driver.send('GET', driver.s('/screenshot'));
    writeFileSync(join(HASIL, `shell-kit-${theme}.png`), Buffer.from(png, 'base64'));
    // A fresh page for the next theme; navigating waits for its load.
    await driver.navigate(`${server.asal}/uji/uji.html`);
    await waitFor(async () => driver.execute(`return document.documentElement.dataset.ujiSiap === '1'`), 10000, 'test page');
  }
});
