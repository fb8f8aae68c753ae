/** Version text fixed by the build from the VERSION file. */
declare const __VERSI_APLIKASI__: string;
/** The built-in store-server address, fixed by the build. */
declare const __ALAMAT_SERVER_TOKO__: string;
