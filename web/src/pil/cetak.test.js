import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { barisRekapShift, barisStruk, escPosBytes } from './struk.js';

/** @type {typeof import('./cetak.js')} */
let cetak;

const KUNCI_LEBAR = 'qjt-lebar-kertas';
const KUNCI_PERANGKAT = 'qjt-perangkat';

const konteks = (tenant = {}) => ({
  tenant: { name: 'PT Contoh', time_zone: 'Asia/Makassar', ...tenant },
  branch: { name: 'Toko Contoh', address: 'Jl. Pasar Baru 12', phone: '0411 555 010' },
  terminal: { code: 'K1' },
  cashier: 'kasir1',
  customer: null,
});

const jual = {
  kind: 'sale',
  receipt_no: 'K1-000042',
  created_at: '2024-03-05T06:30:00Z',
  lines: [{ product_name: 'Gula Pasir 1 kg', qty: 2, uom_code: 'PCS', unit_price: 15000, line_total: 30000 }],
  subtotal: 30000,
  discount: 0,
  total: 30000,
  payments: [
    { method: 'tunai', amount: 50000, is_change: false },
    { method: 'tunai', amount: -20000, is_change: true },
  ],
};

const shift = { opened_at: '2024-03-05T00:00:00Z', closed_at: '2024-03-05T09:05:00Z', opening_cash: 500000, expected_cash: 530000, counted_cash: 530000, variance: 0 };
const rekap = { transaksi: 1, omzet: 30000, perMethod: { tunai: 30000 }, tunai: 30000 };

/** A fake shell; cetak_raw answers with `cetakRaw`. */
function pasangShell(cetakRaw = () => null) {
  const invoke = vi.fn(async (perintah, argumen) => {
    if (perintah === 'cetak_raw') return cetakRaw(argumen);
    throw `perintah ${perintah} tidak ada`;
  });
  globalThis.isLintara = true;
  globalThis.__LINTARA__ = { invoke };
  return invoke;
}

const toasts = () => [...document.querySelectorAll('.toast')].map((t) => ({ teks: t.textContent, galat: t.classList.contains('err') }));
const tunggu = () => new Promise((ok) => setTimeout(ok, 0));

/** Measures the width of an element as `lebarHuruf` of its font size per character of its text. */
function ukurHuruf(lebarHuruf) {
  return vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function () {
    const besar = parseFloat(this.style.fontSize) || 0;
    const w = this.textContent.length * besar * lebarHuruf;
    return /** @type {DOMRect} */ ({ width: w, height: 0, top: 0, left: 0, right: w, bottom: 0, x: 0, y: 0, toJSON() {} });
  });
}

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  document.body.replaceChildren(Object.assign(document.createElement('div'), { id: 'print-area' }));
  document.getElementById('gaya-kertas')?.remove();
  document.documentElement.className = '';
  globalThis.print = vi.fn();
  cetak = await import('./cetak.js');
});

