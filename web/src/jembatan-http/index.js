// The shell's HTTP bridge for page scripts: a fetch-compatible function whose
// requests the shell sends with its own HTTP client. Until the bridge lands
// here this stand-in hands each request to the page's own fetch.

/**
 * @param {RequestInfo | URL} input
 * @param {RequestInit} [init]
 * @returns {Promise<Response>}
 */
export function fetch(input, init) {
  return globalThis.fetch(input, init);
}
