// layout.unit.mjs: the page's viewport layout (web/page/layout.js) in Node alone: a table of
// screens with their places, and rules checked over a grid of window sizes and pixel ratios:
// the field whole, filling its room, no game pixel dropped, the touch buttons and the
// Fullscreen button thumb-sized and never over it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

// The page's script as the page runs it, in a context whose window is a plain object.
const context = { window: {} };
vm.runInNewContext(readFileSync(new URL('../../web/page/layout.js', import.meta.url), 'utf8'), context);
const layout = context.window.vexlorn_layout;
const field = { width: 400, height: 300 };
const near = (a, b) => Math.abs(a - b) < 1e-9;

function box(place) {
  return { left: place.left, top: place.top, width: place.size, height: place.size };
}

function overlaps(a, b) {
  return a.left < b.left + b.width && b.left < a.left + a.width &&
         a.top < b.top + b.height && b.top < a.top + a.height;
}

// [width, height, ratio, touch, fullscreen] -> scale, the canvas's corner in CSS pixels and
// whether it may be drawn by nearest neighbour.
const cases = [
  // A desktop window: whole screen pixels per game pixel where they fill 90 % of the room...
  [[1300, 950, 1, false, false], { scale: 3, left: 50, top: 25, pixelated: true }],
  [[1600, 1200, 1, false, false], { scale: 4, left: 0, top: 0, pixelated: true }],
  [[400, 300, 1, false, false], { scale: 1, left: 0, top: 0, pixelated: true }],
  // ... and all the room where they would not: 2x would leave a sixth of the height black.
  [[1280, 720, 1, false, true], { scale: 2.4, left: 160, top: 0, pixelated: true }],
  [[799, 599, 1, false, false], { scale: 1.995, left: 0, top: 0, pixelated: true }],
  // Whole screen pixels at 2x and 3x: 4 and 6 of them per game pixel, the corner on one.
  [[803, 603, 2, false, false], { scale: 2, left: 1.5, top: 1.5, pixelated: true }],
  [[803, 603, 3, false, false], { scale: 2, left: 4 / 3, top: 4 / 3, pixelated: true }],
  // Fewer screen pixels than game pixels: drawn smooth, so that none drops out.
  [[200, 150, 1, false, false], { scale: 0.5, left: 0, top: 0, pixelated: false }],
  [[200, 150, 2, false, false], { scale: 0.5, left: 0, top: 0, pixelated: true }],
  // The Fullscreen button's corner: a field that would reach it moves down below it.
  [[400, 360, 1, false, true], { scale: 1, left: 0, top: 60, pixelated: true }],
  // A phone held upright: the field across the whole width at the top, below the Fullscreen
  // button, the buttons at the bottom.
  [[390, 844, 3, true, true], { scale: 0.975, left: 0, top: 60, pixelated: true }],
  [[390, 844, 3, true, false], { scale: 0.975, left: 0, top: 0, pixelated: true }],
  [[360, 640, 1, true, true], { scale: 0.9, left: 0, top: 60, pixelated: false }],
  // The same phone on its side: the field the whole height between the buttons' strips.
  [[844, 390, 3, true, true], { scale: 1.3, left: 209, top: 0, pixelated: true }],
];

test('each screen places the field as the table says', () => {
  for (const [[width, height, ratio, touch, fullscreen], want] of cases) {
    const name = `${width} x ${height} at ${ratio}x${touch ? ', touch' : ''}${fullscreen ? ', button' : ''}`;
    const got = layout({ width, height, ratio }, field, touch, fullscreen);
    assert.ok(near(got.scale, want.scale), `${name}: scale ${got.scale}`);
    assert.ok(near(got.canvas.left, want.left), `${name}: left ${got.canvas.left}`);
    assert.ok(near(got.canvas.top, want.top), `${name}: top ${got.canvas.top}`);
    assert.equal(got.pixelated, want.pixelated, `${name}: pixelated`);
    assert.equal(got.buttons !== null, touch, name);
    assert.equal(got.fullscreen !== null, fullscreen, name);
  }
});

