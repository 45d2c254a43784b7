// The eight font stacks by name, written out as the reference the theme tests compare against.

export const FONTS: Record<string, string> = {
  "System sans": "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
  "Humanist sans":
    "Seravek, 'Gill Sans Nova', Ubuntu, Calibri, 'DejaVu Sans', source-sans-pro, sans-serif",
  "Classic serif": "'Iowan Old Style', 'Palatino Linotype', 'URW Palladio L', P052, serif",
  "Transitional serif": "Charter, 'Bitstream Charter', 'Sitka Text', Cambria, serif",
  "Slab serif": "Rockwell, 'Rockwell Nova', 'Roboto Slab', 'DejaVu Serif', 'Sitka Small', serif",
  Didone: "Didot, 'Bodoni MT', 'Noto Serif Display', 'URW Palladio L', P052, Sylfaen, serif",
  Rounded:
    "ui-rounded, 'Hiragino Maru Gothic ProN', Quicksand, Comfortaa, Manjari, 'Arial Rounded MT', Calibri, source-sans-pro, sans-serif",
  Monospace:
    "ui-monospace, 'Cascadia Code', 'Source Code Pro', Menlo, Consolas, 'DejaVu Sans Mono', monospace",
};
