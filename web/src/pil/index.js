// Shared core of both pages. Each part lives in its own file; this module
// gathers what the page modules import.
export const VERSI_WEB = __VERSI_APLIKASI__;
