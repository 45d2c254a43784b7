// The theme panel: pick, tune, save, delete, share and import document themes.
import { useEffect, useRef, useState } from "preact/hooks";
import type { JSX } from "preact";
import type { Tone } from "../reader/status";
import {
  BUILTIN_THEMES,
  FALLBACK_TOKENS,
  FONT_STACKS,
  THEME_COLOR_FIELDS,
  copyTokens,
  fontStackFamily,
  fontStackName,
  type Theme,
  type ThemeTokenField,
  type ThemeTokens,
} from "./presets";
import { named } from "../tooltip/named";
import { themeShareText } from "./themeCss";
import { checkTokens, droppedText, usableToken, type DroppedToken } from "./themeValues";
import { DEFAULT_THEME_ID, customThemeId, workingFor } from "./themeStore";

/**
 * The panel works on the theme state through these props and keeps only its own form fields.
 * It stores nothing: the owner of the theme state (`useThemes`) stores the selection and the
 * custom list on every change the panel makes through `setSelectedId` and `setCustoms`
 * (swatch, save, import, delete). `working` is never stored.
 */
export interface ThemePanelProps {
  customs: Theme[];
  setCustoms: (customs: Theme[]) => void;
  selectedId: string;
  setSelectedId: (id: string) => void;
  working: ThemeTokens | null;
  setWorking: (working: ThemeTokens | null) => void;
  onClose: () => void;
  say: (text: string, tone: Tone) => void;
}

const HINT =
  "Default is the standard output — pick a preset to start tweaking, then “Save as…” to keep your own.";
const IMPORT_FAILED = "That does not parse as an Ivrel theme JSON.";

/**
 * The theme in shared text: a `name` that is text and `tokens` with a `bg`, its values of the
 * wrong kind for their fields left out (themeValues.ts) and named in `dropped`.
 */
function parseSharedTheme(
  text: string,
): { name: string; tokens: ThemeTokens; dropped: DroppedToken[] } | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null) return null;
  const { name, tokens } = parsed as { name?: unknown; tokens?: unknown };
  if (typeof name !== "string" || name === "") return null;
  if (typeof tokens !== "object" || tokens === null) return null;
  if (!(tokens as { bg?: unknown }).bg) return null;
  return { name, ...checkTokens(tokens) };
}

/** What an import says: that it worked, and which values it left out and why. */
function importedText(name: string, dropped: readonly DroppedToken[]): string {
  if (dropped.length === 0) return `Theme "${name}" imported.`;
  return `Theme "${name}" imported without ${droppedText(dropped)}; the defaults stand in.`;
}

/** Writes to the clipboard where the web view offers one; a failed write is not reported. */
function copyToClipboard(text: string): void {
  try {
    const clipboard = globalThis.navigator?.clipboard;
    if (clipboard?.writeText) void clipboard.writeText(text).catch(() => undefined);
  } catch {
    // No clipboard in this context: the copy is skipped.
  }
}

/** A colour of the theme for its swatch; none where it holds no usable one. */
function swatchColour(tokens: ThemeTokens, field: "bg" | "text" | "accent"): string {
  const value = tokens[field];
  return usableToken(field, value) ? String(value) : "";
}

function displayValue<F extends ThemeTokenField>(tokens: ThemeTokens, field: F) {
  const value = tokens[field];
  return value === undefined || value === null ? FALLBACK_TOKENS[field] : value;
}