afterEach(() => {
  delete globalThis.isLintara;
  delete globalThis.__LINTARA__;
  for (const d of document.querySelectorAll('dialog')) d.close();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('paper width', () => {
  it.each([
    ['stored 88 over a store default of 58', '88', 58, 88, 48],
    ['stored 72 with a store default of 58', '72', 58, 58, 32],
    ['stored 72 without a store default', '72', null, 80, 48],
    ['nothing stored, store paper as the text 80', null, '80', 80, 48],
    ['stored 58, no store default', '58', null, 58, 32],
    ['nothing stored, no store default', null, null, 80, 48],
    ['stored text that is no number', 'lebar', 88, 88, 48],
  ])('%s', (_n, disimpan, toko, lebar, kolom) => {
    if (disimpan !== null) localStorage.setItem(KUNCI_LEBAR, disimpan);
    cetak.aturKertasToko(toko);
    expect(cetak.lebarKertas()).toBe(lebar);
    expect(cetak.kolomKertas()).toBe(kolom);
  });

  it.each([null, 0, 72, '', 'delapan puluh', undefined])('aturKertasToko(%j) clears the store default', (nilai) => {
    cetak.aturKertasToko(58);
    expect(cetak.lebarKertas()).toBe(58);
    cetak.aturKertasToko(nilai);
    expect(cetak.lebarKertas()).toBe(80);
  });

  it.each([
    ['58', 58, '58'],
    [80, 80, '80'],
    ['88', 88, '88'],
  ])('simpanLebarKertas(%j) stores %j', (masuk, keluar, teks) => {
    expect(cetak.simpanLebarKertas(masuk)).toBe(keluar);
    expect(localStorage.getItem(KUNCI_LEBAR)).toBe(teks);
    expect(cetak.lebarKertas()).toBe(keluar);
  });

  it.each([72, '72', ' 80', '80mm', null, Number.NaN])('simpanLebarKertas(%j) fails and stores nothing', (masuk) => {
    localStorage.setItem(KUNCI_LEBAR, '58');
    expect(() => cetak.simpanLebarKertas(masuk)).toThrow(new Error('Lebar kertas harus 58, 80, atau 88 mm'));
    expect(localStorage.getItem(KUNCI_LEBAR)).toBe('58');
  });

  it('a storage that refuses the write leaves the width unstored without failing', () => {
    const asli = localStorage;
    vi.stubGlobal('localStorage', {
      getItem: (k) => asli.getItem(k),
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    });
    try {
      expect(cetak.simpanLebarKertas(58)).toBe(58);
      expect(cetak.lebarKertas()).toBe(80);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('kolomKertas of each width', () => {
    expect([58, 80, 88].map((w) => cetak.kolomKertas(w))).toEqual([32, 48, 48]);
  });
});

describe('print dispatch', () => {
  it('in a browser goes straight to the print dialog, with no toast', () => {
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ printer: 'POS-80' }));
    expect(cetak.cetakStruk(jual, konteks(), 58)).toBeUndefined();
    expect(globalThis.print).toHaveBeenCalledTimes(1);
    expect(toasts()).toEqual([]);
    const pre = document.querySelectorAll('#print-area > pre.struk');
    expect(pre).toHaveLength(1);
    expect(pre[0].textContent).toBe(barisStruk(jual, konteks(), 32).join('\n'));
    expect(document.getElementById('gaya-kertas').textContent).toBe('@media print{ @page{ size:58mm auto; margin:3mm } }');
  });

  it('rewrites the one sheet and the one page rule on every print', () => {
    cetak.cetakStruk(jual, konteks(), 58);
    cetak.cetakRekapShift(shift, konteks(), rekap, 88);
    expect(document.querySelectorAll('#print-area > *')).toHaveLength(1);
    expect(document.querySelector('#print-area > pre.struk').textContent).toBe(barisRekapShift(shift, konteks(), rekap, 48).join('\n'));
    expect(document.querySelectorAll('style#gaya-kertas')).toHaveLength(1);
    expect(document.getElementById('gaya-kertas').textContent).toBe('@media print{ @page{ size:88mm auto; margin:3mm } }');
    expect(document.getElementById('gaya-kertas').parentNode).toBe(document.head);
  });

  it('prints at this device width when none is given', () => {
    localStorage.setItem(KUNCI_LEBAR, '58');
    cetak.aturKertasToko(80);
    cetak.cetakStruk(jual, konteks());
    expect(document.getElementById('gaya-kertas').textContent).toContain('size:58mm auto');
    expect(document.querySelector('#print-area pre').textContent.split('\n')).toContain('-'.repeat(32));
  });

  it('in the shell without a printer names the profile menu, then opens the print dialog', () => {
    const invoke = pasangShell();
    cetak.cetakStruk(jual, konteks(), 80);
    expect(toasts()).toEqual([{ teks: 'Printer struk belum dipilih. Buka menu profil \u203a Perangkat PC ini.', galat: true }]);
    expect(globalThis.print).toHaveBeenCalledTimes(1);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('in the shell with a printer sends the bytes of the receipt with the device cut and drawer pulse', async () => {
    const invoke = pasangShell();
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ disiapkan: true, printer: 'POS-80', umpan: 2, pisau: true, laci: true }));
    cetak.cetakStruk(jual, konteks({ receipt_feed: 5 }), 80);
    await tunggu();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('cetak_raw', {
      printer: 'POS-80',
      data: escPosBytes(barisStruk(jual, konteks(), 48), { umpan: 2, pisau: true, laci: true }),
    });
    expect(globalThis.print).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
  });

  it('sends a shift recap the same way', async () => {
    const invoke = pasangShell();
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ printer: 'POS-58', umpan: 0 }));
    cetak.cetakRekapShift(shift, konteks(), rekap, 58);
    expect(invoke.mock.calls[0][1].data).toEqual(escPosBytes(barisRekapShift(shift, konteks(), rekap, 32), { umpan: 0 }));
  });

  it.each([
    ['device umpan 2 over a store feed of 5', { printer: 'P', umpan: 2 }, 5, 2],
    ['device umpan 0 over a store feed of 5', { printer: 'P', umpan: 0 }, 5, 0],
    ['a device that never stored a feed takes the store feed of 5', { printer: 'P' }, 5, 5],
    ['a device that never stored a feed and no store feed', { printer: 'P' }, undefined, 4],
    ['a store feed given as text', { printer: 'P' }, '3', 3],
    ['a store feed of null reads as 0', { printer: 'P' }, null, 0],
    ['a store feed that is no number', { printer: 'P' }, 'banyak', 4],
  ])('feed: %s', async (_n, rekaman, feed, baris) => {
    const invoke = pasangShell();
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify(rekaman));
    const ctx = konteks(feed === undefined ? {} : { receipt_feed: feed });
    cetak.cetakStruk(jual, ctx, 58);
    expect(invoke.mock.calls[0][1].data).toEqual(escPosBytes(barisStruk(jual, ctx, 32), { umpan: baris }));
  });

  it('feed: the store feed of 3 stops applying once the device setup saved its own 4', async () => {
    const { simpanPerangkat } = await import('./perangkat.js');
    const invoke = pasangShell();
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ printer: 'P' }));
    const ctx = konteks({ receipt_feed: 3 });
    const umpan = () => {
      const data = invoke.mock.calls.at(-1)[1].data;
      return data.length - escPosBytes(barisStruk(jual, ctx, 32), { umpan: 0 }).length;
    };
    cetak.cetakStruk(jual, ctx, 58);
    expect(umpan()).toBe(3);
    simpanPerangkat({ disiapkan: true, umpan: 4 });
    cetak.cetakStruk(jual, ctx, 58);
    expect(umpan()).toBe(4);
  });

  it('a failed raw print is one error toast and no print dialog', async () => {
    pasangShell(() => Promise.reject('Printer "POS-80" tidak bisa dibuka (kode 1801)'));
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ printer: 'POS-80' }));
    cetak.cetakStruk(jual, konteks(), 80);
    await vi.waitFor(() => expect(toasts()).toHaveLength(1), { timeout: 1000 });
    expect(toasts()).toEqual([{ teks: 'Struk tidak tercetak: Printer "POS-80" tidak bisa dibuka (kode 1801)', galat: true }]);
    expect(globalThis.print).not.toHaveBeenCalled();
  });

  it('a raw print without an answer shows the time-out toast after 45 s', async () => {
    vi.useFakeTimers();
    pasangShell(() => new Promise(() => {}));
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ printer: 'POS-80' }));
    cetak.cetakStruk(jual, konteks(), 80);
    await vi.advanceTimersByTimeAsync(44999);
    expect(toasts()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(toasts()).toEqual([{ teks: 'Struk tidak tercetak: Printer tidak menjawab. Periksa printer menyala dan dekat, lalu coba lagi.', galat: true }]);
  });

  it('two prints in a row send two documents', () => {
    const invoke = pasangShell();
    localStorage.setItem(KUNCI_PERANGKAT, JSON.stringify({ printer: 'POS-80' }));
    cetak.cetakStruk(jual, konteks(), 80);
    cetak.cetakStruk(jual, konteks(), 80);
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});

