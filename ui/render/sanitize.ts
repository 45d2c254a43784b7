// What of a document's HTML may reach the page or an export: an allow-list
// close to what code-hosting sites keep for README files (text, lists, tables,
// images, details, kbd, sub/sup, alignment), and nothing that runs, loads a
// document, submits, styles the page or names one of its globals. A document
// of the extended renderer may also hold what its extras make (sanitizeExtras).
import DOMPurify, { type Config } from "dompurify";
import { ALLOWED_ATTR, ALLOWED_CLASS, ALLOWED_TAGS, ALLOWED_URI } from "./allowRules";
import { EXTRA_ATTR, EXTRA_CLASS, EXTRA_TAGS, MATHML_NS } from "./sanitizeExtras";

export { ALLOWED_ATTR, ALLOWED_TAGS, ALLOWED_URI, NAMED_PREFIX } from "./allowRules";

const BASE: Config = {
  ALLOWED_TAGS: [...ALLOWED_TAGS],
  ALLOWED_ATTR: [...ALLOWED_ATTR],
  ALLOWED_URI_REGEXP: ALLOWED_URI,
  ALLOW_DATA_ATTR: false,
  ALLOW_UNKNOWN_PROTOCOLS: false,
};

/** In the page: ids and names prefixed (and checked against the page's globals). */
const VIEW: Config = { ...BASE, SANITIZE_DOM: true, SANITIZE_NAMED_PROPS: true };

/**
 * In an export no script runs at all (its policy forbids any), so no name can
 * be used against it: ids stay as written and in-document links keep working.
 */
const EXPORT: Config = { ...BASE, SANITIZE_DOM: false, SANITIZE_NAMED_PROPS: false };

/** The lists for a document of the extended renderer (see sanitizeExtras). */
function withExtras(config: Config): Config {
  return {
    ...config,
    ALLOWED_TAGS: [...ALLOWED_TAGS, ...EXTRA_TAGS],
    ALLOWED_ATTR: [...ALLOWED_ATTR, ...EXTRA_ATTR],
  };
}

type Purifier = ReturnType<typeof DOMPurify>;

/**
 * A sanitizer with `config` set once (parsing a config costs about a
 * millisecond, which a call per code block would pay again and again) and
 * the rules the allow-lists cannot say; `extended` for the extras' classes.
 */
function purifierFor(config: Config, extended: boolean): Purifier {
  const p = DOMPurify(window);
  p.setConfig(extended ? withExtras(config) : config);
  p.addHook("uponSanitizeElement", (node, data) => {
    // Only the read-only checkboxes of task lists are inputs.
    if (data.tagName === "input" && (node as Element).getAttribute("type") !== "checkbox") {
      node.parentNode?.removeChild(node);
    }
  });
  p.addHook("uponSanitizeAttribute", (_node, data) => {
    if (data.attrName === "class") {
      data.attrValue = data.attrValue
        .split(/\s+/)
        .filter((c) => ALLOWED_CLASS.test(c) || (extended && EXTRA_CLASS.test(c)))
        .join(" ");
      if (data.attrValue === "") data.keepAttr = false;
    }
    // MathML elements can be links in the engine; formulas never are.
    if (data.attrName === "href" && (_node as Element).namespaceURI === MATHML_NS) {
      data.keepAttr = false;
    }
  });
  p.addHook("afterSanitizeAttributes", (node) => {
    if (node instanceof Element && node.localName === "input") node.setAttribute("disabled", "");
  });
  return p;
}

const purifiers = new Map<string, Purifier>();

/** The page's sanitizer for `use`, made on first use. */
function purifier(use: "view" | "export", extended: boolean): Purifier {
  const key = `${use}:${extended}`;
  let p = purifiers.get(key);
  if (!p) {
    p =
      use === "view"
        ? purifierFor({ ...VIEW, RETURN_DOM_FRAGMENT: true }, extended)
        : purifierFor({ ...EXPORT, RETURN_TRUSTED_TYPE: false }, extended);
    purifiers.set(key, p);
  }
  return p;
}

/**
 * Sanitizes every descendant of `container`, for the page; with `trusted`,
 * the children it tells (the renderer's own markup) and theirs are left as
 * they are. The container itself must be an element the page made (a `div`),
 * not one of the document's: only its content is judged. Its content is
 * judged as a copy in the sanitizer's own inert document and the result moved
 * back: the sanitizer's in-place walk, which guards against a tree changing
 * under it, costs about twice as much on a large document.
 */
export function sanitizeChildren(
  container: HTMLElement,
  extended = false,
  trusted?: (node: Node) => boolean,
): void {
  const p = purifier("view", extended);
  if (!trusted) {
    const clean = p.sanitize(container) as unknown as DocumentFragment;
    container.replaceChildren(...(clean.firstChild?.childNodes ?? []));
    return;
  }
  // Each run of children to judge goes through the sanitizer in a holder of its own.
  let run: ChildNode[] = [];
  const judge = () => {
    if (run.length === 0) return;
    const after = run.at(-1)!.nextSibling;
    const holder = container.ownerDocument.createElement("div");
    holder.append(...run);
    const clean = p.sanitize(holder) as unknown as DocumentFragment;
    const nodes = [...(clean.firstChild?.childNodes ?? [])];
    if (after) after.before(...nodes);
    else container.append(...nodes);
    run = [];
  };
  for (const child of [...container.childNodes]) {
    if (trusted(child)) judge();
    else run.push(child);
  }
  judge();
}

/** A document's HTML as an export may carry it; `extended` for the extended renderer's. */
export function sanitizeForExport(html: string, extended = false): string {
  return purifier("export", extended).sanitize(html) as unknown as string;
}
