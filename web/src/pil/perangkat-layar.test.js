import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The update prompt is another module's; here only its calls matter.
const upd = vi.hoisted(() => ({ periksa: vi.fn(async () => {}), versi: vi.fn(() => null) }));
vi.mock('./pembaruan.js', () => ({
  periksaPembaruan: upd.periksa,
  versiPembaruan: upd.versi,
  tombolPembaruan: (kelas = 'upd') => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = kelas;
    b.hidden = true;
    return b;
  },
}));

/** @type {typeof import('./perangkat-layar.js')} */
let layar;
/** @type {typeof import('./perangkat-bagian.js')} */
let bagian;
/** @type {typeof import('./api.js')} */
let api;
/** @type {typeof import('./status.js')} */
let status;
/** @type {typeof import('./cetak.js')} */
let cetak;
/** @type {typeof import('./perangkat.js')} */
let perangkat;
/** @type {typeof import('./struk.js')} */
let struk;

const LACI = [27, 64, 27, 112, 0, 25, 250];
const balas = (st, data) => ({ status: st, ok: st >= 200 && st < 300, json: async () => data });
const TERMINALS = { terminals: [{ name: 'Kasir Depan', code: 'K1', branch_name: 'Toko Maju — Pusat' }], toko: { name: 'Toko Maju' } };

/** A promise with its settle functions outside. */
function tertunda() {
  let ok;
  let gagal;
  const p = new Promise((a, b) => {
    ok = a;
    gagal = b;
  });
  return { p, ok: (v) => ok(v), gagal: (e) => gagal(e) };
}

/**
 * A fake shell. `daftar` and `cetak` answer daftar_printer and cetak_raw;
 * a thrown text is how the shell rejects.
 */
function pasangShell({ printers = ['POS-58', 'EPSON TM-T82'], bawaan = 'EPSON TM-T82', daftar = null, cetak: cetakRaw = null } = {}) {
  const invoke = vi.fn(async (perintah, argumen) => {
    if (perintah === 'daftar_printer') return daftar ? daftar() : { printers, bawaan };
    if (perintah === 'cetak_raw') return cetakRaw ? cetakRaw(argumen) : null;
    if (perintah === 'cek_pembaruan') return null;
    throw `perintah ${perintah} tidak ada`;
  });
  globalThis.isLintara = true;
  globalThis.__LINTARA__ = { invoke };
  return invoke;
}

const panggilan = (invoke, perintah) => invoke.mock.calls.filter(([p]) => p === perintah);

/** A fake store server behind pasangFetch. */
function pasangServer({ health = () => balas(200, { ok: true }), terminals = () => balas(200, TERMINALS) } = {}) {
  const kirim = vi.fn(async (alamat, opsi) => {
    const jalur = new URL(alamat).pathname;
    if (jalur === '/api/v1/health') return health();
    if (jalur === '/api/v1/terminals') return terminals(opsi);
    return balas(404, { error: 'tidak ada' });
  });
  api.pasangFetch(kirim);
  return kirim;
}

const simpanRekaman = (r) => localStorage.setItem('qjt-perangkat', JSON.stringify(r));
const rekaman = () => JSON.parse(localStorage.getItem('qjt-perangkat'));

