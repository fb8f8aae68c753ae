// Stand-in for the update prompt until the real module lands: the button
// stays hidden and a check finds nothing. Same names and signatures as the
// real module, so callers do not change when it replaces this file.

/**
 * @typedef {object} OpsiTombolPembaruan
 * @property {boolean} [pendek]
 * @property {() => string} [terminal]
 * @property {() => number} [jumlahKeranjang]
 * @property {() => Promise<void>} [tundaKeranjang]
 * @property {() => boolean} [bolehTunda]
 */

/** @returns {Promise<void>} one update check; here it finds nothing */
export async function periksaPembaruan() {}

/** @returns {string | null} the version of the update found by the last check */
export function versiPembaruan() {
  return null;
}

/**
 * The update button, hidden while no update is known.
 * @param {string} [kelas]
 * @param {() => string | null} [_penghalang]
 * @param {OpsiTombolPembaruan} [_opsi]
 * @returns {HTMLButtonElement}
 */
export function tombolPembaruan(kelas = 'upd', _penghalang = () => null, _opsi = {}) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = kelas;
  b.hidden = true;
  return b;
}