describe('font fitting on the print sheet', () => {
  it.each([
    [58, '9.843px'],
    [80, '9.449px'],
    [88, '10.499px'],
  ])('fits the columns of %i mm paper into the width less 8 mm: %s', (lebar, besar) => {
    ukurHuruf(0.6);
    cetak.cetakStruk(jual, konteks(), lebar);
    const pre = document.querySelector('#print-area > pre.struk');
    expect(pre.style.fontSize).toBe(besar);
    // The measuring element is gone again.
    expect(document.body.querySelectorAll('pre')).toHaveLength(1);
  });

  it('keeps the stylesheet font size when the font cannot be measured', () => {
    ukurHuruf(0);
    cetak.cetakStruk(jual, konteks(), 58);
    expect(document.querySelector('#print-area > pre.struk').style.fontSize).toBe('');
    expect(globalThis.print).toHaveBeenCalledTimes(1);
  });
});

describe('downloads', () => {
  /** Captures what the download link offered. */
  function tangkapUnduhan() {
    const buat = vi.spyOn(URL, 'createObjectURL').mockImplementation(() => 'blob:uji/1');
    const lepas = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const klik = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function () {
      klik.push({ href: this.getAttribute('href'), download: this.getAttribute('download'), diHalaman: document.body.contains(this) });
    });
    return { buat, lepas, klik };
  }

  it('unduhBerkas clicks a link in the page, removes it and releases the address after 10 s', () => {
    vi.useFakeTimers();
    const { buat, lepas, klik } = tangkapUnduhan();
    const data = new Blob(['a;b\n'], { type: 'text/csv' });
    cetak.unduhBerkas('laporan.csv', data);
    expect(buat).toHaveBeenCalledWith(data);
    expect(klik).toEqual([{ href: 'blob:uji/1', download: 'laporan.csv', diHalaman: true }]);
    expect(document.querySelector('a[download]')).toBeNull();
    vi.advanceTimersByTime(9999);
    expect(lepas).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(lepas).toHaveBeenCalledWith('blob:uji/1');
  });

  it('unduhStruk saves <receipt_no>.txt with the preview text at the current width', async () => {
    localStorage.setItem(KUNCI_LEBAR, '58');
    const { buat, klik } = tangkapUnduhan();
    cetak.unduhStruk(jual, konteks());
    expect(klik[0].download).toBe('K1-000042.txt');
    const blob = buat.mock.calls[0][0];
    expect(blob.type).toBe('text/plain;charset=utf-8');
    const isi = new Uint8Array(await blob.arrayBuffer());
    const teks = new TextDecoder().decode(isi);
    const pratinjau = cetak.pratinjauStruk({ nomor: 'K1-000042', teks: (k) => cetak.teksStruk(jual, konteks(), k) });
    expect(teks).toBe(pratinjau.querySelector('pre').textContent);
    expect(teks).toBe(barisStruk(jual, konteks(), 32).join('\n'));
    expect(isi[0]).not.toBe(0xef);
    expect(teks.endsWith('\n')).toBe(false);
    expect(teks).not.toContain('\r');
  });
});