const dialogTerbuka = () => [...document.querySelectorAll('dialog')].filter((d) => d.open);
const atas = () => dialogTerbuka().at(-1);
/** A button of the topmost dialog by its text or label. */
function tombol(teks, akar = atas()) {
  const b = [...akar.querySelectorAll('button')].find((x) => x.textContent.trim() === teks || x.getAttribute('aria-label') === teks);
  if (!b) throw new Error(`tombol "${teks}" tidak ada`);
  return b;
}
const klik = (teks, akar) => tombol(teks, akar).click();
/** Clicks the printer option with this name. */
function pilihPrinter(nama) {
  const b = [...atas().querySelectorAll('.dev-radio')].find((x) => x.querySelector('b').textContent === nama);
  if (!b) throw new Error(`printer "${nama}" tidak ada di daftar`);
  b.click();
}
const tunggu = (f) => vi.waitFor(f, { timeout: 2000, interval: 5 });
const sebentar = () => new Promise((ok) => setTimeout(ok, 10));
/** Waits until the opening's printer search (answered at once by the fake shell) has ended. */
async function selesaiCari(invoke, kali = 1) {
  await tunggu(() => expect(panggilan(invoke, 'daftar_printer')).toHaveLength(kali));
  await sebentar();
}
function escape() {
  (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
}
const kartu = (kunci) => atas().querySelector(`.hw-dcard[data-perangkat="${kunci}"]`);
const pilKartu = (kunci) => kartu(kunci).querySelector('.hw-dkepala .pill').textContent;
const opsiPrinter = () =>
  [...atas().querySelectorAll('.dev-radio')].map((b) => ({
    nama: b.querySelector('b').textContent,
    ket: b.querySelector('.muted').textContent,
    pil: b.querySelector('.pill').textContent,
    dipilih: b.getAttribute('aria-checked') === 'true',
  }));

/** Types into the scanner field with the given gap between key presses. */
function ketik(teks, jeda, mulai = 1000) {
  const f = /** @type {HTMLInputElement} */ (document.getElementById('hw-scan'));
  let t = mulai;
  vi.spyOn(performance, 'now').mockImplementation(() => t);
  for (const ch of teks) {
    f.dispatchEvent(new KeyboardEvent('keydown', { key: ch, bubbles: true, cancelable: true }));
    f.value += ch;
    t += jeda;
  }
  const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
  f.dispatchEvent(enter);
  return enter;
}

beforeEach(async () => {
  localStorage.clear();
  document.body.innerHTML = '<div id="toasts" role="status" aria-live="polite"></div>';
  vi.resetModules();
  upd.periksa.mockClear();
  upd.versi.mockReset().mockReturnValue(null);
  api = await import('./api.js');
  status = await import('./status.js');
  cetak = await import('./cetak.js');
  perangkat = await import('./perangkat.js');
  struk = await import('./struk.js');
  bagian = await import('./perangkat-bagian.js');
  layar = await import('./perangkat-layar.js');
});

afterEach(async () => {
  // Every screen is closed, so no dialog of this test answers the next
  // test's key presses.
  vi.useRealTimers();
  for (let i = 0; i < 6 && dialogTerbuka().length > 0; i += 1) escape();
  await sebentar();
  delete globalThis.isLintara;
  delete globalThis.__LINTARA__;
  vi.restoreAllMocks();
});

describe('the working copy', () => {
  it.each([
    ['a stored 88 opens with 80 mm pressed and saves 80', '88', null, '80 mm', '80'],
    ['a store default of 88 opens with 80 mm pressed and saves 80', null, 88, '80 mm', '80'],
    ['a stored 58 over a store default of 80 keeps 58', '58', 80, '58 mm', '58'],
    ['nothing stored and no store default gives 80', null, null, '80 mm', '80'],
  ])('%s', async (_n, tersimpan, toko, ditekan, disimpan) => {
    if (tersimpan) localStorage.setItem('qjt-lebar-kertas', tersimpan);
    cetak.aturKertasToko(toko);
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat('printer');
    const ditekanKini = [...atas().querySelectorAll('.seg button[aria-pressed="true"]')].map((b) => b.textContent);
    expect(ditekanKini).toEqual([ditekan]);
    expect(atas().querySelector('.seg').getAttribute('aria-label')).toBe('Lebar kertas');
    klik('Simpan');
    await expect(janji).resolves.toBe(true);
    expect(localStorage.getItem('qjt-lebar-kertas')).toBe(disimpan);
  });

  it('shows 4 blank lines when no umpan is stored, and any save stores umpan', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58', catatan: 'meja 2' });
    pasangShell();
    pasangServer();
    expect(perangkat.umpanTersimpan()).toBe(false);
    const janji = layar.bukaPerangkat('drawer');
    klik('Simpan');
    await expect(janji).resolves.toBe(true);
    expect(rekaman()).toEqual({ disiapkan: true, printer: 'POS-58', pisau: false, umpan: 4, laci: false, catatan: 'meja 2' });
    expect(perangkat.umpanTersimpan()).toBe(true);

    const lagi = layar.bukaPerangkat('printer');
    expect(atas().querySelector('.stepper output').textContent).toBe('4');
    klik('Batal');
    await expect(lagi).resolves.toBe(false);
  });

  it.each([
    ['up to 20 and no further', 18, 'Tambah', 3, 20],
    ['down to 0 and no further', 1, 'Kurangi', 3, 0],
  ])('the stepper moves umpan %s', async (_n, awal, arah, kali, akhir) => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58', umpan: awal });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat('printer');
    for (let i = 0; i < kali; i += 1) tombol(arah).dispatchEvent(new MouseEvent('click'));
    expect(atas().querySelector('.stepper output').textContent).toBe(String(akhir));
    expect(tombol(arah).disabled).toBe(true);
    klik('Simpan');
    await janji;
    expect(rekaman().umpan).toBe(akhir);
  });

  it('the cutter switch and the drawer switch change only the working copy until saved', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    klik('Ubah', kartu('printer'));
    klik('Printer punya pisau pemotong');
    expect(tombol('Printer punya pisau pemotong').getAttribute('aria-checked')).toBe('true');
    expect(rekaman().pisau).toBeUndefined();
    klik('Simpan');
    expect(rekaman().pisau).toBe(true);
    klik('Ubah', kartu('drawer'));
    klik('Buka laci otomatis');
    klik('Simpan');
    expect(rekaman().laci).toBe(true);
    expect(kartu('drawer').textContent).toContain('Terbuka otomatis saat struk tercetak');
    expect(pilKartu('drawer')).toBe('Buka otomatis');
    klik('Kembali');
    await expect(janji).resolves.toBe(true);
  });
});

