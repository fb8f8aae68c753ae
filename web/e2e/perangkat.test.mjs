// The device setup screens in Chromium with a fake shell and store server:
// the wizard from the server check to the summary (with a test print and a
// scanner reading typed by real key presses) and the overview with its
// printer editor. Each screen is saved as a screenshot under test-results/.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { HASIL, siapkanUji } from './bantu.mjs';

const uji = siapkanUji();

/**
 * Opens the test page with a stored device record (or none).
 * @param {{ rekaman?: object | null, tema?: string }} [opsi]
 */
async function halaman({ rekaman = null, tema = 'light' } = {}) {
  const page = await uji.peramban.konteks.newPage();
  const galat = [];
  page.on('pageerror', (e) => galat.push(e.message));
  await page.addInitScript(
    ([r, t]) => {
      localStorage.clear();
      localStorage.setItem('qjt-theme', t);
      localStorage.setItem('qjt-tata', 'desktop');
      localStorage.setItem('device_token', 'perangkat-uji');
      if (r) localStorage.setItem('qjt-perangkat', JSON.stringify(r));
    },
    [rekaman, tema],
  );
  await page.goto(`${uji.server.asal}/uji/perangkat.html`);
  await page.waitForFunction(() => document.documentElement.dataset.ujiSiap === '1', null, { timeout: 10000 });
  return { page, galat };
}

/** @param {import('playwright-core').Page} page @param {string} nama */
const foto = (page, nama) => page.screenshot({ path: join(HASIL, `perangkat-${nama}.png`), timeout: 10000 });

