// icon_art.h: the page's favicon and app icons, drawn like the game's own sprites.
#pragma once

#include "image.h"

// A square icon of `size` pixels: the orb invader over the green ground line, on black.
image make_icon(int size);

// The same picture for launchers that cut icons to their own shapes ("maskable"): the whole of
// it within the middle circle of four fifths of the width.
image make_maskable_icon(int size);
