// The product's identity as the page shows it.

/** The brand glyph: toolbar, empty state and page icon. */
export const BRAND_GLYPH = "📖";
export const PRODUCT_NAME = "Ivrel";
export const APP_VERSION = "0.2.6";
