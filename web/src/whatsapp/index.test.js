import { describe, expect, it } from 'vitest';
import { teksStruk } from '../pil/cetak.js';
import { HOST_WHATSAPP, whatsappLink } from './index.js';

describe('whatsappLink', () => {
  it.each([
    ['0812-3456-789', `${HOST_WHATSAPP}/628123456789?text=Halo`],
    ['+62 812 345', `${HOST_WHATSAPP}/62812345?text=Halo`],
    ['(0411) 555-010', `${HOST_WHATSAPP}/62411555010?text=Halo`],
    ['00628123', `${HOST_WHATSAPP}/620628123?text=Halo`],
    [8123456789, `${HOST_WHATSAPP}/8123456789?text=Halo`],
    [null, `${HOST_WHATSAPP}/?text=Halo`],
    [undefined, `${HOST_WHATSAPP}/?text=Halo`],
    ['', `${HOST_WHATSAPP}/?text=Halo`],
    ['tanpa nomor', `${HOST_WHATSAPP}/?text=Halo`],
  ])('phone %j', (phone, link) => {
    expect(whatsappLink(phone, 'Halo')).toBe(link);
  });

  it('encodes the text as a URI component', () => {
    const alamat = whatsappLink('0812', "Total: Rp64.000 & sisa 50% (lunas!) ~ *'_.\nTerima kasih · 🙏");
    expect(alamat.slice(alamat.indexOf('?'))).toBe(
      "?text=Total%3A%20Rp64.000%20%26%20sisa%2050%25%20(lunas!)%20~%20*'_.%0ATerima%20kasih%20%C2%B7%20%F0%9F%99%8F",
    );
    const link = new URL(alamat);
    expect(link.searchParams.get('text')).toBe("Total: Rp64.000 & sisa 50% (lunas!) ~ *'_.\nTerima kasih · 🙏");
    expect([...link.searchParams.keys()]).toEqual(['text']);
  });

  it('carries a receipt shared from an 80 mm device at 32 columns', () => {
    localStorage.setItem('qjt-lebar-kertas', '80');
    const sale = {
      receipt_no: 'K1-000042',
      created_at: '2024-03-05T06:30:00Z',
      lines: [{ product_name: 'Gula Pasir 1 kg', qty: 2, uom_code: 'PCS', unit_price: 15000, line_total: 30000 }],
      subtotal: 30000,
      discount: 0,
      total: 30000,
      payments: [{ method: 'tunai', amount: 30000 }],
    };
    const context = { branch: { name: 'Toko Contoh' }, terminal: { code: 'K1' }, cashier: 'kasir1' };
    const teks = new URL(whatsappLink('0812-3456-789', teksStruk(sale, context, 32))).searchParams.get('text');
    const baris = teks.split('\n');
    expect(Math.max(...baris.map((b) => b.length))).toBe(32);
    expect(baris).toContain('-'.repeat(32));
    expect(teks).not.toBe(teksStruk(sale, context));
  });
});
