// The interface kit in Chromium: dialogs and toasts drawn in both themes,
// every text of the kit at 4.5:1 against what is painted behind it (also
// under the pointer), Escape, backdrop and `tahan` as real key presses and
// clicks give them, and the number texts of the page equal those of Node.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, it } from 'node:test';
import { HASIL, WEB, siapkanUji } from './bantu.mjs';
import { bacaTeks, kontrasKurang, kontrasTeks, rasio } from './ukur.mjs';

const ANGKA = join(WEB, 'src/pil/angka.js');

const uji = siapkanUji();

/**
 * Opens the kit's test page with a stored theme.
 * @param {string} [tema]
 */
async function halaman(tema = 'light') {
  const page = await uji.peramban.konteks.newPage();
  const galat = [];
  page.on('pageerror', (e) => galat.push(e.message));
  await page.addInitScript((t) => localStorage.setItem('qjt-theme', t), tema);
  await page.goto(`${uji.server.asal}/uji/uji.html`);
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

describe('the contrast measure', () => {
  /** @param {string[]} latar innermost first @param {string[]} [filter] */
  const teks = (warna, latar, filter = []) => ({
    teks: 'x',
    jalur: 'x',
    warna,
    opasitas: 1,
    lapisan: latar.map((l, i) => ({ latar: l, gambar: false, filter: filter[i] ?? 'none' })),
  });

  it('gives the known ratios and stacks layers, opacity and brightness like the browser paints them', () => {
    for (const [a, b, harap] of [
      ['rgb(255, 255, 255)', 'rgb(109, 147, 255)', 2.89],
      ['rgb(255, 255, 255)', 'rgb(61, 110, 245)', 4.42],
      ['rgb(0, 0, 0)', 'rgb(255, 255, 255)', 21],
      ['rgb(24, 33, 45)', 'color(srgb 1 1 1)', 16.23],
    ]) {
      assert.equal(rasio(a, b).toFixed(2), harap.toFixed(2), `${a} on ${b}`);
    }
    const sama = [
      // a half-transparent layer over white paints grey 127.5
      [teks('rgb(0, 0, 0)', ['rgba(0, 0, 0, 0.5)', 'rgb(255, 255, 255)']), teks('rgb(0, 0, 0)', ['rgb(127.5, 127.5, 127.5)'])],
      // layers outside the first opaque one are hidden
      [teks('rgb(0, 0, 0)', ['rgba(0, 0, 0, 0)', 'rgb(200, 200, 200)', 'rgb(0, 0, 0)']), teks('rgb(0, 0, 0)', ['rgb(200, 200, 200)'])],
      // brightness on the button scales its fill and its text, not what lies outside
      [teks('rgb(100, 100, 100)', ['rgb(60, 60, 60)', 'rgb(255, 255, 255)'], ['brightness(1.5)']), teks('rgb(150, 150, 150)', ['rgb(90, 90, 90)'])],
      // no opaque layer: the canvas is white
      [teks('rgb(0, 0, 0)', ['rgba(0, 0, 0, 0)']), teks('rgb(0, 0, 0)', ['rgb(255, 255, 255)'])],
    ];
    for (const [a, b] of sama) assert.equal(kontrasTeks(a)?.rasio.toFixed(3), kontrasTeks(b)?.rasio.toFixed(3), JSON.stringify(a.lapisan));
    const faded = { ...teks('rgb(0, 0, 0)', ['rgb(255, 255, 255)']), opasitas: 0.5 };
    assert.equal(kontrasTeks(faded)?.rasio.toFixed(3), kontrasTeks(teks('rgb(127.5, 127.5, 127.5)', ['rgb(255, 255, 255)']))?.rasio.toFixed(3));

    const buta = [teks('rgb(0, 0, 0)', ['rgb(255, 255, 255)'], ['blur(2px)']), { ...teks('rgb(0, 0, 0)', ['rgba(0, 0, 0, 0)', 'rgb(255, 255, 255)']), lapisan: [{ latar: 'rgba(0, 0, 0, 0)', gambar: true, filter: 'none' }, { latar: 'rgb(255, 255, 255)', gambar: false, filter: 'none' }] }];
    for (const t of buta) assert.equal(kontrasTeks(t), null);
    assert.equal(kontrasKurang(buta).length, 2);
  });
});

describe('text contrast', () => {
  for (const tema of ['light', 'dark']) {
    it(`every text of the kit reaches 4.5:1 in the ${tema} theme, also under the pointer`, { timeout: 60000 }, async () => {
      const { page, galat } = await halaman(tema);
      try {
        await page.emulateMedia({ reducedMotion: 'reduce' });
        /** @param {import('playwright-core').Locator} tempat @param {string} nama */
        const ukur = async (tempat, nama) => kontrasKurang(await tempat.evaluate(bacaTeks)).map((s) => `${nama}: ${s}`);
        const kurang = await ukur(page.locator('#app'), 'page');

        await page.evaluate(() => window.uji.contohKit());
        await page.mouse.move(0, 0);
        kurang.push(...(await ukur(page.locator('dialog[open]').last(), 'kit')));
        await page.screenshot({ path: join(HASIL, `kit-contoh-${tema}.png`), fullPage: true, timeout: 10000 });
        for (const t of await page.locator('dialog[open] button').all()) {
          await t.hover();
          kurang.push(...(await ukur(t, 'hovered')));
        }

        await page.evaluate(() => {
          window.uji.dialogContoh();
          window.uji.tampilkanToast('Setelan PC ini disimpan');
        });
        await page.mouse.move(0, 0);
        kurang.push(...(await ukur(page.locator('dialog[open]').last(), 'dialog')));
        await page.evaluate(() => window.uji.tampilkanToast('Printer tidak menjawab.', 'err'));
        kurang.push(...(await ukur(page.locator('dialog[open] .toast').last(), 'error toast')));
        assert.deepEqual(kurang, []);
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