describe('the test print', () => {
  it.each([
    [58, false],
    [80, true],
  ])('sends the lines at %i mm (cutter %s) without a drawer pulse; the name is whole on screen', async (kertas, pisau) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 2, 5, 9, 5));
    localStorage.setItem('qjt-lebar-kertas', String(kertas));
    localStorage.setItem('device_token', 'perangkat-1');
    const panjang = 'EPSON TM-T82III Receipt Printer di meja kasir depan';
    simpanRekaman({ disiapkan: true, printer: '', umpan: 3, pisau, laci: true });
    const invoke = pasangShell({ printers: ['POS-58', panjang] });
    pasangServer();
    const janji = layar.bukaPerangkat('printer');
    await tunggu(() => expect(opsiPrinter()).toHaveLength(2));
    await tunggu(() => expect(atas().querySelector('.dbody').textContent).not.toContain('Mencari printer'));
    pilihPrinter(panjang);
    // The terminal info arrives with the opening.
    await tunggu(() => expect(layar.infoTerminal()).resolves.not.toBeNull());
    klik('Cetak uji');
    await tunggu(() => expect(atas().textContent).toContain(`Terkirim ke ${panjang}`));

    const c = struk.KOLOM_KERTAS[kertas];
    const baris = bagian.barisCetakUji(kertas, panjang, 'Kasir Depan (K1)', '09.05');
    expect(baris[4]).toBe(panjang.slice(0, c));
    expect(baris[5]).toBe('Kasir Depan (K1) · 09.05');
    const [[, argumen]] = panggilan(invoke, 'cetak_raw');
    expect(argumen.printer).toBe(panjang);
    expect(argumen.data).toEqual(struk.escPosBytes(baris, { umpan: 3, pisau, laci: false }));
    // The middle dot prints as a full stop; the preview shows it unfolded.
    const teksKirim = String.fromCharCode(...argumen.data);
    expect(teksKirim).toContain('\nKasir Depan (K1) . 09.05\n');
    expect(teksKirim).not.toContain('\x1bp');
    expect(atas().querySelector('.paper pre').textContent).toBe(baris.join('\n'));
    expect(atas().textContent).toContain('Baris angka harus muat satu baris tanpa terpotong.');
    expect(status.catatanUjiPerangkat().printer).toBe('Terkirim 09.05');
    klik('Batal');
    await expect(janji).resolves.toBe(false);
  });

  it('a failed test print shows the message, holds the printer pill and changes no setting', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell({ cetak: () => Promise.reject('Printer "POS-58" tidak bisa dibuka (kode 1801)') });
    pasangServer();
    const janji = layar.bukaPerangkat();
    await selesaiCari(invoke);
    await tunggu(() => expect(atas().querySelector('.hw-result.ok')?.textContent).toContain('Semua perangkat siap'));
    klik('Cetak uji', kartu('printer'));
    await tunggu(() => expect(pilKartu('printer')).toBe('Cetak uji gagal'));
    expect(kartu('printer').classList.contains('bad')).toBe(true);
    expect(kartu('printer').querySelector('.hw-uji.danger').textContent).toBe('Cetak uji gagal: printer tidak siap.');
    expect(atas().querySelector('.hw-result.danger').textContent).toBe('Perlu dicek sebelum jualan' + 'Printer POS-58 cetak uji gagal');
    expect(status.catatanUjiPerangkat().printer).toBe('Gagal: Printer "POS-58" tidak bisa dibuka (kode 1801)');
    expect(rekaman()).toEqual({ disiapkan: true, printer: 'POS-58' });

    klik('Ubah', kartu('printer'));
    expect(atas().querySelector('.hw-result.danger').textContent).toBe('Cetak uji gagal' + 'Printer "POS-58" tidak bisa dibuka (kode 1801)');
    pilihPrinter('POS-58');
    expect(atas().querySelector('.hw-result.danger')).toBeNull();
    klik('Simpan');
    expect(pilKartu('printer')).toBe('Siap');
    klik('Kembali');
    await expect(janji).resolves.toBe(true);
  });

  it('an outcome for a printer chosen away meanwhile is noted but not shown', async () => {
    const cetakRaw = tertunda();
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell({ cetak: () => cetakRaw.p });
    pasangServer();
    const janji = layar.bukaPerangkat('printer');
    await selesaiCari(invoke);
    klik('Cetak uji');
    expect(atas().textContent).toContain('Mengirim cetak uji…');
    pilihPrinter('EPSON TM-T82');
    cetakRaw.gagal('Struk tidak terkirim ke printer (kode 31)');
    await tunggu(() => expect(status.catatanUjiPerangkat().printer).toBe('Gagal: Struk tidak terkirim ke printer (kode 31)'));
    await sebentar();
    expect(atas().querySelector('.hw-result.danger')).toBeNull();
    expect(tombol('Cetak uji').disabled).toBe(false);
    klik('Batal');
    await janji;
  });
});

describe('the drawer test', () => {
  it.each([
    [{ umpan: 7, pisau: true, laci: true }],
    [{ umpan: 0, pisau: false, laci: false }],
    [{ umpan: 20, pisau: true, laci: false }],
  ])('sends exactly the drawer pulse whatever the working copy holds (%o)', async (setelan) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 2, 5, 14, 30));
    simpanRekaman({ disiapkan: true, printer: 'POS-58', ...setelan });
    const invoke = pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat('drawer');
    await tunggu(() => expect(panggilan(invoke, 'daftar_printer')).toHaveLength(1));
    await sebentar();
    klik('Buka laci uji');
    await tunggu(() => expect(atas().textContent).toContain('Perintah buka laci terkirim'));
    expect(panggilan(invoke, 'cetak_raw')).toEqual([['cetak_raw', { printer: 'POS-58', data: LACI }]]);
    expect(atas().textContent).toContain('Lewat POS-58. Laci harus terbuka sekarang.');
    expect(status.catatanUjiPerangkat().laci).toBe('Pulsa terkirim 14.30');
    klik('Batal');
    await janji;
  });

  it('needs a printer: the button is disabled and says so', async () => {
    pasangShell();
    pasangServer();
    simpanRekaman({ disiapkan: true });
    const janji = layar.bukaPerangkat('drawer');
    expect(tombol('Buka laci uji').disabled).toBe(true);
    expect(atas().textContent).toContain('Pilih printer struk dulu.');
    klik('Batal');
    await janji;
  });
});

