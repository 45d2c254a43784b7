// The toolbar's icons: small line drawings in the text colour, so a button
// can show one alone where the window is too narrow for its label.
import type { JSX } from "preact";

const PATHS = {
  openFile: "M6 3h7l5 5v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1zM13 3v5h5",
  openFolder: "M3 7a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z",
  edit: "M4 20h4L19 9l-4-4L4 16zM14 6l4 4",
  save: "M5 4h11l3 3v12a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zM8 4v5h7V4M7 20v-6h10v6",
  cancel: "M9 14L4 9l5-5M4 9h10a5 5 0 0 1 0 10h-3",
  exportHtml: "M12 15V3M7 8l5-5 5 5M5 14v5a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1v-5",
  theme: "M4 20l5-5M9 15l9-9a2 2 0 0 0-3-3l-9 9zM14 4l3 3",
  close: "M6 6l12 12M18 6L6 18",
  back: "M19 12H5M11 6l-6 6 6 6",
  forward: "M5 12h14M13 6l6 6-6 6",
  outline: "M9 6h11M9 12h11M9 18h11M4 6h.01M4 12h.01M4 18h.01",
  preview: "M4 5h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1zM12 5v14",
} as const;

export type IconName = keyof typeof PATHS;

export function Icon({ name }: { name: IconName }): JSX.Element {
  return (
    <svg
      class="icon"
      viewBox="0 0 24 24"
      width="16"
      height="16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
    >
      <path d={PATHS[name]} />
    </svg>
  );
}
