import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** @type {typeof import('./pembaruan.js')} */
let pb;
/** @type {typeof import('./platform.js')} */
let platform;
/** @type {typeof import('./api.js')} */
let api;

const ASAL_TOKO = new URL(__ALAMAT_SERVER_TOKO__).origin;
const UA_WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0';
const UA_ANDROID = 'Mozilla/5.0 (Linux; Android 13; SM-A145F) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36';
const UA_IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';

const BARU = { versi: '0.8.0', catatan: '- Struk lebih rapi\n* Cetak lebih cepat' };

/** Health answers of the store server through the shell's HTTP bridge. */
let sehat;
/** The bridge's fetch: answers `sehat`, or what a test puts in its place. */
let ambil;
/** The shell's command bridge. */
let invoke;
/** Answers of the shell's commands by name. */
let jawaban;
/** pasang_pembaruan calls still waiting, rejected at the end of each test. */
let tertunda;

const balas = (data, status = 200) => ({ status, ok: status >= 200 && status < 300, json: async () => data });

function aturPeramban(ua, sentuh = 0) {
  Object.defineProperty(navigator, 'userAgent', { value: ua, configurable: true });
  Object.defineProperty(navigator, 'maxTouchPoints', { value: sentuh, configurable: true });
}

function pasangShell() {
  globalThis.isLintara = true;
  globalThis.__LINTARA__ = { invoke };
}

/** The page inside the Windows shell, after the platform start-up. */
async function diWindows(versi = '0.7.7') {
  jawaban['plugin:app|version'] = () => versi;
  pasangShell();
  await platform.siapkanPlatform();
}

/** Commands sent to the shell, without the version asked at start-up. */
const perintah = () => invoke.mock.calls.filter(([p]) => p !== 'plugin:app|version');

const dialogTerbuka = () => [...document.querySelectorAll('dialog')].filter((d) => d.open);
const dialog = () => {
  const d = dialogTerbuka();
  expect(d).toHaveLength(1);
  return d[0];
};
const teksDari = (el) => el.textContent.replace(/\s+/g, ' ').trim();
const tombolDi = (dlg, teks) => [...dlg.querySelectorAll('button')].find((b) => teksDari(b) === teks) ?? null;
const kaki = (dlg) => [...dlg.querySelector('.dfoot').children].map(teksDari);
const kotak = (dlg) =>
  [...dlg.querySelectorAll('.hw-result')].map((k) => ({
    level: k.className.replace('hw-result', '').trim(),
    ikon: k.querySelector('.hw-result-ic svg')?.getAttribute('class')?.replace('ico ico-', '') ?? 'spin',
    judul: teksDari(k.querySelector('b')),
    teks: k.querySelector('.hw-result-teks') ? teksDari(k.querySelector('.hw-result-teks')) : null,
  }));
const kepala = (dlg) => {
  const k = dlg.querySelector('.upd-kepala');
  return {
    level: k.querySelector('.hw-ic').className.replace('hw-ic', '').trim(),
    ikon: k.querySelector('.hw-ic svg').getAttribute('class').replace('ico ico-', ''),
    judul: teksDari(k.querySelector('h3')),
    baris: teksDari(k.querySelector('p')),
  };
};

function escape() {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(e);
}

function klikLatar(dlg) {
  const titik = { clientX: 5000, clientY: 5000, bubbles: true };
  dlg.dispatchEvent(new MouseEvent('pointerdown', titik));
  dlg.dispatchEvent(new MouseEvent('click', titik));
}

