// The interface kit in Chromium: dialogs and toasts drawn in both themes,
// Escape, backdrop and `tahan` as real key presses and clicks give them, and
// the number texts of the page equal those of Node.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { HASIL, WEB, bukaPeramban, sajikan, sajikanSumber } from './bantu.mjs';

const ANGKA = join(WEB, 'src/pil/angka.js');

/** @type {Awaited<ReturnType<typeof sajikan>>} */
let server;
/** @type {Awaited<ReturnType<typeof bukaPeramban>>} */
let peramban;

before(async () => {
  server = await sajikanSumber();
  peramban = await bukaPeramban();
}, { timeout: 60000 });

after(async () => {
  await peramban?.tutup();
  await server?.tutup();
});

/**
 * Opens the kit's test page with a stored theme.
 * @param {string} [tema]
 */
async function halaman(tema = 'light') {
  const page = await peramban.konteks.newPage();
  const galat = [];
  page.on('pageerror', (e) => galat.push(e.message));
  await page.addInitScript((t) => localStorage.setItem('qjt-theme', t), tema);
  await page.goto(`${server.asal}/uji/uji.html`);
  await page.waitForFunction(() => document.documentElement.dataset.ujiSiap === '1', null, { timeout: 10000 });
  return { page, galat };
}

/** @param {import('playwright-core').Page} page */
const terbuka = (page) =>
  page.evaluate(() => [...document.querySelectorAll('dialog')].map((d) => ({ open: d.open, covered: d.classList.contains('covered') })));

