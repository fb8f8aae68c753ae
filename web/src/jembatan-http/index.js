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
// Request headers a page may not set (lower case), as in a browser; also
// every name starting with "proxy-" or "sec-", and a method override that
// names a forbidden method.
const KEPALA_TERLARANG = new Set([
  'accept-charset',
  'accept-encoding',
  'access-control-request-headers',
  'access-control-request-method',
  'connection',
  'content-length',
  'cookie',
  'cookie2',
  'date',
  'dnt',
  'expect',
  'host',
  'keep-alive',
  'origin',
  'referer',
  'set-cookie',
  'te',
  'trailer',
  'transfer-encoding',
  'upgrade',
  'via',
]);
const KEPALA_GANTI_METODE = new Set(['x-http-method', 'x-http-method-override', 'x-method-override']);
// The body-reading methods of a Response that may meet an abort.
const PEMBACA_BADAN = ['arrayBuffer', 'blob', 'bytes', 'formData', 'json', 'text'];
// Integrity hash algorithms, weakest first, with their Web Crypto names.
const ALGORITMA_INTEGRITAS = new Map([
  ['sha256', 'SHA-256'],
  ['sha384', 'SHA-384'],
  ['sha512', 'SHA-512'],
]);
// One integrity token: algorithm, Base64 (or base64url) digest, options.
const TOKEN_INTEGRITAS = /^(sha256|sha384|sha512)-([A-Za-z0-9+/_-]+={0,2})(?:\?[\x21-\x7e]*)?$/i;
// Statuses whose response has no body.
const TANPA_BADAN = new Set([101, 103, 204, 205, 304]);

/**
 * `anggota` itself, without a prototype. Every object made here and handed
 * to the platform (a stream's source and queuing strategy, a Response's
 * init, listener options, a property descriptor, the Request's options when
 * the page gave none) is one: the platform looks up each member it knows
 * of, inherited ones too, and would find whatever the page has put on
 * Object.prototype.
 * @template {object} T
 * @param {T} anggota
 * @returns {T}
 */
function tanpaPrototipe(anggota) {
  return Object.setPrototypeOf(anggota, null);
}

// Options of a listener that goes once an abort has come.
const SEKALI = Object.freeze(tanpaPrototipe({ once: true }));
// A body stream asks for the next piece only when the page reads.
const TANPA_ANTREAN = Object.freeze(tanpaPrototipe({ highWaterMark: 0 }));
// No options: fetch's defaults.
const TANPA_OPSI = Object.freeze(tanpaPrototipe({}));

/**
 * A command's arguments, plain JSON values, copied into objects and arrays
 * without a prototype: the command bridge's JSON text is then made of them
 * alone, and an inherited `toJSON` is never called.
 * @param {any} nilai
 * @returns {any}
 */
function tanpaPrototipeDalam(nilai) {
  if (typeof nilai !== 'object' || nilai === null) return nilai;
  if (Array.isArray(nilai)) return tanpaPrototipe(nilai.map(tanpaPrototipeDalam));
  const salinan = Object.create(null);
  for (const [kunci, isi] of Object.entries(nilai)) salinan[kunci] = tanpaPrototipeDalam(isi);
  return salinan;
}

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
    return await jembatan.invoke(perintah, tanpaPrototipeDalam(argumen));
  } catch (galat) {
    throw new TypeError(galat instanceof Error ? galat.message : String(galat));
  }
}

/** Asks the shell to drop a request; a failure of that changes nothing. */
function batalkan(perintah, rid) {
  panggil(perintah, { rid }).catch(() => {});
}

/**
 * What an abort of `signal` rejects with: the signal's reason, which is an
 * AbortError unless the page gave one of its own.
 * @param {AbortSignal} signal
 * @returns {unknown}
 */
function alasanBatal(signal) {
  return signal.reason !== undefined ? signal.reason : new DOMException('Permintaan dibatalkan', 'AbortError');
}

/**
 * @typedef {object} CatatanBatal whether a response's body was ended by an abort
 * @property {boolean} terjadi
 * @property {unknown} [alasan] what the body was errored with
 */

