#include "page_scripts.hpp"

namespace shell::page_scripts {

// The page sends each call as one DOM event whose detail is "<id> <call>",
// the call being the JSON text of {cmd, args}. The relay in the isolated
// world (which page scripts cannot reach) hands the text on unread together
// with the address of its own frame, and the shell reads it once. The
// answer comes back as "<id> 1<JSON text>" or "<id> 0<message>", so that
// neither side encodes a payload a second time.
const char* const kBridge = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(globalThis, '__LINTARA__')) return;
  var waiting = new Map();
  var counter = 0;
  var prefix = Math.random().toString(36).slice(2);
  document.addEventListener('lintara:answer', function (event) {
    var detail = String(event.detail);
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
    try { value = JSON.parse(payload); } catch (e) { value = null; }
    entry.resolve(value);
  });
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
      } catch (e) {
        reject(String(e && e.message !== undefined ? e.message : e));
        return;
      }
      var id = prefix + ':' + (++counter);
      waiting.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent('lintara:call', { detail: id + ' ' + text }));
    });
  }
  Object.defineProperty(globalThis, '__LINTARA__', { value: Object.freeze({ invoke: invoke }) });
  Object.defineProperty(globalThis, 'isLintara', { value: true });
})();)JS";

const char* const kRelay = R"JS((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.lintara;
  function answer(id, payload) {
    document.dispatchEvent(new CustomEvent('lintara:answer', { detail: id + ' ' + payload }));
  }
  document.addEventListener('lintara:call', function (event) {
    var detail = String(event.detail);
    var space = detail.indexOf(' ');
    if (space < 0) return;
    var id = detail.slice(0, space);
    handler.postMessage({ href: String(location.href), call: detail.slice(space + 1) }).then(function (value) {
      answer(id, '1' + String(value));
    }, function (error) {
      answer(id, '0' + (error && error.message !== undefined ? String(error.message) : String(error)));
    });
  });
})();)JS";

}  // namespace shell::page_scripts
