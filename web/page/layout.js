// layout.js: where the field, the touch buttons and the Fullscreen button go in a viewport; a
// pure function, so that Node can test it (tests/web/layout.unit.mjs) without a browser.
'use strict';

// The whole field is always in view and fills the room it has: at least 90 % of its width or
// of its height. Where a whole number of screen pixels per game pixel does that, every game
// pixel gets that many, crisp and even; otherwise the field takes all the room, its pixels one
// screen pixel wider or taller here and there. `pixelated` says whether the browser may draw it
// by nearest neighbour: only where every game pixel gets a screen pixel at least, so that no
// row or column of the game drops out (below that, a one-pixel bullet stays as a blur).
//
// On a touch screen the buttons are always placed, at the bottom where the thumbs are: in a
// row below the field held upright, in strips beside it held on its side (Left and Right on
// the left, Fire on the right). They never cover the field, and neither does the Fullscreen
// button (top right), for which the field moves down where it would reach that corner.
//
// view: {width, height, ratio} in CSS pixels and device pixels per CSS pixel; field: {width,
// height} of the game; touch: whether to place the buttons; fullscreen: whether the
// Fullscreen button shows. Returns the canvas's box and scale in CSS pixels, each touch
// button's box {left, top, size} (or null) and the Fullscreen button's {left, top, size}.
var vexlorn_control = 44;

function vexlorn_fit(area, field, ratio) {
  var fit = Math.max(0, Math.min(area.width / field.width, area.height / field.height));
  var screen_fit = fit * ratio;
  var whole = Math.floor(screen_fit);
  var scale = whole >= 1 && whole >= 0.9 * screen_fit ? whole / ratio :
              Math.floor(field.width * screen_fit) / (field.width * ratio);
  return {scale: scale, pixelated: scale * ratio >= 1};
}

function layout(view, field, touch, fullscreen) {
  var ratio = view.ratio > 0 ? view.ratio : 1;
  var gap = 8;
  var control = vexlorn_control;
  var portrait = view.height >= view.width;
  // A thumb's width, and no more than leaves the field half of a phone held on its side.
  var pad = Math.round(Math.max(control, Math.min(96, Math.min(view.width, view.height) * 0.22,
                                                   portrait ? view.width : (view.width / 2 - 5 * gap) / 3)));
  var corner = {left: view.width - gap - control, top: gap, size: control};
  // The room the field has: [left, top, right, bottom].
  var room = [0, 0, view.width, view.height];
  if (touch && portrait) {
    room[1] = fullscreen ? control + 2 * gap : 0;
    room[3] = view.height - pad - 2 * gap;
  } else if (touch) {
    room[0] = 2 * pad + 3 * gap;
    room[2] = view.width - pad - 2 * gap;
  }
  function snap(css) {
    return Math.max(0, Math.floor(css * ratio)) / ratio;
  }
  function place() {
    var area = {width: Math.max(0, room[2] - room[0]), height: Math.max(0, room[3] - room[1])};
    var fitted = vexlorn_fit(area, field, ratio);
    var width = field.width * fitted.scale;
    var height = field.height * fitted.scale;
    // Whole screen pixels at the corner keep every game pixel the same size. Held upright, the
    // field sits at the top of its room, away from the thumbs.
    return {
      scale: fitted.scale,
      pixelated: fitted.pixelated,
      box: {
        left: snap(room[0] + (area.width - width) / 2),
        top: snap(touch && portrait ? room[1] : room[1] + (area.height - height) / 2),
        width: width,
        height: height,
      },
    };
  }
  var placed = place();
  var box = placed.box;
  if (fullscreen && !touch && box.left + box.width > corner.left && box.top < gap + control) {
    room[1] = control + 2 * gap;
    placed = place();
  }
  var result = {
    portrait: portrait,
    scale: placed.scale,
    pixelated: placed.pixelated,
    canvas: placed.box,
    buttons: null,
    fullscreen: fullscreen ? corner : null,
  };
  if (touch) {
    var row = view.height - gap - pad;
    result.buttons = {
      left: {left: gap, top: row, size: pad},
      right: {left: 2 * gap + pad, top: row, size: pad},
      fire: {left: view.width - gap - pad, top: row, size: pad},
    };
  }
  return result;
}

window.vexlorn_layout = layout;
