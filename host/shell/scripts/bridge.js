// Page side of the command bridge, injected by the shell before the page's
// own scripts: window.__IVREL__.invoke(name, args) -> Promise.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.ivrel;
  const callbacks = new Map();
  let nextCallback = 1;
  let closeHandler = null;

  const invoke = (name, args) =>
    handler.postMessage([String(name), JSON.stringify(args === undefined ? {} : args)]).then(
      (text) => JSON.parse(text),
      (err) => {
        throw err instanceof Error ? err.message : String(err);
      },
    );

  const transformCallback = (fn, once = false) => {
    const id = nextCallback++;
    callbacks.set(id, (payload) => {
      if (once) callbacks.delete(id);
      fn(payload);
    });
    return id;
  };

  Object.defineProperty(window, "__IVREL_INTERNALS__", {
    value: Object.freeze({
      callback: (id) => callbacks.get(id),
      // "close", or "asking" while the page asks the user (and closes later itself).
      closeRequested: () => (closeHandler && closeHandler() === "asking" ? "asking" : "close"),
    }),
  });
  Object.defineProperty(window, "__IVREL__", {
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback: (id) => callbacks.delete(id),
      // The page answers the window's close requests itself (see closeRequested).
      setCloseHandler: (fn) => {
        closeHandler = typeof fn === "function" ? fn : null;
      },
    }),
  });
})();