export function ThemePanel(props: ThemePanelProps) {
  const { customs, setCustoms, selectedId, setSelectedId, working, setWorking, onClose, say } =
    props;
  const [shareOpen, setShareOpen] = useState(false);
  const [shareText, setShareText] = useState("");
  const [naming, setNaming] = useState(false);
  const [nameInput, setNameInput] = useState("");
  const nameField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (naming) nameField.current?.focus();
  }, [naming]);

  const themes: readonly Theme[] = [...BUILTIN_THEMES, ...customs];
  const current = themes.find((t) => t.id === selectedId);

  const selectTheme = (id: string) => {
    setSelectedId(id);
    setWorking(workingFor(customs, id));
  };

  const setToken = (field: ThemeTokenField, value: string | number) => {
    if (!working) return;
    setWorking({ ...working, [field]: value });
  };

  const saveAsTheme = () => {
    const name = nameInput.trim();
    if (!working || name === "") return;
    const id = customThemeId(name);
    setCustoms([...customs.filter((t) => t.id !== id), { id, name, tokens: copyTokens(working) }]);
    setSelectedId(id);
    setNaming(false);
    setNameInput("");
    say(`Theme "${name}" saved.`, "ok");
  };

  const removeTheme = (id: string) => {
    setCustoms(customs.filter((t) => t.id !== id));
    if (id === selectedId) selectTheme(DEFAULT_THEME_ID);
  };

  const importTheme = () => {
    const shared = parseSharedTheme(shareText);
    if (!shared) {
      say(IMPORT_FAILED, "warn");
      return;
    }
    const { name, tokens, dropped } = shared;
    const id = customThemeId(name);
    setCustoms([...customs.filter((t) => t.id !== id), { id, name, tokens }]);
    setSelectedId(id);
    setWorking(copyTokens(tokens));
    say(importedText(name, dropped), dropped.length === 0 ? "ok" : "warn");
    setShareOpen(false);
  };

  const startNaming = () => {
    setNameInput(current && current.builtin !== true ? current.name : "");
    setNaming(true);
  };

  const openShare = () => {
    if (!working) return;
    setShareText(themeShareText(current?.name || "custom", working));
    setShareOpen(true);
  };

  const onNameKey = (e: JSX.TargetedKeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") saveAsTheme();
    else if (e.key === "Escape") setNaming(false);
  };

  const fontCell = (field: "fontBody" | "fontHeading", caption: string) => (
    <label>
      {caption}
      <select
        value={fontStackName(working?.[field])}
        onChange={(e) => {
          const family = fontStackFamily(e.currentTarget.value);
          if (family !== undefined) setToken(field, family);
        }}
      >
        {FONT_STACKS.map((s) => (
          <option key={s.name} value={s.name}>
            {s.name}
          </option>
        ))}
      </select>
    </label>
  );

  const rangeCell = (
    field: "baseSize" | "measure",
    caption: string,
    unit: string,
    min: number,
    max: number,
  ) => {
    const value = working ? displayValue(working, field) : FALLBACK_TOKENS[field];
    return (
      <label>
        {`${caption} ${value}${unit}`}
        <input
          type="range"
          min={min}
          max={max}
          step={1}
          value={String(value)}
          onInput={(e) => setToken(field, Number(e.currentTarget.value))}
        />
      </label>
    );
  };

  return (
    <aside class="theme-panel">
      <div class="tp-head">
        <strong>Document theme</strong>
        <button type="button" class="tp-close" {...named("Close")} onClick={onClose}>
          ✕
        </button>
      </div>

      <div class="tp-swatches">
        <button
          type="button"
          class="tp-swatch tp-default"
          data-tip="Standard output — no theme"
          data-on={selectedId === DEFAULT_THEME_ID ? "true" : undefined}
          onClick={() => selectTheme(DEFAULT_THEME_ID)}
        >
          Default
        </button>
        {themes.map((theme, index) => (
          <span class="tp-swatch-wrap" key={`${index}:${theme.id}`}>
            <button
              type="button"
              class="tp-swatch"
              data-on={selectedId === theme.id ? "true" : undefined}
              // Set through the CSSOM: the page's content-security policy refuses style
              // attributes in parsed markup, not style properties set from script.
              style={{
                background: swatchColour(theme.tokens, "bg"),
                color: swatchColour(theme.tokens, "text"),
                borderColor: swatchColour(theme.tokens, "accent"),
              }}
              onClick={() => selectTheme(theme.id)}
            >
              {theme.name}
            </button>
            {theme.builtin !== true && (
              <button
                type="button"
                class="tp-del"
                {...named(`Remove "${theme.name}"`)}
                onClick={() => removeTheme(theme.id)}
              >
                ✕
              </button>
            )}
          </span>
        ))}
      </div>

      {working ? (
        <>
          <div class="tp-grid">
            {THEME_COLOR_FIELDS.map(({ field, caption }) => (
              <label key={field}>
                {caption}
                <input
                  type="color"
                  value={String(displayValue(working, field))}
                  onInput={(e) => setToken(field, e.currentTarget.value.toLowerCase())}
                />
              </label>
            ))}
            {fontCell("fontBody", "Body font")}
            {fontCell("fontHeading", "Heading font")}
            {rangeCell("baseSize", "Size", "px", 13, 22)}
            {rangeCell("measure", "Width", "ch", 50, 100)}
          </div>
          {naming ? (
            <div class="tp-actions tp-name-row">
              <input
                ref={nameField}
                class="tp-name"
                type="text"
                placeholder="Theme name"
                value={nameInput}
                onInput={(e) => setNameInput(e.currentTarget.value)}
                onKeyDown={onNameKey}
              />
              <button type="button" disabled={nameInput.trim() === ""} onClick={saveAsTheme}>
                Save
              </button>
              <button type="button" onClick={() => setNaming(false)}>
                Cancel
              </button>
            </div>
          ) : (
            <div class="tp-actions">
              <button type="button" onClick={startNaming}>
                Save as…
              </button>
              <button type="button" onClick={openShare}>
                Share / import…
              </button>
            </div>
          )}
        </>
      ) : (
        <p class="tp-hint">{HINT}</p>
      )}

      {shareOpen && (
        <div class="tp-share">
          <textarea
            aria-label="Theme JSON"
            spellcheck={false}
            value={shareText}
            onInput={(e) => setShareText(e.currentTarget.value)}
          />
          <div class="tp-actions">
            <button
              type="button"
              onClick={() => {
                copyToClipboard(shareText);
                say("Theme JSON copied.", "ok");
              }}
            >
              Copy
            </button>
            <button type="button" onClick={importTheme}>
              Import pasted JSON
            </button>
            <button type="button" onClick={() => setShareOpen(false)}>
              Close
            </button>
          </div>
        </div>
      )}
    </aside>
  );
}
