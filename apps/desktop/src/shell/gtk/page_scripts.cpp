#include "page_scripts.hpp"

namespace shell::page_scripts {

// The page sends each call as one JSON text in a DOM event; the relay in the
// isolated world (which page scripts cannot reach) forwards it together with
// the address of its own frame and hands the answer back the same way.
const char* const kBridge = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(globalThis, '__LINTARA__')) return;
  var waiting = new Map();
  var counter = 0;
  var prefix = Math.random().toString(36).slice(2);
  document.addEventListener('lintara:answer', function (event) {
    var msg;
    try { msg = JSON.parse(String(event.detail)); } catch (e) { return; }
    var entry = waiting.get(msg.id);
    if (!entry) return;
    waiting.delete(msg.id);
    if (msg.ok) entry.resolve(msg.value); else entry.reject(String(msg.error));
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
      document.dispatchEvent(new CustomEvent('lintara:call', { detail: JSON.stringify({ id: id, call: text }) }));
    });
  }
  Object.defineProperty(globalThis, '__LINTARA__', { value: Object.freeze({ invoke: invoke }) });
  Object.defineProperty(globalThis, 'isLintara', { value: true });
})();)JS";

const char* const kRelay = R"JS((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.lintara;
  function answer(id, ok, payload) {
    var msg = ok ? { id: id, ok: true, value: payload } : { id: id, ok: false, error: payload };
    document.dispatchEvent(new CustomEvent('lintara:answer', { detail: JSON.stringify(msg) }));
  }
  document.addEventListener('lintara:call', function (event) {
    var msg, call;
    try {
      msg = JSON.parse(String(event.detail));
      call = JSON.parse(String(msg.call));
    } catch (e) { return; }
    var text = JSON.stringify({ cmd: call.cmd, args: call.args, href: String(location.href) });
    handler.postMessage(text).then(function (value) {
      var parsed;
      try { parsed = JSON.parse(String(value)); } catch (e) { parsed = null; }
      answer(msg.id, true, parsed);
    }, function (error) {
      answer(msg.id, false, error && error.message !== undefined ? String(error.message) : String(error));
    });
  });
})();)JS";

}  // namespace shell::page_scripts
