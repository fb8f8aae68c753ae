// Applies the stored theme before the first paint.
// Runs as a classic script in the head, ahead of the stylesheets and modules.
(function () {
  var pilihan = null;
  try {
    pilihan = window.localStorage.getItem('qjt-theme');
  } catch (e) {
    pilihan = null;
  }
  var gelap = pilihan === 'dark';
  if (pilihan !== 'dark' && pilihan !== 'light') {
    try {
      gelap = !!(window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
    } catch (e) {
      gelap = false;
    }
  }
  document.documentElement.setAttribute('data-theme', gelap ? 'dark' : 'light');
})();
