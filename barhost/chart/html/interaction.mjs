// What the user does to the chart: the wheel and a pinch zoom, a drag pans (and moves a price scale
// the user set), Shift and a drag or a drag along the time labels zoom to a range, a drag on a
// pane's axis scales it, a tap keeps the crosshair where it is, the keys move a crosshair bar by bar
// and zoom, pan and switch the price scale; the address keeps the bars on show (#bars=FIRST-END).
// chart: the controller main.mjs makes.

const ZoomStep = 0.8;

// Where a point is: "plot", "axis" (a pane's scale, right of it), "time" (under the panes), or
// "out"; and the pane ("prices" or "values") it is level with.
function placeOf(L, p) {
  if (!L || L.empty) return { where: "out", pane: null };
  const { prices, values, bottom } = L;
  const pane = p.y >= prices.top && p.y <= prices.top + prices.height ? "prices"
    : L.hasSeriesPane && p.y >= values.top && p.y <= values.top + values.height ? "values" : null;
  const right = prices.left + prices.width;
  if (p.y > bottom.top + bottom.height) return { where: p.x >= prices.left && p.x <= right ? "time" : "out", pane };
  if (p.x > right && pane) return { where: "axis", pane };
  if (p.x >= prices.left && p.x <= right && p.y >= prices.top) return { where: "plot", pane };
  return { where: "out", pane };
}

// "#bars=FIRST-END" as a view, or null.
export function linkedView(hash) {
  const linked = /^#bars=(\d+(?:\.\d+)?)-(\d+(?:\.\d+)?)$/.exec(hash);
  return linked ? { first: Number(linked[1]), end: Number(linked[2]) } : null;
}

export function viewHash(view) {
  const text = (v) => String(Math.round(v * 100) / 100);
  return "#bars=" + text(view.first) + "-" + text(view.end);
}

// The wheel zooms around the pointer, or pans where it turns sideways; a pinch on a touchpad arrives
// as a wheel with the control key.
function attachWheel(chart, localPoint) {
  chart.overlay.addEventListener("wheel", (event) => {
    event.preventDefault();
    const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
    const dy = event.deltaY * unit;
    const dx = event.deltaX * unit;
    if (Math.abs(dx) > Math.abs(dy) && !event.ctrlKey) {
      chart.panBy(-dx);
      return;
    }
    chart.zoomAt(localPoint(event).x, Math.exp(dy * (event.ctrlKey ? 0.01 : 0.0015)));
  }, { passive: false });
}

// What a press at p starts: with a second finger a pinch; on a pane's scale a stretch of it; with
// Shift or on the time labels a range to pick; otherwise a pan.
function dragStarted(chart, touches, p, event) {
  if (touches.size === 2) {
    const [a, b] = [...touches.values()];
    const pinch = { pinch: Math.abs(a.x - b.x), view: chart.view(), centre: (a.x + b.x) / 2 };
    chart.select(null);
    return pinch;
  }
  const place = placeOf(chart.layout(), p);
  if (place.where === "axis") return { axis: place.pane, y: p.y, range: chart.scaleRange(place.pane) };
  if (event.shiftKey || place.where === "time") {
    chart.select({ from: p.x, to: p.x });
    return { select: true };
  }
  return { x: p.x, y: p.y, view: chart.view(), moved: false, pane: place.pane,
    range: place.pane ? chart.userRange(place.pane) : null, touch: event.pointerType !== "mouse" };
}

// The drag moved on to p.
function dragMoved(chart, L, drag, touches, p) {
  if (drag.pinch !== undefined && touches.size === 2) {
    const [a, b] = [...touches.values()];
    chart.setView(drag.view.first, drag.view.end);
    chart.zoomAt(drag.centre, drag.pinch / Math.max(1, Math.abs(a.x - b.x)), drag.view);
  } else if (drag.select) {
    chart.select({ ...chart.selecting(), to: p.x });
  } else if (drag.axis) {
    // Down squeezes the scale, up stretches it, about its middle.
    const factor = Math.exp((p.y - drag.y) * 0.006);
    const middle = (drag.range.low + drag.range.high) / 2;
    const half = ((drag.range.high - drag.range.low) / 2) * factor;
    chart.setUserRange(drag.axis, { low: middle - half, high: middle + half });
  } else if (drag.x !== undefined) {
    if (Math.abs(p.x - drag.x) + Math.abs(p.y - drag.y) > 3) drag.moved = true;
    const bars = (p.x - drag.x) / L.pixelsPerBar;
    chart.setView(drag.view.first - bars, drag.view.end - bars);
    if (drag.range) {
      // A scale the user set moves with the drag, as the bars do.
      const frame = drag.pane === "prices" ? L.prices : L.values;
      const shift = ((p.y - drag.y) / frame.height) * (drag.range.high - drag.range.low);
      chart.setUserRange(drag.pane, { low: drag.range.low + shift, high: drag.range.high + shift });
    }
  }
}

