// Test page of the receipt way out: puts the print, preview and download
// functions and a worked-example sale on window for the browser tests.
import { aturKertasToko, cetakRekapShift, cetakStruk, lebarKertas, pratinjauStruk, teksStruk, unduhStruk } from '/src/pil/cetak.js';
import { pasangTata } from '/src/pil/tata.js';
import { jualContoh, konteksContoh } from '/src/testing/contoh.js';

pasangTata();

const konteks = konteksContoh;
const jual = jualContoh;

/** The receipt thumbnail of the example sale, put in the page. */
function pasangPratinjau(opsi = {}) {
  const el = pratinjauStruk({ nomor: jual.receipt_no, teks: (k) => teksStruk(jual, konteks, k), ...opsi });
  document.body.append(el);
  return el;
}

Object.assign(window, {
  uji: { aturKertasToko, cetakRekapShift, cetakStruk, lebarKertas, teksStruk, unduhStruk, pasangPratinjau, jual, konteks },
});
document.documentElement.dataset.ujiSiap = '1';
