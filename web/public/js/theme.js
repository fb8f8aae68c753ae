// Applies the stored theme before the first paint.
(function () {
})();
