// Page side of the shell's HTTP bridge: a fetch-compatible function that
// carries each request through the shell's five `plugin:http|` commands, so
// that the shell's own HTTP client sends it. Loaded on demand, inside the
// shell only.

/**
 * @typedef {object} KepalaJawaban the shell's answer to `fetch_send`
 * @property {number} status
 * @property {string} statusText
 * @property {string} url the final address, after redirects
 * @property {boolean} redirected whether a redirect was followed
 * @property {[string, string][]} headers
 * @property {number} rid
 */

/**
 * @typedef {object} PotonganBadan the shell's answer to `fetch_read_body`
 * @property {string} data the next bytes, Base64
 * @property {boolean} done true on the last piece
 */

const METODE_BAKU = ['DELETE', 'GET', 'HEAD', 'OPTIONS', 'POST', 'PUT'];
const METODE_TERLARANG = ['CONNECT', 'TRACE', 'TRACK'];
// Statuses whose response has no body.
const TANPA_BADAN = new Set([101, 103, 204, 205, 304]);

/**
 * The shell's command bridge. A failure is a network error, which fetch
 * reports as a TypeError; its message is the shell's.
 * @param {string} perintah
 * @param {object} argumen
 * @returns {Promise<any>}
 */
async function panggil(perintah, argumen) {
  const jembatan = /** @type {any} */ (globalThis).__LINTARA__;
  if (!jembatan || typeof jembatan.invoke !== 'function') {
    throw new TypeError('jembatan shell tidak tersedia');
  }
  try {
    return await jembatan.invoke(perintah, argumen);
  } catch (galat) {
    throw new TypeError(galat instanceof Error ? galat.message : String(galat));
  }
}

/** Asks the shell to drop a request; a failure of that changes nothing. */
function batalkan(perintah, rid) {
  panggil(perintah, { rid }).catch(() => {});
}

function galatBatal() {
  return new DOMException('Permintaan dibatalkan', 'AbortError');
}

/**
 * Settles with `janji`, or rejects with an AbortError as soon as `signal`
 * fires, after calling `saatBatal`.
 * @template T
 * @param {Promise<T>} janji
 * @param {AbortSignal | null | undefined} signal
 * @param {() => void} saatBatal
 * @returns {Promise<T>}
 */
function ikutiBatal(janji, signal, saatBatal) {
  if (!signal) return janji;
  return new Promise((resolve, reject) => {
    const batal = () => {
      saatBatal();
      reject(galatBatal());
    };
    if (signal.aborted) {
      batal();
      return;
    }
    signal.addEventListener('abort', batal, { once: true });
    janji.then(
      (nilai) => {
        signal.removeEventListener('abort', batal);
        resolve(nilai);
      },
      (galat) => {
        signal.removeEventListener('abort', batal);
        reject(galat);
      },
    );
  });
}

/**
 * @param {Uint8Array} bytes
 * @returns {string}
 */
function keBase64(bytes) {
  let teks = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    teks += String.fromCharCode.apply(null, Array.from(bytes.subarray(i, i + 0x8000)));
  }
  return btoa(teks);
}

/**
 * @param {string} teks
 * @returns {Uint8Array}
 */
function dariBase64(teks) {
  const bawaan = /** @type {any} */ (Uint8Array).fromBase64;
  if (typeof bawaan === 'function') return bawaan(teks);
  const biner = atob(teks);
  const bytes = new Uint8Array(biner.length);
  for (let i = 0; i < biner.length; i++) bytes[i] = biner.charCodeAt(i);
  return bytes;
}

/**
 * The request as the shell takes it: the address made absolute, the method
 * normalised, the headers as pairs and the body as bytes, with the content
 * type that fetch gives each kind of body, and the redirect and credentials
 * modes, which the shell checks.
 * @param {RequestInfo | URL} input
 * @param {RequestInit} init
 */
async function susunPermintaan(input, init) {
  const dariRequest = typeof Request !== 'undefined' && input instanceof Request ? input : null;
  let alamat;
  try {
    alamat = new URL(dariRequest ? dariRequest.url : String(input), globalThis.location?.href).href;
  } catch {
    throw new TypeError(`alamat tidak valid: ${String(input)}`);
  }

  let metode = String(init.method ?? dariRequest?.method ?? 'GET');
  const baku = METODE_BAKU.find((m) => m === metode.toUpperCase());
  if (baku) metode = baku;
  if (METODE_TERLARANG.includes(metode.toUpperCase())) throw new TypeError(`metode ${metode} tidak diizinkan`);

  const kepala = new Headers(init.headers ?? dariRequest?.headers ?? undefined);
  let badan = null;
  if (init.body !== undefined && init.body !== null) {
    if (metode === 'GET' || metode === 'HEAD') throw new TypeError(`permintaan ${metode} tidak boleh berbadan`);
    // Response does fetch's body extraction for every kind of body.
    const wadah = new Response(init.body);
    const jenis = wadah.headers.get('content-type');
    if (jenis && !kepala.has('content-type')) kepala.set('content-type', jenis);
    badan = new Uint8Array(await wadah.arrayBuffer());
  } else if (init.body === undefined && dariRequest && dariRequest.body !== null) {
    badan = new Uint8Array(await dariRequest.clone().arrayBuffer());
  }

  /** @type {[string, string][]} */
  const pasangan = [];
  kepala.forEach((nilai, nama) => pasangan.push([nama, nilai]));
  return {
    method: metode,
    url: alamat,
    headers: pasangan,
    data: badan ? keBase64(badan) : null,
    redirect: String(init.redirect ?? dariRequest?.redirect ?? 'follow'),
    credentials: String(init.credentials ?? dariRequest?.credentials ?? 'same-origin'),
  };
}

