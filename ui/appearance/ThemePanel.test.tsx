import { fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BUILTIN_THEMES, FONT_STACKS, type Theme, type ThemeTokens } from "./presets";
import { ThemePanel } from "./ThemePanel";
import { useThemes } from "./useThemes";

// jsdom lacks the reflected `spellcheck` property that browsers have, and without it Preact
// drops a false value instead of writing the attribute.
if (!("spellcheck" in HTMLElement.prototype)) {
  Object.defineProperty(HTMLElement.prototype, "spellcheck", {
    configurable: true,
    get(this: HTMLElement) {
      return this.getAttribute("spellcheck") !== "false";
    },
    set(this: HTMLElement, on: boolean) {
      this.setAttribute("spellcheck", String(on));
    },
  });
}

const parchment = BUILTIN_THEMES[0]!;
const IMPORT_FAILED = "That does not parse as an Ivrel theme JSON.";
const HINT =
  "Default is the standard output — pick a preset to start tweaking, then “Save as…” to keep your own.";

interface Start {
  customs?: Theme[];
  selectedId?: string;
  working?: ThemeTokens | null;
}

/**
 * Renders the panel with the theme state's real owner, which stores it in the page's storage,
 * starting from the given values.
 */
function setup(start: Start = {}) {
  const say = vi.fn();
  const onClose = vi.fn();
  const selections: string[] = [];
  const current: { customs: Theme[]; selectedId: string; working: ThemeTokens | null } = {
    customs: start.customs ?? [],
    selectedId: start.selectedId ?? "default",
    working: start.working ?? null,
  };
  function Owner() {
    const themes = useThemes(say, { start: { ...current } });
    const { customs, selectedId, working } = themes;
    Object.assign(current, { customs, selectedId, working });
    return (
      <ThemePanel
        customs={customs}
        setCustoms={themes.setCustoms}
        selectedId={selectedId}
        setSelectedId={(id) => {
          selections.push(id);
          themes.setSelectedId(id);
        }}
        working={working}
        setWorking={themes.setWorking}
        onClose={onClose}
        say={say}
      />
    );
  }
  const view = render(<Owner />);
  return { ...view, say, onClose, selections, current };
}

const swatch = (name: string, nth = 0) =>
  screen.getAllByRole("button", { name }).filter((b) => b.classList.contains("tp-swatch"))[nth]!;
const button = (name: string) => screen.getByRole("button", { name });
const field = (caption: string | RegExp) => screen.getByLabelText(caption) as HTMLInputElement;
const swatchLabels = (container: ParentNode) =>
  [...container.querySelectorAll(".tp-swatch")].map((b) => b.textContent);
const selectedSwatches = (container: ParentNode) =>
  [...container.querySelectorAll(".tp-swatch[data-on]")].map((b) => b.textContent);
const shareArea = (container: ParentNode) =>
  container.querySelector(".tp-share textarea") as HTMLTextAreaElement | null;
const storedThemes = () => JSON.parse(localStorage.getItem("ivrel:themes") ?? "null") as unknown;

function custom(name: string, tokens: ThemeTokens = { ...parchment.tokens }): Theme {
  return { id: `custom-${name.toLowerCase()}`, name, tokens };
}