describe('the scanner test', () => {
  it.each([
    ['four characters 30 ms apart', '4901', 30, 'ok', 30],
    ['thirteen digits 8 ms apart', '8991234567890', 8, 'ok', 8],
    ['three characters at scanner speed', '490', 5, 'lambat', 5],
    ['a single character', '7', 0, 'lambat', 999],
    ['a mean of 34.6 ms', '12345', 34.6, 'lambat', 35],
    ['a mean of 34.4 ms', '12345', 34.4, 'ok', 34],
  ])('%s', async (_n, kode, jeda, harap, ms) => {
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat('scanner');
    expect(document.activeElement?.id).toBe('hw-scan');
    const enter = ketik(kode, jeda);
    expect(enter.defaultPrevented).toBe(true);
    expect(/** @type {HTMLInputElement} */ (document.getElementById('hw-scan')).value).toBe('');
    expect(status.statusPemindai).toMatchObject({ status: harap, kode, ms });
    expect(status.catatanUjiPerangkat().pemindai).toBe(`${kode} · ${ms} ms/karakter`);
    const kotak = atas().querySelector('.hw-result');
    if (harap === 'ok') {
      expect(kotak.textContent).toBe(`Pemindai terdeteksiKode ${kode}${status.jenisBarcode(kode)}${ms} ms/karakterAkhiran Enter ✓`);
      expect(atas().querySelector('.scanbox').classList.contains('ok')).toBe(true);
    } else {
      expect(kotak.textContent).toBe(
        `Terbaca sebagai ketikan tangan` +
          `Rata-rata ${ms} ms per karakter; pemindai biasanya di bawah 35 ms. Pastikan pemindai tercolok dan memakai mode papan ketik (HID).`,
      );
    }
    klik('Selesai');
    await expect(janji).resolves.toBe(false);
  });

  it('Enter on an empty field records nothing', async () => {
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat('scanner');
    const pendengar = vi.fn();
    status.pantauStatus(pendengar);
    ketik('', 10);
    ketik('   ', 10);
    expect(status.statusPemindai.status).toBe('idle');
    expect(status.catatanUjiPerangkat().pemindai).toBeNull();
    expect(atas().textContent).toContain('Menunggu pindaian… Klik kotak di atas, lalu pindai barcode barang apa saja.');
    klik('Batal');
    await janji;
  });

  it('hand typing after a detected scanner keeps "Pemindai terdeteksi"; resolves false after Selesai', async () => {
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat('scanner');
    ketik('8991234567890', 10);
    ketik('abc', 250, 5000);
    expect(status.statusPemindai).toMatchObject({ status: 'ok', kode: '8991234567890', jenis: 'EAN-13', ms: 10 });
    expect(status.catatanUjiPerangkat().pemindai).toBe('abc · 250 ms/karakter');
    expect(atas().textContent).toContain('Pemindai terdeteksi');
    klik('Selesai');
    await expect(janji).resolves.toBe(false);
    expect(localStorage.getItem('qjt-perangkat')).toBeNull();
  });

  it('keeps what is being typed and the focus while statuses change', async () => {
    const server = tertunda();
    pasangShell();
    pasangServer({ health: () => server.p });
    const janji = layar.bukaPerangkat('scanner');
    const f = /** @type {HTMLInputElement} */ (document.getElementById('hw-scan'));
    f.dispatchEvent(new KeyboardEvent('keydown', { key: '4', bubbles: true }));
    f.value = '4';
    server.ok(balas(200, { ok: true }));
    await tunggu(() => expect(status.statusServer.status).toBe('ok'));
    const sekarang = document.getElementById('hw-scan');
    expect(sekarang).toBe(f);
    expect(f.value).toBe('4');
    expect(document.activeElement).toBe(f);
    klik('Batal');
    await janji;
  });
});

describe('the printer list', () => {
  it('lists a stored printer missing from the answer last, and drops it once another is chosen', async () => {
    simpanRekaman({ disiapkan: true, printer: 'Kasir Lama' });
    pasangShell({ printers: ['POS-58', 'EPSON TM-T82'], bawaan: 'EPSON TM-T82' });
    pasangServer();
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(pilKartu('printer')).toBe('Tidak ditemukan'));
    expect(atas().querySelector('.hw-result.danger').textContent).toContain('Printer Kasir Lama tidak ditemukan');
    klik('Ubah', kartu('printer'));
    expect(opsiPrinter()).toEqual([
      { nama: 'POS-58', ket: 'Printer Windows', pil: 'Siap', dipilih: false },
      { nama: 'EPSON TM-T82', ket: 'bawaan Windows', pil: 'Siap', dipilih: false },
      { nama: 'Kasir Lama', ket: 'tidak ditemukan', pil: 'Tidak ditemukan', dipilih: true },
    ]);
    expect(atas().querySelector('.hw-list').getAttribute('aria-label')).toBe('Printer struk');
    pilihPrinter('POS-58');
    expect(opsiPrinter().map((o) => [o.nama, o.dipilih])).toEqual([
      ['POS-58', true],
      ['EPSON TM-T82', false],
    ]);
    klik('Simpan');
    expect(rekaman().printer).toBe('POS-58');
    expect(pilKartu('printer')).toBe('Siap');
    klik('Kembali');
    await expect(janji).resolves.toBe(true);
  });

  it('a failed list keeps the chosen printer; Cari ulang asks again', async () => {
    let gagal = true;
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell({
      daftar: () => (gagal ? Promise.reject('Daftar printer tidak bisa dibaca (kode 5)') : { printers: ['POS-58'], bawaan: null }),
    });
    pasangServer();
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(pilKartu('printer')).toBe('Daftar tidak terbaca'));
    expect(atas().querySelector('.hw-result.danger').textContent).toContain('Printer POS-58 daftar tidak terbaca');
    klik('Ubah', kartu('printer'));
    expect(atas().querySelector('.hw-result.danger').textContent).toBe('Daftar printer tidak terbaca' + 'Daftar printer tidak bisa dibaca (kode 5)');
    expect(tombol('Cetak uji').disabled).toBe(false);
    gagal = false;
    klik('Cari ulang');
    await tunggu(() => expect(opsiPrinter()).toEqual([{ nama: 'POS-58', ket: 'Printer Windows', pil: 'Siap', dipilih: true }]));
    expect(panggilan(invoke, 'daftar_printer')).toHaveLength(2);
    klik('Batal');
    expect(pilKartu('printer')).toBe('Siap');
    klik('Kembali');
    await expect(janji).resolves.toBe(false);
  });

  it('with no printer installed the wizard cannot leave step 2', async () => {
    pasangShell({ printers: [], bawaan: null });
    pasangServer();
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(tombol('Lanjut').disabled).toBe(false));
    klik('Lanjut');
    await tunggu(() => expect(atas().querySelector('.hw-result.warn')).not.toBeNull());
    expect(atas().querySelector('.hw-result.warn').textContent).toBe(
      'Tidak ada printer terpasang' + 'Pasang printer di Windows lalu pilih Cari ulang.',
    );
    expect(tombol('Lanjut').disabled).toBe(true);
    expect(tombol('Cetak uji').disabled).toBe(true);
    klik('Kembali');
    klik('Nanti saja');
    await expect(janji).resolves.toBe(false);
  });

  it('the search text reads where the list comes from', async () => {
    const daftar = tertunda();
    pasangShell({ daftar: () => daftar.p });
    pasangServer();
    const janji = layar.bukaPerangkat('printer');
    expect(atas().querySelector('.hw-result').textContent).toBe('Mencari printer…' + 'Membaca printer yang terpasang di Windows.');
    expect(tombol('Cari ulang').disabled).toBe(true);
    daftar.ok({ printers: ['POS-58'], bawaan: 'POS-58' });
    await tunggu(() => expect(opsiPrinter()).toEqual([{ nama: 'POS-58', ket: 'bawaan Windows', pil: 'Siap', dipilih: false }]));
    klik('Batal');
    await janji;
  });
});

