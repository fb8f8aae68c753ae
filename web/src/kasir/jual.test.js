import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** @type {typeof import('./jual.js')} */
let jual;
/** @type {typeof import('../pil/api.js')} */
let api;
/** @type {typeof import('../pil/pembaruan.js')} */
let pb;
/** Requests the API client sent, and what the next one answers. */
let kirim;

const balas = (data, status = 200) => ({ status, ok: status >= 200 && status < 300, json: async () => data });

const SESI = { user: { name: 'Rina' }, terminal: { id: 4, name: 'Kasir Depan', code: 'K01' } };
const SHIFT = { id: 'sh-1', opened_at: '2024-05-01T08:00:00+08:00' };
const BARIS = [
  { product_id: 11, product_uom: 1, qty: 2, price: 3500 },
  { product_id: 12, product_uom: 3, qty: 1, price: 42000 },
];

/** A running sale screen: signed in, a shift open and a cart of two lines. */
function layarJual({ baris = BARIS, sesi = SESI, shift = SHIFT } = {}) {
  jual.aturSesiKasir(sesi);
  jual.aturShiftAktif(shift);
  jual.aturKeranjang({ lines: baris.map((b) => ({ ...b })), customerId: 7, discount: 5000, discountId: 'd-2', approvalId: 'ap-9' });
}

const dialogTerbuka = () => [...document.querySelectorAll('dialog')].filter((d) => d.open);
const dialogTunda = () => dialogTerbuka().find((d) => d.querySelector('.dtitle')?.textContent === 'Tunda transaksi') ?? null;
const teksDari = (el) => el.textContent.replace(/\s+/g, ' ').trim();
const tombolDi = (el, teks) => [...el.querySelectorAll('button')].find((b) => teksDari(b) === teks) ?? null;
const toast = () => {
  const t = document.querySelector('.toast');
  return t ? { teks: teksDari(t), galat: t.classList.contains('err') } : null;
};

function escape() {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(e);
}

const jeda = () => new Promise((ok) => setTimeout(ok, 0));

/** Starts holding and answers the name dialog with `nama` (null: cancel). */
async function tunda(nama) {
  const selesai = jual.tundaTransaksi();
  const dlg = dialogTunda();
  expect(dlg).not.toBeNull();
  expect(jual.sibuk).toBe(true);
  if (nama === null) {
    escape();
  } else {
    dlg.querySelector('input').value = nama;
    tombolDi(dlg.querySelector('.dfoot'), 'Tunda').click();
  }
  await selesai;
  return dlg;
}

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  document.body.replaceChildren();
  kirim = vi.fn(async () => balas({ id: 'h-1', no: 12 }));
  api = await import('../pil/api.js');
  api.pasangFetch((...a) => kirim(...a));
  jual = await import('./jual.js');
  pb = await import('../pil/pembaruan.js');
});

afterEach(() => {
  for (let i = 0; i < 10 && dialogTerbuka().length; i++) escape();
  vi.restoreAllMocks();
});

describe('blocker and options of the sale screen update button', () => {
  it.each([
    ['an idle empty cart', false, 0, null, false],
    ['two cart lines', false, 2, 'Selesaikan, tunda, atau hapus barang dalam keranjang sebelum memperbarui aplikasi.', true],
    ['a sale being saved with an empty cart', true, 0, 'Tunggu transaksi selesai tersimpan.', false],
    ['a sale being saved with cart lines', true, 2, 'Tunggu transaksi selesai tersimpan.', false],
  ])('%s', (_n, sibuk, jumlah, alasan, bolehTunda) => {
    layarJual({ baris: BARIS.slice(0, jumlah) });
    jual.aturSibuk(sibuk);
    const opsi = jual.opsiPembaruan();
    expect(jual.penghalangPembaruan()).toBe(alasan);
    expect(opsi.jumlahKeranjang()).toBe(jumlah);
    expect(opsi.bolehTunda()).toBe(bolehTunda);
    expect(opsi.pendek).toBe(false);
  });

  it.each([
    [SESI, 'Kasir Depan (K01)'],
    [{ terminal: { name: 'Kasir 2' } }, 'Kasir 2'],
    [{ terminal: null }, ''],
    [null, ''],
  ])('names the till of %j as %j', (sesi, teks) => {
    jual.aturSesiKasir(sesi);
    expect(jual.opsiPembaruan({ pendek: true }).terminal()).toBe(teks);
    expect(jual.opsiPembaruan({ pendek: true }).pendek).toBe(true);
  });

  it('reads the cart as it is at each call', () => {
    layarJual();
    const opsi = jual.opsiPembaruan();
    expect(opsi.jumlahKeranjang()).toBe(2);
    jual.kosongkanKeranjang();
    expect([opsi.jumlahKeranjang(), opsi.bolehTunda(), jual.penghalangPembaruan()]).toEqual([0, false, null]);
  });
});

