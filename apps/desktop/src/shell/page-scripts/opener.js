// Link clicks that leave the program: a link that opens a new window
// (target "_blank") or is clicked with Ctrl or Shift, to an http, https,
// mailto or tel address, goes to the system's browser, mail or telephone
// application through the link opener instead of navigating the web view.
// Injected into every page at document start.
(function () {
  'use strict';
  var SKEMA = ['http:', 'https:', 'mailto:', 'tel:'];

  function tautanDi(event) {
    var jalur = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < jalur.length; i++) {
      var el = jalur[i];
      if (el && el.nodeType === 1 && String(el.localName).toLowerCase() === 'a' &&
          typeof el.href === 'string' && el.hasAttribute('href')) {
        return el;
      }
    }
    return null;
  }

  function skemaDari(alamat) {
    try {
      return new URL(alamat).protocol;
    } catch (_) {
      return '';
    }
  }

  window.addEventListener('click', function (event) {
    if (event.button !== 0 || event.defaultPrevented || event.metaKey || event.altKey) return;
    var tautan = tautanDi(event);
    if (!tautan) return;
    if (tautan.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var alamat = tautan.href;
    if (SKEMA.indexOf(skemaDari(alamat)) < 0) return;
    var jembatan = window.__LINTARA__;
    if (!jembatan || typeof jembatan.invoke !== 'function') return;
    event.preventDefault();
    Promise.resolve(jembatan.invoke('plugin:opener|open_url', { url: alamat })).catch(function (galat) {
      console.error('Tautan tidak bisa dibuka:', galat);
    });
  });
})();
