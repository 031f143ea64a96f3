// The whole chart as one PNG: the title, the legend as it stands and both panes with their axes and
// the crosshair, at the screen's resolution, saved from the page itself (no request).

import { Font } from "./paint.mjs";

// The lines of text the legend shows, wrapped to a width as it wraps in the page.
function legendLines(g, legend, width) {
  const lines = [];
  let line = "";
  for (const field of legend.querySelectorAll(".chart-field")) {
    const text = field.textContent.trim() ? Array.from(field.childNodes).map((n) => n.textContent).join(" ") : "";
    if (!text) continue;
    const next = line ? line + "    " + text : text;
    if (line && g.measureText(next).width > width) {
      lines.push(line);
      line = text;
    } else {
      line = next;
    }
  }
  if (line) lines.push(line);
  return lines;
}

// A canvas with all of it, parts: {title, legend (element), canvases: [chart, overlay], colours}.
export function composeImage(parts) {
  const ratio = window.devicePixelRatio || 1;
  const [chart] = parts.canvases;
  const width = chart.width / ratio;
  const out = document.createElement("canvas");
  const g = out.getContext("2d");
  g.font = Font;
  const lines = legendLines(g, parts.legend, width - 24);
  const head = 32 + lines.length * 18 + 6;
  out.width = Math.round(width * ratio);
  out.height = Math.round((head + chart.height / ratio) * ratio);
  g.scale(ratio, ratio);
  g.fillStyle = parts.colours.page;
  g.fillRect(0, 0, width, head + chart.height / ratio);
  g.fillStyle = parts.colours.ink;
  g.textAlign = "center";
  g.font = "bold 16px \"DejaVu Sans\", Arial, Helvetica, sans-serif";
  g.fillText(parts.title, width / 2, 22, width - 24);
  g.font = Font;
  g.textAlign = "left";
  lines.forEach((line, i) => g.fillText(line, 12, 32 + 14 + i * 18));
  for (const canvas of parts.canvases) g.drawImage(canvas, 0, head, width, canvas.height / ratio);
  return out;
}

// Saves the chart as NAME.png, through a link to the image's bytes in memory.
export function savePng(parts, name) {
  return new Promise((done) => {
    composeImage(parts).toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name + ".png";
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      done(blob);
    }, "image/png");
  });
}