describe('tundaTransaksi', () => {
  it('posts the cart under the typed name, empties it and names the held cart', async () => {
    layarJual();
    const keranjang = jual.keranjang;
    const dlg = await tunda('  Bu Sari  ');
    expect(teksDari(dlg.querySelector('label'))).toBe('Nama pembeli atau catatan');
    expect(kirim).toHaveBeenCalledTimes(1);
    const [alamat, opsi] = kirim.mock.calls[0];
    expect(alamat).toBe(`${location.origin}/api/v1/held-sales`);
    expect(opsi.method).toBe('POST');
    const badan = JSON.parse(opsi.body);
    expect(badan.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(badan).toEqual({
      id: badan.id,
      name: 'Bu Sari',
      payload: { lines: BARIS, customerId: 7, discount: 5000, discountId: 'd-2', approvalId: 'ap-9' },
    });
    expect(jual.keranjang).toBe(keranjang);
    expect(jual.keranjang).toEqual({ lines: [] });
    expect(toast()).toEqual({ teks: 'Transaksi ditunda sebagai T12', galat: false });
    expect(jual.sibuk).toBe(false);
    expect(dialogTerbuka()).toHaveLength(0);
  });

  it.each([
    ['', 'Ditunda dari kasir'],
    ['   ', 'Ditunda dari kasir'],
    ['Meja 3', 'Meja 3'],
  ])('a typed name %j is sent as %j', async (ketik, nama) => {
    layarJual();
    await tunda(ketik);
    expect(JSON.parse(kirim.mock.calls[0][1].body).name).toBe(nama);
  });

  it('a fresh id goes with every held cart', async () => {
    layarJual();
    await tunda('a');
    layarJual();
    await tunda('b');
    const [a, b] = kirim.mock.calls.map(([, o]) => JSON.parse(o.body).id);
    expect(a).not.toBe(b);
  });

  it.each([
    [{ id: 'h-1', no: 12 }, 'T12'],
    [{ id: 'h-1', no: 0 }, 'T0'],
    [{ id: 'h-9' }, 'Th-9'],
  ])('the held cart named by the answer %j: %s', async (jawab, nomor) => {
    kirim.mockResolvedValue(balas(jawab));
    layarJual();
    await tunda('x');
    expect(toast().teks).toBe(`Transaksi ditunda sebagai ${nomor}`);
  });

  it.each([
    ['Escape', () => escape()],
    ['the close button', () => dialogTunda().querySelector('.xclose').click()],
  ])('cancelled with %s: nothing is sent and the cart stays', async (_n, batal) => {
    layarJual();
    const selesai = jual.tundaTransaksi();
    batal();
    await selesai;
    expect(kirim).not.toHaveBeenCalled();
    expect(jual.keranjang.lines).toEqual(BARIS);
    expect(toast()).toBeNull();
    expect(jual.sibuk).toBe(false);
  });

  it.each([
    ['the server refuses', () => kirim.mockResolvedValue(balas({ error: 'Shift sudah ditutup', code: 'shift_tutup' }, 409)), 'Shift sudah ditutup'],
    ['the server answers 500 without a message', () => kirim.mockResolvedValue(balas(null, 500)), 'Gagal (500)'],
    ['the server is unreachable', () => kirim.mockRejectedValue(new TypeError('Failed to fetch')), 'Server tidak terjangkau. Periksa jaringan toko, lalu coba lagi.'],
  ])('%s: one error toast, the cart as it was', async (_n, gagal, pesan) => {
    gagal();
    layarJual();
    const sebelum = structuredClone(jual.keranjang);
    await tunda('Bu Sari');
    expect(toast()).toEqual({ teks: `Transaksi belum bisa ditunda: ${pesan}`, galat: true });
    expect(jual.keranjang).toEqual(sebelum);
    expect(jual.sibuk).toBe(false);
  });

  it('is busy from the question to the answer', async () => {
    let lepas;
    kirim.mockImplementation(() => new Promise((ok) => (lepas = () => ok(balas({ no: 5 })))));
    layarJual();
    const selesai = jual.tundaTransaksi();
    expect(jual.sibuk).toBe(true);
    expect(jual.penghalangPembaruan()).toBe('Tunggu transaksi selesai tersimpan.');
    // A second start while the first runs asks nothing.
    await jual.tundaTransaksi();
    expect(dialogTerbuka()).toHaveLength(1);
    tombolDi(dialogTunda(), 'Tunda').click();
    await jeda();
    expect(jual.sibuk).toBe(true);
    lepas();
    await selesai;
    expect(jual.sibuk).toBe(false);
    expect(kirim).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no sale screen', { sesi: null }, false],
    ['no open shift', { shift: null }, false],
    ['an empty cart', { baris: [] }, false],
    ['another action running', {}, true],
  ])('with %s it asks nothing and sends nothing', async (_n, keadaan, sibuk) => {
    layarJual(keadaan);
    jual.aturSibuk(sibuk);
    await jual.tundaTransaksi();
    expect(dialogTerbuka()).toHaveLength(0);
    expect(kirim).not.toHaveBeenCalled();
    expect(jual.sibuk).toBe(sibuk);
  });
});

describe('the update dialog on the sale screen', () => {
  const kotak = (dlg) => [...dlg.querySelectorAll('.dbody .hw-result')].map((k) => teksDari(k.querySelector('b')));
  const INFO = { versi: '0.8.0', catatan: null };

  it('two cart lines: held from the dialog, the notice turns calm and the update may start', async () => {
    layarJual();
    void pb.dialogPembaruan(INFO, jual.penghalangPembaruan, jual.opsiPembaruan());
    const dlg = dialogTerbuka()[0];
    expect(teksDari(dlg.querySelector('.upd-kepala p'))).toBe('Terpasang versi lama di Kasir Depan (K01) · unduhan dari situs Tamru');
    expect(kotak(dlg)).toEqual(['Keranjang masih berisi 2 barang']);
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(true);
    tombolDi(dlg, 'Tunda keranjang').click();
    const tanya = dialogTunda();
    expect(tanya).not.toBeNull();
    tanya.querySelector('input').value = 'Pak Budi';
    tombolDi(tanya, 'Tunda').click();
    await vi.waitFor(() => expect(kotak(dlg)).toEqual(['Aplikasi tertutup sebentar selama pemasangan']), { timeout: 2000 });
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(false);
    expect(jual.keranjang.lines).toEqual([]);
    // The toast shows inside the update dialog, which is on top again.
    expect(dlg.querySelector('.toast')?.textContent).toBe('Transaksi ditunda sebagai T12');
  });

  it('a hold that fails leaves the cart and the warning in place', async () => {
    kirim.mockResolvedValue(balas({ error: 'Shift sudah ditutup' }, 409));
    layarJual();
    void pb.dialogPembaruan(INFO, jual.penghalangPembaruan, jual.opsiPembaruan());
    const dlg = dialogTerbuka()[0];
    tombolDi(dlg, 'Tunda keranjang').click();
    tombolDi(dialogTunda(), 'Tunda').click();
    await vi.waitFor(() => expect(tombolDi(dlg, 'Tunda keranjang')?.disabled).toBe(false), { timeout: 2000 });
    expect(kotak(dlg)).toEqual(['Keranjang masih berisi 2 barang']);
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(true);
    expect(dlg.querySelector('.toast.err')?.textContent).toBe('Transaksi belum bisa ditunda: Shift sudah ditutup');
  });

  it('while a sale is being saved with an empty cart: "Pembaruan belum bisa dimulai", no hold offered', () => {
    layarJual({ baris: [] });
    jual.aturSibuk(true);
    void pb.dialogPembaruan(INFO, jual.penghalangPembaruan, jual.opsiPembaruan());
    const dlg = dialogTerbuka()[0];
    const k = dlg.querySelector('.dbody .hw-result');
    expect(teksDari(k)).toBe('Pembaruan belum bisa dimulaiTunggu transaksi selesai tersimpan.');
    expect(tombolDi(dlg, 'Tunda keranjang')).toBeNull();
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(true);
    jual.aturSibuk(false);
  });
});
