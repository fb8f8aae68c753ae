// Test page of the device setup screens: a fake shell (printer list and raw
// print) and a fake store server (health and terminals) behind the API
// client, with `bukaPerangkat` on window for the browser tests.
import { pasangFetch } from '/src/pil/api.js';
import { bukaPerangkat } from '/src/pil/perangkat-layar.js';
import { pasangTata } from '/src/pil/tata.js';

pasangTata();

/** Every cetak_raw the fake shell received. */
const dicetak = [];

globalThis.isLintara = true;
globalThis.__LINTARA__ = {
  invoke: async (perintah, argumen) => {
    await new Promise((ok) => setTimeout(ok, 120));
    if (perintah === 'daftar_printer') {
      return { printers: ['POS-58 Kasir', 'EPSON TM-T82 (Jaringan)', 'Microsoft Print to PDF'], bawaan: 'EPSON TM-T82 (Jaringan)' };
    }
    if (perintah === 'cetak_raw') {
      dicetak.push(argumen);
      return null;
    }
    if (perintah === 'cek_pembaruan') return null;
    throw `perintah ${perintah} tidak ada`;
  },
};

const jawab = (data) => ({ status: 200, ok: true, json: async () => data });
pasangFetch(async (alamat) => {
  await new Promise((ok) => setTimeout(ok, 40));
  const jalur = new URL(alamat).pathname;
  if (jalur === '/api/v1/health') return jawab({ ok: true });
  if (jalur === '/api/v1/terminals') {
    return jawab({ terminals: [{ name: 'Kasir Depan', code: 'K1', branch_name: 'Toko Maju — Pusat' }], toko: { name: 'Toko Maju' } });
  }
  return { status: 404, ok: false, json: async () => ({ error: 'tidak ada' }) };
});

Object.assign(window, {
  uji: {
    dicetak,
    hasil: /** @type {boolean[]} */ ([]),
    buka(kunci) {
      void bukaPerangkat(kunci).then((v) => window.uji.hasil.push(v));
    },
  },
});
document.documentElement.dataset.ujiSiap = '1';
