// Raw HTML that must never act in the page: each attack, and a selector for
// what of it must not reach the page.

export const ATTACKS: readonly (readonly [string, string, string])[] = [
  ["script element", "<p>a</p><script>window.__ran = 1</script>", "script"],
  ["module script", '<script type="module">window.__ran = 1</script>', "script"],
  ["image error handler", '<img src="x" onerror="window.__ran = 1">', "[onerror]"],
  ["load handler", '<body onload="window.__ran = 1"><p>x</p>', "[onload]"],
  [
    "details toggle handler",
    '<details open ontoggle="window.__ran = 1"><summary>s</summary></details>',
    "[ontoggle]",
  ],
  ["meta refresh", '<meta http-equiv="refresh" content="0">', "meta"],
  [
    "meta refresh elsewhere",
    '<meta http-equiv="refresh" content="2;url=http://example.com/">',
    "meta",
  ],
  ["frame of the app", '<iframe src="ivrel://localhost/index.html"></iframe>', "iframe"],
  ["inline frame document", '<iframe srcdoc="<script>parent.x=1</script>"></iframe>', "iframe"],
  ["object", '<object data="x.swf"></object><embed src="x.swf">', "object, embed"],
  [
    "form",
    '<form action="https://example.com/steal" method="post"><input name="q"><button>Go</button></form>',
    "form, button, input",
  ],
  ["base", '<base href="https://example.com/">', "base"],
  ["stylesheet link", '<link rel="stylesheet" href="https://example.com/x.css">', "link"],
  ["style element", "<style>.toolbar button { display: none }</style><p>x</p>", "style"],
  ["style attribute", '<p style="position: fixed; inset: 0">cover</p>', "[style]"],
  ["javascript link", '<a href="javascript:window.__ran = 1">x</a>', "a[href]"],
  ["javascript link, obfuscated", '<a href=" jav&#x09;ascript:window.__ran=1">x</a>', "a[href]"],
  ["app scheme link", '<a href="ivrel://localhost/index.html">x</a>', "a[href]"],
  ["data link", '<a href="data:text/html,<script>1</script>">x</a>', "a[href]"],
  ["link target", '<a href="https://example.com/" target="_top">x</a>', "a[target]"],
  [
    "inline svg script",
    '<svg><script>window.__ran = 1</script><a href="javascript:1"><text>x</text></a></svg>',
    "svg, script",
  ],
  ["mathml", '<math><mi xlink:href="javascript:1">x</mi></math>', "math"],
  ["text input", '<input type="text" value="x">', "input"],
  ["chrome classes", '<div class="toolbar status pane">x</div>', "[class]"],
  ["view flags", '<div data-on="true" data-tone="warn">x</div>', "[data-on], [data-tone]"],
  [
    "noscript parser trick",
    '<noscript><p title="</noscript><img src=x onerror=window.__ran=1>"></noscript>',
    "img[onerror]",
  ],
];
