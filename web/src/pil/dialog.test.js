import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bukaDialog, bukaDialogPenuh } from './dialog.js';
import { buatEl } from './kit.js';
import { tampilkanToast } from './toast.js';

/** @type {Array<{ close: () => void }>} */
let terbuka = [];

/** Opens a dialog and remembers it, so every test ends with none open. */
function buka(opsi = {}) {
  const d = bukaDialog({ title: 'Uji', ...opsi });
  terbuka.push(d);
  return d;
}

function penuh(opsi = {}) {
  const d = bukaDialogPenuh({ title: 'Halaman', isi: buatEl('div', { class: 'hw-page' }, 'isi'), ...opsi });
  terbuka.push(d);
  return d;
}

function escape() {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(e);
  return e;
}

/** A press and release on the backdrop, outside the dialog's box. */
function klikLatar(dlg, mulaiDiDalam = false) {
  const titik = { clientX: 5000, clientY: 5000, bubbles: true };
  (mulaiDiDalam ? dlg.querySelector('.dbody') ?? dlg.firstElementChild : dlg).dispatchEvent(new MouseEvent('pointerdown', titik));
  dlg.dispatchEvent(new MouseEvent('click', titik));
}

const dialogTerbuka = () => [...document.querySelectorAll('dialog')];

beforeEach(() => {
  document.body.replaceChildren(buatEl('div', { id: 'toasts', role: 'status', 'aria-live': 'polite' }));
});

afterEach(() => {
  for (const d of terbuka.reverse()) d.close();
  terbuka = [];
  vi.useRealTimers();
});