describe('the runner', () => {
  it('keeps step 1 "Lanjut" disabled while the opening search runs, even with the server ok', async () => {
    const daftar = tertunda();
    pasangShell({ daftar: () => daftar.p });
    pasangServer();
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(status.statusServer.status).toBe('ok'));
    expect(atas().querySelector('.hw-result.ok').textContent).toContain('Terhubung ke server toko');
    expect(tombol('Lanjut').disabled).toBe(true);
    klik('Lanjut');
    expect(atas().querySelector('.step.on').textContent).toBe('1Koneksi');
    daftar.ok({ printers: ['POS-58'], bawaan: null });
    await tunggu(() => expect(tombol('Lanjut').disabled).toBe(false));
    klik('Lanjut');
    expect(atas().querySelector('.step.on').textContent).toBe('2Printer');
    klik('Kembali');
    klik('Nanti saja');
    await expect(janji).resolves.toBe(false);
  });

  it('"Cetak uji" and "Buka laci uji" during the opening search do nothing', async () => {
    const daftar = tertunda();
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell({ daftar: () => daftar.p });
    pasangServer();
    const janji = layar.bukaPerangkat();
    expect(tombol('Cetak uji', kartu('printer')).disabled).toBe(false);
    klik('Cetak uji', kartu('printer'));
    klik('Buka laci uji', kartu('drawer'));
    await sebentar();
    expect(panggilan(invoke, 'cetak_raw')).toEqual([]);
    expect(pilKartu('printer')).not.toBe('Menguji…');
    daftar.ok({ printers: ['POS-58'], bawaan: null });
    await sebentar();
    klik('Buka laci uji', kartu('drawer'));
    await tunggu(() => expect(panggilan(invoke, 'cetak_raw')).toHaveLength(1));
    klik('Kembali');
    await janji;
  });
});

