// Page side of the command bridge, injected by the shell before the page's
// own scripts: window.__IVREL__.invoke(name, args) -> Promise.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.ivrel;
  const callbacks = new Map();
  let nextCallback = 1;
  let unsavedCheck = null;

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
      unsaved: () => (unsavedCheck ? Boolean(unsavedCheck()) : false),
    }),
  });
  Object.defineProperty(window, "__IVREL__", {
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback: (id) => callbacks.delete(id),
      // The page tells the shell how to learn whether it holds unsaved edits.
      setUnsavedCheck: (fn) => {
        unsavedCheck = typeof fn === "function" ? fn : null;
      },
    }),
  });
})();
