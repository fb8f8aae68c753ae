import { describe, expect, it, vi } from 'vitest';
import { buatIkon, namaIkon } from './ikon.js';
import { buatEl, isiUlang, kosongkan, kotakHasil } from './kit.js';

describe('buatEl', () => {
  it('sets class, listeners, empty and text attributes, and skips null and false', () => {
    const klik = vi.fn();
    const el = buatEl('button', {
      class: 'btn primary',
      onclick: klik,
      disabled: true,
      hidden: false,
      title: null,
      'data-n': 0,
      'aria-label': 'Simpan',
      onpembaruan: () => klik('pembaruan'),
    });
    expect(el.outerHTML).toBe('<button class="btn primary" disabled="" data-n="0" aria-label="Simpan"></button>');
    el.dispatchEvent(new Event('click'));
    el.dispatchEvent(new Event('pembaruan', { bubbles: true }));
    expect(klik.mock.calls).toEqual([[expect.any(Event)], ['pembaruan']]);
  });

  it('flattens children, skips empty values and adds the rest as text', () => {
    const b = buatEl('b', null, 'x');
    const el = buatEl('div', null, 'a', [1, [null, b, false]], undefined, 0, '');
    expect(el.innerHTML).toBe('a1<b>x</b>0');
    expect(el.childNodes[2]).toBe(b);
  });

  it('isiUlang replaces and kosongkan empties, each giving the element back', () => {
    const el = buatEl('ul', null, buatEl('li', null, 'lama'));
    expect(isiUlang(el, [buatEl('li', null, 'a'), null], 'b')).toBe(el);
    expect(el.innerHTML).toBe('<li>a</li>b');
    expect(kosongkan(el)).toBe(el);
    expect(el.childNodes.length).toBe(0);
  });
});

describe('buatIkon', () => {
  const DIPAKAI = ['alert', 'bag', 'barcode', 'chat', 'check', 'clock', 'download', 'edit', 'inbox', 'left', 'minus', 'pause', 'plus', 'printer', 'refresh', 'right', 'search', 'server'];

  it.each(DIPAKAI)('draws %s as an outline on the 24 grid, hidden from assistive technology', (nama) => {
    const svg = buatIkon(nama);
    expect(namaIkon()).toContain(nama);
    expect(svg.namespaceURI).toBe('http://www.w3.org/2000/svg');
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(svg.getAttribute('fill')).toBe('none');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect([svg.getAttribute('width'), svg.getAttribute('stroke-width')]).toEqual(['18', '1.8']);
    expect(svg.children.length).toBeGreaterThan(0);
  });

  it('takes size and stroke width, and draws an unknown name empty', () => {
    const svg = buatIkon('check', 40, 2.2);
    expect([svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('stroke-width')]).toEqual(['40', '40', '2.2']);
    expect(buatIkon('tidak-ada').children.length).toBe(0);
  });
});

describe('kotakHasil', () => {
  it('tints by level, draws the icon at 18 px with stroke 2.2, title, text and extras in order', () => {
    const ekstra = buatEl('button', null, 'Coba lagi');
    const k = kotakHasil('danger', 'alert', 'Server toko tidak terjangkau', 'Pastikan PC ini tersambung.', ekstra);
    expect(k.className).toBe('hw-result danger');
    expect(k.getAttribute('role')).toBe('status');
    const svg = k.querySelector('svg');
    expect([svg.getAttribute('width'), svg.getAttribute('stroke-width')]).toEqual(['18', '2.2']);
    expect(k.querySelector('b').textContent).toBe('Server toko tidak terjangkau');
    const isi = k.querySelector('.hw-result-isi');
    expect(isi.textContent).toBe('Server toko tidak terjangkauPastikan PC ini tersambung.Coba lagi');
    expect(isi.lastChild).toBe(ekstra);
  });

  it('is neutral with a spinner when level and icon are empty, and leaves out a missing text', () => {
    const k = kotakHasil('', null, 'Menghubungi server toko…');
    expect(k.className).toBe('hw-result');
    expect(k.querySelector('svg')).toBeNull();
    expect(k.querySelector('.spin')).not.toBeNull();
    expect(k.querySelector('.hw-result-teks')).toBeNull();
  });
});
