// Guarded access to browser storage. Storage may be missing, full or blocked
// (private modes, sandboxed frames); every reader then sees nothing and every
// writer quietly does nothing, so no screen fails over a setting.

/**
 * @param {'localStorage' | 'sessionStorage'} jenis
 * @returns {Storage | null}
 */
function wadah(jenis) {
  try {
    return globalThis[jenis] ?? null;
  } catch {
    return null;
  }
}

/**
 * @param {'localStorage' | 'sessionStorage'} jenis
 * @param {string} kunci
 * @returns {string | null}
 */
function baca(jenis, kunci) {
  try {
    return wadah(jenis)?.getItem(kunci) ?? null;
  } catch {
    return null;
  }
}

/**
 * @param {'localStorage' | 'sessionStorage'} jenis
 * @param {string} kunci
 * @param {string} nilai
 * @returns {boolean} whether the value was stored
 */
function tulis(jenis, kunci, nilai) {
  try {
    const w = wadah(jenis);
    if (!w) return false;
    w.setItem(kunci, String(nilai));
    return true;
  } catch {
    return false;
  }
}

/**
 * @param {'localStorage' | 'sessionStorage'} jenis
 * @param {string} kunci
 */
function hapus(jenis, kunci) {
  try {
    wadah(jenis)?.removeItem(kunci);
  } catch {
    /* storage blocked: nothing to remove */
  }
}

/** @param {string} kunci @returns {string | null} the text under the key in device storage, or null */
export const ambilLokal = (kunci) => baca('localStorage', kunci);
/** @param {string} kunci @param {string} nilai @returns {boolean} whether it was stored */
export const simpanLokal = (kunci, nilai) => tulis('localStorage', kunci, nilai);
/** @param {string} kunci */
export const hapusLokal = (kunci) => hapus('localStorage', kunci);

/** @param {string} kunci @returns {string | null} the text under the key in per-tab storage, or null */
export const ambilSesi = (kunci) => baca('sessionStorage', kunci);
/** @param {string} kunci @param {string} nilai @returns {boolean} whether it was stored */
export const simpanSesi = (kunci, nilai) => tulis('sessionStorage', kunci, nilai);
/** @param {string} kunci */
export const hapusSesi = (kunci) => hapus('sessionStorage', kunci);
