// The receipt way out in Chromium: a print without the shell opens the print
// dialog on the print sheet with the page rule of the paper and the columns
// fitted to the paper, the enlarged receipt names its paper, a saved receipt holds exactly
// the preview's text, and the built pages report a failed shell start.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { DIST, SUMBER, siapkanUji } from './bantu.mjs';

const uji = siapkanUji({ bangun: true, layanan: { server: SUMBER, serverDist: DIST } });

/**
 * Opens the print test page with a stored paper width (or none).
 * @param {{ lebar?: string | null, lebarLayar?: number, tata?: string }} [opsi]
 */
async function halaman({ lebar = null, lebarLayar = 1280, tata = 'desktop' } = {}) {
  const page = await uji.peramban.konteks.newPage();
  await page.setViewportSize({ width: lebarLayar, height: 800 });
  const galat = [];
  page.on('pageerror', (e) => galat.push(e.message));
  await page.addInitScript(
    ([w, t]) => {
      localStorage.clear();
      if (w) localStorage.setItem('qjt-lebar-kertas', w);
      localStorage.setItem('qjt-tata', t);
    },
    [lebar, tata],
  );
  await page.goto(`${uji.server.asal}/uji/cetak.html`);
  await page.waitForFunction(() => document.documentElement.dataset.ujiSiap === '1', null, { timeout: 10000 });
  return { page, galat };
}

/** @param {number} mm @returns {number} CSS pixels */
const px = (mm) => (mm / 25.4) * 96;

