// layout.js: where the field and the touch buttons go in a viewport; a pure function, so that
// Node can test it (tests/web/layout.test.mjs) without a browser.
'use strict';

// The whole field is always in view: at the largest whole multiple of the game's size that
// fits, crisp, with its corner on a whole screen pixel; below 1x (a phone, a small embed)
// scaled down by the fraction that fits. On a touch screen the buttons take a strip beside the field (landscape)
// or below it (portrait), and never cover it.
//
// view: {width, height, ratio} in CSS pixels and device pixels per CSS pixel; field: {width,
// height} of the game; touch: whether to place the buttons. Returns the canvas's box and scale
// in CSS pixels and, on a touch screen, each button's box {left, top, size}.
function layout(view, field, touch) {
  var ratio = view.ratio > 0 ? view.ratio : 1;
  var gap = 8;
  var pad = Math.round(Math.max(56, Math.min(96, Math.min(view.width, view.height) * 0.18)));
  var portrait = view.height >= view.width;
  var area_w = view.width;
  var area_h = view.height;
  if (touch) {
    if (portrait) {
      area_h -= pad + 2 * gap;
    } else {
      area_w -= 2 * (2 * pad + 3 * gap);
    }
  }
  var fit = Math.max(0, Math.min(area_w / field.width, area_h / field.height));
  var scale = fit >= 1 ? Math.floor(fit) : fit;
  var width = field.width * scale;
  var height = field.height * scale;
  // Whole screen pixels at the corner keep every game pixel the same size.
  function snap(css) {
    return Math.max(0, Math.floor(css * ratio)) / ratio;
  }
  var left = snap((view.width - width) / 2);
  var top = touch && portrait ? snap((view.height - height - pad - 2 * gap) / 2) :
                                snap((view.height - height) / 2);
  var result = {
    portrait: portrait,
    scale: scale,
    canvas: {left: left, top: top, width: width, height: height},
    buttons: null,
  };
  if (touch) {
    var row = portrait ? top + height + gap : (view.height - pad) / 2;
    result.buttons = {
      left: {left: gap, top: row, size: pad},
      right: {left: 2 * gap + pad, top: row, size: pad},
      fire: {left: view.width - gap - pad, top: row, size: pad},
    };
  }
  return result;
}

window.vexlorn_layout = layout;
