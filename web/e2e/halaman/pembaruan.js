// Test page of the update prompt: the sale screen's header button with the
// sale state's blocker and options, inside a shell that the browser test
// fakes before the modules load.
import * as jual from '/src/kasir/jual.js';
import { mulaiCekPembaruan, tombolPembaruan } from '/src/pil/pembaruan.js';
import { siapkanPlatform } from '/src/pil/platform.js';
import { pasangTata } from '/src/pil/tata.js';

pasangTata();

/** A signed-in till with an open shift and two cart lines. */
function layarJual() {
  jual.aturSesiKasir({ user: { name: 'Rina' }, terminal: { name: 'Kasir Depan', code: 'K01' } });
  jual.aturShiftAktif({ id: 'sh-1' });
  jual.aturKeranjang({
    lines: [
      { product_id: 11, product_uom: 1, qty: 2, price: 3500 },
      { product_id: 12, product_uom: 3, qty: 1, price: 42000 },
    ],
    customerId: null,
  });
}

await siapkanPlatform();
mulaiCekPembaruan();
document.getElementById('tempat-tombol').append(tombolPembaruan('upd', jual.penghalangPembaruan, jual.opsiPembaruan()));

Object.assign(window, { uji: { jual, layarJual } });
document.documentElement.dataset.ujiSiap = '1';