describe('bukaDialog', () => {
  it('builds the heading row, body and footer row from its options', () => {
    const simpan = buatEl('button', { class: 'btn primary' }, 'Simpan');
    const { dlg } = buka({
      title: 'Ubah printer struk',
      size: 'mid',
      lebar: 520,
      bodyKelas: 'hw-edit',
      body: buatEl('p', null, 'isi'),
      foot: [null, buatEl('button', { class: 'btn' }, 'Batal'), simpan],
    });
    expect(dlg.open).toBe(true);
    expect(dlg.className).toBe('dlg mid');
    expect(dlg.style.getPropertyValue('--lebar')).toBe('520px');
    const judul = dlg.querySelector('.dhead .dtitle');
    expect(judul.textContent).toBe('Ubah printer struk');
    expect(dlg.getAttribute('aria-labelledby')).toBe(judul.id);
    const x = dlg.querySelector('.dhead .xclose');
    expect([x.getAttribute('aria-label'), x.tagName]).toEqual(['Tutup', 'BUTTON']);
    expect(dlg.querySelector('.dbody').className).toBe('dbody hw-edit');
    expect(dlg.querySelector('.dbody').textContent).toBe('isi');
    expect([...dlg.querySelector('.dfoot').children].map((b) => b.textContent)).toEqual(['Batal', 'Simpan']);
  });

  it('puts kepala in place of the heading text and labels the dialog with title', () => {
    const kepala = buatEl('div', { class: 'kepala-ku' }, 'Kepala');
    const { dlg } = buka({ title: 'Label', kepala, penuh: true });
    expect(dlg.querySelector('.dhead').firstElementChild).toBe(kepala);
    expect(dlg.querySelector('.dtitle')).toBeNull();
    expect(dlg.getAttribute('aria-label')).toBe('Label');
    expect(dlg.classList.contains('penuh')).toBe(true);
  });

  it.each([
    ['Escape', (dlg) => escape()],
    ['the close button', (dlg) => dlg.querySelector('.xclose').click()],
    ['a click on the backdrop', (dlg) => klikLatar(dlg)],
    ['the cancel event', (dlg) => dlg.dispatchEvent(new Event('cancel', { cancelable: true }))],
    ['close ()', (_dlg, close) => close()],
  ])('%s closes it, removes it and calls onClose once', (_n, cara) => {
    const onClose = vi.fn();
    const { dlg, close } = buka({ onClose });
    cara(dlg, close);
    expect(dlg.open).toBe(false);
    expect(dlg.isConnected).toBe(false);
    close();
    escape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stays open while tahan gives true, except for close ()', () => {
    let tahan = true;
    const onClose = vi.fn();
    const { dlg, close } = buka({ tahan: () => tahan, onClose });
    const cancel = new Event('cancel', { cancelable: true });
    dlg.dispatchEvent(cancel);
    expect(cancel.defaultPrevented).toBe(true);
    expect(escape().defaultPrevented).toBe(true);
    escape();
    dlg.querySelector('.xclose').click();
    klikLatar(dlg);
    expect(dlg.open).toBe(true);
    expect(onClose).not.toHaveBeenCalled();

    tahan = false;
    escape();
    expect(dlg.open).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(1);

    const kedua = buka({ tahan: () => true, onClose });
    kedua.close();
    expect(kedua.dlg.open).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(2);
    void close;
  });

  it('does not close on a drag that starts inside and ends on the backdrop', () => {
    const { dlg } = buka({ body: buatEl('input') });
    klikLatar(dlg, true);
    expect(dlg.open).toBe(true);
  });

  it('leaves Escape alone when a control inside already handled it', () => {
    const { dlg } = buka({ body: buatEl('input', { onkeydown: (e) => e.preventDefault() }) });
    const masukan = dlg.querySelector('input');
    masukan.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(dlg.open).toBe(true);
  });

  it('marks earlier dialogs covered; Escape closes only the topmost', () => {
    const a = buka({ title: 'A' });
    const b = buka({ title: 'B' });
    const c = buka({ title: 'C' });
    expect([a, b, c].map((d) => d.dlg.classList.contains('covered'))).toEqual([true, true, false]);

    escape();
    expect(c.dlg.open).toBe(false);
    expect([a.dlg.open, b.dlg.open]).toEqual([true, true]);
    expect([a, b].map((d) => d.dlg.classList.contains('covered'))).toEqual([true, false]);

    // A lower dialog closed first keeps the order of the rest.
    a.close();
    expect(b.dlg.classList.contains('covered')).toBe(false);
    escape();
    expect(dialogTerbuka()).toEqual([]);
  });

  it('ignores Escape when no dialog is open', () => {
    expect(escape().defaultPrevented).toBe(false);
  });

  it('calls onClose once even when onClose throws', () => {
    const galat = vi.spyOn(console, 'error').mockImplementation(() => {});
    const onClose = vi.fn(() => {
      throw new Error('x');
    });
    const { dlg, close } = buka({ onClose });
    close();
    dlg.dispatchEvent(new Event('close'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(galat).toHaveBeenCalledOnce();
    galat.mockRestore();
  });
});

describe('bukaDialogPenuh', () => {
  it('holds the node, is labelled, ignores the backdrop and closes on Escape once', () => {
    const onClose = vi.fn();
    const { dlg, close } = penuh({ onClose });
    expect(dlg.getAttribute('aria-label')).toBe('Halaman');
    expect(dlg.querySelector('.hw-page').textContent).toBe('isi');
    expect(dlg.classList.contains('halaman')).toBe(true);
    klikLatar(dlg);
    expect(dlg.open).toBe(true);
    escape();
    expect(dlg.open).toBe(false);
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('covers and is covered like any dialog', () => {
    const halaman = penuh();
    const editor = buka({ title: 'Ubah printer struk' });
    expect(halaman.dlg.classList.contains('covered')).toBe(true);
    escape();
    expect(editor.dlg.open).toBe(false);
    expect(halaman.dlg.classList.contains('covered')).toBe(false);
    expect(halaman.dlg.open).toBe(true);
  });
});

describe('tampilkanToast', () => {
  const toasts = () => [...document.querySelectorAll('.toast')];

  it('shows one message at a time in #toasts, with check or alert icon', () => {
    tampilkanToast('Setelan PC ini disimpan');
    tampilkanToast('Printer tidak menjawab.', 'err');
    expect(toasts().map((t) => t.textContent)).toEqual(['Printer tidak menjawab.']);
    const t = toasts()[0];
    expect(t.parentElement.id).toBe('toasts');
    expect(t.classList.contains('err')).toBe(true);
    expect(t.querySelector('svg').classList.contains('ico-alert')).toBe(true);
    tampilkanToast('Tersimpan', 'ok');
    expect(toasts()[0].querySelector('svg').classList.contains('ico-check')).toBe(true);
    expect(toasts()[0].classList.contains('err')).toBe(false);
  });

  it.each([
    ['', 2800],
    ['ok', 2800],
    ['err', 6000],
    ['danger', 6000],
  ])('kind %j stays %i ms', (jenis, ms) => {
    vi.useFakeTimers();
    tampilkanToast('pesan', jenis);
    vi.advanceTimersByTime(ms - 1);
    expect(toasts().length).toBe(1);
    vi.advanceTimersByTime(1);
    expect(toasts().length).toBe(0);
  });

  it('a replaced message does not take its successor down with it', () => {
    vi.useFakeTimers();
    tampilkanToast('pertama');
    vi.advanceTimersByTime(2000);
    tampilkanToast('kedua');
    vi.advanceTimersByTime(2000);
    expect(toasts().map((t) => t.textContent)).toEqual(['kedua']);
    vi.advanceTimersByTime(800);
    expect(toasts()).toEqual([]);
  });

  it('sits inside the topmost open dialog, and in #toasts again once none is open', () => {
    const bawah = buka({ title: 'Bawah' });
    const atas = penuh();
    tampilkanToast('di atas');
    expect(atas.dlg.contains(toasts()[0])).toBe(true);
    atas.close();
    tampilkanToast('di bawah');
    expect(toasts().length).toBe(1);
    expect(bawah.dlg.contains(toasts()[0])).toBe(true);
    expect(toasts()[0].parentElement.getAttribute('aria-live')).toBe('polite');
    bawah.close();
    tampilkanToast('di halaman');
    expect(toasts()[0].parentElement.id).toBe('toasts');
  });

  it('makes #toasts when the page has none', () => {
    document.body.replaceChildren();
    tampilkanToast('pesan');
    expect(document.getElementById('toasts').contains(toasts()[0])).toBe(true);
  });
});