describe("ThemePanel layout", () => {
  it("shows the head, the swatch row and the hint when no theme is selected", () => {
    const { container, onClose } = setup();
    expect(container.querySelector(".tp-head strong")?.textContent).toBe("Document theme");
    const close = container.querySelector(".tp-close") as HTMLButtonElement;
    expect(close.textContent).toBe("✕");
    expect(close.dataset.tip).toBe("Close");
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);

    expect(swatchLabels(container)).toEqual([
      "Default",
      "Parchment",
      "Night Ivrel",
      "Terminal",
      "Newsprint",
      "Blueprint",
    ]);
    const def = container.querySelector(".tp-swatch.tp-default") as HTMLButtonElement;
    expect(def.dataset.tip).toBe("Standard output — no theme");
    expect(selectedSwatches(container)).toEqual(["Default"]);
    expect(container.querySelectorAll(".tp-del")).toHaveLength(0);
    expect(container.querySelector(".tp-hint")?.textContent).toBe(HINT);
    expect(container.querySelector(".tp-grid")).toBeNull();
    expect(container.querySelector(".tp-actions")).toBeNull();
  });

  it("draws each theme's swatch in its own colours, through style properties", () => {
    const { container } = setup({ customs: [custom("Mine", { bg: "#000000" })] });
    const p = swatch("Parchment");
    expect(p.style.background).toBe("rgb(246, 239, 223)");
    expect(p.style.color).toBe("rgb(61, 52, 39)");
    expect(p.style.borderColor).toBe("rgb(138, 90, 43)");
    expect(p.getAttribute("style")).not.toBeNull();
    const def = container.querySelector(".tp-default") as HTMLElement;
    expect(def.getAttribute("style")).toBeNull();
    const mine = swatch("Mine");
    expect(mine.style.background).toBe("rgb(0, 0, 0)");
    expect(mine.style.color).toBe("");
  });

  it("gives custom themes a delete button and presets none", () => {
    const { container } = setup({ customs: [custom("A"), custom("B")] });
    const dels = [...container.querySelectorAll<HTMLButtonElement>(".tp-del")];
    expect(dels.map((d) => [d.dataset.tip, d.textContent])).toEqual([
      ['Remove "A"', "✕"],
      ['Remove "B"', "✕"],
    ]);
    expect(dels[0]!.closest(".tp-swatch-wrap")?.querySelector(".tp-swatch")?.textContent).toBe("A");
  });
});

describe("selecting and tuning", () => {
  it("selecting a preset makes a private copy its working values and shows the grid", () => {
    const { container, current, selections } = setup();
    fireEvent.click(swatch("Parchment"));
    expect(selections).toEqual(["parchment"]);
    expect(current.working).toEqual(parchment.tokens);
    expect(current.working).not.toBe(parchment.tokens);
    expect(selectedSwatches(container)).toEqual(["Parchment"]);
    expect(container.querySelector(".tp-hint")).toBeNull();

    const captions = [...container.querySelectorAll(".tp-grid > label")].map(
      (l) => l.firstChild?.textContent,
    );
    expect(captions).toEqual([
      "Background",
      "Text",
      "Muted",
      "Accent",
      "Code background",
      "Code text",
      "Borders",
      "Body font",
      "Heading font",
      "Size 17px",
      "Width 66ch",
    ]);
    expect(field("Background").value).toBe("#f6efdf");
    expect(field("Borders").value).toBe("#d9cbab");
    expect(field("Body font").value).toBe("Transitional serif");
    expect(field("Heading font").value).toBe("Classic serif");
    const options = [...field("Body font").querySelectorAll("option")].map((o) => o.value);
    expect(options).toEqual(FONT_STACKS.map((s) => s.name));
    const size = field("Size 17px");
    expect([size.type, size.min, size.max, size.step, size.value]).toEqual([
      "range",
      "13",
      "22",
      "1",
      "17",
    ]);
    const width = field("Width 66ch");
    expect([width.min, width.max, width.step, width.value]).toEqual(["50", "100", "1", "66"]);
  });

  it("tweaks colours, size and fonts on the working copy only", () => {
    const { container, current, selections } = setup();
    fireEvent.click(swatch("Parchment"));
    fireEvent.input(field("Accent"), { target: { value: "#112233" } });
    fireEvent.input(field("Size 17px"), { target: { value: "20" } });
    fireEvent.change(field("Body font"), { target: { value: "Didone" } });

    expect(current.working).toEqual({
      ...parchment.tokens,
      accent: "#112233",
      baseSize: 20,
      fontBody: FONT_STACKS[5]!.family,
    });
    expect(Object.keys(current.working!)).toEqual(Object.keys(parchment.tokens));
    expect(field("Size 20px").value).toBe("20");
    expect(field("Body font").value).toBe("Didone");
    expect(parchment.tokens.accent).toBe("#8a5a2b");
    expect(parchment.tokens.baseSize).toBe(17);
    expect(selections).toEqual(["parchment"]);
    expect(selectedSwatches(container)).toEqual(["Parchment"]);
    // Only the selection is stored: tuned values never are.
    expect([localStorage.length, localStorage.getItem("ivrel:doc-theme")]).toEqual([
      1,
      "parchment",
    ]);

    fireEvent.click(swatch("Parchment"));
    expect(current.working).toEqual(parchment.tokens);
    expect(field("Size 17px").value).toBe("17");
  });

  it("returns to the standard output with the Default swatch", () => {
    const { container, current } = setup();
    fireEvent.click(swatch("Terminal"));
    fireEvent.click(swatch("Default"));
    expect(current).toMatchObject({ selectedId: "default", working: null });
    expect(container.querySelector(".tp-hint")).not.toBeNull();
    expect(container.querySelector(".tp-grid")).toBeNull();
  });

  it("shows a body font outside the stacks as System sans and keeps the token", () => {
    const tokens = { ...parchment.tokens, fontBody: "Georgia, serif" };
    const { current } = setup({ customs: [custom("Odd", tokens)] });
    fireEvent.click(swatch("Odd"));
    expect(field("Body font").value).toBe("System sans");
    expect(current.working?.fontBody).toBe("Georgia, serif");
  });

  it("shows stand-in values for fields an imported theme lacks, without adding them", () => {
    const { current } = setup({ customs: [custom("Bare", { bg: "#abcdef" })] });
    fireEvent.click(swatch("Bare"));
    expect(field("Background").value).toBe("#abcdef");
    expect(field("Text").value).toBe("#c9d1d9");
    expect(field("Size 16px").value).toBe("16");
    expect(field("Width 72ch").value).toBe("72");
    expect(current.working).toEqual({ bg: "#abcdef" });
    fireEvent.input(field("Width 72ch"), { target: { value: "90" } });
    expect(current.working).toEqual({ bg: "#abcdef", measure: 90 });
  });
});