// The room the field has beside the controls, worked out from the controls' own boxes.
function room(got, view) {
  const r = { left: 0, top: 0, right: view.width, bottom: view.height };
  if (got.buttons) {
    const b = got.buttons;
    // A gap as wide as the buttons' from the edge between them and the field.
    const gap = b.left.left;
    if (got.portrait) {
      r.bottom = b.left.top - gap;
    } else {
      r.left = b.right.left + b.right.size + gap;
      r.right = b.fire.left - gap;
    }
  }
  const f = got.fullscreen;
  if (f && (got.portrait && got.buttons || got.canvas.top >= f.top + f.size)) {
    // Below the button, with a gap as wide as the button's from the edge, or where the field
    // lies when it lies higher.
    r.top = Math.min(2 * f.top + f.size, got.canvas.top);
  }
  return r;
}

test('at every size the field fills its room, drops no pixel, and nothing covers it', () => {
  for (let width = 160; width <= 2600; width += 37) {
    for (let height = 120; height <= 1800; height += 41) {
      for (const ratio of [1, 1.5, 1.75, 2, 2.625, 3]) {
        // A touch screen is a phone or a tablet, or a frame at least a phone's width on one.
        const touches = Math.min(width, height) >= 280 ? [false, true] : [false];
        for (const [touch, fullscreen] of touches.flatMap((t) => [[t, false], [t, true]])) {
          const name = `${width} x ${height} at ${ratio}x${touch ? ', touch' : ''}${fullscreen ? ', button' : ''}`;
          const view = { width, height, ratio };
          const got = layout(view, field, touch, fullscreen);
          const c = got.canvas;
          assert.ok(near(c.width, 400 * got.scale) && near(c.height, 300 * got.scale), name);
          assert.ok(c.left >= 0 && c.top >= 0 && c.left + c.width <= width + 1e-9 &&
                    c.top + c.height <= height + 1e-9, `${name}: out of view`);
          // The corner on a whole screen pixel.
          for (const at of [c.left, c.top]) {
            assert.ok(near(at * ratio, Math.round(at * ratio)), `${name}: corner between pixels`);
          }
          // At least 90 % of the room's width or height.
          const r = room(got, view);
          const fill = Math.max(c.width / (r.right - r.left), c.height / (r.bottom - r.top));
          // Within the room, give or take the screen pixel its corner is snapped to.
          const slack = 1 / ratio + 1e-9;
          assert.ok(fill >= 0.9 - 1e-9 && c.left >= r.left - slack && c.top >= r.top - slack &&
                    c.left + c.width <= r.right + slack && c.top + c.height <= r.bottom + slack,
                    `${name}: fills ${fill} of ${JSON.stringify(r)} at ${JSON.stringify(c)}`);
          // Drawn by nearest neighbour only with a screen pixel or more per game pixel; whole
          // screen pixels wherever they fill the room.
          const screen_scale = got.scale * ratio;
          assert.equal(got.pixelated, screen_scale >= 1 - 1e-9, `${name}: pixelated at ${screen_scale}`);
          if (!near(screen_scale, Math.round(screen_scale))) {
            // (The field's width is floored to a whole screen pixel: 1/400 of one in scale.)
            assert.ok(Math.floor(screen_scale) < 0.9 * (screen_scale + 1 / 400),
                      `${name}: ${screen_scale} screen pixels a game pixel, where ${Math.floor(screen_scale)} fill the room`);
          }
          const controls = Object.entries(got.buttons || {}).map(([n, b]) => [n, box(b)]);
          if (got.fullscreen) {
            controls.push(['fullscreen', box(got.fullscreen)]);
          }
          for (const [which, b] of controls) {
            assert.ok(b.width >= 44 && b.height >= 44, `${name}: ${which} is ${b.width} px`);
            assert.ok(!overlaps(b, c), `${name}: ${which} covers the field`);
            assert.ok(b.left >= 0 && b.top >= 0 && b.left + b.width <= width &&
                      b.top + b.height <= height, `${name}: ${which} out of view`);
          }
        }
      }
    }
  }
});