/**
 * Settles with `janji`, or rejects with the signal's abort reason as soon as
 * `signal` fires, after calling `saatBatal`.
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
      reject(alasanBatal(signal));
    };
    if (signal.aborted) {
      batal();
      return;
    }
    signal.addEventListener('abort', batal, SEKALI);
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
 * Whether a method-override header's value, read as a comma-separated list
 * (a quoted string kept whole), names CONNECT, TRACE or TRACK.
 * @param {string} nilai
 * @returns {boolean}
 */
function gantiMetodeTerlarang(nilai) {
  const nilaiNilai = [];
  let sementara = '';
  let i = 0;
  for (;;) {
    while (i < nilai.length && nilai[i] !== '"' && nilai[i] !== ',') sementara += nilai[i++];
    if (i < nilai.length && nilai[i] === '"') {
      sementara += nilai[i++];
      while (i < nilai.length) {
        const c = nilai[i++];
        sementara += c;
        if (c === '\\' && i < nilai.length) sementara += nilai[i++];
        else if (c === '"') break;
      }
      if (i < nilai.length) continue;
    }
    nilaiNilai.push(sementara.replace(/^[\t ]+|[\t ]+$/g, ''));
    sementara = '';
    if (i >= nilai.length) break;
    i++; // the comma
  }
  return nilaiNilai.some((m) => METODE_TERLARANG.includes(m.toUpperCase()));
}

/**
 * Whether a page may not set the request header `nama` to `nilai`; a browser
 * leaves such a header out without a word.
 * @param {string} nama
 * @param {string} nilai
 * @returns {boolean}
 */
function kepalaTerlarang(nama, nilai) {
  nama = nama.toLowerCase();
  if (KEPALA_TERLARANG.has(nama) || nama.startsWith('proxy-') || nama.startsWith('sec-')) return true;
  return KEPALA_GANTI_METODE.has(nama) && gantiMetodeTerlarang(nilai);
}

/**
 * Lone CR and LF made CRLF, as a form's names and texts are sent.
 * @param {string} teks
 */
const barisCrlf = (teks) => teks.replace(/\r\n|\r|\n/g, '\r\n');

/**
 * A name inside the quotes of a part's Content-Disposition.
 * @param {string} teks
 */
