import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
  vi.doUnmock('../pil/index.js');
  vi.resetModules();
});

describe('cashier page start-up', () => {
  it.each([
    [true, ['mulaiHalaman token', 'siap', 'mulaiCekPembaruan']],
    [false, ['mulaiHalaman token', 'siap']],
  ])('with the page boot resolving %j the update checks start only after it', async (boleh, urutan) => {
    const catat = [];
    vi.resetModules();
    vi.doMock('../pil/index.js', () => ({
      mulaiHalaman: async (kunci) => {
        catat.push(`mulaiHalaman ${kunci}`);
        await Promise.resolve();
        catat.push('siap');
        return boleh;
      },
      mulaiCekPembaruan: () => catat.push('mulaiCekPembaruan'),
    }));
    await import('./main.js');
    await vi.waitFor(() => expect(catat).toContain('siap'), { timeout: 2000 });
    await new Promise((ok) => setTimeout(ok, 0));
    expect(catat).toEqual(urutan);
  });
});
