// Constants that the build replaces (vite.config.ts, `define`).

/** The version in package.json. */
declare const __IVREL_VERSION__: string;