describe("Save as…", () => {
  it("opens an empty, focused name field on a preset and saves under the trimmed name", () => {
    const { container, current, say, selections } = setup();
    fireEvent.click(swatch("Parchment"));
    fireEvent.input(field("Background"), { target: { value: "#202020" } });
    fireEvent.click(button("Save as…"));

    const name = container.querySelector(".tp-actions.tp-name-row .tp-name") as HTMLInputElement;
    expect(name.value).toBe("");
    expect(name.placeholder).toBe("Theme name");
    expect(document.activeElement).toBe(name);
    expect((button("Save") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Save as…" })).toBeNull();

    fireEvent.input(name, { target: { value: "  Sepia Dusk  " } });
    expect((button("Save") as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(button("Save"));

    const saved = { id: "custom-sepia-dusk", name: "Sepia Dusk", tokens: current.working };
    expect(current.customs).toEqual([saved]);
    expect(current.customs[0]!.tokens).not.toBe(current.working);
    expect(storedThemes()).toEqual([saved]);
    expect(Object.keys(current.customs[0]!)).toEqual(["id", "name", "tokens"]);
    expect(current.selectedId).toBe("custom-sepia-dusk");
    expect(localStorage.getItem("ivrel:doc-theme")).toBe("custom-sepia-dusk");
    expect(selections).toEqual(["parchment", "custom-sepia-dusk"]);
    expect(current.working).toEqual({ ...parchment.tokens, bg: "#202020" });
    expect(say.mock.calls).toEqual([['Theme "Sepia Dusk" saved.', "ok"]]);
    expect(selectedSwatches(container)).toEqual(["Sepia Dusk"]);
    expect(container.querySelector(".tp-name")).toBeNull();
    expect(button("Save as…")).toBeTruthy();

    fireEvent.click(button("Save as…"));
    expect((screen.getByPlaceholderText("Theme name") as HTMLInputElement).value).toBe(
      "Sepia Dusk",
    );
  });

  it("prefills a custom theme's name and replaces it at the end of the row", () => {
    const a = custom("A");
    const b = custom("B");
    const { container, current, say } = setup({
      customs: [a, b],
      selectedId: "custom-a",
      working: { ...a.tokens },
    });
    fireEvent.input(field("Text"), { target: { value: "#010203" } });
    fireEvent.click(button("Save as…"));
    const name = container.querySelector(".tp-name") as HTMLInputElement;
    expect(name.value).toBe("A");
    fireEvent.keyDown(name, { key: "Enter" });

    const replaced = { id: "custom-a", name: "A", tokens: { ...a.tokens, text: "#010203" } };
    expect(current.customs).toEqual([b, replaced]);
    expect(storedThemes()).toEqual([b, replaced]);
    expect(swatchLabels(container).slice(-2)).toEqual(["B", "A"]);
    expect(current.selectedId).toBe("custom-a");
    expect(say).toHaveBeenCalledWith('Theme "A" saved.', "ok");
  });

  it("does nothing for a blank name and leaves naming with Escape or Cancel", () => {
    const { container, current, say } = setup();
    fireEvent.click(swatch("Newsprint"));
    fireEvent.click(button("Save as…"));
    const name = container.querySelector(".tp-name") as HTMLInputElement;
    fireEvent.input(name, { target: { value: "   " } });
    expect((button("Save") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(name, { key: "Enter" });
    expect(current.customs).toEqual([]);
    expect(localStorage.getItem("ivrel:themes")).toBeNull();
    expect(say).not.toHaveBeenCalled();
    expect(container.querySelector(".tp-name")).not.toBeNull();

    fireEvent.keyDown(name, { key: "Escape" });
    expect(container.querySelector(".tp-name")).toBeNull();
    fireEvent.click(button("Save as…"));
    fireEvent.click(button("Cancel"));
    expect(container.querySelector(".tp-name")).toBeNull();
    expect(current.customs).toEqual([]);
  });
});

describe("removing a theme", () => {
  it("deleting the selected theme selects Default and shows the hint", () => {
    const a = custom("A");
    const b = custom("B");
    const { container, current, say, selections } = setup({
      customs: [a, b],
      selectedId: "custom-a",
      working: { ...a.tokens },
    });
    fireEvent.click(button("Share / import…"));
    fireEvent.click(button('Remove "A"'));
    expect(current).toMatchObject({ customs: [b], selectedId: "default", working: null });
    expect(storedThemes()).toEqual([b]);
    expect(localStorage.getItem("ivrel:doc-theme")).toBe("default");
    expect(selections).toEqual(["default"]);
    expect(selectedSwatches(container)).toEqual(["Default"]);
    expect(container.querySelector(".tp-hint")).not.toBeNull();
    expect(container.querySelector(".tp-grid")).toBeNull();
    expect(shareArea(container)).not.toBeNull();
    expect(say).not.toHaveBeenCalled();
  });

  it("deleting another theme leaves the selection and working values alone", () => {
    const a = custom("A");
    const b = custom("B");
    const working = { ...a.tokens, bg: "#333333" };
    const { current, selections } = setup({ customs: [a, b], selectedId: "custom-a", working });
    fireEvent.click(button('Remove "B"'));
    expect(current.customs).toEqual([a]);
    expect(storedThemes()).toEqual([a]);
    expect(current.selectedId).toBe("custom-a");
    expect(current.working).toBe(working);
    expect(selections).toEqual([]);
  });
});

describe("share and import", () => {
  const PARCHMENT_20 = `{
  "name": "Parchment",
  "tokens": {
    "fontBody": "Charter, 'Bitstream Charter', 'Sitka Text', Cambria, serif",
    "fontHeading": "'Iowan Old Style', 'Palatino Linotype', 'URW Palladio L', P052, serif",
    "fontMono": "ui-monospace, 'Cascadia Code', 'Source Code Pro', Menlo, Consolas, 'DejaVu Sans Mono', monospace",
    "baseSize": 20,
    "measure": 66,
    "radius": 6,
    "bg": "#f6efdf",
    "text": "#3d3427",
    "dim": "#7a6f5c",
    "accent": "#8a5a2b",
    "codeBg": "#ece2cb",
    "codeText": "#4a3f2e",
    "border": "#d9cbab"
  }
}`;

  afterEach(() => {
    Reflect.deleteProperty(navigator, "clipboard");
  });

  it("shares the working values, edits included, in the share format", () => {
    const { container } = setup();
    fireEvent.click(swatch("Parchment"));
    fireEvent.input(field("Size 17px"), { target: { value: "20" } });
    fireEvent.click(button("Share / import…"));
    const area = shareArea(container)!;
    expect(area.value).toBe(PARCHMENT_20);
    expect(area.getAttribute("spellcheck")).toBe("false");
    const actions = [...container.querySelectorAll(".tp-share .tp-actions button")];
    expect(actions.map((b) => b.textContent)).toEqual(["Copy", "Import pasted JSON", "Close"]);

    fireEvent.input(field("Size 20px"), { target: { value: "21" } });
    expect(area.value).toBe(PARCHMENT_20);
    // The share box's Close, not the panel's.
    fireEvent.click(actions[2]!);
    expect(shareArea(container)).toBeNull();
  });

  it("names the shared theme custom when the selection names no theme", () => {
    const { container } = setup({ selectedId: "custom-gone", working: { bg: "#000000" } });
    fireEvent.click(button("Share / import…"));
    expect(shareArea(container)!.value).toBe(
      '{\n  "name": "custom",\n  "tokens": {\n    "bg": "#000000"\n  }\n}',
    );
  });

  it("copies through the clipboard when there is one and confirms either way", async () => {
    const writeText = vi.fn(() => Promise.reject(new Error("denied")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const { container, say } = setup();
    fireEvent.click(swatch("Parchment"));
    fireEvent.click(button("Share / import…"));
    fireEvent.input(shareArea(container)!, { target: { value: "edited text" } });
    fireEvent.click(button("Copy"));
    expect(writeText).toHaveBeenCalledWith("edited text");
    await Promise.resolve();
    expect(say.mock.calls).toEqual([["Theme JSON copied.", "ok"]]);

    Reflect.deleteProperty(navigator, "clipboard");
    fireEvent.click(button("Copy"));
    expect(say.mock.calls).toEqual([
      ["Theme JSON copied.", "ok"],
      ["Theme JSON copied.", "ok"],
    ]);
  });

  it("imports a shared preset as a second, deletable theme", () => {
    const { container, current, say, selections } = setup();
    fireEvent.click(swatch("Terminal"));
    fireEvent.click(button("Share / import…"));
    fireEvent.input(shareArea(container)!, { target: { value: PARCHMENT_20 } });
    fireEvent.click(button("Import pasted JSON"));

    const tokens = JSON.parse(PARCHMENT_20).tokens as ThemeTokens;
    const imported = { id: "custom-parchment", name: "Parchment", tokens };
    expect(current.customs).toEqual([imported]);
    expect(storedThemes()).toEqual([imported]);
    expect(current.selectedId).toBe("custom-parchment");
    expect(selections).toEqual(["terminal", "custom-parchment"]);
    expect(current.working).toEqual(tokens);
    expect(current.working).not.toBe(current.customs[0]!.tokens);
    expect(say.mock.calls).toEqual([['Theme "Parchment" imported.', "ok"]]);
    expect(shareArea(container)).toBeNull();
    expect(swatchLabels(container).filter((l) => l === "Parchment")).toHaveLength(2);
    expect(selectedSwatches(container)).toEqual(["Parchment"]);
    expect(swatch("Parchment", 1).parentElement?.querySelector(".tp-del")).not.toBeNull();
    expect(swatch("Parchment", 0).parentElement?.querySelector(".tp-del")).toBeNull();
  });

  it("accepts a name with only tokens.bg, keeps the name untrimmed and replaces by id", () => {
    const old = { id: "custom--bare-", name: "bare", tokens: { bg: "#ffffff" } };
    const other = custom("Other");
    const { container, current, say } = setup({ customs: [old, other] });
    fireEvent.click(swatch("Newsprint"));
    fireEvent.click(button("Share / import…"));
    const text = '{"tokens": {"bg": "#123456"}, "extra": true, "name": " Bare "}';
    fireEvent.input(shareArea(container)!, { target: { value: text } });
    fireEvent.click(button("Import pasted JSON"));

    const imported = { id: "custom--bare-", name: " Bare ", tokens: { bg: "#123456" } };
    expect(current.customs).toEqual([other, imported]);
    expect(storedThemes()).toEqual([other, imported]);
    expect(current.working).toEqual({ bg: "#123456" });
    expect(say).toHaveBeenCalledWith('Theme " Bare " imported.', "ok");
  });

  it("imports a theme without its values of the wrong kind, and says which and why", () => {
    const { container, current, say } = setup();
    fireEvent.click(swatch("Terminal"));
    fireEvent.click(button("Share / import…"));
    const bomb = "url(\"data:image/svg+xml,<!DOCTYPE svg [<!ENTITY a 'a'>]><svg>&a;</svg>\")";
    const text = JSON.stringify({
      name: "Trap",
      tokens: {
        bg: bomb,
        text: "#eeeeee",
        accent: "url(https://example.com/beacon.png)",
        fontBody: "serif; background: url(x)",
        measure: 80,
      },
    });
    fireEvent.input(shareArea(container)!, { target: { value: text } });
    fireEvent.click(button("Import pasted JSON"));

    const kept = { text: "#eeeeee", measure: 80 };
    expect(current.customs).toEqual([{ id: "custom-trap", name: "Trap", tokens: kept }]);
    expect(storedThemes()).toEqual([{ id: "custom-trap", name: "Trap", tokens: kept }]);
    expect(current.working).toEqual(kept);
    expect(say.mock.calls).toEqual([
      [
        'Theme "Trap" imported without bg (not a colour), accent (not a colour), ' +
          "fontBody (not a font list); the defaults stand in.",
        "warn",
      ],
    ]);
    expect(container.innerHTML).not.toContain("url(");
  });

  it("draws no swatch with a stored value of the wrong kind", () => {
    const trap = {
      id: "custom-trap",
      name: "Trap",
      tokens: { bg: "url(https://example.com/beacon.png)", text: "#eeeeee" },
    };
    setup({ customs: [trap] });
    const drawn = swatch("Trap");
    expect(drawn.style.background).toBe("");
    expect(drawn.style.color).toBe("rgb(238, 238, 238)");
  });

  it.each([
    ["text that is not JSON", "{ nope"],
    ["JSON null", "null"],
    ["an array", '[{"name": "A", "tokens": {"bg": "#000000"}}]'],
    ["a name that is a number", '{"name": 5, "tokens": {"bg": "#000000"}}'],
    ["an empty name", '{"name": "", "tokens": {"bg": "#000000"}}'],
    ["no tokens", '{"name": "A"}'],
    ["tokens that are a string", '{"name": "A", "tokens": "#000000"}'],
    ["tokens without bg", '{"name": "A", "tokens": {"text": "#ffffff"}}'],
    ["an empty bg", '{"name": "A", "tokens": {"bg": ""}}'],
    ["a zero bg", '{"name": "A", "tokens": {"bg": 0}}'],
  ])("refuses %s and changes nothing", (_label, text) => {
    const a = custom("A");
    const { container, current, say, selections } = setup({
      customs: [a],
      selectedId: "custom-a",
      working: { ...a.tokens },
    });
    const before = { ...current };
    fireEvent.click(button("Share / import…"));
    fireEvent.input(shareArea(container)!, { target: { value: text } });
    fireEvent.click(button("Import pasted JSON"));
    expect(say.mock.calls).toEqual([[IMPORT_FAILED, "warn"]]);
    expect(current.customs).toBe(before.customs);
    expect(current.working).toBe(before.working);
    expect(current.selectedId).toBe("custom-a");
    expect(selections).toEqual([]);
    expect(localStorage.getItem("ivrel:themes")).toBeNull();
    expect(shareArea(container)?.value).toBe(text);
  });
});
