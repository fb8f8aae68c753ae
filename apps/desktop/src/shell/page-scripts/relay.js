// The command bridge's relay, in the isolated world that holds the script
// message handler (no script of the page can reach either). It hands each
// call of the page on to the shell as one text, "<address>\n<call>": the
// address of its own frame, read here and never taken from the page, then
// the page's detail text unread. A serialised URL holds no line feed, so
// the first one always ends the address. Answers go back to the page as
// "<id> 1<JSON text>" or "<id> 0<message>".
(function () {
  'use strict';
  var handler = window.webkit.messageHandlers.lintara;
  var location = window.location;
  function answer(id, payload) {
    document.dispatchEvent(new CustomEvent('lintara:answer', { detail: id + ' ' + payload }));
  }
  document.addEventListener('lintara:call', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var space = detail.indexOf(' ');
    if (space < 0) return;
    var id = detail.slice(0, space);
    handler.postMessage(location.href + '\n' + detail.slice(space + 1)).then(
      function (value) {
        answer(id, '1' + value);
      },
      function (error) {
        answer(id, '0' + (error && error.message !== undefined ? String(error.message) : String(error)));
      },
    );
  });
})();
