// The page side of the command bridge: `__LINTARA__.invoke(command, args)`
// and the `isLintara` flag. Injected into every page at document start,
// before any script of the page runs.
//
// A call goes to the relay in the isolated world as one DOM event
// "lintara:call" whose detail is the text "<id> <call>", then one
// "\n<Base64>" for every long byte array taken out of the arguments. The
// call is the JSON text of {cmd, args}, and of "bytes", the paths (JSON
// pointers into args) of the arrays taken out, in the order of their Base64
// texts; each array stands as null in args. Only arrays of at least
// MIN_PACKED elements that are all whole numbers from 0 to 255 are taken
// out, so the shell reads exactly the arrays the page passed, and every
// other value goes as JSON. The answer comes back as "lintara:answer" with
// "<id> 1<JSON text>" or "<id> 0<message>".
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(globalThis, '__LINTARA__')) return;
  var MIN_PACKED = 512;
  // Taken before the page's own scripts can replace them.
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var isArray = Array.isArray;
  var apply = Reflect.apply;
  var fromCharCode = String.fromCharCode;
  var toBase64 = typeof Uint8Array.prototype.toBase64 === 'function' ? Uint8Array.prototype.toBase64 : null;
  var btoa = globalThis.btoa;

  var waiting = new Map();
  var counter = 0;
  var prefix = Math.random().toString(36).slice(2);

  document.addEventListener('lintara:answer', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var space = detail.indexOf(' ');
    if (space < 0) return;
    var id = detail.slice(0, space);
    var entry = waiting.get(id);
    if (!entry) return;
    waiting.delete(id);
    var payload = detail.slice(space + 2);
    if (detail.charAt(space + 1) !== '1') {
      entry.reject(payload);
      return;
    }
    var value;
    try {
      value = parse(payload);
    } catch (e) {
      value = null;
    }
    entry.resolve(value);
  });

  /** The array's bytes when it is long and holds only whole numbers 0 to 255, else null. */
  function bytesOf(value) {
    var n = value.length;
    if (n < MIN_PACKED) return null;
    var bytes = new Uint8Array(n);
    for (var i = 0; i < n; i++) {
      var v = value[i];
      if (typeof v !== 'number' || (v & 255) !== v) return null;
      bytes[i] = v;
    }
    return bytes;
  }

  function base64(bytes) {
    if (toBase64) return apply(toBase64, bytes, []);
    var text = '';
    for (var i = 0; i < bytes.length; i += 32768) text += apply(fromCharCode, null, bytes.subarray(i, i + 32768));
    return btoa(text);
  }

  function pointerKey(key) {
    return key.indexOf('~') < 0 && key.indexOf('/') < 0 ? key : key.split('~').join('~0').split('/').join('~1');
  }

  /** The call's detail text (without the id), or throws what JSON.stringify throws. */
  function encode(command, args) {
    var paths = [];
    var texts = '';
    var pathOf = new Map();
    var root = true;
    var argsText = stringify(args, function (key, value) {
      if (typeof value !== 'object' || value === null) return value;
      var path = root ? '' : pathOf.get(this) + '/' + pointerKey(key);
      root = false;
      if (isArray(value)) {
        var bytes = bytesOf(value);
        if (bytes) {
          paths.push(path);
          texts += '\n' + base64(bytes);
          return null;
        }
      }
      pathOf.set(value, path);
      return value;
    });
    var call = '{"cmd":' + stringify(String(command)) + ',"args":' + (argsText === undefined ? '{}' : argsText);
    if (paths.length) call += ',"bytes":' + stringify(paths);
    return call + '}' + texts;
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = encode(command, args === undefined ? {} : args);
      } catch (e) {
        reject(String(e && e.message !== undefined ? e.message : e));
        return;
      }
      var id = prefix + ':' + ++counter;
      waiting.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent('lintara:call', { detail: id + ' ' + text }));
    });
  }

  Object.defineProperty(globalThis, '__LINTARA__', { value: Object.freeze({ invoke: invoke }) });
  Object.defineProperty(globalThis, 'isLintara', { value: true });
})();
