// Shared core of both pages. Each part lives in its own file; this module
// gathers what the page modules import.
export const VERSI_WEB = __VERSI_APLIKASI__;

export * from './angka.js';
export * from './api.js';
export * from './boot.js';
export * from './cetak.js';
export * from './dialog.js';
export * from './ikon.js';
export * from './kit.js';
export * from './pembaruan.js';
export * from './perangkat.js';
export * from './perangkat-layar.js';
export * from './platform.js';
export * from './simpan.js';
export * from './status.js';
export * from './struk.js';
export * from './tata.js';
export * from './tema.js';
export * from './toast.js';
