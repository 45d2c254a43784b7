// The product's identity as the page shows it.

/** The brand glyph: toolbar, empty state and page icon. */
export const BRAND_GLYPH = "📖";
export const PRODUCT_NAME = "Ivrel";
/** The version, from package.json at build time: shown in the status bar, written into exports. */
export const APP_VERSION = __IVREL_VERSION__;
