// The worked-example sale K1-000042 and its receipt context, shared by the
// module tests, the test pages and the window tests.
export const konteksContoh = {
  tenant: { name: 'PT Contoh', time_zone: 'Asia/Makassar', receipt_header: null, receipt_footer: null },
  branch: { name: 'Toko Contoh', address: 'Jl. Pasar Baru 12', phone: '0411 555 010', receipt_footer: null },
  terminal: { code: 'K1' },
  cashier: 'kasir1',
  customer: { kind: 'langganan', name: 'UD Makmur', term_days: 14 },
};

export const jualContoh = {
  kind: 'sale',
  receipt_no: 'K1-000042',
  created_at: '2024-03-05T06:30:00Z',
  lines: [
    { product_name: 'Gula Pasir 1 kg', qty: 2, uom_code: 'PCS', unit_price: 15000, line_total: 30000 },
    { product_name: 'Minyak Goreng 2 L', qty: 1, uom_code: 'BTL', unit_price: 34500, line_total: 34500 },
  ],
  subtotal: 64500,
  discount: 500,
  total: 64000,
  payments: [
    { method: 'tunai', amount: 50000, is_change: false },
    { method: 'tempo', amount: 14000, is_change: false },
  ],
};
