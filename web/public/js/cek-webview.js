// Replaces the page with update instructions on an outdated web view.
(function () {
})();
