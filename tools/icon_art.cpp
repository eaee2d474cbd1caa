// icon_art.cpp: the page's icons. An app launcher crops icons to a circle or a rounded square,
// so the picture keeps to the middle four fifths and the corners stay plain black.
#include "icon_art.h"

#include <algorithm>

#include "art.h"
#include "pixel_art.h"

namespace {

// The picture on black; `sprite_fifths` of the width for the sprite, the ground line kept
// `margin` pixels from either edge.
image draw_icon(int size, int sprite_fifths, int margin) {
    image icon(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            icon.set(x, y, opaque(0, 0, 0));

    const palette colours = {
        {'#', opaque(255, 255, 255)},
        {'o', opaque(0, 0, 0)},
        {'*', opaque(0, 255, 0)},
        {'^', opaque(0, 255, 0)},
    };
    // The front-rank invader, eyes open, as the player first meets it.
    const pattern& orb = orb_frames[0];
    const int columns = pattern_width(orb);
    const int rows = static_cast<int>(orb.size());
    // Whole pixel blocks keep the sprite crisp at every size; at least one per pattern cell.
    const int block = std::max(1, size * sprite_fifths / 5 / columns);
    const int left = (size - columns * block) / 2;
    const int top = (size - (rows + 2) * block) / 2;
    draw_pattern(icon, orb, colours, left, top, block);
    shade_rows(icon, top, top + rows * block, 1.0f, 0.75f);

    // The ground line the game draws under the base.
    const int ground = top + (rows + 1) * block;
    for (int y = ground; y < ground + std::max(1, block / 2); ++y)
        for (int x = margin; x < size - margin; ++x)
            icon.set(x, y, opaque(0, 255, 0));
    return icon;
}

}  // namespace

image make_icon(int size) {
    return draw_icon(size, 3, size / 10);
}

// A launcher may cut a maskable icon to any shape holding the middle circle of four fifths of
// its width, so the whole picture keeps inside that circle: a smaller sprite, a shorter line.
image make_maskable_icon(int size) {
    return draw_icon(size, 2, size * 3 / 10);
}