describe('dialog and toast drawing', () => {
  for (const [tema, permukaan] of [
    ['light', 'rgb(255, 255, 255)'],
    ['dark', 'rgb(24, 32, 42)'],
  ]) {
    it(`draws a dialog with a toast on top in the ${tema} theme`, { timeout: 30000 }, async () => {
      const { page, galat } = await halaman(tema);
      try {
        await page.evaluate(() => {
          window.uji.dialogContoh();
          window.uji.tampilkanToast('Setelan PC ini disimpan');
        });
        const dialog = page.locator('dialog.dlg');
        const toast = page.locator('.toast');
        await dialog.waitFor({ state: 'visible', timeout: 5000 });
        await toast.waitFor({ state: 'visible', timeout: 5000 });
        const h = await page.evaluate(() => {
          const t = document.querySelector('.toast').getBoundingClientRect();
          const atas = document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2);
          const d = document.querySelector('dialog.dlg');
          return {
            tema: document.documentElement.dataset.theme,
            permukaan: getComputedStyle(d).backgroundColor,
            modal: d.matches(':modal'),
            toastDiAtas: !!atas?.closest('.toast'),
            toastDiDialog: d.contains(document.querySelector('.toast')),
            dalamLayar: t.top >= 0 && t.bottom <= innerHeight && t.left >= 0 && t.right <= innerWidth,
            pill: ['ok', 'warn', 'danger', 'accent', ''].map((lv) => getComputedStyle(document.querySelector(`.pill${lv ? '.' + lv : ':not(.ok):not(.warn):not(.danger):not(.accent)'}`)).color),
          };
        });
        assert.equal(h.tema, tema);
        assert.equal(h.permukaan, permukaan);
        assert.ok(h.modal);
        assert.ok(h.toastDiDialog && h.toastDiAtas && h.dalamLayar, JSON.stringify(h));
        assert.equal(new Set(h.pill).size, 5, `levels share a colour: ${h.pill}`);

        mkdirSync(HASIL, { recursive: true });
        await page.screenshot({ path: join(HASIL, `kit-${tema}.png`), timeout: 10000 });

        await page.evaluate(() => window.uji.tampilkanToast('Printer tidak menjawab.', 'err'));
        assert.deepEqual(await page.locator('.toast').allInnerTexts(), ['Printer tidak menjawab.']);
        assert.deepEqual(galat, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('closing dialogs by key and pointer', () => {
  it('stays open under repeated Escape, close button and backdrop while tahan is true', { timeout: 30000 }, async () => {
    const { page } = await halaman();
    try {
      await page.evaluate(() => {
        window.tahan = true;
        window.ditutup = 0;
        window.uji.dialogContoh({ tahan: () => window.tahan, onClose: () => window.ditutup++ });
      });
      // Several presses with no click between: a browser's own guard against
      // repeated cancelling would let the third one through.
      for (let i = 0; i < 3; i++) await page.keyboard.press('Escape');
      await page.locator('.xclose').click();
      await page.mouse.click(5, 5);
      for (let i = 0; i < 3; i++) await page.keyboard.press('Escape');
      assert.deepEqual(await terbuka(page), [{ open: true, covered: false }]);
      assert.equal(await page.evaluate(() => window.ditutup), 0);

      await page.evaluate(() => (window.tahan = false));
      await page.keyboard.press('Escape');
      assert.deepEqual(await terbuka(page), []);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => window.ditutup), 1);
    } finally {
      await page.close();
    }
  });

  it('closes only the topmost dialog on Escape, also with the focus outside any control', { timeout: 30000 }, async () => {
    const { page } = await halaman();
    try {
      await page.evaluate(() => {
        window.uji.dialogContoh();
        window.uji.bukaDialog({ title: 'Kedua', body: window.uji.buatEl('p', { id: 'teks-kedua' }, 'Teks biasa') });
        window.uji.bukaDialog({ title: 'Ketiga', body: 'isi' });
      });
      assert.deepEqual((await terbuka(page)).map((d) => d.covered), [true, true, false]);
      await page.keyboard.press('Escape');
      assert.deepEqual(await terbuka(page), [
        { open: true, covered: true },
        { open: true, covered: false },
      ]);
      await page.locator('#teks-kedua').click();
      await page.keyboard.press('Escape');
      assert.deepEqual(await terbuka(page), [{ open: true, covered: false }]);
      await page.keyboard.press('Escape');
      assert.deepEqual(await terbuka(page), []);
    } finally {
      await page.close();
    }
  });

  it('closes on a backdrop click, not on a click inside or a drag that ends outside', { timeout: 30000 }, async () => {
    const { page } = await halaman();
    try {
      await page.evaluate(() => {
        window.ditutup = 0;
        window.uji.dialogContoh({ onClose: () => window.ditutup++ });
      });
      const kotak = await page.locator('dialog.dlg .dbody').boundingBox();
      await page.mouse.click(kotak.x + 10, kotak.y + 10);
      await page.mouse.move(kotak.x + 10, kotak.y + 10);
      await page.mouse.down();
      await page.mouse.move(5, 5, { steps: 4 });
      await page.mouse.up();
      assert.deepEqual(await terbuka(page), [{ open: true, covered: false }]);
      await page.mouse.click(5, 5);
      assert.deepEqual(await terbuka(page), []);
      assert.equal(await page.evaluate(() => window.ditutup), 1);
    } finally {
      await page.close();
    }
  });

  it('a page-sized dialog closes on Escape and close (), once', { timeout: 30000 }, async () => {
    const { page } = await halaman();
    try {
      await page.evaluate(() => {
        window.ditutup = 0;
        const isi = window.uji.buatEl('div', { class: 'hw-page' }, window.uji.buatEl('div', { class: 'hw-wrap narrow' }, 'Siapkan PC ini'));
        window.penuh = window.uji.bukaDialogPenuh({ title: 'Siapkan PC ini', isi, onClose: () => window.ditutup++ });
      });
      const ukuran = await page.evaluate(() => {
        const r = window.penuh.dlg.getBoundingClientRect();
        return [r.width, r.height, innerWidth, innerHeight];
      });
      assert.deepEqual(ukuran.slice(0, 2), ukuran.slice(2));
      await page.mouse.click(5, 5);
      assert.equal((await terbuka(page)).length, 1);
      await page.keyboard.press('Escape');
      await page.evaluate(() => window.penuh.close());
      assert.deepEqual(await terbuka(page), []);
      assert.equal(await page.evaluate(() => window.ditutup), 1);
    } finally {
      await page.close();
    }
  });
});

describe('number texts', () => {
  it('formatRupiah and formatJumlah give the same texts in Chromium as in Node', { timeout: 30000, skip: !existsSync(ANGKA) && 'src/pil/angka.js is not there yet' }, async () => {
    const NILAI = [0, -0, 1, -1, 12500, -34500, 2.5, -2.5, 0.5, -0.5, 1.5, 1234.5, 1234567.891, -9876543.21, 999.9995, 0.0005, -0.0004, 1.0005, 1e15, 123456789012, '12.5', ' 7 ', '1e3', '', 'abc', null, undefined, NaN, Infinity, -Infinity, true, [], {}];
    const node = await import(pathToFileURL(ANGKA).href);
    const diNode = NILAI.map((v) => [node.formatRupiah(v), node.formatJumlah(v)]);
    const { page } = await halaman();
    try {
      const diPeramban = await page.evaluate(async (nilai) => {
        const a = await import('/src/pil/angka.js');
        return nilai.map((v) => [a.formatRupiah(v), a.formatJumlah(v)]);
      }, NILAI);
      assert.deepEqual(diPeramban, diNode);
      assert.deepEqual(diNode.slice(4, 6), [['Rp12.500', '12.500'], ['Rp-34.500', '-34.500']]);
    } finally {
      await page.close();
    }
  });
});
