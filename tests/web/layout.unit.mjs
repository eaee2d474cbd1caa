// layout.unit.mjs: the page's viewport layout (web/page/layout.js) as a table, in Node alone:
// the field whole and in proportion, crisp where it can be, the touch buttons beside or below
// it and never over it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

// The page's script as the page runs it, in a context whose window is a plain object.
const context = { window: {} };
vm.runInNewContext(readFileSync(new URL('../../web/page/layout.js', import.meta.url), 'utf8'), context);
const layout = context.window.vexlorn_layout;
const field = { width: 400, height: 300 };

function overlaps(a, b) {
  return a.left < b.left + b.width && b.left < a.left + a.width &&
         a.top < b.top + b.height && b.top < a.top + a.height;
}

// [width, height, ratio, touch] -> the scale and the canvas's corner in CSS pixels.
const cases = [
  // A desktop window: the largest whole multiple, centred.
  [[1280, 720, 1, false], { scale: 2, left: 240, top: 60 }],
  [[1920, 1080, 1, false], { scale: 3, left: 360, top: 90 }],
  // Exactly 1x, and a window just short of 2x.
  [[400, 300, 1, false], { scale: 1, left: 0, top: 0 }],
  [[799, 599, 1, false], { scale: 1, left: 199, top: 149 }],
  // The corner on a whole screen pixel: 1.5 CSS pixels is 3 screen pixels at 2x, 4.5 at 3x.
  [[803, 603, 2, false], { scale: 2, left: 1.5, top: 1.5 }],
  [[803, 603, 3, false], { scale: 2, left: 4 / 3, top: 4 / 3 }],
  // Below 1x: the fraction that fits.
  [[200, 150, 1, false], { scale: 0.5, left: 0, top: 0 }],
  // A phone held upright: the buttons in a row below the field, the field scaled down.
  [[390, 844, 3, true], { scale: 0.975, left: 0, top: 698 / 3 }],
  // The same phone on its side: the buttons beside the field.
  [[844, 390, 3, true], { scale: 1, left: 222, top: 45 }],
];

test('the field is placed whole, crisp where it fits 1x, and the buttons never cover it', () => {
  for (const [[width, height, ratio, touch], want] of cases) {
    const name = `${width} x ${height} at ${ratio}x${touch ? ', touch' : ''}`;
    const got = layout({ width, height, ratio }, field, touch);
    const c = got.canvas;
    assert.ok(Math.abs(got.scale - want.scale) < 1e-9, `${name}: scale ${got.scale}`);
    assert.ok(Math.abs(c.left - want.left) < 1e-9, `${name}: left ${c.left}`);
    assert.ok(Math.abs(c.top - want.top) < 1e-9, `${name}: top ${c.top}`);
    assert.equal(c.width, 400 * got.scale, name);
    assert.equal(c.height, 300 * got.scale, name);
    assert.ok(c.left + c.width <= width && c.top + c.height <= height, `${name}: out of view`);
    for (const at of [c.left, c.top]) {
      assert.ok(Math.abs(at * ratio - Math.round(at * ratio)) < 1e-6, `${name}: corner between pixels`);
    }
    assert.equal(got.buttons !== null, touch, name);
    if (touch) {
      for (const [which, b] of Object.entries(got.buttons)) {
        const box = { left: b.left, top: b.top, width: b.size, height: b.size };
        assert.ok(!overlaps(box, c), `${name}: ${which} covers the field`);
        assert.ok(b.left >= 0 && b.top >= 0 && b.left + b.size <= width && b.top + b.size <= height,
                  `${name}: ${which} out of view`);
        assert.ok(b.size >= 56, `${name}: ${which} is ${b.size} px`);
      }
    }
  }
});