/** Lets the pending promise chains run. */
const jeda = () => new Promise((ok) => setTimeout(ok, 0));

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  document.body.replaceChildren();
  aturPeramban(UA_WINDOWS);
  sehat = { ok: true, situs_url: 'https://tamru.test/' };
  ambil = vi.fn(async () => balas(sehat));
  tertunda = [];
  jawaban = {
    cek_pembaruan: () => BARU,
    pasang_pembaruan: () =>
      new Promise((_, tolak) => {
        tertunda.push(tolak);
      }),
  };
  invoke = vi.fn(async (p, argumen) => {
    if (!jawaban[p]) throw `perintah ${p} tidak ada`;
    return jawaban[p](argumen);
  });
  vi.doMock('../jembatan-http/index.js', () => ({ fetch: (...a) => ambil(...a) }));
  globalThis.fetch = vi.fn(async () => balas(sehat));
  api = await import('./api.js');
  platform = await import('./platform.js');
  pb = await import('./pembaruan.js');
});

afterEach(async () => {
  vi.useRealTimers();
  // An installation still "running" ends, so that every dialog can close.
  for (const tolak of tertunda) tolak('selesai');
  await jeda();
  for (let i = 0; i < 10 && dialogTerbuka().length; i++) escape();
  delete globalThis.isLintara;
  delete globalThis.__LINTARA__;
  vi.doUnmock('../jembatan-http/index.js');
  vi.restoreAllMocks();
});