describe('openings and their outcome', () => {
  it('"printer" followed by "Simpan" resolves true and marks the device as set up', async () => {
    pasangShell();
    pasangServer();
    expect(perangkat.perluDisiapkan()).toBe(true);
    const janji = layar.bukaPerangkat('printer');
    expect(atas().querySelector('.dtitle').textContent).toBe('Ubah printer struk');
    expect(atas().querySelector('.dfoot').textContent).toBe('Berlaku untuk PC ini saja.BatalSimpan');
    await tunggu(() => expect(opsiPrinter()).toHaveLength(2));
    pilihPrinter('POS-58');
    klik('Simpan');
    await expect(janji).resolves.toBe(true);
    expect(rekaman()).toEqual({ disiapkan: true, printer: 'POS-58', pisau: false, umpan: 4, laci: false });
    expect(perangkat.perluDisiapkan()).toBe(false);
    expect(document.getElementById('toasts').textContent).toBe('Setelan PC ini disimpan');
    expect(dialogTerbuka()).toEqual([]);
  });

  it.each([
    ['Batal', () => klik('Batal')],
    ['the close button', () => klik('Tutup')],
    ['Escape', () => escape()],
  ])('an editor closed by %s puts the working copy back', async (_n, tutup) => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58', umpan: 4 });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    klik('Ubah', kartu('printer'));
    klik('58 mm');
    klik('Tambah');
    klik('Printer punya pisau pemotong');
    await tunggu(() => expect(opsiPrinter()).toHaveLength(2));
    pilihPrinter('EPSON TM-T82');
    tutup();
    expect(dialogTerbuka()).toHaveLength(1);
    expect([...kartu('printer').querySelectorAll('.hw-lines > div')].map((d) => d.textContent)).toEqual([
      'POS-58',
      'kertas 80 mm · umpan 4 baris',
      'Tanpa pisau, struk disobek',
    ]);
    klik('Ubah', kartu('printer'));
    expect(atas().querySelector('.seg button[aria-pressed="true"]').textContent).toBe('80 mm');
    klik('Simpan');
    klik('Kembali');
    await expect(janji).resolves.toBe(true);
    expect(localStorage.getItem('qjt-lebar-kertas')).toBe('80');
  });

  it('"Simpan" in an editor over the overview stores, toasts on the overview and redraws it', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    const halaman = atas();
    klik('Ubah', kartu('printer'));
    klik('58 mm');
    klik('Simpan');
    expect(atas()).toBe(halaman);
    expect(halaman.querySelector('.toast').textContent).toBe('Setelan PC ini disimpan');
    expect(kartu('printer').textContent).toContain('kertas 58 mm · umpan 4 baris');
    expect(localStorage.getItem('qjt-lebar-kertas')).toBe('58');
    escape();
    await expect(janji).resolves.toBe(true);
  });

  it('a printer search answered after the screen closed changes nothing; the next opening searches again', async () => {
    const daftar = tertunda();
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell({ daftar: () => daftar.p });
    pasangServer();
    const salah = vi.spyOn(console, 'error');
    const janji = layar.bukaPerangkat();
    escape();
    await expect(janji).resolves.toBe(false);
    daftar.ok({ printers: ['POS-58'], bawaan: null });
    await sebentar();
    expect(dialogTerbuka()).toEqual([]);
    expect(document.querySelectorAll('dialog')).toHaveLength(0);
    expect(document.querySelector('.toast')).toBeNull();
    expect(salah).not.toHaveBeenCalled();

    const lagi = layar.bukaPerangkat();
    expect(panggilan(invoke, 'daftar_printer')).toHaveLength(2);
    escape();
    await expect(lagi).resolves.toBe(false);
  });

  it('a test that finishes after the screen closed still writes its note', async () => {
    const cetakRaw = tertunda();
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell({ cetak: () => cetakRaw.p });
    pasangServer();
    const janji = layar.bukaPerangkat();
    await selesaiCari(invoke);
    klik('Cetak uji', kartu('printer'));
    await tunggu(() => expect(pilKartu('printer')).toBe('Menguji…'));
    escape();
    await expect(janji).resolves.toBe(false);
    cetakRaw.ok(null);
    await tunggu(() => expect(status.catatanUjiPerangkat().printer).toMatch(/^Terkirim \d\d\.\d\d$/));
  });
});

