// Host-to-page side of the shell, injected before the page's own scripts:
// the shell calls these to deliver events and to hand the page close requests.
(() => {
  "use strict";
  const internals = window.__IVREL_INTERNALS__;
  Object.defineProperty(window, "__IVREL_EVENTS__", {
    value: Object.freeze({
      emit: (handlerId, message) => {
        const fn = internals.callback(handlerId);
        if (fn) fn(message);
      },
      closeRequested: () => internals.closeRequested(),
    }),
  });
})();