describe('receipt preview', () => {
  const teks = vi.fn((k) => barisStruk(jual, konteks(), k).join('\n'));

  /** The thumbnail, put in the page. */
  function pratinjau(opsi = {}) {
    const el = cetak.pratinjauStruk({ nomor: 'K1-000042', teks, ...opsi });
    document.body.append(el);
    return el;
  }

  it('the thumbnail is a button with the paper at this device columns and the hint', () => {
    localStorage.setItem(KUNCI_LEBAR, '58');
    const el = pratinjau();
    expect(el.tagName).toBe('BUTTON');
    expect(el.className).toBe('rcpt-zoom');
    expect(el.getAttribute('type')).toBe('button');
    expect(el.getAttribute('aria-label')).toBe('Perbesar struk K1-000042');
    const kertas = el.querySelector('.rcpt-wrap > .paper');
    expect(kertas.style.getPropertyValue('--cols')).toBe('32');
    expect(kertas.style.width).toBe('max-content');
    expect(kertas.style.maxWidth).toBe('none');
    expect(kertas.querySelector('pre').textContent).toBe(teks(32));
    const hint = el.querySelector('.rcpt-hint');
    expect(hint.textContent).toBe('Perbesar');
    expect(hint.querySelector('svg.ico-search').getAttribute('width')).toBe('14');
  });

  it.each([
    ['80 mm device', '80', null, 'Kertas 80 mm · 48 kolom', 48],
    ['58 mm device', '58', 80, 'Kertas 58 mm · 32 kolom', 32],
    ['88 mm store paper', null, 88, 'Kertas 88 mm · 48 kolom', 48],
  ])('the enlarged receipt on a %s', (_n, disimpan, toko, baris, kolom) => {
    if (disimpan) localStorage.setItem(KUNCI_LEBAR, disimpan);
    cetak.aturKertasToko(toko);
    pratinjau().click();
    const dlg = document.querySelector('dialog');
    expect(dlg.open).toBe(true);
    expect(dlg.getAttribute('aria-label')).toBe('Struk K1-000042');
    expect(dlg.querySelector('.dhead h2').textContent).toBe('Struk K1-000042');
    expect(dlg.querySelector('.dhead .muted').textContent).toBe(baris);
    expect(dlg.classList.contains('wide') && dlg.classList.contains('penuh')).toBe(true);
    const body = dlg.querySelector('.dbody.rcpt-full');
    expect(body.querySelector('.paper').style.getPropertyValue('--cols')).toBe(String(kolom));
    expect(body.querySelector('pre').textContent).toBe(teks(kolom));
  });

  it('offers reprint and WhatsApp only when given; reprint leaves the dialog open, Tutup closes it', () => {
    const ulang = vi.fn();
    const wa = vi.fn();
    pratinjau({ cetak: ulang, whatsapp: wa }).click();
    let dlg = document.querySelector('dialog');
    const tombol = () => [...dlg.querySelectorAll('.dfoot button')].map((b) => b.textContent);
    expect(tombol()).toEqual(['Cetak ulang', 'WhatsApp', 'Tutup']);
    expect(dlg.querySelector('.dfoot .btn.primary').textContent).toBe('Tutup');
    expect(dlg.querySelector('.dfoot button .ico-printer')).not.toBeNull();
    expect(dlg.querySelector('.dfoot button .ico-chat')).not.toBeNull();
    dlg.querySelector('.dfoot button').click();
    expect(ulang).toHaveBeenCalledTimes(1);
    expect(dlg.isConnected && dlg.open).toBe(true);
    dlg.querySelectorAll('.dfoot button')[1].click();
    expect(wa).toHaveBeenCalledTimes(1);
    dlg.querySelector('.dfoot .btn.primary').click();
    expect(dlg.isConnected).toBe(false);

    document.body.replaceChildren();
    pratinjau().click();
    dlg = document.querySelector('dialog');
    expect(tombol()).toEqual(['Tutup']);
  });

  it('in the mobile layout centres the receipt by the body paddings and follows resizes until closed', async () => {
    const tinggi = { dhead: 60, dfoot: 80 };
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function () {
      const h = tinggi[this.className] ?? 0;
      return /** @type {DOMRect} */ ({ width: 0, height: h, top: 0, left: 0, right: 0, bottom: h, x: 0, y: 0, toJSON() {} });
    });
    const bingkai = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    document.documentElement.classList.add('tata-mobile');
    pratinjau().click();
    const dlg = document.querySelector('dialog');
    const body = dlg.querySelector('.dbody');
    const jarak = () => [body.style.paddingTop, body.style.paddingBottom];
    expect(jarak()).toEqual(['32px', '12px']);

    Object.assign(tinggi, { dhead: 90, dfoot: 50 });
    globalThis.dispatchEvent(new Event('resize'));
    await bingkai();
    await bingkai();
    expect(jarak()).toEqual(['12px', '52px']);

    document.documentElement.classList.remove('tata-mobile');
    globalThis.dispatchEvent(new Event('resize'));
    await bingkai();
    await bingkai();
    expect(jarak()).toEqual(['', '']);

    dlg.querySelector('.dfoot .btn.primary').click();
    document.documentElement.classList.add('tata-mobile');
    globalThis.dispatchEvent(new Event('resize'));
    await bingkai();
    await bingkai();
    expect(jarak()).toEqual(['', '']);
  });
});
