// The update prompt in Chromium inside a faked Windows shell: the start-up
// check goes through the shell's HTTP bridge and the update command, the
// header button appears, and the dialog draws its three states as a user
// presses keys and buttons, holding the cart through the store server.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { HASIL, siapkanUji } from './bantu.mjs';

const uji = siapkanUji();

/**
 * Runs in the page before any script: the shell's page-side mark and command
 * bridge, with the build's constants the source modules read. The store
 * server behind the HTTP bridge answers the health check and holds carts;
 * `pasang_pembaruan` waits until the test settles it.
 */
function shellPalsu() {
  const UA = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0';
  Object.defineProperty(Navigator.prototype, 'userAgent', { get: () => UA, configurable: true });
  Object.assign(window, { __VERSI_APLIKASI__: '0.7.7', __ALAMAT_SERVER_TOKO__: 'http://toko.test:8080/' });
  localStorage.setItem('qjt-theme', 'light');

  const catat = { perintah: [], permintaan: [], pasang: [] };
  /** @type {Map<number, { status: number, badan: string }>} */
  const jawaban = new Map();
  let rid = 0;
  const jawabToko = (cfg) => {
    const jalur = new URL(cfg.url).pathname;
    if (jalur === '/api/v1/health') return { status: 200, badan: JSON.stringify({ ok: true, situs_url: 'https://tamru.test/unduh' }) };
    if (jalur === '/api/v1/held-sales' && cfg.method === 'POST') return { status: 201, badan: JSON.stringify({ id: 'h-1', no: 12 }) };
    return { status: 404, badan: JSON.stringify({ error: 'tidak ada' }) };
  };
  const perintah = {
    'plugin:app|version': () => '0.7.7',
    'plugin:http|fetch': ({ clientConfig }) => {
      rid += 1;
      catat.permintaan.push({
        method: clientConfig.method,
        url: clientConfig.url,
        headers: Object.fromEntries(clientConfig.headers),
        body: clientConfig.data ? atob(clientConfig.data) : null,
      });
      jawaban.set(rid, jawabToko(clientConfig));
      return rid;
    },
    'plugin:http|fetch_send': ({ rid: r }) => ({
      status: jawaban.get(r).status,
      statusText: '',
      url: catat.permintaan[r - 1].url,
      headers: [['content-type', 'application/json']],
      rid: r,
    }),
    'plugin:http|fetch_read_body': ({ rid: r }) => ({ data: btoa(jawaban.get(r).badan), done: true }),
    'plugin:http|fetch_cancel_body': () => null,
    'plugin:http|fetch_cancel': () => null,
    cek_pembaruan: () => ({ versi: '0.8.0', catatan: '- Struk 80 mm lebih rapi\n\n* Printer dicari ulang otomatis\n• Perbaikan laci uang' }),
    pasang_pembaruan: () => new Promise((_, tolak) => catat.pasang.push(tolak)),
  };
  window.isLintara = true;
  window.__LINTARA__ = {
    invoke: async (nama, kiriman) => {
      // As the command bridge carries them: as JSON text.
      const argumen = kiriman === undefined ? undefined : JSON.parse(JSON.stringify(kiriman));
      catat.perintah.push([nama, argumen]);
      if (!perintah[nama]) throw `perintah ${nama} tidak ada`;
      return perintah[nama](argumen);
    },
  };
  window.__shell = {
    catat,
    tolakPasang: (pesan) => catat.pasang.shift()(pesan),
  };
}

/** @param {import('playwright-core').Page} page */
const keadaan = (page) =>
  page.evaluate(() => {
    const d = document.querySelector('dialog.dlg');
    if (!d || !d.open) return null;
    const teks = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
    return {
      keadaan: d.dataset.keadaan,
      kepala: teks(d.querySelector('.upd-kepala h3')),
      baris: teks(d.querySelector('.upd-kepala p')),
      catatan: [...d.querySelectorAll('.upd-catatan li')].map(teks),
      kotak: [...d.querySelectorAll('.dbody .hw-result b')].map(teks),
      kaki: [...d.querySelector('.dfoot').children].map((b) => [teks(b), b.disabled === true]),
      tutupTerlihat: d.querySelector('.xclose').checkVisibility(),
      lebar: Math.round(d.getBoundingClientRect().width),
    };
  });

