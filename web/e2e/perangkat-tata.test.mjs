// The printer editor and the set-up wizard at the sizes the pages are used
// at (1024 by 640, and 390 and 360 px wide where the layout turns mobile), in
// both themes: the test-print preview can be scrolled to every line, every text
// reaches 4.5:1 against what is painted behind it, and no button label, step
// name or placeholder wraps, is cut or leaves the window. Each measured
// screen is saved under test-results/.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { HASIL, siapkanUji } from './bantu.mjs';
import { bacaLabel, bacaPratinjau, bacaTeks, kontrasKurang } from './ukur.mjs';

const uji = siapkanUji();

// 360 px: the narrowest phone window the screens are laid out for.
const UKURAN = [
  { lebar: 1024, tinggi: 640 },
  { lebar: 390, tinggi: 800 },
  { lebar: 360, tinggi: 740 },
];
const TEMA = ['light', 'dark'];

/**
 * Opens the test page of the setup screens at a window size and theme, with
 * the layout following the window and no device set up.
 * @param {{ lebar: number, tinggi: number }} ukuran
 * @param {string} tema
 */
async function halaman({ lebar, tinggi }, tema) {
  const page = await uji.peramban.konteks.newPage();
  const galat = [];
  page.on('pageerror', (e) => galat.push(e.message));
  await page.setViewportSize({ width: lebar, height: tinggi });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.addInitScript((t) => {
    localStorage.clear();
    localStorage.setItem('qjt-theme', t);
    localStorage.setItem('device_token', 'perangkat-uji');
  }, tema);
  await page.goto(`${uji.server.asal}/uji/perangkat.html`);
  await page.waitForFunction(() => document.documentElement.dataset.ujiSiap === '1', null, { timeout: 10000 });
  return { page, galat };
}

/**
 * Everything wrong with what the topmost dialog shows now: texts under
 * 4.5:1, labels that wrap or are cut, and previews whose paper cannot be
 * scrolled into view whole.
 * @param {import('playwright-core').Page} page
 * @param {string} layar the screen's name in the messages
 * @returns {Promise<string[]>}
 */
async function periksa(page, layar) {
  const akar = page.locator('dialog[open]').last();
  await page.mouse.move(0, 0);
  const kontras = kontrasKurang(await akar.evaluate(bacaTeks));
  const label = await akar.evaluate(bacaLabel);
  const pratinjau = (await akar.evaluate(bacaPratinjau)).flatMap((p) => {
    const salah = [];
    if (p.kiri < -0.5) salah.push(`preview: paper starts ${(-p.kiri).toFixed(1)} px left of its scroll box`);
    if (p.kanan > p.lebarKotak + 0.5) salah.push(`preview: paper ends ${(p.kanan - p.lebarKotak).toFixed(1)} px right of its scroll box`);
    if (p.teksLebih > 0) salah.push(`preview: lines ${p.teksLebih} px wider than the paper`);
    return salah;
  });
  return [...kontras, ...label, ...pratinjau].map((s) => `${layar}: ${s}`);
}

/**
 * Saves a screenshot of the window, with the preview (when there is one)
 * scrolled into view.
 * @param {import('playwright-core').Page} page
 * @param {string} nama
 */
async function foto(page, nama) {
  await page.evaluate(() => document.querySelector('dialog[open] .rcpt-wrap')?.scrollIntoView({ block: 'center' }));
  await page.screenshot({ path: join(HASIL, `perangkat-tata-${nama}.png`), timeout: 10000 });
}

describe('setup screens at the supported sizes and themes', () => {
  for (const ukuran of UKURAN) {
    for (const tema of TEMA) {
      const tanda = `${ukuran.lebar}-${tema}`;

      it(`printer editor with a test print at ${ukuran.lebar} px, ${tema} theme`, { timeout: 60000 }, async () => {
        const { page, galat } = await halaman(ukuran, tema);
        try {
          await page.evaluate(() => window.uji.buka('printer'));
          const editor = page.locator('dialog.dlg.mid');
          await editor.getByRole('radio', { name: /POS-58 Kasir/ }).click();
          assert.equal(await editor.getByRole('button', { name: '80 mm' }).getAttribute('aria-pressed'), 'true');
          await editor.getByRole('button', { name: 'Cetak uji' }).click();
          await editor.getByText('Terkirim ke POS-58 Kasir').waitFor({ timeout: 5000 });
          const baris = (await editor.locator('.paper pre').innerText()).split('\n');
          assert.deepEqual([baris[0], baris[3]], ['UJI PRINTER STRUK', 'Kertas 80 mm, 48 kolom']);
          const salah = await periksa(page, 'editor');
          await foto(page, `editor-${tanda}`);
          assert.deepEqual(salah, []);
          assert.deepEqual(galat, []);
        } finally {
          await page.close();
        }
      });

      it(`wizard from step 1 to 4 at ${ukuran.lebar} px, ${tema} theme`, { timeout: 60000 }, async () => {
        const { page, galat } = await halaman(ukuran, tema);
        try {
          await page.evaluate(() => window.uji.buka());
          const layar = page.locator('dialog.halaman');
          const lanjut = layar.getByRole('button', { name: 'Lanjut' });
          /** @type {string[]} */
          const salah = [];

          await layar.getByText('Terhubung ke server toko').waitFor({ timeout: 5000 });
          await page.waitForFunction(() => !document.getElementById('hw-lanjut')?.disabled, null, { timeout: 5000 });
          salah.push(...(await periksa(page, 'step 1')));
          await foto(page, `wizard-1-${tanda}`);
          await lanjut.click();

          await layar.getByRole('radio', { name: /POS-58 Kasir/ }).click();
          await layar.getByRole('button', { name: 'Cetak uji' }).click();
          await layar.getByText('Terkirim ke POS-58 Kasir').waitFor({ timeout: 5000 });
          salah.push(...(await periksa(page, 'step 2')));
          await foto(page, `wizard-2-${tanda}`);
          await lanjut.click();

          await layar.locator('#hw-scan').waitFor({ timeout: 5000 });
          salah.push(...(await periksa(page, 'step 3')));
          await foto(page, `wizard-3-${tanda}`);
          await lanjut.click();

          await layar.getByText('PC ini siap dipakai').waitFor({ timeout: 5000 });
          salah.push(...(await periksa(page, 'step 4')));
          await foto(page, `wizard-4-${tanda}`);

          assert.deepEqual(salah, []);
          assert.deepEqual(galat, []);
        } finally {
          await page.close();
        }
      });
    }
  }
});
