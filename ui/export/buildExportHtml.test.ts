import { afterEach, describe, expect, it, vi } from "vitest";
import defaultCss from "./__fixtures__/export-default.css.txt?raw";
import parchmentCss from "../appearance/__fixtures__/parchment.css.txt?raw";
import {
  EXPORT_CSP,
  EXPORT_DEFAULT_CSS,
  buildExportHtml,
  type ExportOptions,
} from "./buildExportHtml";

const MAY_4 = new Date("2025-05-04T12:00:00Z");
const TAIL = " · do not hand-edit; edit the source and regenerate -->";

const base: ExportOptions = {
  title: "plan.md",
  sourceName: "/Users/me/notes/plan.md",
  version: "0.2.6",
  bodyHtml: "<h1>Plan</h1>\n<p>Text</p>\n",
};

/** The fourteen expected lines, each ended by a line feed. */
function expectedDocument(comment: string, title: string, css: string, body: string): string {
  return [
    "<!doctype html>",
    comment,
    '<html lang="en">',
    "<head>",
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${EXPORT_CSP}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${title}</title>`,
    `<style>${css}</style>`,
    "</head>",
    "<body>",
    body,
    "</body>",
    "</html>",
  ]
    .map((line) => line + "\n")
    .join("");
}

function commentLine(html: string): string {
  return html.split("\n")[1]!;
}

describe("EXPORT_DEFAULT_CSS", () => {
  it("is the default stylesheet exactly, dark-mode block last", () => {
    expect(EXPORT_DEFAULT_CSS).toBe(defaultCss);
    expect(EXPORT_DEFAULT_CSS.startsWith("\n")).toBe(true);
    expect(EXPORT_DEFAULT_CSS.endsWith("\n  }\n")).toBe(true);
  });
});

describe("EXPORT_CSP", () => {
  it("allows no script, no remote load, no form, no frame", () => {
    const directives = new Map(
      EXPORT_CSP.split(";").map((d) => {
        const [name, ...sources] = d.trim().split(/\s+/);
        return [name!, sources.join(" ")] as const;
      }),
    );
    expect(directives.get("default-src")).toBe("'none'");
    expect(directives.has("script-src")).toBe(false);
    expect(directives.get("img-src")).toBe("data:");
    expect(directives.get("form-action")).toBe("'none'");
    expect(directives.get("frame-src")).toBe("'none'");
    expect(directives.get("base-uri")).toBe("'none'");
    expect(EXPORT_CSP).not.toMatch(/https?:|\*|unsafe-eval|'self'/);
  });
});

describe("buildExportHtml", () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it("writes a themed export with the theme's stylesheet and name", () => {
    const html = buildExportHtml(
      { ...base, themeCss: parchmentCss, themeName: "Parchment" },
      MAY_4,
    );
    expect(html).toBe(
      expectedDocument(
        "<!-- generated-from: /Users/me/notes/plan.md · by Ivrel v0.2.6 · theme: Parchment · 2025-05-04 · do not hand-edit; edit the source and regenerate -->",
        "plan.md",
        parchmentCss,
        base.bodyHtml,
      ),
    );
    expect(html).not.toContain("@media");
  });

  it("writes an unthemed export with the default stylesheet and no theme part", () => {
    const html = buildExportHtml(base, MAY_4);
    expect(html).toBe(
      expectedDocument(
        "<!-- generated-from: /Users/me/notes/plan.md · by Ivrel v0.2.6 · 2025-05-04" + TAIL,
        "plan.md",
        EXPORT_DEFAULT_CSS,
        base.bodyHtml,
      ),
    );
    expect(html).toContain("<style>\n  :root { color-scheme: light dark; }\n");
    expect(html).toContain("\n  }\n</style>\n</head>\n");
  });

  it("uses the theme part only when a theme stylesheet is given", () => {
    expect(commentLine(buildExportHtml({ ...base, themeName: "Parchment" }, MAY_4))).toBe(
      "<!-- generated-from: /Users/me/notes/plan.md · by Ivrel v0.2.6 · 2025-05-04" + TAIL,
    );
    expect(commentLine(buildExportHtml({ ...base, themeCss: "\nb{}\n" }, MAY_4))).toBe(
      "<!-- generated-from: /Users/me/notes/plan.md · by Ivrel v0.2.6 · theme: custom · 2025-05-04" +
        TAIL,
    );
  });

  it("escapes only the title's '<' and inserts everything else unchanged", () => {
    const body = '<p class="x">1 < 2 & "q"</p>\n<script>s()</script>';
    const html = buildExportHtml(
      { ...base, title: "1<2 & 3>2.md", sourceName: "/tmp/a<b>&c.md", bodyHtml: body },
      MAY_4,
    );
    expect(html).toBe(
      expectedDocument(
        "<!-- generated-from: /tmp/a<b>&c.md · by Ivrel v0.2.6 · 2025-05-04" + TAIL,
        "1&lt;2 & 3>2.md",
        EXPORT_DEFAULT_CSS,
        body,
      ),
    );
  });

  it.each([
    ["/tmp/evil-->x.md", "Night", "/tmp/evil- ->x.md", "Night"],
    ["/tmp/a---b.md", "A--B", "/tmp/a- - -b.md", "A- -B"],
    [
      "/tmp/plain-name.md",
      "--> <script>x</script>",
      "/tmp/plain-name.md",
      "- -> <script>x</script>",
    ],
    ["/tmp/x----.md", "-", "/tmp/x- - - -.md", "-"],
  ])("keeps %j and theme %j from ending the comment", (source, theme, shownSource, shownTheme) => {
    const html = buildExportHtml(
      { ...base, sourceName: source, themeCss: "\nb{}\n", themeName: theme },
      MAY_4,
    );
    const line = commentLine(html);
    expect(line).toBe(
      `<!-- generated-from: ${shownSource} · by Ivrel v0.2.6 · theme: ${shownTheme} · 2025-05-04` +
        TAIL,
    );
    expect(line.slice(4, -3)).not.toContain("--");
  });

  it("dates the export in UTC when the local date is already the next day", () => {
    // 00:30 on 4 May in a zone two hours ahead of UTC is 22:30 on 3 May in UTC.
    vi.stubEnv("TZ", "Etc/GMT-2");
    const now = new Date("2025-05-04T00:30:00+02:00");
    expect(now.getDate()).toBe(4);
    expect(commentLine(buildExportHtml(base, now))).toContain(" · 2025-05-03 · do not hand-edit");
  });

  it("reads the clock when no time is given", () => {
    vi.useFakeTimers({ now: new Date("2031-12-31T23:59:59Z") });
    try {
      expect(commentLine(buildExportHtml(base))).toContain(" · 2031-12-31 · ");
    } finally {
      vi.useRealTimers();
    }
  });
});