describe('where checks run', () => {
  it.each([
    ['a browser', undefined, UA_WINDOWS, 0],
    ['an Android shell', true, UA_ANDROID, 5],
    ['an iPhone shell', true, UA_IPHONE, 5],
  ])('in %s no check runs, nothing is sent and buttons stay hidden', async (_n, flag, ua, sentuh) => {
    aturPeramban(ua, sentuh);
    if (flag) pasangShell();
    const tombol = pb.tombolPembaruan();
    document.body.append(tombol);
    expect(pb.diWindowsAplikasi()).toBe(false);
    vi.useFakeTimers();
    pb.mulaiCekPembaruan();
    await pb.periksaPembaruan();
    await vi.advanceTimersByTimeAsync(pb.JEDA_CEK_PEMBARUAN * 2);
    expect(pb.cekDimulai).toBe(false);
    expect(invoke).not.toHaveBeenCalled();
    expect(ambil).not.toHaveBeenCalled();
    expect(globalThis.fetch).not.toHaveBeenCalled();
    expect(tombol.hidden).toBe(true);
    expect(pb.adaPembaruan()).toBe(false);
  });

  it('inside the Windows shell a check asks the health of the store server, then the shell', async () => {
    await diWindows();
    localStorage.setItem('token', 'rahasia');
    expect(pb.diWindowsAplikasi()).toBe(true);
    await pb.periksaPembaruan();
    expect(ambil).toHaveBeenCalledTimes(1);
    const [alamat, opsi] = ambil.mock.calls[0];
    expect(alamat).toBe(`${ASAL_TOKO}/api/v1/health`);
    expect(opsi.method).toBe('GET');
    expect(opsi.headers.Authorization).toBeUndefined();
    expect(perintah()).toEqual([['cek_pembaruan', { server: 'https://tamru.test/' }]]);
    expect(pb.infoPembaruan).toEqual(BARU);
    expect([pb.adaPembaruan(), pb.versiPembaruan()]).toEqual([true, '0.8.0']);
  });

  it.each([
    ['no situs_url', { ok: true }],
    ['an empty situs_url', { ok: true, situs_url: '' }],
    ['a null situs_url', { ok: true, situs_url: null }],
    ['a situs_url that is no text', { ok: true, situs_url: 7 }],
    ['ok false and no situs_url', { ok: false }],
  ])('a health answer with %s sends the store server origin', async (_n, jawab) => {
    await diWindows();
    sehat = jawab;
    await pb.periksaPembaruan();
    expect(perintah()).toEqual([['cek_pembaruan', { server: ASAL_TOKO }]]);
    expect(api.asalServer()).toBe(ASAL_TOKO);
  });

  it('mulaiCekPembaruan called twice starts one check now and one every 30 minutes', async () => {
    await diWindows();
    vi.useFakeTimers();
    pb.mulaiCekPembaruan();
    pb.mulaiCekPembaruan();
    expect(pb.cekDimulai).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(perintah()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(pb.JEDA_CEK_PEMBARUAN - 1);
    expect(perintah()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(perintah()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(pb.JEDA_CEK_PEMBARUAN * 2);
    expect(perintah()).toHaveLength(4);
    expect(pb.JEDA_CEK_PEMBARUAN).toBe(1800000);
  });

  it('an unreachable store server at start: one warning, buttons hidden, the next check 30 minutes later finds the update', async () => {
    await diWindows();
    const peringatan = vi.spyOn(console, 'warn').mockImplementation(() => {});
    ambil.mockRejectedValueOnce(new Error('connection refused'));
    const tombol = pb.tombolPembaruan();
    document.body.append(tombol);
    vi.useFakeTimers();
    pb.mulaiCekPembaruan();
    await vi.advanceTimersByTimeAsync(0);
    expect(peringatan).toHaveBeenCalledTimes(1);
    expect(peringatan.mock.calls[0].some((a) => a?.message === api.PESAN_JARINGAN)).toBe(true);
    expect(perintah()).toEqual([]);
    expect([tombol.hidden, pb.infoPembaruan]).toEqual([true, null]);
    await vi.advanceTimersByTimeAsync(pb.JEDA_CEK_PEMBARUAN);
    expect(tombol.hidden).toBe(false);
    expect(peringatan).toHaveBeenCalledTimes(1);
  });
});

describe('failed checks change nothing', () => {
  const gagal = {
    'the bridge cannot reach the store server': () => ambil.mockRejectedValue(new Error('connection refused')),
    'a health answer of 500': () => ambil.mockResolvedValue(balas({ error: 'rusak' }, 500)),
    'a health answer that never comes within 5 s': () => ambil.mockImplementation(() => new Promise(() => {})),
    'the shell refuses the check': () => {
      jawaban.cek_pembaruan = () => Promise.reject('Pembaruan tidak bisa diperiksa: error sending request');
    },
  };

  it.each(Object.keys(gagal))('%s: one warning, the earlier answer and the buttons stay', async (nama) => {
    await diWindows();
    await pb.periksaPembaruan();
    const tombol = pb.tombolPembaruan();
    const wadah = document.createElement('div');
    const dengar = vi.fn();
    wadah.addEventListener('pembaruan', dengar);
    wadah.append(tombol);
    document.body.append(wadah);
    const peringatan = vi.spyOn(console, 'warn').mockImplementation(() => {});
    gagal[nama]();
    vi.useFakeTimers();
    const cek = pb.periksaPembaruan();
    await vi.advanceTimersByTimeAsync(5000);
    await cek;
    expect(peringatan).toHaveBeenCalledTimes(1);
    expect(pb.infoPembaruan).toEqual(BARU);
    expect(tombol.hidden).toBe(false);
    expect(dengar).not.toHaveBeenCalled();
  });

  it('a failed first check leaves the buttons hidden and infoPembaruan null', async () => {
    await diWindows();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    jawaban.cek_pembaruan = () => Promise.reject('Alamat server tidak valid: relative URL without a base');
    const tombol = pb.tombolPembaruan();
    document.body.append(tombol);
    await pb.periksaPembaruan();
    expect([tombol.hidden, pb.infoPembaruan, pb.versiPembaruan()]).toEqual([true, null, null]);
  });
});

describe('tombolPembaruan', () => {
  it('is hidden until a check finds an update, then reads "Perbarui" and the version', async () => {
    await diWindows();
    const tombol = pb.tombolPembaruan();
    document.body.append(tombol);
    expect(tombol.tagName).toBe('BUTTON');
    expect(tombol.type).toBe('button');
    expect(tombol.className).toBe('upd');
    expect([tombol.hidden, tombol.textContent, tombol.getAttribute('title')]).toEqual([true, '', null]);
    await pb.periksaPembaruan();
    expect(tombol.hidden).toBe(false);
    expect(tombol.textContent).toBe('Perbarui 0.8.0');
    expect(tombol.querySelector('.num').textContent).toBe('0.8.0');
    expect(tombol.querySelector('svg.ico-download').getAttribute('width')).toBe('14');
    expect(tombol.querySelector('svg.ico-download').getAttribute('stroke-width')).toBe('2.2');
    expect(tombol.title).toBe('Perbarui aplikasi ke versi 0.8.0');
    expect(tombol.getAttribute('aria-label')).toBe('Perbarui aplikasi ke versi 0.8.0');
  });

  it('with pendek reads "Perbarui" alone; its title still names the version', async () => {
    await diWindows();
    await pb.periksaPembaruan();
    const tombol = pb.tombolPembaruan('upd kecil', null, { pendek: true });
    expect(tombol.className).toBe('upd kecil');
    expect(tombol.hidden).toBe(false);
    expect(tombol.textContent).toBe('Perbarui');
    expect(tombol.querySelector('.num')).toBeNull();
    expect(tombol.title).toBe('Perbarui aplikasi ke versi 0.8.0');
    expect(tombol.getAttribute('aria-label')).toBe('Perbarui aplikasi ke versi 0.8.0');
  });

  it('fires a bubbling pembaruan at creation and on each successful check, whatever it found', async () => {
    await diWindows();
    const wadah = document.createElement('div');
    document.body.append(wadah);
    const dengar = vi.fn();
    wadah.addEventListener('pembaruan', (e) => dengar(e.target, pb.adaPembaruan(), e.bubbles));
    // The event at creation leaves the button before any screen could
    // listen; the events made meanwhile show it was dispatched from it.
    const AsliEvent = globalThis.Event;
    const dibuat = [];
    globalThis.Event = class extends AsliEvent {
      constructor(...a) {
        super(...a);
        dibuat.push(this);
      }
    };
    let tombol;
    try {
      tombol = pb.tombolPembaruan();
    } finally {
      globalThis.Event = AsliEvent;
    }
    expect(dibuat.map((e) => [e.type, e.bubbles, e.target === tombol])).toEqual([['pembaruan', true, true]]);
    wadah.append(tombol);
    await pb.periksaPembaruan();
    await pb.periksaPembaruan();
    jawaban.cek_pembaruan = () => null;
    await pb.periksaPembaruan();
    expect(dengar.mock.calls).toEqual([
      [tombol, true, true],
      [tombol, true, true],
      [tombol, false, true],
    ]);
  });

  it('a check that answers null after an update hides every button at once', async () => {
    await diWindows();
    await pb.periksaPembaruan();
    const semua = [pb.tombolPembaruan(), pb.tombolPembaruan('upd', null, { pendek: true }), pb.tombolPembaruan('upd')];
    document.body.append(...semua);
    expect(semua.map((t) => t.hidden)).toEqual([false, false, false]);
    jawaban.cek_pembaruan = () => null;
    await pb.periksaPembaruan();
    expect(semua.map((t) => t.hidden)).toEqual([true, true, true]);
    expect(semua.map((t) => t.textContent)).toEqual(['', '', '']);
    expect([pb.adaPembaruan(), pb.versiPembaruan(), pb.infoPembaruan]).toEqual([false, null, null]);
  });

  it('a button that left the document is dropped at the next check and no longer refreshed', async () => {
    await diWindows();
    const sebelum = pb.pendengarPembaruan.size;
    const tetap = pb.tombolPembaruan();
    const pergi = pb.tombolPembaruan();
    document.body.append(tetap, pergi);
    expect(pb.pendengarPembaruan.size).toBe(sebelum + 2);
    await pb.periksaPembaruan();
    expect([tetap.hidden, pergi.hidden]).toEqual([false, false]);
    pergi.remove();
    const dengar = vi.fn();
    pergi.addEventListener('pembaruan', dengar);
    jawaban.cek_pembaruan = () => null;
    await pb.periksaPembaruan();
    expect(pb.pendengarPembaruan.size).toBe(sebelum + 1);
    expect(dengar).not.toHaveBeenCalled();
    expect([tetap.hidden, pergi.hidden]).toEqual([true, false]);
  });

  it('a click opens the update dialog with its blocker and options only while an update is known', async () => {
    await diWindows();
    const tombol = pb.tombolPembaruan('upd', () => 'Tunggu transaksi selesai tersimpan.', { terminal: () => 'Kasir 1 (K01)' });
    document.body.append(tombol);
    tombol.click();
    expect(dialogTerbuka()).toHaveLength(0);
    await pb.periksaPembaruan();
    tombol.click();
    const dlg = dialog();
    expect(kepala(dlg).baris).toBe('Terpasang 0.7.7 di Kasir 1 (K01) · unduhan dari situs Tamru');
    expect(kotak(dlg).map((k) => k.judul)).toEqual(['Pembaruan belum bisa dimulai']);
  });
});

describe('barisCatatan', () => {
  it.each([
    ['- Struk lebih rapi\r\n\n* Cetak lebih cepat\n   \n•  Laci terbuka otomatis', ['Struk lebih rapi', 'Cetak lebih cepat', 'Laci terbuka otomatis']],
    ['Satu baris saja', ['Satu baris saja']],
    ['  -   berspasi  \n\t*\ttab', ['berspasi', 'tab']],
    ['-- dua tanda\n** dua bintang', ['- dua tanda', '* dua bintang']],
    ['-\n*\n•', []],
    ['Diskon -5%\n5 - 3 = 2', ['Diskon -5%', '5 - 3 = 2']],
    [null, []],
    [undefined, []],
    ['', []],
    [' \n \r\n\t', []],
  ])('%j gives %j', (catatan, baris) => {
    expect(pb.barisCatatan(catatan)).toEqual(baris);
  });
});

describe('dialogPembaruan, offer', () => {
  it('shows the version, the installed version, the till and the notes', async () => {
    await diWindows();
    const tutup = pb.dialogPembaruan(
      { versi: '0.8.0', catatan: '- Struk lebih rapi\n\n* Cetak lebih cepat\n• Laci terbuka otomatis' },
      null,
      { terminal: () => 'Kasir Depan (K01)' },
    );
    const dlg = dialog();
    expect(teksDari(dlg.querySelector('.dhead .dtitle'))).toBe('Pembaruan aplikasi');
    expect(dlg.style.getPropertyValue('--lebar')).toBe('480px');
    expect(kepala(dlg)).toEqual({
      level: 'accent',
      ikon: 'download',
      judul: 'Versi 0.8.0 tersedia',
      baris: 'Terpasang 0.7.7 di Kasir Depan (K01) · unduhan dari situs Tamru',
    });
    expect(teksDari(dlg.querySelector('.upd-sub'))).toBe('Yang baru');
    expect([...dlg.querySelectorAll('ul li')].map(teksDari)).toEqual(['Struk lebih rapi', 'Cetak lebih cepat', 'Laci terbuka otomatis']);
    expect(kaki(dlg)).toEqual(['Nanti', 'Perbarui sekarang']);
    expect(tombolDi(dlg, 'Perbarui sekarang').className).toBe('btn primary');
    expect(tombolDi(dlg, 'Perbarui sekarang').querySelector('svg.ico-download')).not.toBeNull();
    expect(dlg.querySelector('.xclose').hidden).toBe(false);
    tombolDi(dlg, 'Nanti').click();
    await expect(tutup).resolves.toBeUndefined();
    expect(dialogTerbuka()).toHaveLength(0);
  });

  it.each([
    ['no notes and no till, version unknown', '', { versi: '1.0.0', catatan: null }, {}, 'Terpasang versi lama · unduhan dari situs Tamru'],
    ['blank notes and an empty till text', '0.7.7', { versi: '1.0.0', catatan: ' \n - \n' }, { terminal: () => '' }, 'Terpasang 0.7.7 · unduhan dari situs Tamru'],
  ])('%s', async (_n, versi, info, opsi, baris) => {
    await diWindows(versi);
    void pb.dialogPembaruan(info, null, opsi);
    const dlg = dialog();
    expect(kepala(dlg).baris).toBe(baris);
    expect([...dlg.querySelectorAll('ul li')].map(teksDari)).toEqual(['Perbaikan kecil dan kestabilan']);
  });

  const HALANG_KERANJANG = 'Selesaikan, tunda, atau hapus barang dalam keranjang sebelum memperbarui aplikasi.';
  const HALANG_SIBUK = 'Tunggu transaksi selesai tersimpan.';
  const KERANJANG = ['warn', 'alert', 'Keranjang masih berisi 2 barang', 'Tunda atau selesaikan dulu. Keranjang yang belum dibayar hilang saat aplikasi tertutup.'];
  const TENANG = ['', 'clock', 'Aplikasi tertutup sebentar selama pemasangan', 'Lalu terbuka lagi dengan sendirinya. Shift dan penjualan tetap tersimpan di server.'];
  const tunda = async () => {};

  it.each([
    ['two cart lines', HALANG_KERANJANG, { jumlahKeranjang: () => 2, tundaKeranjang: tunda, bolehTunda: () => true }, KERANJANG, true, true],
    ['two cart lines, bolehTunda absent', HALANG_KERANJANG, { jumlahKeranjang: () => 2, tundaKeranjang: tunda }, KERANJANG, true, true],
    ['two cart lines while holding is not possible', HALANG_SIBUK, { jumlahKeranjang: () => 2, tundaKeranjang: tunda, bolehTunda: () => false }, KERANJANG, false, true],
    ['two cart lines without tundaKeranjang', HALANG_KERANJANG, { jumlahKeranjang: () => 2 }, KERANJANG, false, true],
    ['a sale being saved with an empty cart', HALANG_SIBUK, { jumlahKeranjang: () => 0, tundaKeranjang: tunda }, ['warn', 'alert', 'Pembaruan belum bisa dimulai', HALANG_SIBUK], false, true],
    ['a blocker without jumlahKeranjang', HALANG_SIBUK, {}, ['warn', 'alert', 'Pembaruan belum bisa dimulai', HALANG_SIBUK], false, true],
    ['no blocker with cart lines counted', null, { jumlahKeranjang: () => 3, tundaKeranjang: tunda }, TENANG, false, false],
    ['a blocker that gives an empty text', '', { jumlahKeranjang: () => 0 }, TENANG, false, false],
  ])('notice for %s', async (_n, alasan, opsi, [level, ikon, judul, teks], adaTunda, nonaktif) => {
    await diWindows();
    void pb.dialogPembaruan(BARU, () => alasan, opsi);
    const dlg = dialog();
    expect(kotak(dlg)).toEqual([{ level, ikon, judul, teks }]);
    const t = tombolDi(dlg, 'Tunda keranjang');
    expect(!!t).toBe(adaTunda);
    if (t) expect(t.querySelector('svg.ico-pause')).not.toBeNull();
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(nonaktif);
  });

  it('after the cart is held the notice turns calm and the start button is enabled', async () => {
    await diWindows();
    const keranjang = { lines: [{ id: 1 }, { id: 2 }] };
    let lepas;
    const tundaKeranjang = vi.fn(
      () =>
        new Promise((ok) => {
          lepas = () => {
            keranjang.lines = [];
            ok();
          };
        }),
    );
    const halang = () => (keranjang.lines.length ? HALANG_KERANJANG : null);
    void pb.dialogPembaruan(BARU, halang, { jumlahKeranjang: () => keranjang.lines.length, tundaKeranjang, bolehTunda: () => keranjang.lines.length > 0 });
    const dlg = dialog();
    const t = tombolDi(dlg, 'Tunda keranjang');
    t.click();
    expect(t.disabled).toBe(true);
    expect(tundaKeranjang).toHaveBeenCalledTimes(1);
    lepas();
    await jeda();
    expect(kotak(dlg).map((k) => k.judul)).toEqual(['Aplikasi tertutup sebentar selama pemasangan']);
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(false);
    expect(tombolDi(dlg, 'Tunda keranjang')).toBeNull();
  });

  it('a hold that ends without holding, or fails, draws the offer again as the cart now is', async () => {
    await diWindows();
    const galat = vi.spyOn(console, 'error').mockImplementation(() => {});
    const tundaKeranjang = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('rusak'));
    void pb.dialogPembaruan(BARU, () => HALANG_KERANJANG, { jumlahKeranjang: () => 2, tundaKeranjang });
    const dlg = dialog();
    for (let i = 0; i < 2; i++) {
      tombolDi(dlg, 'Tunda keranjang').click();
      await jeda();
      expect(tombolDi(dlg, 'Tunda keranjang').disabled).toBe(false);
      expect(kotak(dlg).map((k) => k.judul)).toEqual(['Keranjang masih berisi 2 barang']);
    }
    expect(galat).toHaveBeenCalledTimes(1);
  });
});

describe('dialogPembaruan, installation', () => {
  it('"unduh" cannot be closed in any way and shows the download texts', async () => {
    await diWindows();
    const ditutup = vi.fn();
    void pb.dialogPembaruan(BARU).then(ditutup);
    const dlg = dialog();
    tombolDi(dlg, 'Perbarui sekarang').click();
    await jeda();
    expect(perintah()).toEqual([['pasang_pembaruan', {}]]);
    expect(kepala(dlg)).toEqual({ level: 'accent', ikon: 'download', judul: 'Mengunduh versi 0.8.0…', baris: 'Dari situs Tamru · jangan matikan PC' });
    const bar = dlg.querySelector('[role=progressbar]');
    expect([bar.getAttribute('aria-label'), bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuemax')]).toEqual(['Unduhan pembaruan', '100', '100']);
    expect(kotak(dlg)).toEqual([{ level: '', ikon: 'spin', judul: 'Memeriksa tanda tangan installer…', teks: 'Installer hanya dipasang bila tanda tangannya cocok.' }]);
    expect(kaki(dlg)).toEqual(['Aplikasi tertutup sendiri begitu unduhan selesai.']);
    expect(dlg.querySelectorAll('.dfoot button')).toHaveLength(0);
    const x = dlg.querySelector('.xclose');
    expect(x.hidden).toBe(true);
    escape();
    escape();
    klikLatar(dlg);
    x.click();
    await jeda();
    expect(dialogTerbuka()).toEqual([dlg]);
    expect(ditutup).not.toHaveBeenCalled();
  });

  it.each([
    ['a shell message', 'Pembaruan gagal dipasang: The signature verification failed', '0.7.7', 'Pembaruan gagal dipasang: The signature verification failed', 'Aplikasi tetap versi 0.7.7'],
    ['no update held by the shell', 'Belum ada pembaruan. Periksa lagi.', '0.7.7', 'Belum ada pembaruan. Periksa lagi.', 'Aplikasi tetap versi 0.7.7'],
    ['an error object, version unknown', new Error('Pembaruan gagal dipasang: invalid updater binary format'), '', 'Pembaruan gagal dipasang: invalid updater binary format', 'Aplikasi tetap versi ini'],
  ])('a failure with %s shows "gagal" with the message in parentheses', async (_n, tolakan, versi, pesan, awal) => {
    await diWindows(versi);
    jawaban.pasang_pembaruan = () => Promise.reject(tolakan);
    void pb.dialogPembaruan(BARU);
    const dlg = dialog();
    tombolDi(dlg, 'Perbarui sekarang').click();
    await jeda();
    expect(kepala(dlg)).toEqual({ level: 'danger', ikon: 'alert', judul: 'Pembaruan gagal dipasang', baris: `${awal} dan bisa dipakai seperti biasa. (${pesan})` });
    expect(kotak(dlg)).toEqual([{ level: 'warn', ikon: 'alert', judul: 'Periksa jaringan toko', teks: 'Pastikan PC ini tersambung ke internet, lalu coba lagi.' }]);
    expect(kaki(dlg)).toEqual(['Tutup', 'Coba lagi']);
    expect(tombolDi(dlg, 'Coba lagi').querySelector('svg.ico-refresh')).not.toBeNull();
    expect(dlg.querySelector('.xclose').hidden).toBe(false);
  });

  it('an empty failure text adds no parentheses', async () => {
    await diWindows();
    jawaban.pasang_pembaruan = () => Promise.reject('');
    void pb.dialogPembaruan(BARU);
    const dlg = dialog();
    tombolDi(dlg, 'Perbarui sekarang').click();
    await jeda();
    expect(kepala(dlg).baris).toBe('Aplikasi tetap versi 0.7.7 dan bisa dipakai seperti biasa.');
  });

  it('"Coba lagi" starts again; "Tutup", Escape and the backdrop close "gagal"', async () => {
    await diWindows();
    const tutupan = [(dlg) => tombolDi(dlg, 'Tutup').click(), () => escape(), (dlg) => klikLatar(dlg), (dlg) => dlg.querySelector('.xclose').click()];
    for (const tutup of tutupan) {
      invoke.mockClear();
      jawaban.pasang_pembaruan = () => Promise.reject('Pembaruan gagal dipasang: error sending request');
      const selesai = pb.dialogPembaruan(BARU);
      const dlg = dialog();
      tombolDi(dlg, 'Perbarui sekarang').click();
      await jeda();
      let lepas;
      jawaban.pasang_pembaruan = () => new Promise((_, tolak) => (lepas = tolak));
      tombolDi(dlg, 'Coba lagi').click();
      await jeda();
      expect(dlg.dataset.keadaan).toBe('unduh');
      expect(kepala(dlg).judul).toBe('Mengunduh versi 0.8.0…');
      lepas('Pembaruan gagal dipasang: Download request failed with status: 404 Not Found');
      await jeda();
      expect(kepala(dlg).baris).toBe('Aplikasi tetap versi 0.7.7 dan bisa dipakai seperti biasa. (Pembaruan gagal dipasang: Download request failed with status: 404 Not Found)');
      expect(perintah()).toEqual([['pasang_pembaruan', {}], ['pasang_pembaruan', {}]]);
      tutup(dlg);
      await expect(selesai).resolves.toBeUndefined();
      expect(dialogTerbuka()).toHaveLength(0);
    }
  });

  it('a blocker found at the start goes back to "siap" and sends nothing', async () => {
    await diWindows();
    let alasan = null;
    jawaban.pasang_pembaruan = () => Promise.reject('Pembaruan gagal dipasang: error sending request');
    void pb.dialogPembaruan(BARU, () => alasan, { jumlahKeranjang: () => 0 });
    const dlg = dialog();
    tombolDi(dlg, 'Perbarui sekarang').click();
    await jeda();
    expect(dlg.dataset.keadaan).toBe('gagal');
    alasan = 'Tunggu transaksi selesai tersimpan.';
    tombolDi(dlg, 'Coba lagi').click();
    await jeda();
    expect(dlg.dataset.keadaan).toBe('siap');
    expect(kotak(dlg).map((k) => [k.judul, k.teks])).toEqual([['Pembaruan belum bisa dimulai', 'Tunggu transaksi selesai tersimpan.']]);
    expect(tombolDi(dlg, 'Perbarui sekarang').disabled).toBe(true);
    expect(perintah()).toHaveLength(1);
  });

  it('a check that finishes while the dialog is open refreshes the buttons, not the dialog', async () => {
    await diWindows();
    await pb.periksaPembaruan();
    const tombol = pb.tombolPembaruan();
    document.body.append(tombol);
    tombol.click();
    const dlg = dialog();
    jawaban.cek_pembaruan = () => ({ versi: '0.9.0', catatan: null });
    await pb.periksaPembaruan();
    expect(tombol.textContent).toBe('Perbarui 0.9.0');
    expect(kepala(dlg).judul).toBe('Versi 0.8.0 tersedia');
  });
});