/**
 * @param {[string, string][]} pasangan
 * @returns {Headers}
 */
function kepalaJawaban(pasangan) {
  const kepala = new Headers();
  for (const [nama, nilai] of pasangan) {
    try {
      kepala.append(nama, nilai);
    } catch {
      // A header a browser could not hold either is left out.
    }
  }
  return kepala;
}

/**
 * Asks for the next piece of a body. A piece asked for ahead of the page
 * may be refused once the page has cancelled the body; that refusal is
 * nobody's concern unless the piece is awaited.
 * @param {number} rid
 * @returns {Promise<PotonganBadan>}
 */
function bacaPotongan(rid) {
  const janji = /** @type {Promise<PotonganBadan>} */ (panggil('plugin:http|fetch_read_body', { rid }));
  janji.catch(() => {});
  return janji;
}

/**
 * The body as a stream that reads the shell's pieces on demand. The shell
 * lets go of a body only when it is cancelled here or when the page has
 * not read it for a long time; nothing here watches garbage collection,
 * which in WebKit collects this stream while the Response still reads it.
 * The shell is asked for the next piece as soon as one arrives, so that
 * the page decodes one piece while the shell sends the next.
 * @param {number} rid
 * @param {AbortSignal | null | undefined} signal
 * @param {Promise<PotonganBadan> | null} pertama the first piece, already asked for
 * @returns {ReadableStream<Uint8Array>}
 */
function aliranBadan(rid, signal, pertama) {
  let selesai = false;
  /** @type {Promise<PotonganBadan> | null} */
  let berikut = pertama;
  /** @type {ReadableStreamDefaultController<Uint8Array>} */
  let kendali;
  const tutup = () => {
    selesai = true;
    signal?.removeEventListener('abort', saatBatal);
  };
  const saatBatal = () => {
    if (selesai) return;
    tutup();
    batalkan('plugin:http|fetch_cancel_body', rid);
    kendali.error(galatBatal());
  };
  signal?.addEventListener('abort', saatBatal, { once: true });
  return new ReadableStream(
    {
      start(c) {
        kendali = c;
      },
      async pull(c) {
        if (selesai) return;
        const janji = berikut ?? bacaPotongan(rid);
        berikut = null;
        let potong;
        try {
          potong = await janji;
        } catch (galat) {
          if (selesai) return;
          tutup();
          throw galat;
        }
        if (selesai) return;
        if (!potong.done) berikut = bacaPotongan(rid);
        const bytes = dariBase64(potong.data);
        if (bytes.length > 0) c.enqueue(bytes);
        if (potong.done) {
          tutup();
          c.close();
        }
      },
      cancel() {
        if (selesai) return;
        tutup();
        batalkan('plugin:http|fetch_cancel_body', rid);
      },
    },
    { highWaterMark: 0 },
  );
}

/**
 * A fetch that the shell carries out: same arguments, a real Response.
 * Rejects with a DOMException named "AbortError" when `signal` fires, and
 * with a TypeError for a request fetch itself refuses and for a network
 * error (with the shell's message). With `redirect: 'manual'` the response
 * is the redirect answer itself, with its status, headers and body, as in
 * the fetch of Node and Deno, not the browser's opaque one.
 * @param {RequestInfo | URL} input
 * @param {RequestInit} [init]
 * @returns {Promise<Response>}
 */
export async function fetch(input, init = {}) {
  const signal = init.signal ?? (typeof Request !== 'undefined' && input instanceof Request ? input.signal : null);
  if (signal?.aborted) throw galatBatal();
  const clientConfig = await susunPermintaan(input, init);
  if (signal?.aborted) throw galatBatal();

  const ridJanji = panggil('plugin:http|fetch', { clientConfig });
  const rid = /** @type {number} */ (
    await ikutiBatal(ridJanji, signal, () => {
      ridJanji.then((r) => batalkan('plugin:http|fetch_cancel', r), () => {});
    })
  );
  const kepala = panggil('plugin:http|fetch_send', { rid });
  // The first piece of the body travels while the head is awaited: a small
  // answer needs no round trip of its own.
  const pertama = clientConfig.method === 'HEAD' ? null : bacaPotongan(rid);
  const jawaban = /** @type {KepalaJawaban} */ (
    await ikutiBatal(kepala, signal, () => batalkan('plugin:http|fetch_cancel', rid))
  );

  const { status } = jawaban;
  if (status < 200 || status > 599) {
    batalkan('plugin:http|fetch_cancel_body', rid);
    throw new Error(`status jawaban tidak didukung: ${status}`);
  }
  let badan = null;
  if (TANPA_BADAN.has(status) || clientConfig.method === 'HEAD') {
    batalkan('plugin:http|fetch_cancel_body', rid);
  } else {
    badan = aliranBadan(rid, signal, pertama);
  }
  const headers = kepalaJawaban(jawaban.headers);
  let respons;
  try {
    respons = new Response(badan, { status, statusText: jawaban.statusText, headers });
  } catch {
    respons = new Response(badan, { status, headers });
  }
  Object.defineProperty(respons, 'url', { value: jawaban.url });
  Object.defineProperty(respons, 'redirected', { value: jawaban.redirected === true });
  return respons;
}

export default fetch;
