// The built pages in Chromium: the stored theme is in place before the first
// paint, the layout class is set, and the old-web-view guard replaces the page
// only for an outdated Chrome engine.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { DIST, siapkanUji } from './bantu.mjs';

const uji = siapkanUji({ bangun: true, layanan: { server: DIST } });

/**
 * Records, from the very start of the document, when the theme attribute
 * appears, what it is at the first animation frame, and the paint entries.
 * @param {string} tema the stored choice
 */
function pantauAwal(tema) {
  try {
    localStorage.setItem('qjt-theme', tema);
  } catch {
    /* opaque origins have no storage */
  }
  const catat = { dipasang: null, sebelumModul: null, modul: false, bingkaiPertama: undefined, cat: [] };
  Object.defineProperty(window, '__awal', { value: catat });
  // Records arrive in document order: the theme attribute must be set before
  // the parser reaches the page's module script. The root element may not
  // exist yet when this runs, so the whole document is watched.
  new MutationObserver((daftar) => {
    for (const r of daftar) {
      if (r.type === 'childList') {
        for (const n of r.addedNodes) if (n.nodeName === 'SCRIPT' && n.type === 'module') catat.modul = true;
      } else if (r.attributeName === 'data-theme' && catat.dipasang === null) {
        catat.dipasang = performance.now();
        catat.sebelumModul = !catat.modul;
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-theme'] });
  requestAnimationFrame(() => {
    catat.bingkaiPertama = document.documentElement.getAttribute('data-theme');
  });
  new PerformanceObserver((daftar) => {
    for (const e of daftar.getEntries()) catat.cat.push({ nama: e.name, mulai: e.startTime });
  }).observe({ type: 'paint', buffered: true });
}

describe('boot pages', () => {
  for (const [jalur, judul] of [
    ['/index.html', 'Kasir'],
    ['/admin.html', 'Master & Laporan'],
  ]) {
    for (const [tema, latar] of [
      ['dark', 'rgb(15, 20, 27)'],
      ['light', 'rgb(239, 242, 246)'],
    ]) {
      it(`${jalur} boots with the stored ${tema} theme before the first paint`, { timeout: 30000 }, async () => {
        const page = await uji.peramban.konteks.newPage();
        try {
          await page.addInitScript(pantauAwal, tema);
          await page.goto(uji.server.asal + jalur);
          await page.waitForFunction(() => document.documentElement.dataset.versi && window.__awal.cat.length > 0, null, { timeout: 10000 });
          const hasil = await page.evaluate(() => ({
            judul: document.title,
            tema: document.documentElement.dataset.theme,
            awal: window.__awal,
            latar: getComputedStyle(document.body).backgroundColor,
            boot: document.querySelector('#app .main.boot .boot-box[role=status]')?.innerText,
            bootTerlihat: !!document.querySelector('.boot-box')?.checkVisibility(),
            cetak: !!document.getElementById('print-area'),
            toasts: document.getElementById('toasts')?.getAttribute('aria-live'),
          }));
          assert.equal(hasil.judul, judul);
          assert.equal(hasil.tema, tema);
          assert.equal(hasil.awal.bingkaiPertama, tema, 'theme missing at the first animation frame');
          assert.notEqual(hasil.awal.dipasang, null);
          assert.equal(hasil.awal.modul, true);
          assert.equal(hasil.awal.sebelumModul, true, 'theme set only after the module script');
          for (const c of hasil.awal.cat) {
            assert.ok(hasil.awal.dipasang <= c.mulai, `theme set at ${hasil.awal.dipasang} ms, after ${c.nama} at ${c.mulai} ms`);
          }
          assert.equal(hasil.latar, latar);
          assert.match(hasil.boot, /Memuat…\s*Menghubungi server toko\./);
          assert.ok(hasil.bootTerlihat, 'boot box hidden');
          assert.ok(hasil.cetak);
          assert.equal(hasil.toasts, 'polite');
        } finally {
          await page.close();
        }
      });
    }
  }

  it('takes the layout from the query, keeps it, and follows the window otherwise', { timeout: 30000 }, async () => {
    const page = await uji.peramban.konteks.newPage();
    try {
      const mobile = () => page.evaluate(() => document.documentElement.classList.contains('tata-mobile'));
      const siap = () => page.waitForFunction(() => document.documentElement.dataset.versi, null, { timeout: 10000 });
      await page.goto(`${uji.server.asal}/index.html?tata=mobile`);
      await siap();
      assert.equal(await mobile(), true);
      await page.goto(`${uji.server.asal}/admin.html`);
      await siap();
      assert.equal(await mobile(), true, 'stored choice not kept');
      await page.goto(`${uji.server.asal}/admin.html?tata=auto`);
      await siap();
      assert.equal(await mobile(), false);
      await page.setViewportSize({ width: 600, height: 800 });
      await page.waitForFunction(() => document.documentElement.classList.contains('tata-mobile'), null, { timeout: 5000 });
    } finally {
      await page.close();
    }
  });
});

describe('old web-view guard', () => {
  const ANDROID = 'Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko)';
  for (const [nama, ua, diganti] of [
    ['Chrome/100', `${ANDROID} Chrome/100.0.4896.127 Mobile Safari/537.36`, true],
    ['Chrome/110', `${ANDROID} Chrome/110.0.5481.153 Mobile Safari/537.36`, true],
    ['Chrome/111', `${ANDROID} Chrome/111.0.5563.58 Mobile Safari/537.36`, false],
    ['WebKitGTK', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', false],
    ['the real user agent', null, false],
  ]) {
    it(`${diganti ? 'replaces' : 'leaves'} the page for ${nama}`, { timeout: 30000 }, async () => {
      const page = await uji.peramban.konteks.newPage();
      try {
        if (ua) {
          const cdp = await uji.peramban.konteks.newCDPSession(page);
          await cdp.send('Emulation.setUserAgentOverride', { userAgent: ua });
        }
        // A stopped page never fires its load event: wait for either outcome.
        await page.goto(`${uji.server.asal}/index.html`, { waitUntil: 'commit' });
        await page.waitForFunction(
          () => document.readyState === 'complete' || document.documentElement?.hasAttribute('data-webview-lama'),
          null,
          { timeout: 10000 },
        );
        if (!diganti) await page.waitForFunction(() => document.documentElement.dataset.versi, null, { timeout: 10000 });
        const h = await page.evaluate(() => ({
          ua: navigator.userAgent,
          teks: document.body?.innerText ?? '',
          app: !!document.getElementById('app'),
          modul: document.querySelectorAll('script[type=module]').length,
          versi: document.documentElement.dataset.versi ?? null,
          lama: document.documentElement.getAttribute('data-webview-lama'),
          badan: document.querySelectorAll('body').length,
        }));
        if (ua) assert.equal(h.ua, ua);
        if (diganti) {
          assert.match(h.teks, /Perbarui WebView perangkat ini/);
          assert.match(h.teks, /versi 111 atau lebih baru/);
          assert.equal(h.app, false);
          assert.equal(h.modul, 0, 'the page went on loading its modules');
          assert.equal(h.versi, null);
          assert.equal(h.badan, 1);
        } else {
          assert.equal(h.app, true);
          assert.equal(h.lama, null);
          assert.ok(h.versi);
          assert.doesNotMatch(h.teks, /Perbarui WebView/);
        }
      } finally {
        await page.close();
      }
    });
  }
});
