// Replaces the page with update instructions on an outdated web view.
// A Chrome engine older than major version 111 cannot run the modules; the
// page stops loading here, before any module starts, and shows what to do.
(function () {
  var MINIMUM = 111;
  var cocok = /\bChrome\/(\d+)\./.exec(navigator.userAgent || '');
  if (!cocok) return;
  var versi = parseInt(cocok[1], 10);
  if (!(versi < MINIMUM)) return;

  if (window.stop) window.stop();
  document.documentElement.setAttribute('data-webview-lama', String(versi));
  document.title = 'Perbarui WebView';

  var gaya = document.createElement('style');
  gaya.textContent =
    'body{margin:0;font:16px/1.5 system-ui,sans-serif;background:#eff2f6;color:#18212d}' +
    '[data-theme=dark] body{background:#0f141b;color:#e6ebf2}' +
    '.wv{max-width:560px;margin:0 auto;padding:32px 20px}' +
    '.wv h1{font-size:22px;margin:0 0 12px}' +
    '.wv ol{padding-left:22px}.wv li{margin:6px 0}.wv small{opacity:.75}';

  function el(tag, teks) {
    var e = document.createElement(tag);
    if (teks) e.textContent = teks;
    return e;
  }
  var isi = el('main');
  isi.className = 'wv';
  isi.appendChild(el('h1', 'Perbarui WebView perangkat ini'));
  isi.appendChild(el('p', 'Aplikasi kasir membutuhkan Android System WebView atau Google Chrome versi ' +
    MINIMUM + ' atau lebih baru. Versi di perangkat ini: ' + versi + '.'));
  var langkah = el('ol');
  langkah.appendChild(el('li', 'Buka Play Store.'));
  langkah.appendChild(el('li', 'Cari "Android System WebView" dan "Google Chrome", lalu pilih Perbarui.'));
  langkah.appendChild(el('li', 'Tutup aplikasi kasir sepenuhnya, lalu buka lagi.'));
  isi.appendChild(langkah);
  isi.appendChild(el('small', 'Di peramban biasa: perbarui peramban ke versi terbaru, lalu muat ulang halaman ini.'));

  var akar = document.documentElement;
  var kepala = document.head;
  if (!kepala) {
    kepala = document.createElement('head');
    akar.insertBefore(kepala, akar.firstChild);
  }
  kepala.appendChild(gaya);
  var badan = document.createElement('body');
  badan.appendChild(isi);
  if (document.body) akar.replaceChild(badan, document.body);
  else akar.appendChild(badan);
})();