// The drag ended: a range picked is zoomed to, and a tap (a touch that did not move) keeps the
// crosshair on the bar tapped.
function dragEnded(chart, drag, event, localPoint) {
  const L = chart.layout();
  const picked = chart.selecting();
  if (drag && drag.select && L && picked && Math.abs(picked.to - picked.from) >= 3) {
    const at = (x) => L.view.first + ((x - L.prices.left) / L.width) * (L.view.end - L.view.first);
    const a = at(Math.min(picked.from, picked.to));
    const b = at(Math.max(picked.from, picked.to));
    chart.setView(a, Math.max(b, a + chart.fewest));
  }
  if (drag && drag.touch && !drag.moved && event.type === "pointerup" && L) {
    const p = localPoint(event);
    if (placeOf(L, p).where === "plot") chart.pin(p);
  }
  chart.select(null);
  chart.redrawOverlay();
}

// Presses, moves and releases of the mouse, a pen or fingers; a double-click fits a scale, or shows
// everything.
function attachPointer(chart, localPoint) {
  const { plot, overlay } = chart;
  const touches = new Map();
  let drag = null;
  overlay.addEventListener("pointerdown", (event) => {
    // The main button only: the others open menus or do nothing, and pan nothing.
    if (event.pointerType === "mouse" && event.button !== 0) return;
    overlay.setPointerCapture(event.pointerId);
    const p = localPoint(event);
    touches.set(event.pointerId, p);
    plot.focus({ preventScroll: true });
    drag = dragStarted(chart, touches, p, event);
  });
  overlay.addEventListener("pointermove", (event) => {
    const p = localPoint(event);
    if (event.pointerType === "mouse" || !drag) chart.hover(p);
    if (touches.has(event.pointerId)) touches.set(event.pointerId, p);
    const L = chart.layout();
    if (drag && L) dragMoved(chart, L, drag, touches, p);
  });
  const endDrag = (event) => {
    touches.delete(event.pointerId);
    dragEnded(chart, drag, event, localPoint);
    drag = null;
  };
  overlay.addEventListener("pointerup", endDrag);
  overlay.addEventListener("pointercancel", endDrag);
  overlay.addEventListener("pointerleave", (event) => {
    if (event.pointerType === "mouse") chart.hover(null);
  });
  overlay.addEventListener("dblclick", (event) => {
    const place = placeOf(chart.layout(), localPoint(event));
    if (place.where === "axis") chart.setUserRange(place.pane, null); else chart.reset();
  });
}

// A key pressed anywhere on the page.
function keyPressed(chart, event) {
  const L = chart.layout();
  if (!L || L.empty || event.altKey || event.ctrlKey || event.metaKey) return;
  const view = chart.view();
  const span = view.end - view.first;
  const key = event.key;
  const actions = {
    ArrowLeft: () => (event.shiftKey ? chart.setView(view.first - span / 8, view.end - span / 8) : chart.moveCursor(-1)),
    ArrowRight: () => (event.shiftKey ? chart.setView(view.first + span / 8, view.end + span / 8) : chart.moveCursor(1)),
    ArrowUp: () => chart.zoomAtCursor(ZoomStep),
    ArrowDown: () => chart.zoomAtCursor(1 / ZoomStep),
    "+": () => chart.zoomAtCursor(ZoomStep),
    "=": () => chart.zoomAtCursor(ZoomStep),
    "-": () => chart.zoomAtCursor(1 / ZoomStep),
    _: () => chart.zoomAtCursor(1 / ZoomStep),
    PageUp: () => chart.setView(view.first - span / 2, view.end - span / 2),
    PageDown: () => chart.setView(view.first + span / 2, view.end + span / 2),
    Home: () => chart.cursorTo(0),
    End: () => chart.cursorTo(chart.n - 1),
    Escape: () => chart.clearCursor(),
    0: () => chart.reset(),
    l: () => chart.setPriceMode(chart.priceMode() === "log" ? "linear" : "log"),
    p: () => chart.setPriceMode(chart.priceMode() === "percent" ? "linear" : "percent"),
    a: () => chart.autoScales(),
  };
  const action = actions[key.length === 1 ? key.toLowerCase() : key];
  if (action) {
    event.preventDefault();
    action();
  }
}

export function attachInteraction(chart) {
  // As the last resize left the plot's box, which a pointer's move does not change.
  const localPoint = (event) => {
    const box = chart.plotBox();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };
  attachWheel(chart, localPoint);
  attachPointer(chart, localPoint);
  // On the whole page, so that the keys work before anything has the focus.
  document.addEventListener("keydown", (event) => keyPressed(chart, event));
  // The address follows the view, and the view an edited address.
  window.addEventListener("hashchange", () => {
    const view = linkedView(location.hash);
    if (view) chart.setView(view.first, view.end);
  });
}
