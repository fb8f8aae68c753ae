import { defineConfig } from 'vite';
import { basename } from 'node:path';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));
const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim();
const pkg = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8'));
if (pkg.version !== version) {
  throw new Error(`web/package.json version ${pkg.version} differs from VERSION ${version}`);
}

/**
 * Carries a stylesheet as a file of its own under /assets/ with a content
 * hash, linked last in the head of every page that links it with vite-ignore.
 * Vite would otherwise merge every stylesheet a page links into one file.
 * @param {string} sumber path of the stylesheet below the web root
 */
function lembarTerpisah(sumber) {
  const nama = basename(sumber);
  return {
    name: 'lembar-terpisah',
    apply: 'build',
    buildStart() {
      this.emitFile({ type: 'asset', name: nama, source: readFileSync(new URL(`.${sumber}`, import.meta.url)) });
    },
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const aset = Object.values(ctx.bundle ?? {}).find(
          (b) => b.type === 'asset' && (b.names ?? [b.name]).includes(nama),
        );
        if (!aset) throw new Error(`stylesheet ${sumber} was not emitted`);
        const tanpa = html.replace(new RegExp(`\\s*<link[^>]*href="${sumber}"[^>]*>`), '');
        return tanpa.replace('</head>', `  <link rel="stylesheet" crossorigin href="/${aset.fileName}">\n  </head>`);
      },
    },
  };
}

export default defineConfig({
  plugins: [lembarTerpisah('/src/pil/struk.css')],
  root,
  base: '/',
  define: {
    __VERSI_APLIKASI__: JSON.stringify(version),
    // The store server the pages talk to inside the shell.
    __ALAMAT_SERVER_TOKO__: JSON.stringify(process.env.LINTARA_STORE_SERVER || 'http://127.0.0.1:8080/'),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: { polyfill: false },
    target: 'es2022',
    rollupOptions: {
      input: {
        kasir: fileURLToPath(new URL('./index.html', import.meta.url)),
        pemilik: fileURLToPath(new URL('./admin.html', import.meta.url)),
        // The shared core is carried whole, with its own export names, for
        // every module of both pages.
        pil: fileURLToPath(new URL('./src/pil/index.js', import.meta.url)),
      },
      preserveEntrySignatures: 'allow-extension',
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.js'],
  },
});
