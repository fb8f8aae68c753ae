/** Version text fixed by the build from the VERSION file. */
declare const __VERSI_APLIKASI__: string;