describe('device setup screens', () => {
  it('runs the wizard to the summary and saves on "Ke layar masuk"', { timeout: 60000 }, async () => {
    const { page, galat } = await halaman();
    try {
      await page.evaluate(() => window.uji.buka());
      const layar = page.locator('dialog.halaman');
      await layar.waitFor({ state: 'visible', timeout: 5000 });
      assert.equal(await layar.getAttribute('aria-label'), 'Siapkan PC ini');
      assert.equal(await layar.locator('.hw-head h1').innerText(), 'Siapkan PC ini');
      await layar.getByText('Terhubung ke server toko').waitFor({ timeout: 5000 });
      await layar.locator('.hw-head p', { hasText: 'Kasir Depan (K1)' }).waitFor({ timeout: 5000 });
      assert.equal(await layar.locator('.hw-head p').innerText(), 'Kasir Depan (K1) · Windows · cukup sekali untuk PC baru');
      const lanjut = layar.getByRole('button', { name: 'Lanjut' });
      await page.waitForFunction(() => !document.getElementById('hw-lanjut')?.disabled, null, { timeout: 5000 });
      await foto(page, 'wizard-1');
      await lanjut.click();

      const daftar = layar.getByRole('radiogroup', { name: 'Printer struk' });
      await daftar.waitFor({ timeout: 5000 });
      assert.equal(await daftar.getByRole('radio').count(), 3);
      assert.equal(await daftar.getByRole('radio', { checked: true }).count(), 0, 'the default printer was chosen by itself');
      await daftar.getByRole('radio', { name: /POS-58 Kasir/ }).click();
      await layar.getByRole('button', { name: '58 mm' }).click();
      await layar.getByRole('button', { name: 'Cetak uji' }).click();
      await layar.getByText('Terkirim ke POS-58 Kasir').waitFor({ timeout: 5000 });
      const pratinjau = await layar.locator('.paper pre').innerText();
      assert.equal(pratinjau.split('\n')[3], 'Kertas 58 mm, 32 kolom');
      const dikirim = await page.evaluate(() => window.uji.dicetak);
      assert.equal(dikirim.length, 1);
      assert.equal(dikirim[0].printer, 'POS-58 Kasir');
      await foto(page, 'wizard-2');
      await lanjut.click();

      const kolom = layar.locator('#hw-scan');
      await kolom.waitFor({ timeout: 5000 });
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'hw-scan');
      // Real key presses; how fast they arrive depends on the machine, so
      // either verdict may come (the timing rules have their own tests).
      await page.keyboard.type('8991234567890');
      await page.keyboard.press('Enter');
      const bacaan = layar.locator('.card .hw-result').first();
      await bacaan.waitFor({ timeout: 5000 });
      assert.match(await bacaan.innerText(), /Pemindai terdeteksi[\s\S]*EAN-13|Terbaca sebagai ketikan tangan/);
      assert.equal(await kolom.inputValue(), '');
      assert.match(await page.evaluate(() => document.activeElement?.id), /^hw-scan$/);
      await foto(page, 'wizard-3');
      await lanjut.click();

      await layar.getByText('PC ini siap dipakai').waitFor({ timeout: 5000 });
      assert.equal(await layar.locator('.hw-row').count(), 4);
      assert.match(await layar.locator('.hw-row[data-perangkat="printer"]').innerText(), /POS-58 Kasir · 58 mm/);
      await foto(page, 'wizard-4');
      await layar.getByRole('button', { name: 'Ke layar masuk' }).click();
      await layar.waitFor({ state: 'detached', timeout: 5000 });
      await page.locator('#toasts .toast', { hasText: 'PC ini siap dipakai' }).waitFor({ timeout: 5000 });
      assert.deepEqual(await page.evaluate(() => window.uji.hasil), [true]);
      const tersimpan = await page.evaluate(() => [JSON.parse(localStorage.getItem('qjt-perangkat')), localStorage.getItem('qjt-lebar-kertas')]);
      assert.deepEqual(tersimpan, [{ disiapkan: true, printer: 'POS-58 Kasir', pisau: false, umpan: 4, laci: false }, '58']);
      assert.deepEqual(galat, []);
    } finally {
      await page.close();
    }
  });

  for (const tema of ['light', 'dark']) {
    it(`draws the overview and the printer editor in the ${tema} theme`, { timeout: 60000 }, async () => {
      const { page, galat } = await halaman({ rekaman: { disiapkan: true, printer: 'Printer Lama', umpan: 3, laci: true }, tema });
      try {
        await page.evaluate(() => window.uji.buka());
        const layar = page.locator('dialog.halaman');
        await layar.waitFor({ state: 'visible', timeout: 5000 });
        assert.equal(await layar.locator('.hw-head h1').innerText(), 'Perangkat PC ini');
        const spanduk = layar.locator('.hw-result.danger');
        await spanduk.getByText('Printer Printer Lama tidak ditemukan').waitFor({ timeout: 5000 });
        assert.match(await spanduk.innerText(), /Perlu dicek sebelum jualan/);
        assert.equal(await layar.locator('.hw-dcard').count(), 4);
        assert.equal(await layar.locator('.hw-dcard.bad').count(), 1);
        assert.match(await layar.locator('.hw-dcard[data-perangkat="drawer"]').innerText(), /Terbuka otomatis saat struk tercetak/);
        await layar.locator('.hw-dcard[data-perangkat="server"] .hw-lines', { hasText: 'terakhir dicek' }).waitFor({ timeout: 5000 });
        await foto(page, `ikhtisar-${tema}`);

        await layar.locator('.hw-dcard[data-perangkat="printer"]').getByRole('button', { name: 'Ubah' }).click();
        const editor = page.locator('dialog.dlg.mid');
        await editor.waitFor({ state: 'visible', timeout: 5000 });
        assert.equal(await editor.locator('.dtitle').innerText(), 'Ubah printer struk');
        const opsi = editor.getByRole('radio');
        assert.equal(await opsi.count(), 4);
        assert.match(await opsi.last().innerText(), /Printer Lama\s*tidak ditemukan\s*Tidak ditemukan/);
        await foto(page, `editor-${tema}`);
        await page.keyboard.press('Escape');
        await editor.waitFor({ state: 'detached', timeout: 5000 });
        await layar.getByRole('button', { name: 'Kembali' }).click();
        await layar.waitFor({ state: 'detached', timeout: 5000 });
        assert.deepEqual(await page.evaluate(() => window.uji.hasil), [false]);
        assert.deepEqual(galat, []);
      } finally {
        await page.close();
      }
    });
  }
});
