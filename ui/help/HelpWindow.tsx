// The help windows over the reader: the keyboard shortcuts, and about the app
// with its version and licence. Each is a modal dialog in the page: Esc, the
// close button or a click beside it closes it, and the focus goes back.
import { Fragment, type ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { APP_VERSION, BRAND_GLYPH, PRODUCT_NAME } from "../platform/brand";
import type { ShortcutGroup } from "../platform/keys";
import { named } from "../tooltip/named";
import type { HelpWindow as Which } from "../reader/store";

/** A preference that turns one group of keys on and off, shown with that group. */
export interface KeySetting {
  /** The title of the group it belongs to. */
  readonly group: string;
  readonly on: boolean;
  readonly set: (on: boolean) => void;
}

export interface HelpWindowProps {
  readonly which: Which;
  readonly shortcuts: readonly ShortcutGroup[];
  readonly onClose: () => void;
  readonly setting?: KeySetting;
}

function Modal({
  title,
  onClose,
  children,
}: {
  title: string;
  onClose: () => void;
  children: ComponentChildren;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const before = document.activeElement;
    box.current?.querySelector<HTMLElement>(".help-close")?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose();
      } else if (event.key === "Tab" && box.current) {
        // The focus stays in the dialog while it is open.
        const focusable = [...box.current.querySelectorAll<HTMLElement>("button, a[href], input")];
        const first = focusable[0];
        const last = focusable[focusable.length - 1];
        if (event.shiftKey && document.activeElement === first) {
          event.preventDefault();
          last?.focus();
        } else if (!event.shiftKey && document.activeElement === last) {
          event.preventDefault();
          first?.focus();
        }
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, [onClose]);
  return (
    <div
      class="help-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div class="help" role="dialog" aria-modal="true" aria-labelledby="help-title" ref={box}>
        <div class="help-head">
          <h2 id="help-title">{title}</h2>
          <button type="button" class="help-close" {...named("Close")} onClick={onClose}>
            ✕
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

function Shortcuts({
  groups,
  setting,
}: {
  groups: readonly ShortcutGroup[];
  setting: KeySetting | undefined;
}) {
  return (
    <div class="help-shortcuts">
      {groups.map((group) => (
        <section key={group.title}>
          <h3>{group.title}</h3>
          {setting?.group === group.title && (
            <label class="help-setting">
              <input
                type="checkbox"
                aria-label={group.title}
                checked={setting.on}
                onChange={(e) => setting.set(e.currentTarget.checked)}
              />
              On
            </label>
          )}
          <dl>
            {group.lines.map((line) => (
              <div class="help-line" key={line.does}>
                <dt>
                  {/* Each way its own key cap, so that a long line breaks between them. */}
                  {line.keys.split(" / ").map((keys, i) => (
                    <Fragment key={keys}>
                      {i > 0 && " / "}
                      <kbd>{keys}</kbd>
                    </Fragment>
                  ))}
                </dt>
                <dd>{line.does}</dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
    </div>
  );
}

function About() {
  return (
    <div class="help-about">
      <div class="help-glyph" aria-hidden="true">
        {BRAND_GLYPH}
      </div>
      <p class="help-product">{`${PRODUCT_NAME} ${APP_VERSION}`}</p>
      <p>A reader and light editor for Markdown and plain-text documents.</p>
      <p>Released under the MIT licence.</p>
      <p class="help-dim">
        Built with Preact, marked and DOMPurify (MIT; MPL-2.0 or Apache-2.0), on GTK and WebKitGTK.
      </p>
    </div>
  );
}

export function HelpWindow({ which, shortcuts, onClose, setting }: HelpWindowProps) {
  return which === "shortcuts" ? (
    <Modal title="Keyboard Shortcuts" onClose={onClose}>
      <Shortcuts groups={shortcuts} setting={setting} />
    </Modal>
  ) : (
    <Modal title={`About ${PRODUCT_NAME}`} onClose={onClose}>
      <About />
    </Modal>
  );
}