describe('printing without the shell', () => {
  for (const [lebar, kolom] of [
    [58, 32],
    [80, 48],
    [88, 48],
  ]) {
    it(`opens the print dialog on a ${lebar} mm sheet with ${kolom} columns across ${lebar - 8} mm`, { timeout: 60000 }, async () => {
      const { page, galat } = await halaman();
      try {
        const hasil = await page.evaluate((w) => {
          window.dicetak = [];
          window.print = () => window.dicetak.push(document.querySelector('#print-area pre')?.textContent ?? null);
          window.uji.cetakStruk(window.uji.jual, window.uji.konteks, w);
          return {
            dicetak: window.dicetak,
            aturan: document.getElementById('gaya-kertas')?.textContent,
            diKepala: document.getElementById('gaya-kertas')?.parentElement === document.head,
            teks: window.uji.teksStruk(window.uji.jual, window.uji.konteks, ({ 58: 32, 80: 48, 88: 48 })[w]),
            toast: document.querySelectorAll('.toast').length,
            layar: getComputedStyle(document.getElementById('print-area')).display,
          };
        }, lebar);
        assert.equal(hasil.dicetak.length, 1, 'print dialog not asked for exactly once');
        assert.equal(hasil.dicetak[0], hasil.teks, 'the sheet did not hold the receipt when the dialog opened');
        assert.equal(hasil.aturan, `@media print{ @page{ size:${lebar}mm auto; margin:3mm } }`);
        assert.ok(hasil.diKepala);
        assert.equal(hasil.toast, 0);
        assert.equal(hasil.layar, 'none', 'the sheet shows on screen');

        await page.emulateMedia({ media: 'print' });
        const cetak = await page.evaluate(() => {
          const pre = document.querySelector('#print-area pre.struk');
          const r = document.createRange();
          r.selectNodeContents(pre);
          const baris = pre.textContent.split('\n');
          return {
            lebarTeks: r.getBoundingClientRect().width,
            kolomTerpanjang: Math.max(...baris.map((b) => b.length)),
            area: getComputedStyle(document.getElementById('print-area')).display,
            app: getComputedStyle(document.getElementById('app')).display,
            toasts: getComputedStyle(document.getElementById('toasts')).display,
            warna: getComputedStyle(pre).color,
            spasi: getComputedStyle(pre).whiteSpace,
            tinggiBaris: parseFloat(getComputedStyle(pre).lineHeight) / parseFloat(getComputedStyle(pre).fontSize),
          };
        });
        assert.equal(cetak.kolomTerpanjang, kolom);
        const harap = px(lebar - 8);
        assert.ok(Math.abs(cetak.lebarTeks - harap) / harap <= 0.02, `text ${cetak.lebarTeks.toFixed(1)} px wide, paper less 8 mm is ${harap.toFixed(1)} px`);
        assert.deepEqual([cetak.area, cetak.app, cetak.toasts], ['block', 'none', 'none']);
        assert.equal(cetak.warna, 'rgb(0, 0, 0)');
        assert.equal(cetak.spasi, 'pre');
        assert.ok(Math.abs(cetak.tinggiBaris - 1.25) < 0.01);

        assert.deepEqual(galat, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('receipt preview', () => {
  it('the enlarged receipt on an 80 mm device shows Kertas 80 mm · 48 kolom', { timeout: 30000 }, async () => {
    const { page, galat } = await halaman({ lebar: '80' });
    try {
      await page.evaluate(() => window.uji.pasangPratinjau({ cetak: () => (window.ulang = (window.ulang ?? 0) + 1) }));
      const jempol = page.locator('button.rcpt-zoom');
      assert.equal(await jempol.getAttribute('aria-label'), 'Perbesar struk K1-000042');
      assert.equal(await page.locator('.rcpt-zoom .paper pre').evaluate((e) => getComputedStyle(e).fontSize), '10.5px');
      await jempol.click();
      const dlg = page.locator('dialog.dlg');
      await dlg.waitFor({ state: 'visible', timeout: 5000 });
      assert.equal(await dlg.locator('.dhead h2').innerText(), 'Struk K1-000042');
      assert.equal(await dlg.locator('.dhead .muted').innerText(), 'Kertas 80 mm · 48 kolom');
      const pre = dlg.locator('.rcpt-full .paper pre');
      assert.equal(await pre.evaluate((e) => getComputedStyle(e).fontSize), '12.5px');
      const teks = await page.evaluate(() => window.uji.teksStruk(window.uji.jual, window.uji.konteks, 48));
      assert.equal(await pre.evaluate((e) => e.textContent), teks);
      await dlg.getByRole('button', { name: 'Cetak ulang' }).click();
      assert.equal(await page.evaluate(() => window.ulang), 1);
      assert.ok(await dlg.isVisible(), 'reprint closed the dialog');
      assert.equal(await dlg.getByRole('button', { name: 'WhatsApp' }).count(), 0);
      await dlg.getByRole('button', { name: 'Tutup', exact: true }).last().click();
      await dlg.waitFor({ state: 'detached', timeout: 5000 });
      assert.deepEqual(galat, []);
    } finally {
      await page.close();
    }
  });

  it('full screen on a phone fits the columns to the screen and centres the receipt', { timeout: 30000 }, async () => {
    const { page, galat } = await halaman({ lebar: '80', lebarLayar: 390, tata: 'mobile' });
    try {
      await page.evaluate(() => window.uji.pasangPratinjau({ cetak: () => {}, whatsapp: () => {} }));
      await page.locator('button.rcpt-zoom').click();
      const dlg = page.locator('dialog.dlg');
      await dlg.waitFor({ state: 'visible', timeout: 5000 });
      const ukur = () =>
        page.evaluate(() => {
          const d = document.querySelector('dialog.dlg');
          const body = d.querySelector('.dbody');
          const pre = body.querySelector('pre');
          const wrap = body.querySelector('.rcpt-wrap');
          const h = (s) => d.querySelector(s).getBoundingClientRect().height;
          return {
            lebarDialog: d.getBoundingClientRect().width,
            huruf: parseFloat(getComputedStyle(pre).fontSize),
            muat: wrap.scrollWidth <= wrap.clientWidth + 1,
            atas: parseFloat(body.style.paddingTop),
            bawah: parseFloat(body.style.paddingBottom),
            kepala: h('.dhead'),
            kaki: h('.dfoot'),
          };
        });
      let u = await ukur();
      assert.equal(u.lebarDialog, 390);
      assert.ok(u.huruf >= 10.5 && u.huruf <= 17, `font ${u.huruf}px`);
      assert.ok(u.muat, 'the receipt overflows the screen');
      assert.ok(Math.abs(u.atas - (12 + Math.max(0, u.kaki - u.kepala))) < 0.5, JSON.stringify(u));
      assert.ok(Math.abs(u.bawah - (12 + Math.max(0, u.kepala - u.kaki))) < 0.5, JSON.stringify(u));

      // A narrower window gives a smaller font, still within the bounds, and
      // the paddings follow the new rows.
      await page.setViewportSize({ width: 320, height: 700 });
      await page.waitForFunction(() => document.querySelector('dialog.dlg').getBoundingClientRect().width === 320, null, { timeout: 5000 });
      await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
      const v = await ukur();
      assert.ok(v.huruf >= 10.5 && v.huruf <= u.huruf, `font ${v.huruf}px after ${u.huruf}px`);
      assert.ok(Math.abs(v.atas - (12 + Math.max(0, v.kaki - v.kepala))) < 0.5, JSON.stringify(v));
      assert.deepEqual(galat, []);
    } finally {
      await page.close();
    }
  });
});

describe('saving a receipt', () => {
  it('unduhStruk saves K1-000042.txt with exactly the preview text', { timeout: 30000 }, async () => {
    const { page, galat } = await halaman({ lebar: '58' });
    try {
      const pratinjau = await page.evaluate(() => window.uji.pasangPratinjau().querySelector('pre').textContent);
      const [unduhan] = await Promise.all([
        page.waitForEvent('download', { timeout: 10000 }),
        page.evaluate(() => window.uji.unduhStruk(window.uji.jual, window.uji.konteks)),
      ]);
      assert.equal(unduhan.suggestedFilename(), 'K1-000042.txt');
      const isi = readFileSync(await unduhan.path());
      assert.equal(isi.toString('utf8'), pratinjau);
      assert.equal(pratinjau.split('\n')[3], '-'.repeat(32));
      assert.ok(isi.every((b) => b === 0x0a || (b >= 0x20 && b <= 0x7e)), 'not plain ASCII with line feeds');
      assert.notEqual(isi.at(-1), 0x0a);
      assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 0);
      assert.deepEqual(galat, []);
    } finally {
      await page.close();
    }
  });
});

describe('built pages inside a shell', () => {
  /**
   * A page-side shell that answers the version command with `versi`, or
   * rejects it with a plain text when `versi` is null.
   * @param {string | null} versi
   */
  function shellPalsu(versi) {
    window.isLintara = true;
    window.__LINTARA__ = {
      invoke: (perintah) => {
        window.perintah = [...(window.perintah ?? []), perintah];
        if (perintah === 'plugin:app|version' && versi !== null) return Promise.resolve(versi);
        return Promise.reject('Perintah ditolak oleh aplikasi');
      },
    };
  }

  for (const jalur of ['/index.html', '/admin.html']) {
    it(`${jalur} loads the HTTP bridge on demand and keeps its boot box`, { timeout: 30000 }, async () => {
      const page = await uji.peramban.konteks.newPage();
      const galat = [];
      const minta = [];
      page.on('pageerror', (e) => galat.push(e.message));
      page.on('request', (r) => minta.push(new URL(r.url()).pathname));
      try {
        await page.addInitScript(shellPalsu, '0.7.7');
        await page.goto(uji.serverDist.asal + jalur);
        await page.waitForFunction(() => (window.perintah ?? []).includes('plugin:app|version'), null, { timeout: 10000 });
        assert.ok(minta.some((p) => /\/assets\/jembatan-http-[\w-]+\.js$/.test(p)), `bridge not loaded: ${minta.join(', ')}`);
        assert.match(await page.locator('.boot-box').innerText(), /Memuat…/);
        assert.deepEqual(galat, []);
      } finally {
        await page.close();
      }
    });

    it(`${jalur} shows a failed start in its boot box with Coba lagi`, { timeout: 30000 }, async () => {
      const page = await uji.peramban.konteks.newPage();
      page.on('console', () => {});
      try {
        await page.addInitScript(shellPalsu, null);
        await page.goto(uji.serverDist.asal + jalur);
        const kotak = page.locator('.boot-box.gagal');
        await kotak.waitFor({ state: 'visible', timeout: 10000 });
        assert.equal(await kotak.locator('b').innerText(), 'Perintah ditolak oleh aplikasi');
        const tombol = kotak.getByRole('button', { name: 'Coba lagi' });
        await Promise.all([page.waitForEvent('load', { timeout: 10000 }), tombol.click()]);
        await page.locator('.boot-box.gagal').waitFor({ state: 'visible', timeout: 10000 });
      } finally {
        await page.close();
      }
    });
  }
});