describe('update prompt in the Windows shell', () => {
  it('finds the update at start, then shows "siap", "unduh" and "gagal" as the user goes', { timeout: 60000 }, async () => {
    const page = await uji.peramban.konteks.newPage();
    const galat = [];
    page.on('pageerror', (e) => galat.push(e.message));
    try {
      await page.addInitScript(shellPalsu);
      await page.goto(`${uji.server.asal}/uji/pembaruan.html`);
      await page.waitForFunction(() => document.documentElement.dataset.ujiSiap === '1', null, { timeout: 10000 });
      const tombol = page.locator('#tempat-tombol button.upd');
      await tombol.waitFor({ state: 'visible', timeout: 5000 });
      assert.equal(await tombol.textContent(), 'Perbarui 0.8.0');
      assert.equal(await tombol.getAttribute('title'), 'Perbarui aplikasi ke versi 0.8.0');

      const catat = await page.evaluate(() => window.__shell.catat);
      assert.deepEqual(
        catat.perintah.filter(([p]) => !p.startsWith('plugin:')),
        [['cek_pembaruan', { server: 'https://tamru.test/unduh' }]],
      );
      const sehat = catat.permintaan[0];
      assert.equal(sehat.url, 'http://toko.test:8080/api/v1/health');
      assert.equal(sehat.headers['x-client'], 'windows/0.7.7');
      assert.equal(sehat.headers.authorization, undefined);

      // Two lines in the cart: the update waits, the cart may be held.
      await page.evaluate(() => window.uji.layarJual());
      await tombol.click();
      await page.locator('dialog.dlg').waitFor({ state: 'visible', timeout: 5000 });
      assert.deepEqual(await keadaan(page), {
        keadaan: 'siap',
        kepala: 'Versi 0.8.0 tersedia',
        baris: 'Terpasang 0.7.7 di Kasir Depan (K01) · unduhan dari situs Tamru',
        catatan: ['Struk 80 mm lebih rapi', 'Printer dicari ulang otomatis', 'Perbaikan laci uang'],
        kotak: ['Keranjang masih berisi 2 barang'],
        kaki: [['Nanti', false], ['Perbarui sekarang', true]],
        tutupTerlihat: true,
        lebar: 480,
      });
      await page.screenshot({ path: join(HASIL, 'pembaruan-siap-keranjang.png'), timeout: 10000 });

      await page.getByRole('button', { name: 'Tunda keranjang' }).click();
      const nama = page.getByLabel('Nama pembeli atau catatan');
      await nama.waitFor({ state: 'visible', timeout: 5000 });
      await nama.fill('Bu Sari');
      await nama.press('Enter');
      await page.waitForFunction(() => document.querySelector('dialog.dlg .dbody .hw-result b')?.textContent === 'Aplikasi tertutup sebentar selama pemasangan', null, { timeout: 5000 });
      assert.deepEqual((await keadaan(page)).kaki, [['Nanti', false], ['Perbarui sekarang', false]]);
      const tunda = await page.evaluate(() => window.__shell.catat.permintaan.find((p) => p.url.endsWith('/api/v1/held-sales')));
      assert.equal(tunda.method, 'POST');
      assert.equal(JSON.parse(tunda.body).name, 'Bu Sari');
      assert.equal(JSON.parse(tunda.body).payload.lines.length, 2);
      assert.equal(await page.locator('dialog.dlg .toast').innerText(), 'Transaksi ditunda sebagai T12');
      await page.screenshot({ path: join(HASIL, 'pembaruan-siap.png'), timeout: 10000 });

      // Installing: nothing closes the dialog.
      await page.getByRole('button', { name: 'Perbarui sekarang' }).click();
      await page.waitForFunction(() => document.querySelector('dialog.dlg')?.dataset.keadaan === 'unduh', null, { timeout: 5000 });
      for (let i = 0; i < 3; i++) await page.keyboard.press('Escape');
      await page.mouse.click(5, 5);
      const unduh = await keadaan(page);
      assert.deepEqual(unduh, {
        keadaan: 'unduh',
        kepala: 'Mengunduh versi 0.8.0…',
        baris: 'Dari situs Tamru · jangan matikan PC',
        catatan: [],
        kotak: ['Memeriksa tanda tangan installer…'],
        kaki: [['Aplikasi tertutup sendiri begitu unduhan selesai.', false]],
        tutupTerlihat: false,
        lebar: 480,
      });
      const bar = page.getByRole('progressbar', { name: 'Unduhan pembaruan' });
      assert.ok(await bar.isVisible());
      await page.screenshot({ path: join(HASIL, 'pembaruan-unduh.png'), timeout: 10000 });

      // The shell refuses the package: "gagal" with its message; try again.
      await page.evaluate(() => window.__shell.tolakPasang('Pembaruan gagal dipasang: The signature verification failed'));
      await page.waitForFunction(() => document.querySelector('dialog.dlg')?.dataset.keadaan === 'gagal', null, { timeout: 5000 });
      const gagal = await keadaan(page);
      assert.equal(gagal.kepala, 'Pembaruan gagal dipasang');
      assert.equal(gagal.baris, 'Aplikasi tetap versi 0.7.7 dan bisa dipakai seperti biasa. (Pembaruan gagal dipasang: The signature verification failed)');
      assert.deepEqual(gagal.kotak, ['Periksa jaringan toko']);
      assert.deepEqual(gagal.kaki, [['Tutup', false], ['Coba lagi', false]]);
      assert.ok(gagal.tutupTerlihat);
      await page.screenshot({ path: join(HASIL, 'pembaruan-gagal.png'), timeout: 10000 });

      await page.getByRole('button', { name: 'Coba lagi' }).click();
      await page.waitForFunction(() => document.querySelector('dialog.dlg')?.dataset.keadaan === 'unduh', null, { timeout: 5000 });
      await page.evaluate(() => window.__shell.tolakPasang('Belum ada pembaruan. Periksa lagi.'));
      await page.waitForFunction(() => document.querySelector('dialog.dlg')?.dataset.keadaan === 'gagal', null, { timeout: 5000 });
      assert.match((await keadaan(page)).baris, /\(Belum ada pembaruan\. Periksa lagi\.\)$/);
      await page.keyboard.press('Escape');
      assert.equal(await keadaan(page), null);
      const pasang = await page.evaluate(() => window.__shell.catat.perintah.filter(([p]) => p === 'pasang_pembaruan'));
      assert.deepEqual(pasang, [['pasang_pembaruan', {}], ['pasang_pembaruan', {}]]);
      assert.deepEqual(galat, []);
    } finally {
      await page.close();
    }
  });
});
