// The shell's link-click page script (carried by the shell, not by the
// front-end build), run in a page of its own.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';

const skrip = readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), '../../../apps/desktop/src/shell/page-scripts/opener.js'),
  'utf8',
);

describe('link opener page script', () => {
  /** @type {[string, object][]} */
  let calls;
  let cancelled = false;
  beforeAll(() => {
    window.eval(skrip);
    // The test page itself never opens or navigates anything (the DOM
    // library follows a link from its own window object).
    const probe = document.createElement('a');
    const own = Object.getOwnPropertySymbols(probe).find((s) => String(s) === 'Symbol(window)');
    if (own) probe[own].open = () => null;
    // Runs after the script's listener: notes what it decided, then keeps
    // the test page from navigating anywhere.
    window.addEventListener('click', (e) => {
      cancelled = e.defaultPrevented;
      e.preventDefault();
    });
  });
  beforeEach(() => {
    calls = [];
    globalThis.__LINTARA__ = {
      invoke: (command, args) => {
        calls.push([command, args]);
        return Promise.resolve(null);
      },
    };
    document.head.querySelector('base')?.remove();
    document.body.innerHTML = '';
    cancelled = false;
  });

  /**
   * Builds the link, clicks `on` (the link or an element inside it) and
   * tells whether the navigation was cancelled.
   */
  function click({ href = 'https://toko.example/bantuan', target = '', inner = false, handled = false, ...mouse } = {}) {
    const a = document.createElement('a');
    if (href !== null) a.setAttribute('href', href);
    if (target) a.target = target;
    const span = document.createElement('span');
    span.textContent = 'buka';
    a.append(span);
    document.body.append(a);
    if (handled) a.addEventListener('click', (e) => e.preventDefault());
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...mouse });
    (inner ? span : a).dispatchEvent(event);
    return cancelled && !handled;
  }

  it.each([
    ['target _blank', { target: '_blank' }, true],
    ['Ctrl held', { ctrlKey: true }, true],
    ['Shift held', { shiftKey: true }, true],
    ['on an element inside the link', { target: '_blank', inner: true }, true],
    ['mailto', { target: '_blank', href: 'mailto:pemilik@toko.example' }, true],
    ['tel', { ctrlKey: true, href: 'tel:+62812345' }, true],
    ['http', { target: '_blank', href: 'http://127.0.0.1:8080/' }, true],
    ['a plain click', {}, false],
    ['another target', { target: 'bingkai' }, false],
    ['Meta held', { target: '_blank', metaKey: true }, false],
    ['Alt held', { target: '_blank', altKey: true }, false],
    ['secondary button', { target: '_blank', button: 2 }, false],
    ['middle button', { target: '_blank', button: 1 }, false],
    ['already handled by the page', { target: '_blank', handled: true }, false],
    ['no address', { target: '_blank', href: null }, false],
    ['file address', { target: '_blank', href: 'file:///etc/passwd' }, false],
    ['javascript address', { target: '_blank', href: 'javascript:void(0)' }, false],
    ['ftp address', { ctrlKey: true, href: 'ftp://toko.example/' }, false],
  ])('%s', (_, options, opens) => {
    expect(click(options)).toBe(opens);
    if (opens) {
      const a = document.querySelector('a');
      expect(calls).toEqual([['plugin:opener|open_url', { url: a.href }]]);
    } else {
      expect(calls).toEqual([]);
    }
  });

  it('hands over the absolute address of a relative link', () => {
    expect(click({ target: '_blank', href: '/bantuan' })).toBe(new URL(location.href).protocol.startsWith('http'));
    if (calls.length) expect(calls).toEqual([['plugin:opener|open_url', { url: new URL('/bantuan', location.href).href }]]);
  });

  it("leaves the program's own pages inside", () => {
    expect(click({ target: '_blank', href: 'lintara://localhost/admin.html' })).toBe(false);
    expect(calls).toEqual([]);
  });
});
