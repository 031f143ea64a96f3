// How wide text comes out in the chart's sans-serif font, estimated without the font, as the C++
// side's TextMetrics estimates it: the time axis keeps its labels apart by these widths on both
// sides, so that the SVG and the page choose the same ticks.

const Narrow = " .,:;'|!ijlft()[]-/\\\"";
const Wide = "mwMW@%";

// Advance of one character in ems, by its shape class.
function charWidth(c) {
  if (c < 0x80) {
    const a = String.fromCharCode(c);
    if (Narrow.includes(a)) return 0.4;
    if (Wide.includes(a)) return 1.0;
    return a >= "A" && a <= "Z" ? 0.78 : 0.66;
  }
  const wide = (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
    (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xff60) || c >= 0x1f000;
  return wide ? 1.05 : 0.75;
}

export function estimatedWidth(text, fontSize) {
  let ems = 0;
  for (const c of text) ems += charWidth(c.codePointAt(0));
  return ems * fontSize;
}