const dalamKutip = (teks) => teks.replace(/[\n\r"]/g, (c) => (c === '\n' ? '%0A' : c === '\r' ? '%0D' : '%22'));

/**
 * A form's entries as multipart/form-data, as the web view sends them: names
 * and texts with CRLF line breaks, names and file names with quotes and
 * line breaks percent-encoded, a file part with its type or
 * application/octet-stream. The web view cannot read the bytes of a form
 * that holds a file, so it is put together here.
 * @param {FormData} formulir
 * @returns {Promise<{ jenis: string, bytes: Uint8Array }>}
 */
async function badanFormulir(formulir) {
  const huruf = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
  const acak = crypto.getRandomValues(new Uint8Array(16));
  const batas = '----WebKitFormBoundary' + Array.from(acak, (b) => huruf[b % huruf.length]).join('');
  /** @type {BlobPart[]} */
  const bagian = [];
  formulir.forEach((nilai, nama) => {
    const kepala = `--${batas}\r\nContent-Disposition: form-data; name="${dalamKutip(barisCrlf(nama))}"`;
    if (typeof nilai === 'string') {
      bagian.push(`${kepala}\r\n\r\n${barisCrlf(nilai)}\r\n`);
    } else {
      const jenis = nilai.type || 'application/octet-stream';
      bagian.push(`${kepala}; filename="${dalamKutip(nilai.name)}"\r\nContent-Type: ${jenis}\r\n\r\n`, nilai, '\r\n');
    }
  });
  bagian.push(`--${batas}--\r\n`);
  const bytes = new Uint8Array(await new Blob(bagian).arrayBuffer());
  return { jenis: `multipart/form-data; boundary=${batas}`, bytes };
}

/**
 * @typedef {object} PermintaanDibuat a request as fetch makes it of its arguments
 * @property {Request} request the web view's own, made with every check it makes
 * @property {string} url the address made absolute
 * @property {string} method normalised
 * @property {Headers} headers the page's
 * @property {boolean} berbadan whether it carries a body
 * @property {FormData | null} formulir a form body, put together here
 * @property {AbortSignal | null} signal
 * @property {string} redirect
 * @property {string} credentials
 * @property {string} integrity
 */

/**
 * Makes the request of fetch's arguments as fetch does, before anything
 * else: every check fails here with a TypeError, and a body that a Request
 * given as `input` carries is taken from it. The page module's own checks
 * come first; the web view's Request makes the rest of its own.
 * @param {RequestInfo | URL} input
 * @param {RequestInit} init
 * @returns {PermintaanDibuat}
 */
function buatPermintaan(input, init) {
  const dariRequest = input instanceof Request ? input : null;
  let url;
  try {
    url = new URL(dariRequest ? dariRequest.url : String(input), globalThis.location?.href).href;
  } catch {
    throw new TypeError(`alamat tidak valid: ${String(input)}`);
  }
  let method = String(init.method ?? dariRequest?.method ?? 'GET');
  const baku = METODE_BAKU.find((m) => m === method.toUpperCase());
  if (baku) method = baku;
  if (METODE_TERLARANG.includes(method.toUpperCase())) throw new TypeError(`metode ${method} tidak diizinkan`);
  const berbadan =
    (init.body !== undefined && init.body !== null) || (dariRequest !== null && dariRequest.body !== null);
  if (berbadan && (method === 'GET' || method === 'HEAD')) {
    throw new TypeError(`permintaan ${method} tidak boleh berbadan`);
  }
  const headers = new Headers(init.headers ?? dariRequest?.headers ?? undefined);
  const request = new Request(input, init);
  const formulir = init.body instanceof FormData ? init.body : null;
  // A signal given as null in the options takes the Request's away.
  const signal = init.signal !== undefined ? init.signal : (dariRequest?.signal ?? null);
  const redirect = String(init.redirect ?? dariRequest?.redirect ?? 'follow');
  const credentials = String(init.credentials ?? dariRequest?.credentials ?? 'same-origin');
  const integrity = String(init.integrity ?? dariRequest?.integrity ?? '');
  return { request, url, method, headers, berbadan, formulir, signal, redirect, credentials, integrity };
}

/**
 * The request as the shell takes it: the headers as pairs (without those a
 * page may not set) and the body as bytes, with the content type that fetch
 * gives each kind of body, and the redirect and credentials modes, which
 * the shell checks.
 * @param {PermintaanDibuat} dibuat
 */
async function susunPermintaan({ request, url, method, headers, berbadan, formulir, redirect, credentials }) {
  let badan = null;
  if (berbadan) {
    let jenis;
    if (formulir) {
      ({ jenis, bytes: badan } = await badanFormulir(formulir));
    } else {
      // The Request did fetch's body extraction for every other kind of body.
      jenis = request.headers.get('content-type');
      badan = new Uint8Array(await request.arrayBuffer());
    }
    if (jenis && !headers.has('content-type')) headers.set('content-type', jenis);
  }

  /** @type {[string, string][]} */
  const pasangan = [];
  headers.forEach((nilai, nama) => {
    if (!kepalaTerlarang(nama, nilai)) pasangan.push([nama, nilai]);
  });
  return {
    method,
    url,
    headers: pasangan,
    data: badan ? keBase64(badan) : null,
    redirect,
    credentials,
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
 * the page decodes one piece while the shell sends the next. An abort
 * errors it with the signal's reason, noted in `batal`. A transfer that
 * fails errors it at once, whether the page reads or not: through the
 * piece asked for ahead, or, while a piece waits here for the page and
 * nothing is asked of the shell, through a watch on the transfer's end.
 * As in the web view, what had come and was not yet read is dropped.
 * @param {number} rid
 * @param {AbortSignal | null | undefined} signal
 * @param {Promise<PotonganBadan> | null} pertama the first piece, already asked for
 * @param {CatatanBatal} batal
 * @returns {ReadableStream<Uint8Array>}
 */
function aliranBadan(rid, signal, pertama, batal) {
  let selesai = false;
  // Whether a watch is out, or the transfer has ended well.
  let diawasi = false;
  /** @type {Promise<PotonganBadan> | null} */
  let berikut = null;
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
    kendali.error(catatBatal(batal, signal));
  };
  /** @param {unknown} galat the transfer's failure; one of our own cancels comes after `selesai` */
  const gagal = (galat) => {
    if (selesai) return;
    tutup();
    batalkan('plugin:http|fetch_cancel_body', rid);
    kendali.error(galat);
  };
  /** @param {Promise<PotonganBadan>} janji */
  const mintaDulu = (janji) => {
    berikut = janji;
    janji.then((potong) => {
      if (potong.done || berikut !== janji || diawasi) return;
      // Still here once the page's task is over: nothing asks the shell
      // until the page reads again, which it may never do.
      setTimeout(() => {
        if (berikut !== janji || diawasi || selesai) return;
        diawasi = true;
        panggil('plugin:http|fetch_read_body', { rid, watch: true }).catch(gagal);
      }, 0);
    }, gagal);
  };
  signal?.addEventListener('abort', saatBatal, SEKALI);
  /** @type {UnderlyingDefaultSource<Uint8Array>} */
  const sumber = {
    start(c) {
      kendali = c;
      if (pertama) mintaDulu(pertama);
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
      if (!potong.done) mintaDulu(bacaPotongan(rid));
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
  };
  return new ReadableStream(tanpaPrototipe(sumber), TANPA_ANTREAN);
}

/**
 * A body already read whole, as a stream that an abort still errors until
 * the page has read it.
 * @param {Uint8Array} bytes
 * @param {AbortSignal | null | undefined} signal
 * @param {CatatanBatal} batal
 * @returns {ReadableStream<Uint8Array>}
 */
function aliranTersimpan(bytes, signal, batal) {
  /** @type {ReadableStreamDefaultController<Uint8Array>} */
  let kendali;
  const saatBatal = () => kendali.error(catatBatal(batal, signal));
  /** @type {UnderlyingDefaultSource<Uint8Array>} */
  const sumber = {
    start(c) {
      kendali = c;
      signal?.addEventListener('abort', saatBatal, SEKALI);
    },
    pull(c) {
      signal?.removeEventListener('abort', saatBatal);
      if (bytes.length > 0) c.enqueue(bytes);
      c.close();
    },
    cancel() {
      signal?.removeEventListener('abort', saatBatal);
    },
  };
  return new ReadableStream(tanpaPrototipe(sumber), TANPA_ANTREAN);
}

/**
 * Notes in `batal` that an abort of `signal` ended the body, and gives the
 * reason the body is errored with.
 * @param {CatatanBatal} batal
 * @param {AbortSignal} signal
 * @returns {unknown}
 */
function catatBatal(batal, signal) {
  batal.terjadi = true;
  batal.alasan = alasanBatal(signal);
  return batal.alasan;
}

/**
 * Makes the body-reading methods of `respons` reject with the abort's reason
 * when an abort ended the body, as a reader of the body gets it; the web
 * view's own methods would make that a TypeError. A clone's are left as
 * they are: the web view's own fetch gives a TypeError there too.
 * @param {Response} respons
 * @param {CatatanBatal} batal
 */
function teruskanBatal(respons, batal) {
  for (const nama of PEMBACA_BADAN) {
    const asli = /** @type {any} */ (respons)[nama];
    if (typeof asli !== 'function') continue;
    Object.defineProperty(
      respons,
      nama,
      tanpaPrototipe({
        configurable: true,
        writable: true,
        /**
         * @this {Response}
         * @param {any[]} argumen
         */
        value(...argumen) {
          const dipakai = this.bodyUsed;
          return asli.apply(this, argumen).catch((/** @type {unknown} */ galat) => {
            throw !dipakai && batal.terjadi ? batal.alasan : galat;
          });
        },
      }),
    );
  }
}

/**
 * Reads integrity metadata as the web view does: the tokens that name a
 * known hash algorithm with a Base64 or base64url digest (options after "?"
 * ignored), and of those only the strongest algorithm's. Empty when no token
 * counts: nothing is checked.
 * @param {string} metadata
 * @returns {{ algoritma: string, nilai: string }[]}
 */
function bacaIntegritas(metadata) {
  const urutan = [...ALGORITMA_INTEGRITAS.keys()];
  /** @type {{ algoritma: string, nilai: string }[]} */
  let terkuat = [];
  for (const token of metadata.split(/[\t\n\f\r ]+/)) {
    const cocok = TOKEN_INTEGRITAS.exec(token);
    if (!cocok) continue;
    const algoritma = cocok[1].toLowerCase();
    const unggul = terkuat.length === 0 ? 1 : urutan.indexOf(algoritma) - urutan.indexOf(terkuat[0].algoritma);
    // base64url and missing padding read as Base64
    const nilai = cocok[2].replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
    if (unggul > 0) terkuat = [{ algoritma, nilai }];
    else if (unggul === 0) terkuat.push({ algoritma, nilai });
  }
  return terkuat;
}

/**
 * Whether `bytes` match one of the digests.
 * @param {Uint8Array} bytes
 * @param {{ algoritma: string, nilai: string }[]} metadata from bacaIntegritas, not empty
 * @returns {Promise<boolean>}
 */
async function integritasCocok(bytes, metadata) {
  const ringkasan = new Uint8Array(
    await crypto.subtle.digest(ALGORITMA_INTEGRITAS.get(metadata[0].algoritma), /** @type {BufferSource} */ (bytes)),
  );
  const nilai = keBase64(ringkasan).replace(/=+$/, '');
  return metadata.some((m) => m.nilai === nilai);
}

/**
 * Reads a body stream to its end; a reader gets an abort's reason as the
 * stream was errored with it.
 * @param {ReadableStream<Uint8Array>} aliran
 * @returns {Promise<Uint8Array>}
 */
async function bacaSemua(aliran) {
  const pembaca = aliran.getReader();
  /** @type {Uint8Array[]} */
  const potongan = [];
  let panjang = 0;
  for (;;) {
    const { done, value } = await pembaca.read();
    if (done) break;
    potongan.push(value);
    panjang += value.length;
  }
  const semua = new Uint8Array(panjang);
  let posisi = 0;
  for (const p of potongan) {
    semua.set(p, posisi);
    posisi += p.length;
  }
  return semua;
}

/**
 * A fetch that the shell carries out: same arguments, a real Response.
 * Rejects with the signal's abort reason (an AbortError unless the page
 * gave its own) when `signal` fires, and so does reading the body; rejects
 * with a TypeError for a request fetch itself refuses, for a network error
 * (with the shell's message) and for a body that does not match the
 * request's integrity, which is read whole before the response is given.
 * With `redirect: 'manual'` the response is the redirect answer itself,
 * with its status, headers and body, as in the fetch of Node and Deno, not
 * the browser's opaque one.
 * @param {RequestInfo | URL} input
 * @param {RequestInit | null} [init]
 * @returns {Promise<Response>}
 */
export async function fetch(input, init) {
  // As fetch: the request is made and checked first, its body taken; only
  // then is its signal looked at.
  const dibuat = buatPermintaan(input, init ?? TANPA_OPSI);
  const { signal } = dibuat;
  if (signal?.aborted) throw alasanBatal(signal);
  const clientConfig = await susunPermintaan(dibuat);
  const integritas = bacaIntegritas(dibuat.integrity);
  if (signal?.aborted) throw alasanBatal(signal);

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
  /** @type {CatatanBatal} */
  const batal = { terjadi: false };
  let badan = null;
  if (TANPA_BADAN.has(status) || clientConfig.method === 'HEAD') {
    batalkan('plugin:http|fetch_cancel_body', rid);
  } else {
    badan = aliranBadan(rid, signal, pertama, batal);
  }
  if (integritas.length > 0) {
    if (!badan) throw new TypeError('jawaban tanpa badan tidak bisa dicek integritasnya');
    const bytes = await bacaSemua(badan);
    const cocok = await integritasCocok(bytes, integritas);
    if (signal?.aborted) throw alasanBatal(signal);
    if (!cocok) throw new TypeError('badan jawaban tidak cocok dengan integrity permintaan');
    badan = aliranTersimpan(bytes, signal, batal);
  }
  const headers = kepalaJawaban(jawaban.headers);
  let respons;
  try {
    respons = new Response(badan, tanpaPrototipe({ status, statusText: jawaban.statusText, headers }));
  } catch {
    respons = new Response(badan, tanpaPrototipe({ status, headers }));
  }
  Object.defineProperty(respons, 'url', tanpaPrototipe({ value: jawaban.url }));
  Object.defineProperty(respons, 'redirected', tanpaPrototipe({ value: jawaban.redirected === true }));
  teruskanBatal(respons, batal);
  return respons;
}

export default fetch;