describe('the wizard', () => {
  it('walks the four steps and "Ke layar masuk" saves, toasts and starts one update check', async () => {
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    const halaman = atas();
    expect(halaman.getAttribute('aria-label')).toBe('Siapkan PC ini');
    expect(halaman.querySelector('.hw-wrap').classList.contains('narrow')).toBe(true);
    expect(halaman.querySelector('.hw-head h1').textContent).toBe('Siapkan PC ini');
    expect(halaman.querySelector('.hw-head p').textContent).toBe('Windows · cukup sekali untuk PC baru');
    expect([...halaman.querySelectorAll('.step')].map((s) => s.textContent)).toEqual(['1Koneksi', '2Printer', '3Pemindai & laci', '4Selesai']);
    expect(halaman.querySelectorAll('.stepline')).toHaveLength(3);
    expect(halaman.querySelector('.step.on').getAttribute('aria-current')).toBe('step');

    await tunggu(() => expect(tombol('Lanjut').disabled).toBe(false));
    klik('Lanjut');
    expect(tombol('Lanjut').disabled).toBe(true);
    pilihPrinter('POS-58');
    klik('Lanjut');
    expect(halaman.querySelectorAll('.step.done')).toHaveLength(2);
    expect(halaman.querySelector('.step.done svg')).not.toBeNull();
    expect(document.activeElement?.id).toBe('hw-scan');
    expect(halaman.querySelector('.hw-card').textContent).toContain('Laci uang');
    klik('Lanjut');

    expect(halaman.querySelector('.hw-card h3').textContent).toBe('PC ini siap dipakai');
    expect(halaman.querySelector('.hw-card .hw-sec p').textContent).toBe('Setelan tersimpan di PC ini. Kasir tinggal masuk dan membuka shift.');
    expect([...halaman.querySelectorAll('.hw-row')].map((r) => r.textContent)).toEqual([
      `Server toko${status.statusServer.ms} msTerhubung · ${status.statusServer.ms} ms`,
      'Printer strukPOS-58 · 80 mmSiap',
      'Pemindai barcodeBisa diuji nanti dari layar masukBelum diuji',
      'Laci uangLewat POS-58Buka manual',
    ]);
    expect([...halaman.querySelectorAll('.hw-foot button')].map((b) => b.textContent)).toEqual(['Ke layar masuk']);
    expect(localStorage.getItem('qjt-perangkat')).toBeNull();

    klik('Ke layar masuk');
    await expect(janji).resolves.toBe(true);
    expect(rekaman()).toEqual({ disiapkan: true, printer: 'POS-58', pisau: false, umpan: 4, laci: false });
    expect(localStorage.getItem('qjt-lebar-kertas')).toBe('80');
    expect(document.getElementById('toasts').textContent).toBe('PC ini siap dipakai');
    expect(upd.periksa).toHaveBeenCalledTimes(1);
    expect(dialogTerbuka()).toEqual([]);
  });

  it('lists what still needs checking on the summary; Escape there stores nothing', async () => {
    simpanRekaman({ disiapkan: false, printer: 'Kasir Lama' });
    localStorage.setItem('device_token', 'perangkat-1');
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(tombol('Lanjut').disabled).toBe(false));
    expect(atas().querySelector('.hw-head p').textContent).toBe('Kasir Depan (K1) · Windows · cukup sekali untuk PC baru');
    expect(atas().querySelector('.hw-result.ok').textContent).toMatch(/^Terhubung ke server tokoToko Maju · cabang Pusat\d+ ms · aplikasi Windows$/);
    klik('Lanjut');
    expect(tombol('Lanjut').disabled).toBe(false);
    klik('Lanjut');
    klik('Lewati, pemindai belum tersambung');
    const kartuIsi = atas().querySelector('.hw-card');
    expect(kartuIsi.querySelector('.hw-sec p').textContent).toBe('Masih ada yang perlu dicek: Printer Kasir Lama tidak ditemukan.');
    expect(kartuIsi.querySelector('.hw-row[data-perangkat="server"]').textContent).toMatch(/^Server tokoToko Maju · cabang PusatTerhubung · \d+ ms$/);
    expect(kartuIsi.querySelector('.hw-row[data-perangkat="printer"] .pill').className).toBe('pill danger');
    escape();
    await expect(janji).resolves.toBe(false);
    expect(rekaman()).toEqual({ disiapkan: false, printer: 'Kasir Lama' });
    expect(localStorage.getItem('qjt-lebar-kertas')).toBeNull();

    const lagi = layar.bukaPerangkat();
    expect(atas().getAttribute('aria-label')).toBe('Siapkan PC ini');
    klik('Nanti saja');
    await expect(lagi).resolves.toBe(false);
  });

  it('an unreachable server shows "Coba lagi", and step 1 stays closed until it answers', async () => {
    let mati = true;
    pasangShell();
    pasangServer({ health: () => (mati ? Promise.reject(new TypeError('Failed to fetch')) : balas(200, { ok: true })) });
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(atas().querySelector('.hw-result.danger')).not.toBeNull());
    expect(atas().querySelector('.hw-result.danger').textContent).toBe(
      'Server toko tidak terjangkau' + 'Pastikan PC ini tersambung ke internet, lalu coba lagi.',
    );
    await tunggu(() => expect(atas().querySelector('.hw-result.danger')).not.toBeNull());
    await sebentar();
    expect(tombol('Lanjut').disabled).toBe(true);
    mati = false;
    klik('Coba lagi');
    await tunggu(() => expect(tombol('Lanjut').disabled).toBe(false));
    klik('Nanti saja');
    await janji;
  });

  it('an Escape on step 2 after a save in the same opening resolves true', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    klik('Ubah', kartu('drawer'));
    klik('Simpan');
    klik('Jalankan panduan dari awal');
    expect(atas().getAttribute('aria-label')).toBe('Siapkan PC ini');
    expect(atas().querySelector('.step.on').textContent).toBe('1Koneksi');
    expect(atas().querySelector('.hw-wrap').classList.contains('narrow')).toBe(true);
    escape();
    await expect(janji).resolves.toBe(true);
  });
});

describe('the overview', () => {
  it('draws the header, the banner, the four cards and the footer', async () => {
    upd.versi.mockReturnValue('0.7.8');
    localStorage.setItem('device_token', 'perangkat-1');
    simpanRekaman({ disiapkan: true, printer: 'POS-58', pisau: true, umpan: 5, laci: false });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    const h = atas();
    expect(h.getAttribute('aria-label')).toBe('Perangkat PC ini');
    await tunggu(() => expect(h.querySelector('.hw-result.ok')?.textContent).toBe('Semua perangkat siap' + 'Server terhubung dan printer struk siap mencetak.'));
    await tunggu(() => expect(h.querySelector('.hw-head p').textContent).toBe('Kasir Depan (K1) · Windows · berlaku untuk PC ini saja'));
    expect(h.querySelector('.hw-head h1').textContent).toBe('Perangkat PC ini');
    expect(tombol('Kembali', h.querySelector('.hw-head'))).toBeTruthy();
    const baris = (k) => [...kartu(k).querySelectorAll('.hw-lines > div')].map((d) => d.textContent);
    expect(baris('server')).toEqual(['Toko Maju · cabang Pusat', expect.stringMatching(/^\d+ ms · terakhir dicek \d\d\.\d\d$/), 'Aplikasi Windows · 0.7.8 tersedia']);
    expect(baris('printer')).toEqual(['POS-58', 'kertas 80 mm · umpan 5 baris', 'Dengan pisau pemotong']);
    expect(baris('scanner')).toEqual(['Belum ada pindaian yang terdeteksi', 'Mode papan ketik (HID)']);
    expect(baris('drawer')).toEqual(['Lewat POS-58', 'Dibuka manual']);
    expect(barisPil()).toEqual([expect.stringMatching(/^Terhubung · \d+ ms$/), 'Siap', 'Belum diuji', 'Buka manual']);
    expect([...kartu('server').querySelectorAll('.hw-aksi button')].map((b) => b.className)).toEqual(['btn', 'upd']);
    expect([...kartu('printer').querySelectorAll('.hw-aksi button')].map((b) => b.textContent)).toEqual(['Cetak uji', 'Ubah']);
    expect([...kartu('scanner').querySelectorAll('.hw-aksi button')].map((b) => b.textContent)).toEqual(['Uji pindai', 'Ubah']);
    expect([...kartu('drawer').querySelectorAll('.hw-aksi button')].map((b) => b.textContent)).toEqual(['Buka laci uji', 'Ubah']);
    expect(h.querySelector('.hw-foot').textContent).toBe('Jalankan panduan dari awal' + 'Setelan disimpan di PC ini, tidak ikut akun.');
    klik('Kembali', h.querySelector('.hw-head'));
    await expect(janji).resolves.toBe(false);

    function barisPil() {
      return ['server', 'printer', 'scanner', 'drawer'].map(pilKartu);
    }
  });

  it('without a printer: the problems, the pills and the disabled tests', async () => {
    simpanRekaman({ disiapkan: true });
    pasangShell();
    pasangServer({ health: () => Promise.reject(new TypeError('Failed to fetch')) });
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(pilKartu('server')).toBe('Tidak terjangkau'));
    expect(atas().querySelector('.hw-result.danger').textContent).toBe(
      'Perlu dicek sebelum jualan' + 'Server tidak terjangkau · Printer struk belum dipilih',
    );
    expect(kartu('server').classList.contains('bad')).toBe(true);
    expect(kartu('server').textContent).toContain('Server tokoBelum terhubungAplikasi Windows · terbaru');
    expect(pilKartu('printer')).toBe('Belum dipilih');
    expect(pilKartu('drawer')).toBe('Butuh printer');
    expect(kartu('drawer').textContent).toContain('Butuh printer struk');
    expect(tombol('Cetak uji', kartu('printer')).disabled).toBe(true);
    expect(tombol('Buka laci uji', kartu('drawer')).disabled).toBe(true);
    escape();
    await janji;
  });

  it('"Uji pindai" opens the scanner editor over the overview; a detected scanner shows on its card', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    pasangShell();
    pasangServer();
    const janji = layar.bukaPerangkat();
    klik('Uji pindai', kartu('scanner'));
    expect(atas().querySelector('.dtitle').textContent).toBe('Uji pemindai barcode');
    expect(atas().querySelector('.dfoot').textContent).toBe('Berlaku untuk PC ini saja.BatalSelesai');
    expect(atas().textContent).not.toContain('Lewati, pemindai belum tersambung');
    ketik('8991234567890', 12);
    klik('Selesai');
    expect([...kartu('scanner').querySelectorAll('.hw-lines > div')].map((d) => d.textContent)).toEqual(['Terakhir: 8991234567890', 'EAN-13 · 12 ms/karakter']);
    expect(pilKartu('scanner')).toMatch(/^Diuji \d\d\.\d\d$/);
    escape();
    await expect(janji).resolves.toBe(false);
  });

  it('"Cek semua" checks the server and searches again', async () => {
    simpanRekaman({ disiapkan: true, printer: 'POS-58' });
    const invoke = pasangShell();
    const kirim = pasangServer();
    const janji = layar.bukaPerangkat();
    await tunggu(() => expect(status.statusServer.status).toBe('ok'));
    await selesaiCari(invoke);
    const sehat = () => kirim.mock.calls.filter(([a]) => a.endsWith('/api/v1/health')).length;
    const sebelum = sehat();
    klik('Cek semua');
    expect(tombol('Cek semua').disabled).toBe(true);
    expect(tombol('Cek semua').querySelector('.spin')).not.toBeNull();
    await tunggu(() => expect(tombol('Cek semua').disabled).toBe(false));
    expect(sehat()).toBe(sebelum + 1);
    expect(panggilan(invoke, 'daftar_printer')).toHaveLength(2);
    escape();
    await janji;
  });
});

describe('terminal info', () => {
  it('asks nothing without a device token', async () => {
    const kirim = pasangServer();
    await expect(layar.infoTerminal()).resolves.toBeNull();
    expect(kirim).not.toHaveBeenCalled();
  });

  it('asks once without the access token and keeps the answer for the page', async () => {
    localStorage.setItem('device_token', 'perangkat-1');
    localStorage.setItem('token', 'akses-1');
    const kirim = pasangServer();
    const harap = { terminal: 'Kasir Depan (K1)', toko: 'Toko Maju · cabang Pusat' };
    await expect(layar.infoTerminal()).resolves.toEqual(harap);
    await expect(layar.infoTerminal()).resolves.toEqual(harap);
    expect(kirim).toHaveBeenCalledTimes(1);
    const [alamat, opsi] = kirim.mock.calls[0];
    expect(alamat).toBe(`${location.origin}/api/v1/terminals`);
    expect(opsi.method).toBe('GET');
    expect(opsi.headers.Authorization).toBeUndefined();
    expect(opsi.headers['x-device-token']).toBe('perangkat-1');
  });

  it('swallows a failure and asks again next time', async () => {
    localStorage.setItem('device_token', 'perangkat-1');
    let n = 0;
    const kirim = pasangServer({ terminals: () => (++n === 1 ? balas(500, { error: 'rusak' }) : balas(200, TERMINALS)) });
    await expect(layar.infoTerminal()).resolves.toBeNull();
    await expect(layar.infoTerminal()).resolves.toEqual({ terminal: 'Kasir Depan (K1)', toko: 'Toko Maju · cabang Pusat' });
    expect(kirim).toHaveBeenCalledTimes(2);
  });

  it('gives up after 4000 ms', async () => {
    vi.useFakeTimers();
    localStorage.setItem('device_token', 'perangkat-1');
    pasangServer({ terminals: () => new Promise(() => {}) });
    let hasil = 'menunggu';
    void layar.infoTerminal().then((v) => (hasil = v));
    await vi.advanceTimersByTimeAsync(3999);
    expect(hasil).toBe('menunggu');
    await vi.advanceTimersByTimeAsync(1);
    expect(hasil).toBeNull();
  });
});
